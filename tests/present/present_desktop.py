"""The picture of a playing file reaches the screen, on X servers of the test's own: one with
shared memory (MIT-SHM), where the program puts its windows' pictures from its own shared images,
one without, where SDL's window surface shows them, and one where the pictures go through the GPU
(asked for with VORNET_PRESENT=gpu: Mesa's software renderer stands in for one). On each, the
trace says which way pictures go, and the four quarters of a still picture show their colours
where they should, at the window's first size and again after the window was made twice as large
(the picture scaled to it, nothing left black or stale); the GPU's picture is the shared images'
picture, pixel for pixel within what two bilinear scalers part by.

The servers take $VORNET_PRIVATE_DISPLAY (one display number, used by turns) when it is set, else
the first free number."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop import Player, PrivateX, check, failures, wait_for  # noqa: E402

program = sys.argv[1]
for tool in ("Xvfb", "xdotool", "import", "convert", "ffmpeg"):
    if not shutil.which(tool):
        print(f"no {tool}: skipped")
        sys.exit(77)

work = tempfile.mkdtemp(prefix="vornet-present-")

# Quarters: red, green above; blue, white below.
QUARTERS = [("top left", 0.25, 0.25, (255, 0, 0)), ("top right", 0.75, 0.25, (0, 255, 0)),
            ("bottom left", 0.25, 0.75, (0, 0, 255)), ("bottom right", 0.75, 0.75, (255, 255, 255))]
# What MPEG and the colour conversion leave of a flat colour.
TOLERANCE = 48

clip = os.path.join(work, "quarters.mpg")
subprocess.run(["ffmpeg", "-loglevel", "error", "-y",
                "-f", "lavfi", "-i", "color=c=red:s=176x120:r=25", "-f", "lavfi", "-i", "color=c=lime:s=176x120:r=25",
                "-f", "lavfi", "-i", "color=c=blue:s=176x120:r=25", "-f", "lavfi", "-i", "color=c=white:s=176x120:r=25",
                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                "-filter_complex", "[0][1]hstack[a];[2][3]hstack[b];[a][b]vstack[v]", "-map", "[v]", "-map", "4",
                "-t", "20", "-c:v", "mpeg1video", "-b:v", "1000k", "-c:a", "mp2", "-b:a", "128k", "-f", "mpeg", clip],
               check=True)


class XServer(PrivateX):
    def size(self, wid):
        out = self.run("xdotool", "getwindowgeometry", "--shell", wid).stdout
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])


def pixel(path, x, y):
    raw = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return tuple(raw[:3])


def quarters_wrong(server, wid, shot):
    """The quarters whose colour is not where it should be on the window now (empty: all right)."""
    if server.run("import", "-window", wid, shot).returncode != 0:
        return ["no capture"]
    width, height = server.size(wid)
    wrong = []
    for name, fx, fy, want in QUARTERS:
        got = pixel(shot, int(width * fx), int(height * fy))
        if any(abs(g - w) > TOLERANCE for g, w in zip(got, want)):
            wrong.append(f"{name} {got} at {width}x{height}")
    return wrong


def quarters_settled(server, wid, shot, timeout=10.0):
    """quarters_wrong() once it is empty, or as it stands after `timeout` seconds."""
    deadline = time.time() + timeout
    while True:
        wrong = quarters_wrong(server, wid, shot)
        if not wrong or time.time() > deadline:
            return wrong
        time.sleep(0.2)


def raw_pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def differences(a, b):
    """The mean difference of two pictures' bytes, and the share of bytes more than 32 apart."""
    if len(a) != len(b) or not a:
        return 255.0, 1.0
    diffs = [abs(x - y) for x, y in zip(a, b)]
    return sum(diffs) / len(diffs), sum(1 for d in diffs if d > 32) / len(diffs)


# The server's extensions, what the program is asked for, and what its trace says then.
SERVERS = [("with shared memory", [], "shm", "Pictures: from shared images ("),
           ("without shared memory", ["-extension", "MIT-SHM"], "shm", "Pictures: through the window surface ("),
           ("through the GPU", [], "gpu", "Pictures: through the GPU (")]
shots = {}

for what, extra, present, said in SERVERS:
    x = XServer(extra)
    try:
        old = {key: os.environ.get(key) for key in ("DISPLAY", "VORNET_PRESENT")}
        os.environ["DISPLAY"] = x.display
        os.environ["VORNET_PRESENT"] = present
        try:
            p = Player(program, [clip])
        finally:
            for key, value in old.items():
                if value is None:
                    del os.environ[key]
                else:
                    os.environ[key] = value
        video = x.window("Video CD Vornet")
        check(f"{what}: the trace says so", said in p.trace(), p.trace()[:300])
        check(f"{what}: the video window is shown", video is not None)
        if video is None:
            continue
        shot = os.path.join(work, "shot.png")
        wrong = quarters_settled(x, video, shot)
        check(f"{what}: the picture is on the screen", not wrong, str(wrong))
        shots[what] = raw_pixels(shot)
        width, height = x.size(video)
        x.run("xdotool", "windowsize", video, str(2 * width), str(2 * height))
        grown = wait_for(lambda: x.size(video) == (2 * width, 2 * height), 5)
        check(f"{what}: the window grows to {2 * width}x{2 * height}", grown, str(x.size(video)))
        wrong = quarters_settled(x, video, shot)
        check(f"{what}: the picture covers the grown window", not wrong, str(wrong))
        p.proc.terminate()
        try:
            p.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.proc.kill()
            p.proc.wait()
    finally:
        x.close()

if "with shared memory" in shots and "through the GPU" in shots:
    mean, far = differences(shots["with shared memory"], shots["through the GPU"])
    check("the GPU shows the picture the shared images show", mean < 4 and far < 0.01,
          f"mean difference {mean:.2f}, {far:.2%} of the bytes more than 32 apart")

shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
