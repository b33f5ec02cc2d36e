#!/usr/bin/env python3
"""Two copies of the real program on one settings folder, under the X server of $DISPLAY: the
second one's exit deletes the driver keys of system.ini that both use, and the first one still
opens the disc with its driver afterwards (no "Can't find driver" box).

    two_copies_desktop.py VORNET DEMO_CUE
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop import check, failures, need_display, wait_for, xdotool  # noqa: E402

need_display()
program, demo = sys.argv[1:3]
windir = tempfile.mkdtemp(prefix="vornet-two-copies-")


def start(name, *args):
    trace = os.path.join(windir, name + ".txt")
    env = dict(os.environ, VORNET_WINDIR=windir, VORNET_TRACE=trace,
               SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    proc = subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return proc, trace


def read(path):
    try:
        with open(path, newline="") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def panel_of(proc):
    return wait_for(lambda: xdotool("search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name", "^VCD Vornet$",
                                    check=False).split(), 15)


def ctrl_key(panel, key, done, timeout=8):
    """Ctrl+key on the panel until `done` holds (the start-up picture takes no input)."""
    for _ in range(3):
        xdotool("mousemove", "--window", panel, "250", "90", check=False)
        xdotool("windowfocus", "--sync", panel, check=False)
        time.sleep(0.3)
        xdotool("keydown", "ctrl", check=False)
        time.sleep(0.1)
        xdotool("key", key, check=False)
        time.sleep(0.1)
        xdotool("keyup", "ctrl", check=False)
        if wait_for(done, timeout):
            return True
    return False


first, first_trace = start("first", "--cd", demo)
first_panel = panel_of(first)
second, second_trace = start("second")
second_panel = panel_of(second)
check("both copies show their panels", bool(first_panel) and bool(second_panel))
try:
    time.sleep(2.5)  # the start-up pictures
    ctrl_key(second_panel[-1], "x", lambda: second.poll() is not None)
    try:
        code = second.wait(timeout=15)
    except subprocess.TimeoutExpired:
        code = None
    check("the second copy ends with 0", code == 0, str(code))
    check("its exit deleted the driver keys", "DUZIRadade" not in read(os.path.join(windir, "system.ini")),
          read(os.path.join(windir, "system.ini")))
    mark = len(read(first_trace))
    check("the first copy opens the disc with its driver",
          ctrl_key(first_panel[-1], "o", lambda: "--------AccessPSD" in read(first_trace)[mark:]),
          read(first_trace)[mark:][-600:])
    after = read(first_trace)[mark:]
    check("it installed its driver keys again", "->install them again" in after, after[-600:])
    boxes = xdotool("search", "--all", "--onlyvisible", "--pid", str(first.pid), "--name", "^ERROR$", check=False)
    check("and no box said the driver is missing", not boxes, boxes)
    check("the keys are back in system.ini", "DUZIRadade" in read(os.path.join(windir, "system.ini")))
finally:
    for proc in (first, second):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
