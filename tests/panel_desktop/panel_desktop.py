"""The panel at work on the real program and driver: a 30 s clip is paused, played, stopped,
sought by dragging the knob, turned up and down and muted; the video window goes through its
three sizes and back; Ctrl+W switches windows; the clip played to its end rewinds, or plays
again with Repeat on. Then a whole disc: N and P jump between tracks, a typed number seeks."""
import math
import os
import re
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop import Player, check, failures, need_display, wait_for, xdotool  # noqa: E402

need_display()
program = sys.argv[1]
source_dir = sys.argv[2]
fixtures = os.environ.get("VORNET_FIXTURES", "")
work = tempfile.mkdtemp(prefix="vornet-panel-desktop-")


class Session:
    def __init__(self, args):
        self.p = Player(program, args)
        self.panel = self.p.window("VCD Vornet")
        time.sleep(2.5)  # the start-up picture
        self.mark = 0

    def trace(self):
        return self.p.trace()

    def since_mark(self):
        return self.trace()[self.mark:]

    def set_mark(self):
        self.mark = len(self.trace())

    def sent(self, command, timeout=5.0):
        """The command went to the driver since the mark."""
        return bool(wait_for(lambda: f"\nMCI> {command}\n" in self.since_mark(), timeout))

    def key(self, keys, window=None):
        xdotool("windowfocus", "--sync", window or self.panel, check=False)
        xdotool("key", "--clearmodifiers", keys)

    def click(self, x, y):
        xdotool("mousemove", "--window", self.panel, str(x), str(y))
        xdotool("click", "1")

    def drag(self, x0, y0, x1, y1):
        xdotool("mousemove", "--window", self.panel, str(x0), str(y0))
        xdotool("mousedown", "1")
        for step in range(1, 5):
            xdotool("mousemove", "--window", self.panel, str(x0 + (x1 - x0) * step // 4), str(y1))
            time.sleep(0.05)
        xdotool("mouseup", "1")

    def shot(self, wid, path):
        subprocess.run(["import", "-window", wid, path], check=True, capture_output=True)
        return path

    def quit(self):
        self.key("ctrl+x")
        try:
            return self.p.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.p.proc.kill()
            return None


def differs(a, b):
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return float((r.stderr or "0").split()[0]) > 0


def crop(path, x, y, w, h, out):
    subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True)
    return out


def pixel(path, x, y):
    r = subprocess.run(["convert", path, "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                       capture_output=True, text=True, check=True)
    return r.stdout.strip()[:6].upper()


def knob_at(s, offset, name):
    """The knob bitmap stands at the offset on the panel."""
    shot = s.shot(s.panel, os.path.join(work, f"{name}.png"))
    got = crop(shot, 57 + offset, 59, 5, 9, os.path.join(work, f"{name}-knob.png"))
    knob = os.path.join(source_dir, "resources", "bitmaps", "76.bmp")
    return not differs(got, knob)


def video_geometry(s):
    wid = s.p.window("Video CD Vornet")
    return s.p.geometry(wid)


# --- a file ----------------------------------------------------------------------------------
clip = os.path.join(work, "clip.mpg")
subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=25",
                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "30",
                "-c:v", "mpeg1video", "-b:v", "1000k", "-c:a", "mp2", "-b:a", "128k", "-f", "mpeg", clip],
               check=True)

s = Session([clip])
video = s.p.window("Video CD Vornet")
check("the clip plays", s.sent("play mcidrv notify", 10))

s.set_mark()
s.click(300, 82)  # Pause
check("a click on Pause sends the pause", s.sent("pause mcidrv "))
time.sleep(0.3)
a = s.shot(video, os.path.join(work, "paused-a.png"))
time.sleep(0.6)
b = s.shot(video, os.path.join(work, "paused-b.png"))
check("the picture stands still while paused", not differs(a, b))

s.set_mark()
s.click(300, 50)  # Play
check("Play resumes", s.sent("resume mcidrv notify "))
time.sleep(0.3)
a = s.shot(video, os.path.join(work, "playing-a.png"))
time.sleep(0.6)
b = s.shot(video, os.path.join(work, "playing-b.png"))
check("the picture moves again", differs(a, b))

time.sleep(3.5)  # a refresh of the bar moves the knob off the start
s.set_mark()
s.click(300, 12)  # Stop
check("Stop stops and rewinds", s.sent("stop mcidrv ") and s.sent("seek mcidrv to start "))
time.sleep(0.3)
check("the knob is home after Stop", knob_at(s, 0, "stopped"))

lengths = re.findall(r"Video_Position_ms/Video_Length_ms = \(-?\d+,(\d+)\)", s.trace())
length = int(lengths[-1]) if lengths else 30000
s.set_mark()
s.drag(59, 63, 136, 63)  # the knob from the start to the middle of the bar
# length x 76 x (the double nearest 1/152), exactly, then toward zero: as the player computes it.
target = math.floor(Fraction(length * 76) * Fraction(1.0 / 152.0))
check("dragging the knob seeks to its place", s.sent(f"seek mcidrv to {target} "),
      f"expected seek to {target}")
time.sleep(0.3)
check("the knob stays where it was dropped", knob_at(s, 76, "dragged"))

s.set_mark()
s.key("plus")
check("+ turns the volume up", s.sent("setaudio mcidrv left volume to 962 ")
      and s.sent("setaudio mcidrv right volume to 962 "))
shot = s.shot(s.panel, os.path.join(work, "volume.png"))
check("the volume line is green", pixel(shot, 150, 63) == "21FF00", pixel(shot, 150, 63))
time.sleep(2.0)
shot = s.shot(s.panel, os.path.join(work, "volume-gone.png"))
check("the line is gone 1.5 s later", pixel(shot, 150, 63) == "000000", pixel(shot, 150, 63))
s.set_mark()
s.key("minus")
check("- turns it down again", s.sent("setaudio mcidrv left volume to 900 "))
s.key("m")
check("M mutes", s.sent("setaudio mcidrv  off  "))
s.key("m")
check("M again unmutes", s.sent("setaudio mcidrv  on  "))

screen_w, screen_h = (int(v) for v in xdotool("getdisplaygeometry").split())
s.key("l")
big = wait_for(lambda: video_geometry(s)[2] > 352 and video_geometry(s), 3) or video_geometry(s)
check("L maximises the video window", big[2] >= screen_w - 16 and big[3] >= screen_h - 60, str(big))
s.key("l")
full = wait_for(lambda: video_geometry(s)[2:] == (screen_w, screen_h) and video_geometry(s), 3) or video_geometry(s)
check("L again makes it full screen", full == (0, 0, screen_w, screen_h), str(full))
before_esc = video_geometry(s)
s.key("Escape")
back = wait_for(lambda: video_geometry(s) != before_esc and video_geometry(s), 3) or video_geometry(s)
centre_x, centre_y = (screen_w - 352) // 2, (screen_h - 240) // 2
check("Esc brings it back centred at the source size",
      back[2:] == (352, 240) and abs(back[0] - centre_x) <= 8 and abs(back[1] - centre_y) <= 16, str(back))

# Ctrl+W brings up the other window, which then has the keyboard; pressed there it comes back.
windows = {"Active VIDEO window and bring to top\n": video,
           "Active CONTROL PANNEL and bring to top\n": s.panel}
s.set_mark()
s.key("ctrl+w")
first = wait_for(lambda: next((t for t in windows if t in s.since_mark()), None))
check("Ctrl+W brings up the other window", first is not None
      and wait_for(lambda: xdotool("getwindowfocus") == windows[first], 3))
if first:
    s.set_mark()
    s.key("ctrl+w", window=windows[first])
    second = wait_for(lambda: next((t for t in windows if t in s.since_mark()), None))
    check("Ctrl+W there switches back", second is not None and second != first)

s.set_mark()
s.click(330, 35)  # FF: a minute on, which is past the end
check("FF seeks to the end", s.sent(f"seek mcidrv to {length} "))
s.click(300, 50)  # Play from there: the end comes at once
check("the end rewinds the clip", wait_for(lambda: "MCI_NOTIFY_SUCCESSFUL\n" in s.since_mark(), 10)
      and s.sent("seek mcidrv to start "))
s.set_mark()
s.key("ctrl+r")
s.click(330, 35)
s.click(300, 50)
check("with Repeat on it plays again", wait_for(lambda: "MCI_NOTIFY_SUCCESSFUL\n" in s.since_mark(), 10)
      and s.sent("play mcidrv notify "))
check("Ctrl+X ends the program with 0", s.quit() == 0)

# --- a whole disc ----------------------------------------------------------------------------
disc = os.path.join(fixtures, "demo.cue")
if os.path.exists(disc):
    s = Session(["--cd", disc, "VIDEOCD1"])
    check("the disc plays", s.sent("play mcidrv notify", 10))
    s.set_mark()
    s.key("n")
    check("N asks for the track and seeks to the next", s.sent("status mcidrv current track ")
          and wait_for(lambda: re.search(r"\nMCI> seek mcidrv to [1-9]\d* \n", s.since_mark())))
    s.set_mark()
    s.key("p")
    check("P seeks back", wait_for(lambda: re.search(r"\nMCI> seek mcidrv to \d+ \n", s.since_mark())))
    s.set_mark()
    s.key("2")
    check("a typed track number seeks there", s.sent("set mcidrv time format tmsf ", 4)
          and s.sent("seek mcidrv to 2 "))
    check("that run ends with 0 too", s.quit() == 0)
else:
    check("the fixture disc demo.cue is there", False, disc)

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
