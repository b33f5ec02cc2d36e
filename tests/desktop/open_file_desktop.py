"""Open File with the desktop's chooser: started with nothing, Ctrl+F, a disc image's cue sheet
typed into the chooser, and the disc plays with its menus (the Ctrl of Ctrl+F, let go while the
chooser had the keyboard, does not count as held). With nothing opened yet the chooser starts in
the user's Videos folder: a bare file name typed there opens the file of that folder."""
import os
import subprocess
import sys
import tempfile
import time

from desktop import Player, need_display, xdotool

need_display()
program = sys.argv[1]
image = os.path.join(os.environ["VORNET_FIXTURES"], "demo_tracks", "demo.cue")
failures = []


def check(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def wait_for(player, text, timeout=15.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if text in player.trace():
            return True
        time.sleep(0.1)
    return False


def open_chooser(p):
    panel = p.window("VCD Vornet")
    time.sleep(2.5)  # the start-up picture shows for two seconds
    for attempt in range(3):
        xdotool("mousemove", "--window", panel, "250", "90", check=False)
        xdotool("windowfocus", "--sync", panel, check=False)
        time.sleep(0.3)
        xdotool("keydown", "ctrl", check=False)
        time.sleep(0.1)
        xdotool("key", "f", check=False)
        time.sleep(0.1)
        xdotool("keyup", "ctrl", check=False)
        try:
            return p.window("Open", timeout=8)
        except RuntimeError as e:
            print(f"attempt {attempt + 1}: {e}")
    return None


def type_into(chooser, text):
    xdotool("windowfocus", "--sync", chooser, check=False)
    time.sleep(0.5)
    xdotool("key", "--window", chooser, "ctrl+l", check=False)
    time.sleep(0.5)
    xdotool("type", "--delay", "10", text, check=False)
    time.sleep(0.5)
    xdotool("key", "Return", check=False)


# The Videos folder of a user of our own (user-dirs.dirs in their configuration folder).
home = tempfile.mkdtemp(prefix="vornet-chooser-")
videos = os.path.join(home, "Films")
os.makedirs(os.path.join(home, "config"))
os.makedirs(videos)
with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as f:
    f.write(f'XDG_VIDEOS_DIR="{videos}"\n')
subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=25", "-t", "2",
                "-c:v", "mpeg1video", "-f", "mpeg", os.path.join(videos, "only-here.mpg")], check=True)
saved = dict(os.environ)
os.environ["XDG_CONFIG_HOME"] = os.path.join(home, "config")
try:
    p = Player(program)
finally:
    os.environ.clear()
    os.environ.update(saved)
chooser = open_chooser(p)
check("Ctrl+F opens the chooser with nothing open", chooser is not None)
if chooser:
    type_into(chooser, "only-here.mpg")
    check("it starts in the user's Videos folder",
          wait_for(p, f"MCI> load mcidrv {os.path.join(videos, 'only-here.mpg')} \n"))
p.proc.kill()
p.proc.wait()

p = Player(program)
chooser = open_chooser(p)
check("Ctrl+F opens the chooser", chooser is not None)
if chooser:
    type_into(chooser, image)
    check("the chosen image plays with its menus",
          wait_for(p, "BN_CDROM2.0 (WndProcVCD20)\n") and wait_for(p, "MCI> load mcidrv D:\\SEGMENT\\ITEM0001.DAT \n"))
    check("it is not opened as with Ctrl held", "+Ctrl" not in p.trace())
p.proc.kill()
p.proc.wait()
errors = p.proc.stderr.read()
check("the chooser module loads", "no file chooser" not in errors)
if failures:
    print("stderr:", errors[-2000:])
    print("trace ends:", p.trace()[-1500:])
sys.exit(1 if failures else 0)
