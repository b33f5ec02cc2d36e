"""Media keys: a playing Vornet on a private session bus answers playerctl. A file: listed,
Playing, its title and length, Pause pauses the device and the change is signalled, Play resumes,
a position seeks and plays on, the volume, Stop, Quit ends the program. A disc with its menus:
Next follows the disc's next link. Through a GDBus client (python3-gi): a Quit made before the
panel is up ends the program once it is; a call under a box is answered with an error that says
so; a Volume that is no number is refused; a Quit followed by a burst of calls ends the program at
once, every call answered. Without a session bus: one trace line, and the player runs."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop import Player, check, failures, need_display, wait_for, xdotool  # noqa: E402

need_display()
for tool in ("dbus-run-session", "playerctl", "dbus-send", "ffmpeg"):
    if not shutil.which(tool):
        print(f"no {tool}: skipped (scripts/install-deps.sh installs it)")
        raise SystemExit(77)
# A bus of our own, so no desktop session's players answer and none of ours stays behind.
if os.environ.get("VORNET_MPRIS_TEST_BUS") != "1":
    env = dict(os.environ, VORNET_MPRIS_TEST_BUS="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    # The GDBus client needs the system's GObject bindings: a Python of its own may lack them.
    python = sys.executable
    if subprocess.run([python, "-c", "import gi"], capture_output=True).returncode != 0 and \
            subprocess.run(["/usr/bin/python3", "-c", "import gi"], capture_output=True).returncode == 0:
        python = "/usr/bin/python3"
    r = subprocess.run(["dbus-run-session", "--", python, *sys.argv], env=env)
    sys.exit(r.returncode)

program = sys.argv[1]
fixtures = os.environ["VORNET_FIXTURES"]
work = tempfile.mkdtemp(prefix="vornet-mpris-")
NAME = "org.mpris.MediaPlayer2.vornet"


def ctl(*args):
    return subprocess.run(["playerctl", "-p", "vornet", *args], capture_output=True, text=True,
                          timeout=10).stdout.strip()


def prop(name):
    """A property of the player interface, as dbus-send prints its value."""
    r = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={NAME}", "/org/mpris/MediaPlayer2",
                        "org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                        f"string:{name}"], capture_output=True, text=True, timeout=10)
    words = r.stdout.split()
    return words[-1] if words else ""


class Session:
    def __init__(self, args, env=None):
        self.p = Player(program, args) if env is None else None
        if env is not None:
            saved = dict(os.environ)
            os.environ.clear()
            os.environ.update(env)
            try:
                self.p = Player(program, args)
            finally:
                os.environ.clear()
                os.environ.update(saved)
        self.mark = 0

    def trace(self):
        return self.p.trace()

    def set_mark(self):
        self.mark = len(self.trace())

    def traced(self, text, timeout=5.0):
        return bool(wait_for(lambda: text in self.trace()[self.mark:], timeout))

    def end(self):
        if self.p.proc.poll() is None:
            self.p.proc.terminate()
            try:
                self.p.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.p.proc.kill()
                self.p.proc.wait()


# --- a file ------------------------------------------------------------------------------------
clip = os.path.join(work, "clip twenty.mpg")
subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=25",
                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "20",
                "-c:v", "mpeg1video", "-b:v", "800k", "-c:a", "mp2", "-b:a", "128k", "-f", "mpeg", clip],
               check=True)
s = Session([clip])
check("the service is on the bus", s.traced(f"MPRIS: {NAME} on the session bus\n", 15))
check("the file plays", s.traced("MCI> play mcidrv notify", 15))
check("playerctl lists the player", "vornet" in wait_for(
    lambda: subprocess.run(["playerctl", "-l"], capture_output=True, text=True).stdout.split(), 5))
check("status Playing", wait_for(lambda: ctl("status") == "Playing"), ctl("status"))
check("the title is the file's name", ctl("metadata", "xesam:title") == "clip twenty.mpg", ctl("metadata"))
length = ctl("metadata", "mpris:length")
check("the length is the file's", length.isdigit() and 19_500_000 <= int(length) <= 20_500_000, length)
check("a file can seek", prop("CanSeek") == "true", prop("CanSeek"))

follow = subprocess.Popen(["playerctl", "-p", "vornet", "--follow", "status"], stdout=subprocess.PIPE, text=True)
time.sleep(0.5)
s.set_mark()
ctl("pause")
check("Pause pauses the device", s.traced("MCI> pause mcidrv \n"))
check("status Paused", wait_for(lambda: ctl("status") == "Paused"), ctl("status"))
s.set_mark()
ctl("play")
check("Play resumes the device", s.traced("MCI> resume mcidrv notify \n"))
check("status Playing again", wait_for(lambda: ctl("status") == "Playing"), ctl("status"))
time.sleep(0.8)  # the player publishes its state twice a second
follow.terminate()
heard = follow.communicate(timeout=5)[0].split()
check("the changes are signalled to a follower", "Paused" in heard and heard[-1] == "Playing", str(heard))

s.set_mark()
ctl("position", "10")
check("a position seeks with the knob", s.traced("MCI> seek mcidrv to "))
position = wait_for(lambda: float(ctl("position") or 0) >= 9.5, 3) and float(ctl("position"))
check("the position is the one asked for", 9.5 <= position <= 12.0, str(position))
time.sleep(0.6)
check("and it plays on from there", ctl("status") == "Playing" and float(ctl("position") or 0) > position,
      f"{ctl('status')} at {ctl('position')}")

s.set_mark()
ctl("volume", "0.5")
check("the volume goes down with the volume button", s.traced("MCI> setaudio mcidrv left volume to 528 \n"))
check("the volume reads back", wait_for(lambda: ctl("volume").startswith("0.528")), ctl("volume"))

panel = s.p.window("VCD Vornet")
video = s.p.window("Video CD Vornet")
xdotool("windowfocus", "--sync", video, check=False)
subprocess.run(["dbus-send", "--session", "--type=method_call", "--print-reply", f"--dest={NAME}",
                "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Raise"], capture_output=True)
check("Raise brings the panel up with the keyboard",
      wait_for(lambda: xdotool("getwindowfocus", check=False) == panel, 3), xdotool("getwindowfocus", check=False))

s.set_mark()
ctl("stop")
check("Stop stops the device", s.traced("MCI> stop mcidrv \n"))
check("status Stopped", wait_for(lambda: ctl("status") == "Stopped"), ctl("status"))

subprocess.run(["dbus-send", "--session", "--type=method_call", "--print-reply", f"--dest={NAME}",
                "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"], capture_output=True)
try:
    code = s.p.proc.wait(timeout=10)
except subprocess.TimeoutExpired:
    code = None
check("Quit ends the program as Power does, with 0", code == 0, str(code))
s.end()

# --- a disc with its menus ---------------------------------------------------------------------
def list_names(cue):
    """Offset -> the name of the list, "L0010 (id 3)", with the list ids vcd-info reads."""
    out = subprocess.run(["vcd-info", "-B", "-c", cue, "-p"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True).stdout
    return {int(at, 16): f"L{int(at, 16):04X} (id {lid})"
            for lid, at in re.findall(r"PSD\[\d+\] \(LID\[(\d+)\] @0x([0-9a-f]{4})\)", out)}


names = list_names(os.path.join(fixtures, "demo.cue")) if shutil.which("vcd-info") else {}
check("vcd-info names the demo disc's lists", 0 in names, str(names))
s = Session([os.path.join(fixtures, "demo.cue")])
check("the disc plays with its menus", s.traced("--------AccessPSD\n", 15) and s.traced("MCI> play mcidrv notify", 15))
check("the disc's status Playing", wait_for(lambda: ctl("status") == "Playing"), ctl("status"))
first = s.trace()
links = re.findall(r"PSD\.next_offset= 0X([0-9A-F]+)\n", first)
title = wait_for(lambda: ctl("metadata", "xesam:title"))
check("the title is the album and the first list, named as the map names it",
      title.endswith("  " + names.get(0, "L0000")), f"{title!r} for {names.get(0)!r}")
if links:
    previous = re.findall(r"PSD\.previous_offset= 0X([0-9A-F]+)\n", first)
    check("CanGoNext and CanGoPrevious follow the first list's links",
          (prop("CanGoNext"), prop("CanGoPrevious")) == ("true" if links[0] != "FFFF" else "false",
                                                         "true" if previous and previous[0] != "FFFF" else "false"),
          f"{prop('CanGoNext')} {prop('CanGoPrevious')} for {links[0]} {previous}")
    check("a disc with its menus does not seek", prop("CanSeek") == "false")
    s.set_mark()
    ctl("next")
    check("Next reads the disc's next list", s.traced("--------AccessPSD\n"))
    want = int(links[0], 16)
    want_name = names.get(want, f"L{want:04X}")
    got = wait_for(lambda: (t := ctl("metadata", "xesam:title")).endswith("  " + want_name) and t)
    check("Next follows the disc's next link", bool(got), f"{ctl('metadata', 'xesam:title')} for link {want}")
else:
    check("the first list has a next link", False, first[-400:])
s.end()

# --- a GDBus client ---------------------------------------------------------------------------
try:
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
except (ImportError, ValueError):
    Gio = None
    check("python3-gi is there (scripts/install-deps.sh installs it)", False)
if Gio:
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    PATH, PLAYER, ROOT, PROPS = ("/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "org.mpris.MediaPlayer2",
                                 "org.freedesktop.DBus.Properties")

    def call(interface, method, args=None):
        """None on success, else the error's text."""
        try:
            bus.call_sync(NAME, PATH, interface, method, args, None, Gio.DBusCallFlags.NONE, 10000, None)
            return None
        except GLib.Error as e:
            return e.message

    def on_bus():
        r = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", (NAME,)), None, Gio.DBusCallFlags.NONE, 1000, None)
        return r.unpack()[0]

    # A Quit while the start-up picture shows waits for the panel, then ends the program.
    s = Session([clip])
    check("the name is on the bus", wait_for(on_bus, 15))
    early = call(ROOT, "Quit")
    check("a Quit before the panel is answered as done", early is None, str(early))
    try:
        code = s.p.proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        code = None
    check("the Quit made before the panel ends the program with 0", code == 0, str(code))
    check("the panel was up before the Quit ran", "Control Pannel Initial Position" in s.trace(), s.trace()[-300:])
    s.end()

    s = Session([clip])
    check("the file plays for the client", s.traced("MCI> play mcidrv notify", 15))
    panel = s.p.window("VCD Vornet")
    # A Volume that is no number is refused; the volume stays.
    before = ctl("volume")
    refused = call(PROPS, "Set", GLib.Variant("(ssv)", (PLAYER, "Volume", GLib.Variant("d", float("nan")))))
    check("Volume NaN is refused", refused is not None and "Volume" in refused, str(refused))
    time.sleep(0.6)
    check("and the volume stays", ctl("volume") == before, f"{before} -> {ctl('volume')}")
    # Under a box (About) a call is answered with an error that says why.
    xdotool("windowfocus", "--sync", panel, check=False)
    xdotool("key", "--window", panel, "ctrl+a", check=False)
    boxed = wait_for(lambda: (e := call(PLAYER, "Pause")) is not None and e, 5)
    check("a call under a box gets an error that says so", bool(boxed) and "box" in str(boxed), str(boxed))
    boxed = call(PROPS, "Set", GLib.Variant("(ssv)", (PLAYER, "Volume", GLib.Variant("d", 0.2))))
    check("a Volume under a box gets the same error", boxed is not None and "box" in boxed, str(boxed))
    xdotool("key", "Return", check=False)
    check("after the box a call is done again", wait_for(lambda: call(PLAYER, "Play") is None, 5))
    # A Quit and a burst of 500 calls behind it, a fifth of them Position reads: all answered, and
    # the program ends at once instead of waiting for each read.
    answers = []
    loop = GLib.MainLoop()

    def done(source, result, _):
        try:
            source.call_finish(result)
            answers.append(None)
        except GLib.Error as e:
            answers.append(e.message)
        if len(answers) == 501:
            loop.quit()

    quit_at = time.time()
    bus.call(NAME, PATH, ROOT, "Quit", None, None, Gio.DBusCallFlags.NONE, 30000, None, done, None)
    for i in range(500):
        if i % 5 == 0:
            bus.call(NAME, PATH, PROPS, "Get", GLib.Variant("(ss)", (PLAYER, "Position")), None,
                     Gio.DBusCallFlags.NONE, 30000, None, done, None)
        else:
            bus.call(NAME, PATH, PLAYER, "PlayPause", None, None, Gio.DBusCallFlags.NONE, 30000, None, done, None)
    GLib.timeout_add(25000, loop.quit)
    loop.run()
    try:
        code = s.p.proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        code = None
    took = time.time() - quit_at
    check("every call of the burst is answered", len(answers) == 501, str(len(answers)))
    check("the Quit of the burst ends the program with 0", code == 0, str(code))
    check("the program ends at once after the burst", took < 8, f"{took:.1f} s")
    check("what came after the Quit is refused", any(a and "quitting" in a for a in answers),
          str(sorted(set(map(str, answers)))[:3]))
    s.end()

# --- a whole disc: its tracks as the time over the picture counts them (1: the first MPEG track) ---
s = Session(["--cd", os.path.join(fixtures, "demo.cue"), "VIDEOCD1"])
check("the whole disc plays", s.traced("MCI> play mcidrv notify", 15))
title = wait_for(lambda: (t := ctl("metadata", "xesam:title")).endswith("  track 1") and t)
check("the title names the first MPEG track track 1", bool(title), ctl("metadata", "xesam:title"))
s.set_mark()
ctl("next")
check("Next seeks to the next track", s.traced("MCI> seek mcidrv to 2 \n"))
got = wait_for(lambda: (t := ctl("metadata", "xesam:title")).endswith("  track 2") and t)
check("... and the title follows", bool(got), ctl("metadata", "xesam:title"))
s.end()

# --- no session bus ----------------------------------------------------------------------------
env = dict(os.environ, XDG_RUNTIME_DIR=work)
env.pop("DBUS_SESSION_BUS_ADDRESS", None)
s = Session([clip], env=env)
check("without a bus the file still plays", s.traced("MCI> play mcidrv notify", 15))
check("one trace line says the media keys are off",
      s.trace().count("MPRIS: no session bus, media keys are off\n") == 1 and s.trace().count("MPRIS") == 1,
      [l for l in s.trace().splitlines() if "MPRIS" in l])
s.end()

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
