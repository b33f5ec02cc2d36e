#!/usr/bin/env python3
"""Writes a CloneCD image (NAME.ccd, NAME.img, NAME.sub) from a single-file cue sheet and its
.bin of 2352-byte sectors, as CloneCD lays one out: the .img holds every sector from the disc's
first to the lead-out, pregaps included; the .ccd lists the TOC entries (A0, A1, A2, then one per
track) and a [TRACK N] section per track; the .sub holds 96 bytes of subchannel data a sector
(here P and Q only: the pause flag and the Q position of each sector).

    clonecd.py SHEET.cue OUT.ccd
"""
import argparse
import os
import shutil
import struct

import nrg

RAW = 2352


def msf(lba):
    a = lba + 150
    return a // 4500, (a // 75) % 60, a % 75


def bcd(n):
    return ((n // 10) << 4) | (n % 10)


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc ^ 0xFFFF


def write_ccd(cue_path, out_path):
    tracks, data = nrg.read_sheet(cue_path)
    sectors = os.path.getsize(data) // RAW
    stem = os.path.splitext(out_path)[0]
    entries = []  # (point, control, plba)
    first_ctl = 0x04 if not tracks[0][1] else 0x00
    last_ctl = 0x04 if not tracks[-1][1] else 0x00
    entries.append((0xA0, first_ctl, None, (tracks[0][0], 0x20, 0)))  # PSec 0x20: a CD-ROM XA disc
    entries.append((0xA1, last_ctl, None, (tracks[-1][0], 0, 0)))
    entries.append((0xA2, last_ctl, sectors, None))
    for num, audio, idx in tracks:
        entries.append((num, 0x00 if audio else 0x04, idx[1], None))
    lines = ['[CloneCD]', 'Version=3', '[Disc]', 'TocEntries=%d' % len(entries), 'Sessions=1',
             'DataTracksScrambled=0', 'CDTextLength=0', '[Session 1]', 'PreGapMode=2', 'PreGapSubC=0']
    for k, (point, ctl, plba, pmsf) in enumerate(entries):
        if pmsf is None:
            pmsf = msf(plba)
        else:
            plba = (pmsf[0] * 60 + pmsf[1]) * 75 + pmsf[2] - 150
        lines += ['[Entry %d]' % k, 'Session=1', 'Point=0x%02x' % point, 'ADR=0x01', 'Control=0x%02x' % ctl,
                  'TrackNo=0', 'AMin=0', 'ASec=0', 'AFrame=0', 'ALBA=-150', 'Zero=0',
                  'PMin=%d' % pmsf[0], 'PSec=%d' % pmsf[1], 'PFrame=%d' % pmsf[2], 'PLBA=%d' % plba]
    for num, audio, idx in tracks:
        lines += ['[TRACK %d]' % num, 'MODE=%d' % (0 if audio else 2)]
        for i in sorted(idx):
            lines.append('INDEX %d=%d' % (i, idx[i]))
    with open(stem + '.ccd', 'w', newline='\r\n') as f:
        f.write('\n'.join(lines) + '\n')
    shutil.copyfile(data, stem + '.img')
    # Q: the track, index and positions of every sector (mode 1 of the Q channel).
    starts = [(num, audio, idx) for num, audio, idx in tracks]
    with open(stem + '.sub', 'wb') as f:
        k = 0
        for lba in range(sectors):
            while k + 1 < len(starts) and lba >= starts[k + 1][2].get(0, starts[k + 1][2][1]):
                k += 1
            num, audio, idx = starts[k]
            index = 1 if lba >= idx[1] else 0
            rel = abs(lba - idx[1])
            ctl = 0x00 if audio else 0x40
            am, asec, af = msf(lba)
            rm, rs, rf = rel // 4500, (rel // 75) % 60, rel % 75
            q = bytes([ctl | 0x01, bcd(num), bcd(index), bcd(rm), bcd(rs), bcd(rf), 0, bcd(am), bcd(asec), bcd(af)])
            q += struct.pack('>H', crc16(q))
            p = b'\xff' * 12 if index == 0 else b'\0' * 12
            f.write(p + q + b'\0' * 72)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('cue')
    ap.add_argument('out')
    a = ap.parse_args()
    write_ccd(a.cue, a.out)


if __name__ == '__main__':
    main()
