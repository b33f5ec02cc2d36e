"""The desktop's scale. At GDK_SCALE=2 the panel is 884 x 200, drawn as the panel at scale 1 with
every pixel made a 2 x 2 square; a click on the middle of Stop (twice its skin position) stops the
clip, the video window is twice the picture, and a drag of the panel saves its place in the skin's
own pixels. On an X server whose resources say Xft.dpi 192 the scale is 2 too, and VORNET_SCALE=1
there brings the panel back to 442 x 100; a settings manager (xsettingsd) saying 288 makes it 3."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from desktop import Player, PrivateX, check, failures, need_display, wait_for, xdotool

need_display()
for tool in ("ffmpeg", "import", "compare", "convert", "xprop"):
    if not shutil.which(tool):
        print(f"no {tool}: skipped (scripts/install-deps.sh installs it)")
        raise SystemExit(77)
program = sys.argv[1]
work = tempfile.mkdtemp(prefix="vornet-scale-")


def run(args=(), env=None, files=None):
    saved = dict(os.environ)
    os.environ.update(env or {})
    try:
        return Player(program, args, files=files)
    finally:
        os.environ.clear()
        os.environ.update(saved)


def shot(wid, name, display=None):
    path = os.path.join(work, name)
    cmd = ["import", "-window", wid, path]
    if display:
        cmd[1:1] = ["-display", display]
    subprocess.run(cmd, check=True, capture_output=True)
    return path


def same(a, b):
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return r.returncode == 0 and float((r.stderr or "1").split()[0]) == 0


def quit(p, wid, display=None):
    env = dict(os.environ, DISPLAY=display) if display else None
    for args in (["mousemove", "--window", wid, "500", "180"], ["windowfocus", "--sync", wid],
                 ["key", "--clearmodifiers", "ctrl+x"]):
        subprocess.run(["xdotool", *args], capture_output=True, env=env)
    try:
        return p.proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.proc.kill()
        return None


def sent(p, command, since=0, timeout=5.0):
    return bool(wait_for(lambda: f"\nMCI> {command}\n" in p.trace()[since:], timeout))


# The idle panel at scale 1 and at scale 2: the same picture, each pixel doubled.
one = run(env={"VORNET_SCALE": "1"})
wid = one.window("VCD Vornet")
xdotool("mousemove", "0", "700")  # away from the panel: no hint in the picture
time.sleep(2.5)  # the start-up picture
small = shot(wid, "panel-1.png")
check("VORNET_SCALE=1: the panel is 442 x 100", one.geometry(wid)[2:] == (442, 100))
quit(one, wid)

two = run(env={"GDK_SCALE": "2"})
wid = two.window("VCD Vornet")
x, y, w, h = two.geometry(wid)
check("GDK_SCALE=2: the panel is 884 x 200", (w, h) == (884, 200), f"{w} x {h}")
check("... at twice its place", (x, y) == (100, 100), f"{x}, {y}")
xdotool("mousemove", "0", "700")
time.sleep(2.5)
big = shot(wid, "panel-2.png")
doubled = os.path.join(work, "panel-1-doubled.png")
subprocess.run(["convert", small, "-filter", "point", "-scale", "200%", doubled], check=True)
check("the panel is drawn with each skin pixel a 2 x 2 square", same(big, doubled))
# The background dragged 60 by 40 screen pixels: 30 by 20 of the skin's.
xdotool("mousemove", str(x + 500), str(y + 180))
xdotool("mousedown", "1")
for step in range(1, 5):
    xdotool("mousemove", str(x + 500 + 15 * step), str(y + 180 + 10 * step))
    time.sleep(0.05)
xdotool("mouseup", "1")
moved = wait_for(lambda: two.geometry(wid)[:2] == (160, 140) and two.geometry(wid), 3) or two.geometry(wid)
check("the drag moves the panel with the pointer", moved[:2] == (160, 140), str(moved))
check("Ctrl+X ends it", quit(two, wid) == 0)
ini = two.read("quillon.ini")
check("the saved place is in the skin's pixels", "Initial Position X=80" in ini and "Initial Position Y=70" in ini,
      ini)

# A clip at scale 2: the video window is twice the picture, and Stop is where it is drawn.
clip = os.path.join(work, "clip.mpg")
subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=25",
                "-t", "20", "-c:v", "mpeg1video", "-b:v", "800k", "-f", "mpeg", clip], check=True)
p = run([clip], env={"GDK_SCALE": "2"})
panel = p.window("VCD Vornet")
video = p.window("Video CD Vornet")
check("the clip plays", sent(p, "play mcidrv notify", timeout=10))
check("the video window is the picture's size times 2", p.geometry(video)[2:] == (704, 480), str(p.geometry(video)))
time.sleep(2.5)
mark = len(p.trace())
xdotool("mousemove", "--window", panel, "600", "24")  # Stop is at (300, 12) on the skin
xdotool("click", "1")
check("a click on the middle of Stop stops the clip", sent(p, "stop mcidrv ", mark))
# What the user sees, for a look at it: the panel and the picture at twice their size.
subprocess.run(["import", "-window", "root", os.path.join(work, "screen-at-2.png")], capture_output=True)
check("that run ends with 0", quit(p, panel) == 0)

def panel_size(x, env, what, size):
    p = run(env=dict(env, DISPLAY=x.display))
    wid = x.window("VCD Vornet")
    got = wid and x.run("xdotool", "getwindowgeometry", "--shell", wid).stdout
    values = dict(line.split("=", 1) for line in (got or "").splitlines() if "=" in line)
    dims = (int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0)))
    check(f"{what}: the panel is {size[0]} x {size[1]}", dims == size, str(dims))
    time.sleep(2.5)
    if wid:
        quit(p, wid, x.display)
    if p.proc.poll() is None:
        p.proc.kill()


# Xft.dpi 192 in the resources of a server of our own, and VORNET_SCALE over it; then a settings
# manager (xsettingsd) that says 288, which the desktop's toolkits take before the resources.
x = PrivateX()
try:
    x.run("xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
          "Xft.antialias:\t1\nXft.dpi:\t192\n")
    panel_size(x, {}, "Xft.dpi 192", (884, 200))
    panel_size(x, {"VORNET_SCALE": "1"}, "Xft.dpi 192 with VORNET_SCALE=1", (442, 100))
    if shutil.which("xsettingsd"):
        conf = os.path.join(work, "xsettingsd.conf")
        with open(conf, "w") as f:
            f.write(f"Xft/DPI {288 * 1024}\nNet/ThemeName \"Adwaita\"\n")
        manager = subprocess.Popen(["xsettingsd", "-c", conf], env=x.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            time.sleep(0.5)  # the manager takes its selection
            panel_size(x, {}, "Xft/DPI 288 of the settings manager over Xft.dpi 192", (1326, 300))
        finally:
            manager.terminate()
            manager.wait()
    else:
        print("no xsettingsd: the settings manager's case is left out (scripts/install-deps.sh installs it)")
finally:
    x.close()

print(f"screenshots in {work}")
sys.exit(1 if failures else 0)
