#!/usr/bin/env python3
"""CloneCD (.ccd/.img/.sub) and Alcohol (.mds/.mdf) images of the fixture discs, read by the
player's readers and held against programs that are not ours:

- the track table (start, length, data or audio) against cd-info (libcdio) reading vcdimager's
  cue sheet of the same disc;
- every raw sector against vcdimager's .bin (the raw reference), the pregaps an .mdf leaves out
  included;
- the data track against the ISO that ccd2iso, mdf2iso and iat extract from the .img and .mdf;
- --disc-info of the image against --disc-info of the cue sheet (held against vcd-info by the
  disc_info_vs_vcd_info test).

The images are written at test time by tools/mkvcd/clonecd.py and alcohol.py from vcdimager's
output; the tables they write are checked by hand in tests/disc/clone_tables_test.cpp.

    clone_images_crosscheck.py IMAGE_DUMP_TOOL DISC_INFO_TOOL FIXTURES MKVCD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

RAW = 2352
DISCS = ['demo', 'vcd11', 'cdda', 'svcd']  # VCD 2.0 with menus, VCD 1.1, CD-DA play items, SVCD


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def cd_info_tracks(cue):
    out = run(['cd-info', '--no-header', '--no-device-info', '--no-disc-mode', '--no-analyze', '--no-cddb',
               '--no-vcd', '--no-ioctl', '--cue-file', cue]).stdout.decode()
    rows = re.findall(r'^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (\w+)', out, re.M)
    starts = [(int(n), int(lsn), kind) for n, lsn, kind in rows]
    tracks = []
    for k, (n, lsn, kind) in enumerate(starts[:-1]):
        tracks.append((n, lsn, starts[k + 1][1] - lsn, 'audio' if kind == 'audio' else 'data'))
    return tracks


def next_pregap(cue):
    """The pregap of track 2 in a cue sheet (INDEX 00 to INDEX 01), 0 without one."""
    text = open(cue).read()
    m = re.search(r'TRACK 02.*?(?:INDEX 00 (\d+):(\d+):(\d+)\s+)?INDEX 01 (\d+):(\d+):(\d+)', text, re.S)
    if not m or m.group(1) is None:
        return 0
    f = [int(x) for x in m.groups()]
    return (f[3] * 60 + f[4]) * 75 + f[5] - ((f[0] * 60 + f[1]) * 75 + f[2])


def main():
    dump, disc_info, fixtures, mkvcd = sys.argv[1:5]
    problems = []
    work = tempfile.mkdtemp(prefix='vornet-clone-')
    for name in DISCS:
        cue = os.path.join(fixtures, name + '.cue')
        reference = open(os.path.join(fixtures, name + '.bin'), 'rb').read()
        theirs = cd_info_tracks(cue)
        if not theirs:
            problems.append('%s: cd-info reads no track' % name)
            continue
        d = os.path.join(work, name)
        os.makedirs(d)
        forms = {'ccd': os.path.join(d, name + '.ccd'), 'mds': os.path.join(d, name + '.mds'),
                 'mds+sub': os.path.join(d, name + '_sub.mds')}
        for form, path in forms.items():
            writer = 'clonecd.py' if form == 'ccd' else 'alcohol.py'
            args = ['--sub'] if form == 'mds+sub' else []
            r = run([sys.executable, os.path.join(mkvcd, writer)] + args + [cue, path])
            if r.returncode != 0:
                problems.append('%s: %s failed: %s' % (name, writer, r.stderr.decode()))
                continue
            raw = os.path.join(d, form + '.raw')
            r = run([dump, path, raw])
            what = '%s as %s' % (name, form)
            if r.returncode != 0:
                problems.append('%s: our reader refuses it: %s' % (what, r.stdout.decode().strip()))
                continue
            ours = [(int(a), int(b), int(c), k) for a, b, c, k in
                    (line.split() for line in r.stdout.decode().splitlines())]
            if ours != theirs:
                problems.append('%s: tracks %s, cd-info reads %s from the cue sheet' % (what, ours, theirs))
            sectors = open(raw, 'rb').read()
            if sectors != reference:
                bad = [i for i in range(max(len(sectors), len(reference)) // RAW)
                       if sectors[i * RAW:(i + 1) * RAW] != reference[i * RAW:(i + 1) * RAW]]
                problems.append('%s: %d sectors differ from the raw reference (first %s)' % (what, len(bad), bad[:1]))
            # The data track as the independent extractors give it: iat and ccd2iso take the
            # 2048 bytes of Mode 2 Form 1 user data of each sector, mdf2iso the 2048 after the
            # header (it reads every sector as Mode 1).
            # The .mdf keeps the data track up to the next track's pregap.
            first = ours[0] if ours else (1, 0, 0, 'data')
            end = first[1] + first[2] - (next_pregap(cue) if form != 'ccd' else 0)
            track = [sectors[i * RAW:(i + 1) * RAW] for i in range(first[1], end)]
            form1 = b''.join(s[24:2072] for s in track)
            mode1 = b''.join(s[16:2064] for s in track)
            data_file = path[:-4] + ('.img' if form == 'ccd' else '.mdf')
            tools = [('iat', ['iat'], form1)]
            tools.append(('ccd2iso', ['ccd2iso'], form1) if form == 'ccd' else ('mdf2iso', ['mdf2iso'], mode1))
            for tool, cmd, expected in tools:
                if tool == 'mdf2iso' and form == 'mds+sub':
                    continue  # mdf2iso knows no 2448-byte sectors ("Unknown format")
                iso = os.path.join(d, '%s-%s.iso' % (form, tool))
                r = run(cmd + [data_file, iso], stdin=subprocess.DEVNULL)
                got = open(iso, 'rb').read() if os.path.exists(iso) else b''
                if got[:len(expected)] != expected or not expected:
                    problems.append('%s: the data track differs from what %s extracts (%d bytes of %d)' %
                                    (what, tool, len(got), len(expected)))
            a = run([disc_info, path])
            b = run([disc_info, cue])
            if a.returncode != b.returncode or a.stdout != b.stdout:
                problems.append('%s: --disc-info differs from the cue sheet\'s:\n%s\n%s' %
                                (what, a.stdout.decode()[:400], b.stdout.decode()[:400]))
            for f in (raw,):
                os.remove(f)
    for p in problems:
        print('PROBLEM: ' + p)
    print('%d discs in 3 forms: %s' % (len(DISCS), 'all agree' if not problems else '%d problems' % len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
