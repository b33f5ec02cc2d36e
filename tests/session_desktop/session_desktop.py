"""The program's life on a desktop it does not own: X servers of the test's own (one at a time),
with and without a window manager.

- Under openbox on a 1024x768 screen, L and L again make the picture cover the screen exactly;
  maximised, it stays inside the work area; Esc brings the frame back.
- Under openbox, the wheel turns the volume over the panel and the picture; the panel dragged
  somewhere and closed with Alt+F4 opens there next time.
- The X server killed under a playing file, three times (once with the file chooser up): one
  line, exit code 1, the settings written, within 3 s, every time.
- SIGTERM and SIGINT while a file plays, SIGTERM with a box up and while the file chooser is
  open: exit code 1 and the settings written within a second.

The servers take $VORNET_PRIVATE_DISPLAY (one display number, used by turns) when it is set, else
the first free number."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop import Player, PrivateX, check, failures, wait_for  # noqa: E402

program = sys.argv[1]
for tool in ("Xvfb", "xdotool", "xprop", "openbox", "ffmpeg"):
    if not shutil.which(tool):
        print(f"no {tool}: skipped")
        sys.exit(77)

work = tempfile.mkdtemp(prefix="vornet-session-")


class XServer(PrivateX):
    """A private Xvfb, and openbox on it when asked."""

    def __init__(self, wm=False):
        super().__init__()
        self.wm = None
        if wm:
            self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            wait_for(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, 10)

    def client_geometry(self, wid):
        """The client area on the screen, whoever frames it."""
        out = self.run("xwininfo", "-id", wid).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def close(self):
        if self.wm:
            self.wm.kill()
            self.wm.wait()
        super().close()


def start(server, args=(), windir=None):
    old = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = server.display
    os.environ["GSETTINGS_BACKEND"] = "memory"
    try:
        p = Player(program, args, windir=windir)
    finally:
        if old is None:
            del os.environ["DISPLAY"]
        else:
            os.environ["DISPLAY"] = old
    panel = server.window("VCD Vornet")
    time.sleep(2.5)  # the start-up picture
    return p, panel


def ended(p, timeout):
    try:
        return p.proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.proc.kill()
        p.proc.wait()
        return None


clip = os.path.join(work, "clip.mpg")
subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=25",
                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "30",
                "-c:v", "mpeg1video", "-b:v", "1000k", "-c:a", "mp2", "-b:a", "128k", "-f", "mpeg", clip],
               check=True)

# --- under a window manager: full screen, maximise, Alt+F4 -----------------------------------
x = XServer(wm=True)
try:
    p, panel = start(x, [clip])
    video = x.window("Video CD Vornet")

    def key(k):
        x.xdotool("windowfocus", "--sync", panel)
        x.xdotool("key", "--clearmodifiers", k)

    normal = x.client_geometry(video)
    key("l")
    big = wait_for(lambda: x.client_geometry(video)[2] > 352 and x.client_geometry(video), 3) or x.client_geometry(video)
    check("L maximises inside the screen", big[0] >= 0 and big[1] >= 0 and big[0] + big[2] <= 1024
          and big[1] + big[3] <= 768 and big[2] >= 1000 and big[3] >= 700, str(big))
    key("l")
    full = wait_for(lambda: x.client_geometry(video) == (0, 0, 1024, 768), 3)
    check("L again covers the whole screen exactly", bool(full), str(x.client_geometry(video)))
    key("Escape")
    back = wait_for(lambda: x.client_geometry(video)[2:] == (352, 240) and x.client_geometry(video), 3)
    check("Esc brings back the framed picture at its size", bool(back), str(x.client_geometry(video)))
    extents = x.run("xprop", "-id", video, "_NET_FRAME_EXTENTS").stdout
    check("the frame is back", "= 0, 0, 0, 0" not in extents and "=" in extents, extents.strip())

    # The wheel, over the panel and over the picture.
    mark = len(p.trace())
    x.xdotool("mousemove", "--window", panel, "250", "90")
    x.xdotool("click", "4")
    check("the wheel up over the panel turns the volume up",
          bool(wait_for(lambda: "setaudio mcidrv left volume to 962 " in p.trace()[mark:], 3)))
    mark = len(p.trace())
    x.xdotool("mousemove", "--window", video, "100", "100")
    x.xdotool("click", "5")
    check("the wheel down over the picture turns it down",
          bool(wait_for(lambda: "setaudio mcidrv left volume to 900 " in p.trace()[mark:], 3)))

    # The panel dragged by its background, then closed by the window manager.
    x0, y0, _, _ = x.client_geometry(panel)
    x.xdotool("mousemove", "--window", panel, "100", "95")
    x.xdotool("mousedown", "1")
    for step in range(1, 6):
        x.xdotool("mousemove", "--window", panel, str(100 + 30 * step), str(95 + 20 * step))
        time.sleep(0.05)
    x.xdotool("mouseup", "1")
    moved = wait_for(lambda: x.client_geometry(panel)[:2] != (x0, y0) and x.client_geometry(panel), 3)
    check("the panel follows the drag", bool(moved), str(x.client_geometry(panel)))
    where = x.client_geometry(panel)[:2]
    key("alt+F4")
    check("Alt+F4 ends the program with 0", ended(p, 10) == 0)
    ini = p.read("quillon.ini")
    check("quillon.ini holds where the panel was dragged",
          f"Initial Position X={where[0]}" in ini and f"Initial Position Y={where[1]}" in ini, f"{where} {ini!r}")
    p2, panel2 = start(x, windir=p.windir)
    check("the next start opens it there", x.client_geometry(panel2)[:2] == where, str(x.client_geometry(panel2)))
    p2.proc.send_signal(signal.SIGTERM)
    ended(p2, 10)
finally:
    x.close()

# --- the X server killed under a playing file (the third time with the file chooser up) ------
for run in range(1, 4):
    x = XServer(wm=(run == 2))
    try:
        p, panel = start(x, [clip])
        if run == 3:
            x.xdotool("windowfocus", "--sync", panel)
            x.xdotool("key", "--clearmodifiers", "ctrl+f")
            wait_for(lambda: x.xdotool("search", "--onlyvisible", "--name", "Open"), 10)
        time.sleep(0.5)
        t0 = time.time()
        x.kill()
        code = ended(p, 10)
        took = time.time() - t0
        err = p.proc.stderr.read()
        check(f"killed server, run {run}: exit code 1 within 3 s", code == 1 and took < 3.0, f"{code} after {took:.2f} s")
        check(f"killed server, run {run}: one line says why",
              err.count("vornet: the display went away\n") == 1, err[-300:])
        check(f"killed server, run {run}: the settings are written", "Initial Position X=" in p.read("quillon.ini"))
    finally:
        x.close()

# --- signals: while playing, and while the file chooser is open ----------------------------
bad = os.path.join(work, "not a film.mpg")
with open(bad, "w") as f:
    f.write("not a film\n")
cases = [("SIGTERM while playing", signal.SIGTERM, clip, False),
         ("SIGINT while playing", signal.SIGINT, clip, False),
         ("SIGTERM with the MCI Error box up", signal.SIGTERM, bad, False),
         ("SIGTERM in the file chooser", signal.SIGTERM, clip, True)]
for name, sig, medium, chooser in cases:
    x = XServer()
    try:
        p, panel = start(x, [medium])
        if medium == bad:
            check(f"{name}: the box is up", bool(x.window("MCI Error", 10)))
        if chooser:
            x.xdotool("windowfocus", "--sync", panel)
            x.xdotool("key", "--clearmodifiers", "ctrl+f")
            shown = wait_for(lambda: x.xdotool("search", "--onlyvisible", "--name", "Open"), 10)
            check(f"{name}: the chooser is up", bool(shown))
        t0 = time.time()
        p.proc.send_signal(sig)
        code = ended(p, 10)
        took = time.time() - t0
        check(f"{name}: exit code 1 within a second", code == 1 and took < 1.0, f"{code} after {took:.2f} s")
        check(f"{name}: the settings are written", "Initial Position X=" in p.read("quillon.ini"))
    finally:
        x.close()

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
