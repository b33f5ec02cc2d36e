#!/usr/bin/env python3
"""Checks the EDC/ECC of every Mode 2 Form 1 sector of the fixture discs in a directory.

The discs come from vcdimager, which writes correct EDC/ECC, and from mkvcd's patches, which
must repair every sector they touch: a mismatch names the disc and the sector.

    check_sectors.py DIR
"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkvcd  # noqa: E402


def main():
    bins = sorted(glob.glob(os.path.join(sys.argv[1], '*.bin')))
    if not bins:
        print('no fixture discs in %s' % sys.argv[1])
        return 1
    failures = 0
    for path in bins:
        data = open(path, 'rb').read()
        checked = 0
        for lsn in range(len(data) // mkvcd.RAW):
            s = bytearray(data[lsn * mkvcd.RAW:(lsn + 1) * mkvcd.RAW])
            if s[:12] != b'\x00' + b'\xff' * 10 + b'\x00' or s[15] != 2 or s[18] & 0x20:
                continue
            t = bytearray(s)
            mkvcd.fix_form1(t)
            checked += 1
            if t != s:
                print('%s: sector %d has a wrong EDC/ECC' % (os.path.basename(path), lsn))
                failures += 1
        print('%s: %d Form 1 sectors checked' % (os.path.basename(path), checked))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
