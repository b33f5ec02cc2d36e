"""Helpers for driving the real program under X with xdotool."""
import os
import shutil
import subprocess
import tempfile
import time


# What a test found: one line per check, the failed ones remembered here.
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f" ({detail})" if detail and not ok else ""))
    if not ok:
        failures.append(what)


def wait_for(predicate, timeout=5.0):
    """The predicate's first true value within `timeout` seconds, else its last one."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return predicate()


def need_display():
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
        print("no X display or no xdotool: skipped")
        raise SystemExit(77)


def xdotool(*args, check=True):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and r.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)} failed: {r.stderr.strip()}")
    return r.stdout.strip()


class PrivateX:
    """An Xvfb of the test's own: $VORNET_PRIVATE_DISPLAY (one display number, used by turns)
    when it is set, else the first free number. `extra` goes on its command line."""

    def __init__(self, extra=()):
        fixed = os.environ.get("VORNET_PRIVATE_DISPLAY")
        args = ["Xvfb", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset", *extra]
        if fixed:
            self.proc = subprocess.Popen([args[0], fixed, *args[1:]], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
            self.display = fixed
        else:
            r, w = os.pipe()
            self.proc = subprocess.Popen([*args, "-displayfd", str(w)], pass_fds=(w,),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(w)
            with os.fdopen(r) as f:
                self.display = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        if not wait_for(lambda: self.run("xdotool", "getdisplaygeometry").returncode == 0, 10):
            raise RuntimeError(f"Xvfb on {self.display} did not start")

    def run(self, *args):
        return subprocess.run(list(args), capture_output=True, text=True, env=self.env)

    def xdotool(self, *args):
        return self.run("xdotool", *args).stdout.strip()

    def window(self, name, timeout=15.0):
        found = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", f"^{name}$"), timeout)
        return found.split()[-1] if found else None

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()


class Player:
    """One run of vornet with its own Windows directory and trace file."""

    def __init__(self, program, args=(), windir=None, files=None):
        self.windir = windir or tempfile.mkdtemp(prefix="vornet-desktop-")
        for name, text in (files or {}).items():
            with open(os.path.join(self.windir, name), "w", newline="") as f:
                f.write(text)
        self.trace_path = os.path.join(self.windir, "trace.txt")
        env = dict(os.environ, VORNET_WINDIR=self.windir, VORNET_TRACE=self.trace_path,
                   SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        self.proc = subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)

    def window(self, name, timeout=15.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            out = xdotool("search", "--onlyvisible", "--name", f"^{name}$", check=False)
            if out:
                return out.split()[-1]
            if self.proc.poll() is not None:
                raise RuntimeError(f"vornet ended early: {self.proc.stderr.read()}")
            time.sleep(0.1)
        raise RuntimeError(f"no window named {name}")

    def geometry(self, wid):
        out = xdotool("getwindowgeometry", "--shell", wid)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def wait(self, timeout=15.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise

    def read(self, name):
        try:
            with open(os.path.join(self.windir, name), newline="") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def trace(self):
        return self.read("trace.txt")
