#!/usr/bin/env python3
"""Whole-process playback cost of vornet beside ffplay and mpv, printed as ratios.

Plays one Video CD stream (made here with ffmpeg: NTSC Video CD, a moving test picture and a
tone, 60 s by default) to its end with picture and sound, each player in turn, under Xvfb:

  ffplay   SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0, -threads 1 (the reference)
  mpv      --vo=x11 (its plain X11 output; its default GPU output goes through software GL
           under Xvfb), --ao=null
  vornet   the program as a user starts it: `vornet FILE`

Sound goes to SDL's dummy driver (ffplay, vornet) and mpv's null output: the stream is decoded,
mixed and paced as for a sound card; no sound card is needed.

Figures: CPU seconds (user + system, all threads) to play the stream to its end, peak resident
memory (VmHWM), and for vornet and mpv the time from "play" to the first picture and from a
seek to the new picture (vornet: its MPEG driver's VORNET_MPEG_TIMING log; mpv: its IPC
events). ffplay has no control channel, so its latencies are not measured.

    playback_bench.py [--vornet PATH] [--seconds 60] [--work DIR]

Not part of the test run. Needs ffmpeg, ffplay, mpv, Xvfb and xdotool.
"""

import argparse
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf('SC_CLK_TCK')


def find_vornet():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    found = sorted(glob.glob(os.path.join(root, 'build*', 'bin', 'vornet')), key=os.path.getmtime)
    return found[-1] if found else None


def make_clip(path, seconds):
    if os.path.exists(path):
        return
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
                    '-f', 'lavfi', '-i', 'testsrc2=size=352x240:rate=30000/1001:duration=%d' % seconds,
                    '-f', 'lavfi', '-i', 'sine=frequency=1000:sample_rate=44100:duration=%d' % seconds,
                    '-ac', '2', '-target', 'ntsc-vcd', path], check=True)


def start_xvfb():
    for n in range(90, 120):
        if not os.path.exists('/tmp/.X11-unix/X%d' % n) and not os.path.exists('/tmp/.X%d-lock' % n):
            proc = subprocess.Popen(['Xvfb', ':%d' % n, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if os.path.exists('/tmp/.X11-unix/X%d' % n):
                    return proc, ':%d' % n
                time.sleep(0.1)
            proc.kill()
    raise SystemExit('bench: no Xvfb display could be started')


class Sample:
    """CPU seconds and peak memory of a running process, read from /proc."""

    def __init__(self, pid):
        self.pid = pid
        self.cpu = 0.0
        self.peak_kb = 0

    def poll(self):
        try:
            with open('/proc/%d/stat' % self.pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            self.cpu = (int(fields[11]) + int(fields[12])) / CLK_TCK
            with open('/proc/%d/status' % self.pid) as f:
                for line in f:
                    if line.startswith('VmHWM:'):
                        self.peak_kb = int(line.split()[1])
            return True
        except (FileNotFoundError, ProcessLookupError, IndexError):
            return False


def run_until(cmd, env, done, timeout):
    """Runs a player until done() says the play ended (or it exits); returns CPU s, peak KB, s."""
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s = Sample(proc.pid)
    while proc.poll() is None and time.monotonic() - t0 < timeout:
        s.poll()
        if done():
            break
        time.sleep(0.1)
    s.poll()
    wall = time.monotonic() - t0
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return s.cpu, s.peak_kb, wall


def base_env(display):
    env = dict(os.environ)
    env['DISPLAY'] = display
    env['SDL_AUDIODRIVER'] = 'dummy'
    env.pop('WAYLAND_DISPLAY', None)
    return env


def bench_ffplay(clip, seconds, display):
    env = base_env(display)
    env['SDL_RENDER_DRIVER'] = 'software'
    env['SDL_FRAMEBUFFER_ACCELERATION'] = '0'
    cmd = ['ffplay', '-hide_banner', '-loglevel', 'quiet', '-nostats', '-autoexit', '-threads', '1', clip]
    cpu, peak, wall = run_until(cmd, env, lambda: False, seconds + 30)
    return {'cpu': cpu, 'peak_kb': peak, 'wall': wall}


class MpvIpc:
    def __init__(self, path):
        self.path = path
        self.sock = None
        self.buf = b''

    def connect(self, timeout=10):
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(self.path)
                self.sock.setblocking(False)
                return True
            except OSError:
                time.sleep(0.005)
        return False

    def send(self, command):
        self.sock.sendall((json.dumps({'command': command}) + '\n').encode())

    def events(self):
        try:
            self.buf += self.sock.recv(65536)
        except (BlockingIOError, OSError):
            pass
        out = []
        while b'\n' in self.buf:
            line, self.buf = self.buf.split(b'\n', 1)
            try:
                out.append(json.loads(line))
            except ValueError:
                pass
        return out

    def wait_event(self, name, timeout):
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            for e in self.events():
                if e.get('event') == name:
                    return time.monotonic()
            time.sleep(0.001)
        return None


def mpv_cmd(clip, ipc):
    return ['mpv', '--no-config', '--really-quiet', '--vo=x11', '--ao=null', '--hwdec=no',
            '--input-ipc-server=' + ipc, clip]


def bench_mpv(clip, seconds, display, work):
    env = base_env(display)
    ipc = os.path.join(work, 'mpv.sock')
    # The whole play, for CPU and memory.
    cpu, peak, wall = run_until(mpv_cmd(clip, ipc), env, lambda: False, seconds + 30)
    result = {'cpu': cpu, 'peak_kb': peak, 'wall': wall}
    # Latencies: paused start, then play and seek through the IPC.
    if os.path.exists(ipc):
        os.unlink(ipc)
    proc = subprocess.Popen(mpv_cmd(clip, ipc)[:-1] + ['--pause', clip], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        m = MpvIpc(ipc)
        if m.connect():
            m.wait_event('playback-restart', 10)
            time.sleep(1)
            # The first new picture: the playing position moves on from where it was paused.
            m.send(['observe_property', 1, 'time-pos'])
            time.sleep(0.2)
            m.events()
            t = time.monotonic()
            m.send(['set_property', 'pause', False])
            first = None
            while time.monotonic() - t < 5 and first is None:
                for e in m.events():
                    if e.get('event') == 'property-change' and e.get('name') == 'time-pos':
                        first = time.monotonic()
                        break
                time.sleep(0.001)
            if first:
                result['play_ms'] = (first - t) * 1000
            time.sleep(2)
            t = time.monotonic()
            m.send(['seek', 20, 'absolute', 'exact'])
            done = m.wait_event('playback-restart', 5)
            if done:
                result['seek_ms'] = (done - t) * 1000
    finally:
        proc.kill()
        proc.wait()
    return result


def find_window(display, name):
    env = base_env(display)
    r = subprocess.run(['xdotool', 'search', '--name', name], env=env, capture_output=True, text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def bench_vornet(vornet, clip, seconds, display, work):
    env = base_env(display)
    windir = os.path.join(work, 'windir')
    shutil.rmtree(windir, ignore_errors=True)
    os.makedirs(windir)
    env['VORNET_WINDIR'] = windir
    trace = os.path.join(work, 'vornet.trace')
    timing = os.path.join(work, 'vornet.timing')
    for p in (trace, timing):
        if os.path.exists(p):
            os.unlink(p)
    env['VORNET_TRACE'] = trace
    env['VORNET_MPEG_TIMING'] = timing

    def ended():
        try:
            with open(trace, errors='replace') as f:
                return 'MCI_NOTIFY_SUCCESSFUL' in f.read()
        except FileNotFoundError:
            return False

    # The start-up picture stays about two seconds before the file plays.
    cpu, peak, wall = run_until([vornet, clip], env, ended, seconds + 40)
    result = {'cpu': cpu, 'peak_kb': peak, 'wall': wall}
    try:
        with open(timing) as f:
            for line in f:
                what, ms = line.split()
                if what == 'play' and 'play_ms' not in result:
                    result['play_ms'] = float(ms)
    except FileNotFoundError:
        pass

    # A seek while playing: the FF key (F) goes a minute on, to the end of this stream (a seek
    # far into the file: the keyframe before it is found and decoded up to the target).
    os.unlink(timing)
    proc = subprocess.Popen([vornet, clip], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(8)
        panel = find_window(display, 'Vornet')
        if panel:
            subprocess.run(['xdotool', 'windowactivate', '--sync', panel], env=env, capture_output=True)
            subprocess.run(['xdotool', 'key', '--window', panel, 'f'], env=env, capture_output=True)
            time.sleep(1)
        with open(timing) as f:
            for line in f:
                what, ms = line.split()
                if what == 'seek':
                    result['seek_ms'] = float(ms)
    except FileNotFoundError:
        pass
    finally:
        proc.kill()
        proc.wait()
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--vornet', default=find_vornet())
    ap.add_argument('--seconds', type=int, default=60)
    ap.add_argument('--work', default=os.path.join(tempfile.gettempdir(), 'vornet-playback-bench'))
    args = ap.parse_args()
    if not args.vornet or not os.path.exists(args.vornet):
        raise SystemExit('bench: vornet not found (build it, or give --vornet)')
    for tool in ('ffmpeg', 'ffplay', 'mpv', 'Xvfb', 'xdotool'):
        if not shutil.which(tool):
            raise SystemExit('bench: %s is missing' % tool)
    os.makedirs(args.work, exist_ok=True)
    clip = os.path.join(args.work, 'vcd_%ds.mpg' % args.seconds)
    make_clip(clip, args.seconds)

    xvfb, display = start_xvfb()
    try:
        results = {
            'ffplay': bench_ffplay(clip, args.seconds, display),
            'mpv': bench_mpv(clip, args.seconds, display, args.work),
            'vornet': bench_vornet(args.vornet, clip, args.seconds, display, args.work),
        }
    finally:
        xvfb.terminate()
        xvfb.wait()

    def fmt(v, unit):
        return '%8.2f %s' % (v, unit) if v is not None else '%8s %s' % ('n/a', unit)

    print('Playing %d s of NTSC Video CD (352x240, 29.97 frames/s, MPEG-1 Layer II) under Xvfb' % args.seconds)
    print('%-8s %12s %12s %12s %12s %10s' % ('', 'CPU', 'peak RSS', 'play->pic', 'seek->pic', 'wall'))
    for name in ('ffplay', 'mpv', 'vornet'):
        r = results[name]
        print('%-8s %s %s %s %s %8.1f s' % (name, fmt(r['cpu'], 's'), fmt(r['peak_kb'] / 1024, 'MB'),
                                            fmt(r.get('play_ms'), 'ms'), fmt(r.get('seek_ms'), 'ms'), r['wall']))
    v, f, m = results['vornet'], results['ffplay'], results['mpv']
    print()
    print('vornet / ffplay CPU      %.2f  (target: at most 1)' % (v['cpu'] / f['cpu'] if f['cpu'] else float('nan')))
    print('vornet / mpv    CPU      %.2f' % (v['cpu'] / m['cpu'] if m['cpu'] else float('nan')))
    print('vornet / mpv    peak RSS %.2f  (target: under 1)' % (v['peak_kb'] / m['peak_kb'] if m['peak_kb'] else float('nan')))
    print('vornet / ffplay peak RSS %.2f' % (v['peak_kb'] / f['peak_kb'] if f['peak_kb'] else float('nan')))
    for key, label in (('play_ms', 'play -> first picture'), ('seek_ms', 'seek -> new picture ')):
        if v.get(key) is not None:
            extra = ' (mpv %.0f ms)' % m[key] if m.get(key) is not None else ''
            print('vornet %s %.0f ms (target: under 100)%s' % (label, v[key], extra))
    return 0


if __name__ == '__main__':
    sys.exit(main())
