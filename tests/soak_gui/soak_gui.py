#!/usr/bin/env python3
"""GUI soak: the real program (the sanitizer build) under a private X server, driven with
xdotool by a fixed-seed random hand: keys of the README's table, clicks and drags on the panel and
the picture, boxes answered, over the demo disc, a broken disc, a file, a FIFO named as the file,
a karaoke-sized menu and a chain of 1500 lists (the large discs the map's tests build beside the
fixtures), and a clip whose clock jumps ahead and back. The settings files are symbolic links into a dotfiles folder. After every burst the
program must still answer (it opens its About box on Ctrl+A); at the end Ctrl+X must end it with
0, the settings files must still be links, and its standard error must hold no sanitizer report.

    soak_gui.py VORNET FIXTURES_DIR [--seed N] [--seconds S] [--only NAME]

SOAK_DISPLAY names the X display to start (default :78). A failure prints the medium and the
seed; the same command with --seed and --only replays it.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

KEYS = ["Return", "space", "s", "b", "f", "p", "n", "r", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
        "plus", "minus", "m", "h", "l", "Escape", "c", "e", "w", "ctrl+w", "ctrl+f", "ctrl+o", "ctrl+r",
        "ctrl+c", "ctrl+i", "ctrl+a"]
OUR_WINDOWS = ("VCD Vornet", "Video CD Vornet")
REPORTS = ("AddressSanitizer", "UndefinedBehaviorSanitizer", "runtime error:", "LeakSanitizer")


def xdotool(*args):
    r = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else ""


def start_display(display):
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = display
    for _ in range(100):
        if xdotool("getdisplaygeometry"):
            return xvfb
        time.sleep(0.1)
    xvfb.kill()
    raise SystemExit(f"soak: no X server on {display}")


class Session:
    def __init__(self, program, medium, seed):
        self.rng = random.Random(seed)
        self.work = tempfile.mkdtemp(prefix="vornet-soak-")
        self.stderr_path = os.path.join(self.work, "stderr.txt")
        # The settings files linked into a dotfiles folder, as many users keep them.
        os.makedirs(os.path.join(self.work, "dotfiles"))
        for name in ("system.ini", "quillon.ini"):
            os.symlink(os.path.join("dotfiles", name), os.path.join(self.work, name))
        env = dict(os.environ, VORNET_WINDIR=self.work, VORNET_TRACE=os.path.join(self.work, "trace.txt"),
                   HOME=self.work, XDG_PICTURES_DIR=os.path.join(self.work, "pictures"),
                   SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0:halt_on_error=1",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        self.stderr = open(self.stderr_path, "w")
        self.proc = subprocess.Popen([program, medium], env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.panel = None
        self.done = []  # what the hand did, for the report of a failure

    def windows(self):
        """Visible windows of the program: (id, name)."""
        out = []
        for wid in xdotool("search", "--onlyvisible", "--pid", self.proc.pid).split():
            out.append((wid, xdotool("getwindowname", wid)))
        return out

    def find(self, name):
        return [w for w, n in self.windows() if n == name]

    def alive(self):
        return self.proc.poll() is None

    def wait_for_panel(self):
        deadline = time.time() + 30
        while time.time() < deadline and self.alive():
            found = self.find("VCD Vornet")
            if found:
                self.panel = found[0]
                time.sleep(3)  # the start-up picture shows for two seconds
                return True
            time.sleep(0.2)
        return False

    def key(self, wid, key):
        xdotool("windowfocus", "--sync", wid)
        if key.startswith("ctrl+"):
            xdotool("keydown", "ctrl")
            xdotool("key", key[5:])
            xdotool("keyup", "ctrl")
        else:
            xdotool("key", key)

    def size(self, wid):
        values = dict(l.split("=", 1) for l in xdotool("getwindowgeometry", "--shell", wid).splitlines() if "=" in l)
        return int(values.get("WIDTH", 1)), int(values.get("HEIGHT", 1))

    def point(self, wid):
        w, h = self.size(wid)
        while True:
            x, y = self.rng.randrange(max(1, w)), self.rng.randrange(max(1, h))
            # The panel's Power button ends the program: the soak ends it only at its end.
            if not (wid == self.panel and 8 <= x <= 58 and 29 <= y <= 77):
                return x, y

    def answer_boxes(self):
        """Every window that is not the panel or a picture is a box: Esc answers it."""
        for _ in range(20):
            boxes = [w for w, n in self.windows() if n not in OUR_WINDOWS]
            if not boxes:
                return
            for wid in boxes:
                self.key(wid, "Escape")
            time.sleep(0.3)

    def act(self):
        rng = self.rng
        targets = [w for w, n in self.windows() if n in OUR_WINDOWS] or [self.panel]
        wid = rng.choice(targets)
        where = "panel" if wid == self.panel else "picture"
        what = rng.random()
        if what < 0.5:
            key = rng.choice(KEYS)
            self.done.append(f"key {key} in the {where}")
            self.key(wid, key)
        elif what < 0.75:
            x, y = self.point(wid)
            self.done.append(f"click at {x},{y} in the {where}")
            xdotool("mousemove", "--window", wid, x, y, "click", "1")
        elif what < 0.9:
            (x1, y1), (x2, y2) = self.point(wid), self.point(wid)
            self.done.append(f"drag from {x1},{y1} to {x2},{y2} in the {where}")
            xdotool("mousemove", "--window", wid, x1, y1, "mousedown", "1")
            xdotool("mousemove", "--window", wid, (x1 + x2) // 2, (y1 + y2) // 2)
            xdotool("mousemove", "--window", wid, x2, y2, "mouseup", "1")
        else:
            boxes = [w for w, n in self.windows() if n not in OUR_WINDOWS]
            if boxes:
                key = rng.choice(["Return", "Escape", "space"])
                self.done.append(f"{key} on a box")
                self.key(rng.choice(boxes), key)
        time.sleep(rng.choice([0.02, 0.05, 0.1, 0.3]))

    def answers(self):
        """The program opens its About box on Ctrl+A once no other box is up."""
        for _ in range(12):
            if not self.alive():
                return False
            self.answer_boxes()
            xdotool("windowmap", self.panel)  # it may have been minimised
            self.key(self.panel, "ctrl+a")
            deadline = time.time() + 1.5
            while time.time() < deadline:
                about = self.find("About VCD Vornet")
                if about:
                    self.key(about[0], "Escape")
                    time.sleep(0.3)
                    return True
                time.sleep(0.1)
        return False

    def quit(self):
        for _ in range(5):
            self.answer_boxes()
            self.key(self.panel, "ctrl+x")
            try:
                return self.proc.wait(timeout=8)
            except subprocess.TimeoutExpired:
                continue
        self.proc.kill()
        return None

    def reports(self):
        self.stderr.flush()
        with open(self.stderr_path, errors="replace") as f:
            text = f.read()
        return [line for line in text.splitlines() if any(r in line for r in REPORTS)], text

    def close(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait()
        self.stderr.close()
        shutil.rmtree(self.work, ignore_errors=True)


def soak(program, medium, seed, seconds):
    s = Session(program, medium, seed)
    try:
        if not s.wait_for_panel():
            return "the panel never appeared"
        end = time.time() + seconds
        burst = 0
        while time.time() < end:
            burst += 1
            for _ in range(12):
                if not s.alive():
                    break
                s.act()
            if not s.answers():
                return f"no answer after burst {burst}" if s.alive() else f"ended during burst {burst}"
        code = s.quit()
        if code != 0:
            return f"Ctrl+X ended it with {code}"
        for name in ("system.ini", "quillon.ini"):
            if not os.path.islink(os.path.join(s.work, name)):
                return f"{name} is no longer a link"
        if not os.path.exists(os.path.join(s.work, "dotfiles", "quillon.ini")):
            return "the panel's position was not written where quillon.ini leads"
        found, text = s.reports()
        if found:
            return "sanitizer report (above)"
        return None
    finally:
        found, text = s.reports()
        if found or s.proc.returncode not in (0, None):
            print("the last steps: " + "; ".join(s.done[-12:]))
            try:
                with open(os.path.join(s.work, "trace.txt"), errors="replace") as f:
                    print("the trace ends with: " + repr(f.read()[-1500:]))
            except OSError:
                pass
            # The report from its first line: where it happened, and where the memory was freed.
            start = min((text.find(r) for r in REPORTS if r in text), default=max(0, len(text) - 6000))
            sys.stdout.write(text[max(0, start - 200):start + 12000] + "\n")
        s.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("fixtures")
    ap.add_argument("--seed", type=int, default=1234)
    ap.add_argument("--seconds", type=float, default=36)
    ap.add_argument("--only")
    a = ap.parse_args()
    large = os.path.join(os.path.dirname(os.path.abspath(a.fixtures)), "large_discs")
    media = [("demo", "demo.cue"), ("broken", "psd_broken.cue"), ("file", "mpeg2_clip.mpg"),
             ("karaoke", os.path.join(large, "karaoke.cue")), ("chain", os.path.join(large, "chain.cue"))]
    for _, name in media:
        if not os.path.exists(os.path.join(a.fixtures, name)):
            raise SystemExit(f"soak: fixture {name} missing in {a.fixtures} (ctest builds the fixtures and the large discs)")
    # A FIFO named as the file: the player must not wait for a writer.
    fifo_dir = tempfile.mkdtemp(prefix="vornet-soak-fifo-")
    os.mkfifo(os.path.join(fifo_dir, "clip.mpg"))
    media.append(("fifo", os.path.join(fifo_dir, "clip.mpg")))
    # A clip whose clock jumps 20000 s ahead in the middle and back to 0 after (three pieces
    # joined with cat), as a joined film plays.
    clip = os.path.join(a.fixtures, "mpeg1_sine.mpg")
    ahead = os.path.join(fifo_dir, "ahead.mpg")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", clip, "-c", "copy", "-output_ts_offset", "20000",
                    "-f", "vcd", ahead], check=True)
    with open(os.path.join(fifo_dir, "jumps.mpg"), "wb") as out:
        for piece in (clip, ahead, clip):
            with open(piece, "rb") as f:
                out.write(f.read())
    media.append(("jumps", os.path.join(fifo_dir, "jumps.mpg")))
    if a.only:
        media = [m for m in media if m[0] == a.only]
    xvfb = start_display(os.environ.get("SOAK_DISPLAY", ":78"))
    failed = False
    try:
        for index, (label, name) in enumerate(media):
            seed = a.seed + index if not a.only else a.seed
            started = time.time()
            problem = soak(a.program, os.path.join(a.fixtures, name), seed, a.seconds / len(media))
            took = time.time() - started
            if problem:
                failed = True
                print(f"soak FAILED on {label} ({name}) with seed {seed} after {took:.0f}s: {problem}")
                print(f"replay: {sys.argv[0]} {a.program} {a.fixtures} --only {label} --seed {seed}")
            else:
                print(f"soak ok on {label} ({name}), seed {seed}, {took:.0f}s")
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(fifo_dir, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
