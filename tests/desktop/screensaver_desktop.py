"""The screen saver: on a private session bus with a stand-in org.freedesktop.ScreenSaver that
records what it is asked. Started with nothing open, nothing is inhibited; a clip that plays is
(as "Vornet", "Playing video"); a pause, the stop and the end let it go within a second, with the
cookie it was given; Play takes it again. The demo disc's menu, a still that waits five seconds
for a choice, holds nothing while it waits."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from desktop import Player, check, failures, need_display, wait_for, xdotool

need_display()
for tool in ("dbus-run-session", "ffmpeg"):
    if not shutil.which(tool):
        print(f"no {tool}: skipped (scripts/install-deps.sh installs it)")
        raise SystemExit(77)
# The stand-in needs PyGObject, which the system's Python has (python3-gi).
stand_in_python = next((p for p in (sys.executable, "/usr/bin/python3")
                        if subprocess.run([p, "-c", "import gi"], capture_output=True).returncode == 0), None)
if not stand_in_python:
    print("no python3-gi: skipped (scripts/install-deps.sh installs it)")
    raise SystemExit(77)
if os.environ.get("VORNET_SCREENSAVER_TEST_BUS") != "1":
    env = dict(os.environ, VORNET_SCREENSAVER_TEST_BUS="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    r = subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env)
    sys.exit(r.returncode)

program = sys.argv[1]
work = tempfile.mkdtemp(prefix="vornet-screensaver-")
log_path = os.path.join(work, "screensaver.log")
open(log_path, "w").close()
here = os.path.dirname(os.path.abspath(__file__))
stand_in = subprocess.Popen([stand_in_python, os.path.join(here, "screensaver_stand_in.py"), log_path])


def calls():
    with open(log_path) as f:
        return [line.strip() for line in f if line.strip() and line.strip() != "ready"]


def ready():
    with open(log_path) as f:
        return "ready" in f.read()


def key(p, panel, keys):
    xdotool("mousemove", "--window", panel, "250", "90", check=False)
    xdotool("windowfocus", "--sync", panel, check=False)
    xdotool("key", "--clearmodifiers", keys, check=False)


def one_more(before, timeout=1.5):
    """The calls made after the first `before`, once there is a new one (within `timeout` s)."""
    wait_for(lambda: len(calls()) > before, timeout)
    return calls()[before:]


try:
    check("the stand-in is on the bus", wait_for(ready, 10))
    p = Player(program)
    panel = p.window("VCD Vornet")
    time.sleep(3.0)  # the start-up picture, and a while with nothing open
    check("nothing open: nothing inhibited", calls() == [], str(calls()))
    key(p, panel, "ctrl+x")
    p.wait()

    clip = os.path.join(work, "clip.mpg")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=25",
                    "-t", "8", "-c:v", "mpeg1video", "-b:v", "800k", "-f", "mpeg", clip], check=True)
    p = Player(program, [clip])
    panel = p.window("VCD Vornet")
    got = one_more(0, 10)
    check("a clip that plays inhibits, as Vornet playing video", got[:1] and got[0].startswith("Inhibit Vornet|Playing video "),
          str(got))
    cookie = got[0].split()[-1] if got else "?"
    time.sleep(2.0)
    n = len(calls())
    key(p, panel, "space")  # pause
    started = time.time()
    got = one_more(n)
    check("a pause lets it go within a second, with its cookie", got == [f"UnInhibit {cookie}"]
          and time.time() - started < 1.5, str(got))
    time.sleep(0.5)
    n = len(calls())
    key(p, panel, "space")  # resume
    got = one_more(n)
    check("playing again inhibits again", got[:1] and got[0].startswith("Inhibit Vornet|Playing video "), str(got))
    cookie = got[0].split()[-1] if got else "?"
    n = len(calls())
    key(p, panel, "s")
    got = one_more(n)
    check("Stop lets it go", got == [f"UnInhibit {cookie}"], str(got))
    n = len(calls())
    key(p, panel, "Return")  # play from the start to the end, 8 s
    got = one_more(n)
    check("Play takes it again", got[:1] and got[0].startswith("Inhibit Vornet|Playing video "), str(got))
    n = len(calls())
    got = one_more(n, 12)
    check("the end lets it go", got[:1] and got[0].startswith("UnInhibit "), str(got))
    time.sleep(1.0)
    check("nothing more while it stands at the end", len(calls()) == n + 1, str(calls()[n:]))
    key(p, panel, "ctrl+x")
    check("it ends with 0", p.wait() == 0)

    disc = os.environ.get("VORNET_FIXTURES") and os.path.join(os.environ["VORNET_FIXTURES"], "demo.cue")
    if disc and os.path.exists(disc):
        n = len(calls())
        p = Player(program, [disc])
        panel = p.window("VCD Vornet")
        # The menu's still is a stream of a moment; then the menu waits for a choice.
        wait_for(lambda: any(c.startswith("UnInhibit ") for c in calls()[n:]), 10)
        got = calls()[n:]
        check("the menu's still lets it go once shown", got[-1:] and got[-1].startswith("UnInhibit "), str(got))
        n = len(calls())
        time.sleep(3.0)
        check("nothing is inhibited while the menu waits for a choice", calls()[n:] == [], str(calls()[n:]))
        key(p, panel, "ctrl+x")
        p.wait()
finally:
    stand_in.terminate()
    stand_in.wait()
sys.exit(1 if failures else 0)
