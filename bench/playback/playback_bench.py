#!/usr/bin/env python3
"""What playing costs: vornet beside ffplay, VLC and mpv, and beside decoding alone.

Makes streams with ffmpeg (a moving test picture and a tone): 60 s of NTSC Video CD (352x240
MPEG-1) and 120 s each of Super Video CD: NTSC 480x480 with square pixels, NTSC 480x480 4:3 (as
every real SVCD is, shown 640x480), PAL 480x576 4:3 (shown 768x576) and 720x576 4:3. Each is
played to its end with picture and sound, one player after the other, in one run under one Xvfb
(1024x768) with openbox as the window manager: at the picture's size, and the 4:3 NTSC SVCD
maximised and the 720x576 stream full screen (vornet: the L key once or twice; ffplay: the size
vornet's maximised picture had, and -fs):

  vornet   the program as a user starts it: `vornet FILE`
  ffplay   lean: SDL's software renderer, one decoding thread, one filter thread
           (-threads 1 -filter_threads 1)
  vlc      its plain X11 output (--vout=xcb_x11), run as an ordinary user (VLC refuses root)
  mpv      its plain X11 output (--vo=x11)
  decode   decoding alone: ffmpeg -threads 1 -i S -f null -
  dec+rgb  decoding and one conversion to 32-bit RGB, as a player must do at least

Sound goes to null outputs (SDL's dummy driver, VLC's adummy, mpv's null): decoded, mixed and
paced as for a sound card, without one.

Figures, from the kernel's accounting of each whole process (wait4): CPU seconds per minute of
video (user + system, every thread), peak resident memory, context switches (voluntary and
involuntary); beside them the X server's CPU over the same play, since a presenter can move
work into the server. Then the ratios of vornet to each peer and to the two decoding limits; vornet's
time from "play" and from a seek to the picture (its MPEG driver's VORNET_MPEG_TIMING log);
what vornet's resident memory is made of; and the idle cases: a paused picture, a stopped
file, a still menu waiting for a selection, as CPU over 20 s.

    playback_bench.py [--vornet PATH] [--work DIR] [--repeat N] [--only NAMES] [--rows LABELS]

Not part of the test run. Needs ffmpeg, ffplay, Xvfb, openbox and xdotool; VLC (vlc-bin,
vlc-plugin-base, vlc-plugin-video-output), mpv and setpriv where they are to be compared.
Other work on the machine shows in the figures: compare the players of one run.
"""

import argparse
import ctypes
import ctypes.util
import glob
import os
import re
import pwd
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf('SC_CLK_TCK')
IDLE_SECONDS = 20


def find_vornet():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    # The newest optimised build: a sanitizer or fuzzing build would measure the sanitizer.
    found = [p for p in glob.glob(os.path.join(root, 'build*', 'bin', 'vornet'))
             if not re.search(r'build-(asan|ubsan|tsan|fuzz|cov)', p)]
    found.sort(key=os.path.getmtime)
    return found[-1] if found else None


# The streams: picture size, rate, ffmpeg's target and what else it is told, and what it is.
STREAMS = {
    'vcd': ('352x240', '30000/1001', 'ntsc-vcd', [], '352x240 MPEG-1'),
    'svcd': ('480x480', '30000/1001', 'ntsc-svcd', [], '480x480 MPEG-2, square pixels'),
    'svcd43': ('480x480', '30000/1001', 'ntsc-svcd', ['-aspect', '4:3'], '480x480 MPEG-2 4:3, shown 640x480'),
    'pal-svcd': ('480x576', '25', 'pal-svcd', ['-aspect', '4:3'], '480x576 MPEG-2 4:3, shown 768x576'),
    'pal720': ('720x576', '25', 'pal-svcd', ['-s', '720x576', '-aspect', '4:3'], '720x576 MPEG-2 4:3'),
}

# The rows: a label, the stream, how the picture is shown (None: at its size).
ROWS = [('VCD', 'vcd', None), ('SVCD square', 'svcd', None), ('SVCD 4:3', 'svcd43', None),
        ('PAL SVCD', 'pal-svcd', None), ('SVCD maximised', 'svcd43', 'maximised'),
        ('720x576 full screen', 'pal720', 'full screen')]


def make_stream(path, kind, seconds):
    if os.path.exists(path):
        return
    size, rate, target, extra, _ = STREAMS[kind]
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
                    '-f', 'lavfi', '-i', 'testsrc2=size=%s:rate=%s:duration=%d' % (size, rate, seconds),
                    '-f', 'lavfi', '-i', 'sine=frequency=1000:sample_rate=44100:duration=%d' % seconds,
                    '-ac', '2', '-target', target] + extra + [path + '.part.mpg'], check=True)
    os.rename(path + '.part.mpg', path)


def start_xvfb(first, last):
    for n in range(first, last + 1):
        if not os.path.exists('/tmp/.X11-unix/X%d' % n) and not os.path.exists('/tmp/.X%d-lock' % n):
            proc = subprocess.Popen(['Xvfb', ':%d' % n, '-screen', '0', '1024x768x24', '-nolisten', 'tcp', '-ac'],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if os.path.exists('/tmp/.X11-unix/X%d' % n):
                    return proc, ':%d' % n
                time.sleep(0.1)
            proc.kill()
    raise SystemExit('bench: no Xvfb display could be started')


def base_env(display):
    env = dict(os.environ)
    env['DISPLAY'] = display
    env['SDL_AUDIODRIVER'] = 'dummy'
    env.pop('WAYLAND_DISPLAY', None)
    return env


def proc_cpu(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def proc_switches(pid):
    total = 0
    for status in glob.glob('/proc/%d/task/*/status' % pid):
        try:
            with open(status) as f:
                for line in f:
                    if 'ctxt_switches' in line:
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def run_to_end(cmd, env, done=None, timeout=600, preexec=None):
    """Runs a process to its end (or until done() says so, then SIGTERM) and reaps it itself:
    the kernel's totals for the whole process, every thread included."""
    t0 = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            if preexec:
                preexec()
            devnull = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(devnull, fd)
            os.execvpe(cmd[0], cmd, env)
        finally:
            os._exit(127)
    ru = None
    terminated = False
    while True:
        got, status, r = os.wait4(pid, os.WNOHANG)
        if got:
            ru = r
            break
        elapsed = time.monotonic() - t0
        if not terminated and ((done and done()) or elapsed > timeout):
            os.kill(pid, signal.SIGTERM)
            terminated = True
            t_term = time.monotonic()
        if terminated and time.monotonic() - t_term > 5:
            os.kill(pid, signal.SIGKILL)
        time.sleep(0.05)
    wall = time.monotonic() - t0
    if not os.WIFEXITED(status) and not terminated:
        print('bench: %s ended by a signal' % cmd[0], file=sys.stderr)
    return {'cpu': ru.ru_utime + ru.ru_stime, 'peak_kb': ru.ru_maxrss, 'switches': ru.ru_nvcsw + ru.ru_nivcsw,
            'wall': wall}


# --- the players -----------------------------------------------------------------------------

def vornet_env(display, work):
    env = base_env(display)
    windir = os.path.join(work, 'windir')
    shutil.rmtree(windir, ignore_errors=True)
    os.makedirs(windir)
    env['VORNET_WINDIR'] = windir
    env['VORNET_TRACE'] = os.path.join(work, 'vornet.trace')
    env['VORNET_MPEG_TIMING'] = os.path.join(work, 'vornet.timing')
    for key in ('VORNET_TRACE', 'VORNET_MPEG_TIMING'):
        if os.path.exists(env[key]):
            os.unlink(env[key])
    return env


def trace_has(env, text):
    try:
        with open(env['VORNET_TRACE'], errors='replace') as f:
            return text in f.read()
    except FileNotFoundError:
        return False


def window_size(display, window):
    r = subprocess.run(['xdotool', 'getwindowgeometry', window], env=base_env(display), capture_output=True, text=True)
    m = re.search(r'Geometry: (\d+)x(\d+)', r.stdout)
    return (int(m.group(1)), int(m.group(2))) if m else None


def show_as(ctx, mode):
    """A callback for run_to_end that, once vornet's windows are there, presses L once
    (maximised) or twice (full screen), each time until the picture's window has changed size,
    and remembers the size it got; it never ends the play."""
    state = {'done': False, 't0': time.monotonic()}
    env = base_env(ctx.display)

    def step():
        if state['done'] or time.monotonic() - state['t0'] < 1:
            return False
        panel = find_window(ctx.display, '^VCD Vornet$')
        video = find_window(ctx.display, '^Video CD Vornet$')
        if not panel or not video:
            return False
        state['done'] = True
        for _ in range(1 if mode == 'maximised' else 2):
            before = window_size(ctx.display, video)
            for _ in range(3):
                subprocess.run(['xdotool', 'windowfocus', '--sync', panel], env=env, capture_output=True)
                subprocess.run(['xdotool', 'key', '--clearmodifiers', 'l'], env=env, capture_output=True)
                t0 = time.monotonic()
                while time.monotonic() - t0 < 2 and window_size(ctx.display, video) == before:
                    time.sleep(0.1)
                if window_size(ctx.display, video) != before:
                    break
        time.sleep(0.5)
        ctx.shown_size[mode] = window_size(ctx.display, video)
        return False
    return step


def play_vornet(ctx, clip, seconds, mode=None):
    env = vornet_env(ctx.display, ctx.work)
    ended = lambda: trace_has(env, 'MCI_NOTIFY_SUCCESSFUL')
    if mode:
        shown = show_as(ctx, mode)
        done = lambda: shown() or ended()
    else:
        done = ended
    r = run_to_end([ctx.vornet, clip], env, done, seconds + 40)
    try:
        with open(env['VORNET_MPEG_TIMING']) as f:
            for line in f:
                what, ms = line.split()
                if what == 'play' and 'play_ms' not in r:
                    r['play_ms'] = float(ms)
    except FileNotFoundError:
        pass
    return r


def play_ffplay(ctx, clip, seconds, mode=None):
    env = base_env(ctx.display)
    env['SDL_RENDER_DRIVER'] = 'software'
    env['SDL_FRAMEBUFFER_ACCELERATION'] = '0'
    shown = []
    if mode == 'full screen':
        shown = ['-fs']
    elif mode == 'maximised':
        size = ctx.shown_size.get(mode)
        if not size:
            return None  # vornet's maximised size is not known
        shown = ['-x', str(size[0]), '-y', str(size[1])]
    cmd = ['ffplay', '-hide_banner', '-loglevel', 'quiet', '-nostats', '-autoexit', '-threads', '1',
           '-filter_threads', '1'] + shown + [clip]
    return run_to_end(cmd, env, None, seconds + 30)


def vlc_user():
    for name in ('nobody',):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            pass
    return None


def play_vlc(ctx, clip, seconds, mode=None):
    env = base_env(ctx.display)
    cmd = ['vlc', '--intf', 'dummy', '--vout', 'xcb_x11', '--aout', 'adummy', '--no-video-title-show',
           '--play-and-exit', '--no-osd', '--avcodec-hw=none', '--no-dbus', clip]
    if os.geteuid() == 0:
        user = ctx.vlc_user
        home = os.path.join(ctx.work, 'vlc-home')
        os.makedirs(home, exist_ok=True)
        os.chown(home, user.pw_uid, user.pw_gid)
        os.chmod(ctx.work, 0o755)
        env['HOME'] = home
        env['XDG_CONFIG_HOME'] = os.path.join(home, '.config')
        env['XDG_CACHE_HOME'] = os.path.join(home, '.cache')
        env['XDG_RUNTIME_DIR'] = home
        cmd = ['setpriv', '--reuid=%d' % user.pw_uid, '--regid=%d' % user.pw_gid, '--clear-groups'] + cmd
    return run_to_end(cmd, env, None, seconds + 30)


def play_mpv(ctx, clip, seconds, mode=None):
    env = base_env(ctx.display)
    cmd = ['mpv', '--no-config', '--really-quiet', '--vo=x11', '--ao=null', '--hwdec=no', clip]
    return run_to_end(cmd, env, None, seconds + 30)


def run_decode(ctx, clip, seconds, mode=None):
    env = base_env(ctx.display)
    cmd = ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-threads', '1', '-filter_threads', '1',
           '-i', clip, '-f', 'null', '-']
    return run_to_end(cmd, env, None, seconds + 30)


def run_decode_rgb(ctx, clip, seconds, mode=None):
    env = base_env(ctx.display)
    cmd = ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-threads', '1', '-filter_threads', '1',
           '-i', clip, '-pix_fmt', 'bgr0', '-f', 'null', '-']
    return run_to_end(cmd, env, None, seconds + 30)


PLAYERS = [('vornet', play_vornet), ('ffplay', play_ffplay), ('vlc', play_vlc), ('mpv', play_mpv),
           ('decode', run_decode), ('dec+rgb', run_decode_rgb)]


# --- vornet alone: latencies, idle, memory ---------------------------------------------------

def find_window(display, name):
    r = subprocess.run(['xdotool', 'search', '--name', name], env=base_env(display), capture_output=True, text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def press(display, window, key):
    env = base_env(display)
    subprocess.run(['xdotool', 'windowactivate', '--sync', window], env=env, capture_output=True)
    subprocess.run(['xdotool', 'key', '--window', window, key], env=env, capture_output=True)


def end_process(proc):
    """Asks a player to end, and ends it if it does not within 5 s."""
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def idle_cost(ctx, args, key, settle):
    """CPU and switches of vornet over IDLE_SECONDS after `key` (None: none) and `settle` s."""
    env = vornet_env(ctx.display, ctx.work)
    proc = subprocess.Popen([ctx.vornet] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if key:
            panel = find_window(ctx.display, 'Vornet')
            if not panel:
                return None
            press(ctx.display, panel, key)
            time.sleep(2)
        cpu0, sw0, t0 = proc_cpu(proc.pid), proc_switches(proc.pid), time.monotonic()
        time.sleep(IDLE_SECONDS)
        cpu1, sw1, t1 = proc_cpu(proc.pid), proc_switches(proc.pid), time.monotonic()
        return {'core_pct': (cpu1 - cpu0) / (t1 - t0) * 100, 'switches_s': (sw1 - sw0) / (t1 - t0)}
    finally:
        end_process(proc)


def seek_latency(ctx, clip):
    env = vornet_env(ctx.display, ctx.work)
    proc = subprocess.Popen([ctx.vornet, clip], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(8)
        panel = find_window(ctx.display, 'Vornet')
        if panel:
            press(ctx.display, panel, 'f')  # a minute on: the keyframe before it is found and decoded to it
            time.sleep(1)
        with open(env['VORNET_MPEG_TIMING']) as f:
            for line in f:
                what, ms = line.split()
                if what == 'seek':
                    return float(ms)
    except FileNotFoundError:
        pass
    finally:
        proc.kill()
        proc.wait()
    return None


# --- what is on the screen, read from the X server (ctypes over Xlib and XTest) ---------------

class _XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('border_width', ctypes.c_int), ('depth', ctypes.c_int), ('visual', ctypes.c_void_p),
                ('root', ctypes.c_ulong), ('class_', ctypes.c_int), ('bit_gravity', ctypes.c_int),
                ('win_gravity', ctypes.c_int), ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int), ('colormap', ctypes.c_ulong),
                ('map_installed', ctypes.c_int), ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long),
                ('your_event_mask', ctypes.c_long), ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


class Screen:
    """A connection of our own to the display: which windows are mapped, and their pixels."""
    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
    Z_PIXMAP = 2

    def __init__(self, display):
        libs = [ctypes.util.find_library(name) for name in ('X11', 'Xtst')]
        if not all(libs):
            raise OSError('libX11 or libXtst is missing')
        self.x, self.xtst = (ctypes.CDLL(lib) for lib in libs)
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A window that goes away between two calls is no reason to end the bench.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(ctypes.cast(self._ignore, ctypes.c_void_p))
        self.d = x.XOpenDisplay(display.encode())
        if not self.d:
            raise OSError('cannot open display %s' % display)
        self.root = x.XDefaultRootWindow(self.d)

    def close(self):
        self.x.XCloseDisplay(self.d)

    def watch_maps(self):
        self.x.XSelectInput(self.d, self.root, self.SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XSync(self.d, 0)

    def mapped_window(self):
        """The first window mapped since watch_maps(), or None yet."""
        event = (ctypes.c_long * 24)()
        while self.x.XPending(self.d):
            self.x.XNextEvent(self.d, event)
            if event[0] & 0xFFFFFFFF == self.MAP_NOTIFY:
                return event[5]  # XMapEvent.window
        return None

    def pixels(self, window):
        """The window's pixels as bytes (None while it cannot be read, e.g. not yet viewable)."""
        attrs = _XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.d, window, ctypes.byref(attrs)) or attrs.map_state != 2:
            return None  # not IsViewable
        im = self.x.XGetImage(self.d, window, 0, 0, attrs.width, attrs.height, 0xFFFFFFFF, self.Z_PIXMAP)
        return self._take(im) if im else None

    def _take(self, im):
        data = ctypes.string_at(im.contents.data, im.contents.bytes_per_line * im.contents.height)
        self.x.XDestroyImage(im)
        return data

    def key(self, name):
        code = self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
        self.x.XSync(self.d, 0)


def lit(pixels):
    return pixels is not None and pixels.count(0) < len(pixels) * 0.99


def changed(before, after):
    if after is None or len(after) != len(before):
        return False
    step = 64  # a sample of the picture is enough to tell a new one
    differing = sum(1 for i in range(0, len(before), step) if before[i] != after[i])
    return differing > len(before) // step // 20


def startup_picture_ms(ctx, clip, starts=5):
    """From starting vornet to its start-up picture on the screen (median over `starts`)."""
    times = []
    for _ in range(starts):
        screen = Screen(ctx.display)
        env = vornet_env(ctx.display, ctx.work)
        screen.watch_maps()
        t0 = time.monotonic()
        proc = subprocess.Popen([ctx.vornet, clip], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = None
            while time.monotonic() - t0 < 5:
                window = window or screen.mapped_window()
                if window and lit(screen.pixels(window)):
                    times.append((time.monotonic() - t0) * 1000)
                    break
                time.sleep(0.0005)
        finally:
            end_process(proc)
            screen.close()
    return statistics.median(times) if times else None


def selection_ms(ctx, still):
    """From the number key of a selection to its first picture in the video window, on the still
    menu (the selection plays a track of the disc)."""
    env = vornet_env(ctx.display, ctx.work)
    proc = subprocess.Popen([ctx.vornet, still], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    screen = Screen(ctx.display)
    try:
        time.sleep(10)
        video = find_window(ctx.display, 'Video CD Vornet')
        panel = find_window(ctx.display, 'VCD Vornet')
        if not video or not panel:
            return None
        video = int(video)
        subprocess.run(['xdotool', 'windowactivate', '--sync', panel], env=base_env(ctx.display), capture_output=True)
        menu = screen.pixels(video)
        if menu is None:
            return None
        screen.key('1')
        t0 = time.monotonic()
        while time.monotonic() - t0 < 5:
            if changed(menu, screen.pixels(video)):
                return (time.monotonic() - t0) * 1000
            time.sleep(0.0005)
        return None
    finally:
        screen.close()
        end_process(proc)


def make_still_menu(work):
    """The demo disc with its menu waiting for a selection for ever (a still menu): made here
    from the fixture description, with tools/mkvcd."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    cue = os.path.join(work, 'still.cue')
    if os.path.exists(cue):
        return cue
    with open(os.path.join(root, 'tests', 'fixtures', 'discs', 'demo.xml')) as f:
        xml = f.read()
    xml = xml.replace('<fixture name="demo"', '<fixture name="still"', 1)
    xml = xml.replace('<wait>5</wait>', '<wait>-1</wait>', 1)
    xml = xml.replace('<loop jump-timing="immediate">3</loop>', '<loop jump-timing="immediate">1</loop>', 1)
    src = os.path.join(work, 'still.xml')
    with open(src, 'w') as f:
        f.write(xml)
    r = subprocess.run([sys.executable, os.path.join(root, 'tools', 'mkvcd', 'mkvcd.py'), '--out', work, src],
                       capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(cue):
        print('bench: the still menu disc could not be made: %s' % r.stderr.strip()[-300:], file=sys.stderr)
        return None
    return cue


def memory_makeup(ctx, clip):
    """What vornet's resident memory is made of, 10 s into a play."""
    env = vornet_env(ctx.display, ctx.work)
    proc = subprocess.Popen([ctx.vornet, clip], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(10)
        libs = anon = other = 0
        name = ''
        with open('/proc/%d/smaps' % proc.pid) as f:
            for line in f:
                head = line.split()
                if head and '-' in head[0] and ':' not in head[0]:
                    name = head[5] if len(head) > 5 else ''
                elif line.startswith('Rss:'):
                    kb = int(head[1])
                    if name.startswith('/') and '.so' in name:
                        libs += kb
                    elif name == '' or name.startswith('[heap]') or name.startswith('[stack'):
                        anon += kb
                    else:
                        other += kb
        return {'libs_kb': libs, 'anon_kb': anon, 'other_kb': other}
    finally:
        proc.kill()
        proc.wait()


# --- output ------------------------------------------------------------------------------------

class Ctx:
    pass


def median_of(runs):
    out = {}
    for key in runs[0]:
        vals = [r[key] for r in runs if r.get(key) is not None]
        out[key] = statistics.median(vals) if vals else None
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--vornet', default=find_vornet())
    ap.add_argument('--work', default=os.path.join(tempfile.gettempdir(), 'vornet-playback-bench'))
    ap.add_argument('--repeat', type=int, default=1, help='rounds of one play per player, in turn; the median is shown')
    ap.add_argument('--only', default='', help='comma-separated players (default: all)')
    ap.add_argument('--vcd-seconds', type=int, default=60)
    ap.add_argument('--svcd-seconds', type=int, default=120)
    ap.add_argument('--rows', default='', help='comma-separated rows (default: all): ' +
                    ', '.join(r[0] for r in ROWS))
    ap.add_argument('--first-display', type=int, default=90, help='the X display numbers the bench may take')
    ap.add_argument('--last-display', type=int, default=129)
    args = ap.parse_args()
    if not args.vornet or not os.path.exists(args.vornet):
        raise SystemExit('bench: vornet not found (build it, or give --vornet)')
    for tool in ('ffmpeg', 'Xvfb', 'xdotool', 'openbox'):
        if not shutil.which(tool):
            raise SystemExit('bench: %s is missing' % tool)
    os.makedirs(args.work, exist_ok=True)
    ctx = Ctx()
    ctx.vornet = os.path.abspath(args.vornet)
    ctx.work = args.work
    ctx.vlc_user = vlc_user()
    wanted = [p for p in args.only.split(',') if p]
    players = []
    for name, fn in PLAYERS:
        if wanted and name not in wanted:
            continue
        tool = {'ffplay': 'ffplay', 'vlc': 'vlc', 'mpv': 'mpv'}.get(name)
        if tool and not shutil.which(tool):
            print('bench: %s is not installed; left out' % tool, file=sys.stderr)
            continue
        if name == 'vlc' and os.geteuid() == 0 and (not ctx.vlc_user or not shutil.which('setpriv')):
            print('bench: no ordinary user or no setpriv to run VLC with; left out', file=sys.stderr)
            continue
        players.append((name, fn))
    seconds_of = lambda kind: args.vcd_seconds if kind == 'vcd' else args.svcd_seconds
    clips = {}
    for kind in STREAMS:
        clips[kind] = os.path.join(args.work, '%s_%ds.mpg' % (kind, seconds_of(kind)))
        make_stream(clips[kind], kind, seconds_of(kind))
    rows = [r for r in ROWS if not args.rows or r[0] in args.rows.split(',')]

    xvfb, display = start_xvfb(args.first_display, args.last_display)
    ctx.display = display
    ctx.shown_size = {}
    wm = subprocess.Popen(['openbox'], env=base_env(display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    results = {}
    extra = {}
    try:
        # Rounds of one play each, players in turn: a machine that speeds up or slows down
        # during the run then weighs on every player alike, not on whichever came last.
        for label, kind, mode in rows:
            runs = {name: [] for name, _ in players}
            for _ in range(max(1, args.repeat)):
                for name, fn in players:
                    x0 = proc_cpu(xvfb.pid)
                    r = fn(ctx, clips[kind], seconds_of(kind), mode)
                    if r:
                        r['x_cpu'] = proc_cpu(xvfb.pid) - x0
                        runs[name].append(r)
            for name, _ in players:
                if runs[name]:
                    results[(label, name)] = median_of(runs[name])
        if not wanted or 'vornet' in wanted:
            extra['seek_ms'] = seek_latency(ctx, clips['vcd'])
            extra['memory'] = memory_makeup(ctx, clips['vcd'])
            extra['paused'] = idle_cost(ctx, [clips['vcd']], 'space', 6)
            extra['stopped'] = idle_cost(ctx, [clips['vcd']], 's', 6)
            still = make_still_menu(ctx.work)
            extra['still menu'] = idle_cost(ctx, [still], None, 10) if still else None
            try:
                extra['selection_ms'] = selection_ms(ctx, still) if still else None
                extra['startup_ms'] = startup_picture_ms(ctx, clips['vcd'])
            except OSError as e:
                print('bench: the screen cannot be read (%s); the selection and start-up times are left out' % e,
                      file=sys.stderr)
    finally:
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()

    print('One run under Xvfb (1024x768) with openbox, sound to null outputs; %s; load average at the end '
          '%.1f %.1f %.1f' % (('median of %d rounds, players in turn' % args.repeat if args.repeat > 1 else
                               'one play each',) + os.getloadavg()))
    for label, kind, mode in rows:
        seconds = seconds_of(kind)
        print()
        shown = ' %s, %dx%d' % (mode, *ctx.shown_size[mode]) if mode and ctx.shown_size.get(mode) else \
            (' %s' % mode if mode else '')
        print('%s, %d s (%s%s):' % (label, seconds, STREAMS[kind][4], shown))
        print('  %-8s %12s %12s %12s %12s %14s' % ('', 'CPU s/min', 'peak RSS', 'switches', 'wall', 'X CPU s/min'))
        for name, _ in players:
            r = results.get((label, name))
            if not r:
                continue
            per_min = r['cpu'] / (seconds / 60.0)
            print('  %-8s %12.2f %9.1f MiB %12d %10.1f s %14.2f' % (name, per_min, r['peak_kb'] / 1024.0,
                                                                  r['switches'], r['wall'],
                                                                  r['x_cpu'] / (seconds / 60.0)))
        v = results.get((label, 'vornet'))
        if v:
            for name, _ in players:
                r = results.get((label, name))
                if name == 'vornet' or not r or not r['cpu']:
                    continue
                line = '  vornet / %-8s CPU %5.2f' % (name, v['cpu'] / r['cpu'])
                if name not in ('decode', 'dec+rgb'):
                    line += '   with the X server %5.2f   peak RSS %5.2f' % (
                        (v['cpu'] + v['x_cpu']) / (r['cpu'] + r['x_cpu']), v['peak_kb'] / r['peak_kb'])
                print(line)
            if v.get('play_ms') is not None:
                print('  vornet play -> first picture %.0f ms' % v['play_ms'])
    if extra:
        print()
        if extra.get('seek_ms') is not None:
            print('vornet seek -> new picture %.0f ms (VCD)' % extra['seek_ms'])
        if extra.get('selection_ms') is not None:
            print('vornet selection (number key) on a still menu -> its first picture %.0f ms' % extra['selection_ms'])
        if extra.get('startup_ms') is not None:
            print('vornet start -> start-up picture on the screen %.0f ms (median of 5 starts)' % extra['startup_ms'])
        m = extra.get('memory')
        if m:
            print('vornet resident memory 10 s into the VCD play: shared libraries %.1f MiB, private anonymous '
                  '(heap, stacks, buffers) %.1f MiB, other mappings %.1f MiB'
                  % (m['libs_kb'] / 1024.0, m['anon_kb'] / 1024.0, m['other_kb'] / 1024.0))
        print('vornet idle, over %d s:' % IDLE_SECONDS)
        for case in ('paused', 'stopped', 'still menu'):
            r = extra.get(case)
            if r:
                print('  %-10s %5.2f %% of a core, %6.1f switches/s' % (case, r['core_pct'], r['switches_s']))
            else:
                print('  %-10s not measured' % case)
    return 0


if __name__ == '__main__':
    sys.exit(main())
