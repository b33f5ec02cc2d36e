"""The key A on the demo disc's menu in the real program under X: the selection areas are
outlined where they are on the picture (the border of each changes, its middle does not), and
A again takes the outlines away.

    areas_desktop.py VORNET DEMO_CUE
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop import Player, check, failures, need_display, xdotool  # noqa: E402

need_display()
program, cue = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="vornet-areas-desktop-")


def shot(wid, name):
    path = os.path.join(work, name + ".png")
    subprocess.run(["import", "-window", wid, path], check=True, capture_output=True)
    return path


def pixels(path, points):
    fmt = " ".join(f"%[hex:p{{{x},{y}}}]" for x, y in points)
    r = subprocess.run(["convert", path, "-format", fmt, "info:"], capture_output=True, text=True, check=True)
    return [p[:6].upper() for p in r.stdout.split()]


def key(wid, keys):
    xdotool("windowfocus", "--sync", wid, check=False)
    xdotool("key", "--clearmodifiers", keys)


# The menu's areas in 255ths of the picture, as the disc gives them.
AREAS = {"selection 1": (10, 10, 122, 100), "selection 2": (133, 10, 245, 100),
         "selection 3": (10, 110, 122, 200), "selection 4": (133, 110, 245, 200),
         "prev": (0, 216, 60, 250), "return": (64, 216, 126, 250), "next": (196, 216, 255, 250)}


def points_of(area, w, h):
    x1, y1, x2, y2 = (v * s // 255 for v, s in zip(area, (w, h, w, h)))
    mx, my = (x1 + x2) // 2, (y1 + y2) // 2
    return [(mx, y1), (mx, min(y2, h - 1)), (x1, my), (min(x2, w - 1), my)], (mx, my)


p = Player(program, [cue])
try:
    p.window("VCD Vornet")
    video = p.window("Video CD Vornet")
    time.sleep(3.5)  # the start-up picture, then the menu's picture
    _, _, w, h = p.geometry(video)
    key(video, "space")  # held still, so the two shots see one picture
    time.sleep(0.8)
    before = shot(video, "before")
    key(video, "a")
    time.sleep(0.5)
    after = shot(video, "after")
    key(video, "a")
    time.sleep(0.5)
    again = shot(video, "again")
    for name, area in AREAS.items():
        border, middle = points_of(area, w, h)
        b, a, g = pixels(before, border + [middle]), pixels(after, border + [middle]), pixels(again, border + [middle])
        changed = [i for i in range(len(border)) if a[i] != b[i]]
        check(f"A outlines {name}", len(changed) == len(border), f"before {b} after {a}")
        check(f"the middle of {name} stays", a[-1] == b[-1], f"{b[-1]} -> {a[-1]}")
        check(f"A again takes the outline of {name} away", g == b, f"before {b} again {g}")
finally:
    xdotool("windowfocus", "--sync", p.window("VCD Vornet"), check=False)
    xdotool("key", "--clearmodifiers", "ctrl+x", check=False)
    try:
        p.wait(10)
    except Exception:
        p.proc.kill()

sys.exit(1 if failures else 0)
