#!/usr/bin/env python3
"""The disc check's speed on a 74-minute image (330,000 sectors, 776 MB), beside plain reads.

The image is made from a fixture disc of vcdimager's: its first track (the file system and the
catalogue) and then its first MPEG track's sectors over and over, each with its own address, so
every sector keeps a valid EDC. Then, with the file in the page cache (best of three):

    cat IMAGE > /dev/null        the read alone: the mark to be at least half as fast as
    cat IMAGE | cmp - IMAGE      a byte-wise tool over the same file (read twice: cmp takes
                                 a file named twice as equal without reading it)
    cksum IMAGE                  a plain CRC pass
    vornet --check IMAGE.cue     every sector judged

    check_bench.py VORNET FIXTURES_DIR [WORK_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

RAW = 2352
SECTORS = 330000


def bcd(v):
    return ((v // 10) << 4) | (v % 10)


def make_image(fixtures, path):
    src = open(os.path.join(fixtures, 'check.bin'), 'rb').read()
    cue = open(os.path.join(fixtures, 'check.cue')).read()
    # Track 2 starts where the sheet's second INDEX 01 says; its sectors run to track 3's pregap.
    starts = []
    for line in cue.splitlines():
        parts = line.split()
        if parts[:2] == ['INDEX', '01']:
            m, s, f = (int(x) for x in parts[2].split(':'))
            starts.append((m * 60 + s) * 75 + f)
    first, end = starts[1], starts[2] - 150
    head = src[:first * RAW]
    track = [src[l * RAW:(l + 1) * RAW] for l in range(first, end)]
    with open(path, 'wb') as out:
        out.write(head)
        lsn = first
        buf = bytearray()
        while lsn < SECTORS:
            s = bytearray(track[(lsn - first) % len(track)])
            frames = lsn + 150
            s[12], s[13], s[14] = bcd(frames // 4500), bcd((frames // 75) % 60), bcd(frames % 75)
            buf += s
            lsn += 1
            if len(buf) >= 1 << 24:
                out.write(buf)
                buf = bytearray()
        out.write(buf)
    msf = '%02d:%02d:%02d' % (first // 4500, (first // 75) % 60, first % 75)
    with open(path[:-4] + '.cue', 'w') as f:
        f.write('FILE "%s" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n'
                '  TRACK 02 MODE2/2352\n    INDEX 01 %s\n' % (os.path.basename(path), msf))
    return path[:-4] + '.cue'


def best_of(cmd, runs=3, ok=(0,)):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, shell=isinstance(cmd, str))
        times.append(time.perf_counter() - t)
        if p.returncode not in ok:
            raise SystemExit('%s: exit %d' % (cmd, p.returncode))
    return min(times)


def main():
    vornet, fixtures = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix='vornet-check-bench-', dir=sys.argv[3] if len(sys.argv) > 3 else None)
    try:
        image = os.path.join(work, 'long.bin')
        cue = make_image(fixtures, image)
        os.sync()  # no write-back of the new image while the reads are timed
        best_of(['cat', image], runs=1)  # into the page cache
        rows = [
            ('cat > /dev/null', best_of('cat "%s" > /dev/null' % image)),
            ('cmp (same file)', best_of('cat "%s" | cmp - "%s"' % (image, image))),
            ('cksum (CRC)', best_of(['cksum', image])),
            ('vornet --check', best_of([vornet, '--check', cue], ok=(0,))),
        ]
        if shutil.which('taskset'):
            # As on a small machine: the check on two cores.
            rows.append(('  on two cores', best_of(['taskset', '-c', '0,1', vornet, '--check', cue])))
        cat = rows[0][1]
        print('%d sectors (%.0f MB), page cache warm, best of 3' % (SECTORS, SECTORS * RAW / 1e6))
        for name, t in rows:
            print('  %-18s %7.3f s  %9.0f sectors/s  %5.2f x the time of cat' % (name, t, SECTORS / t, t / cat))
        check = rows[3][1]
        goal = check <= 2 * cat
        print('goal (the check at least half as fast as cat): %s' % ('met' if goal else 'NOT met'))
        return 0 if goal else 1
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    sys.exit(main())
