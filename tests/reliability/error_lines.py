"""What the program says about a bad argument: one line each, outside bytes written out, and the
real reason (a directory, a FIFO, a device, a missing file). Runs without a display, so the
program ends after its argument lines with the display line."""
import os
import shutil
import subprocess
import sys
import tempfile

program = sys.argv[1]
work = tempfile.mkdtemp(prefix="vornet-lines-")
folder = os.path.join(work, "folder.mpg")
os.mkdir(folder)
fifo = os.path.join(work, "fifo.mpg")
os.mkfifo(fifo)
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
env["VORNET_WINDIR"] = work
no_display = "vornet: cannot open the display: no display (DISPLAY and WAYLAND_DISPLAY are not set)"

cases = [
    (["--\x1b[2Jx"], ["vornet: unknown option --\\e[2Jx (see vornet --help)"]),
    # A folder is taken as the place a disc is mounted on; this one is none.
    ([folder], [f"vornet: {folder}: is a directory, not a disc image, and no disc is mounted on it", no_display]),
    ([fifo], [f"vornet: cannot play {fifo}: is not a regular file", no_display]),
    (["/dev/zero"], ["vornet: cannot play /dev/zero: is not a regular file", no_display]),
    ([os.path.join(work, "a\nb\x07.mpg")],
     [f"vornet: cannot play {work}/a\\nb\\x07.mpg: no such file", no_display]),
    (["VIDEOCD"], [no_display]),
]
failures = 0
for args, expected in cases:
    try:
        r = subprocess.run([program, *args], env=env, capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        print(f"FAIL {args!r}: the program hung")
        failures += 1
        continue
    lines = r.stderr.decode("utf-8", "replace").split("\n")
    # A bad option is a usage error (2); a file that cannot be played leaves the player to start (1 here:
    # no display).
    want = 2 if args[0].startswith("--") else 1
    ok = r.returncode == want and lines == expected + [""]
    print(("ok   " if ok else "FAIL ") + repr(args) + ("" if ok else f": exit {r.returncode}, said {lines!r}"))
    failures += not ok
shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
