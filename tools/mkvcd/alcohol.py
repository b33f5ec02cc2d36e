#!/usr/bin/env python3
"""Writes an Alcohol image (NAME.mds, NAME.mdf) from a single-file cue sheet and its .bin of
2352-byte sectors, as Alcohol lays one out: the .mdf holds each track from its index 1 to the
next track's pregap (pregaps are not stored); the .mds, little-endian, holds a header of 88
bytes, one session block of 24, the TOC entries of 80 bytes each (A0, A1, A2, then one per
track), an extra block of 8 per track (pregap, length), one footer of 16 and the data file's
name "*.mdf" (the descriptor's own name).

    alcohol.py [--sub] SHEET.cue OUT.mds

--sub stores 96 bytes of (empty) subchannel data after every sector: 2448-byte sectors.
"""
import argparse
import os
import struct

import nrg

RAW = 2352


def msf(lba):
    a = lba + 150
    return a // 4500, (a // 75) % 60, a % 75


def write_mds(cue_path, out_path, sub=False):
    tracks, data = nrg.read_sheet(cue_path)
    sectors = os.path.getsize(data) // RAW
    stem = os.path.splitext(out_path)[0]
    spans = []  # (number, audio, pregap, start, length)
    for k, (num, audio, idx) in enumerate(tracks):
        start = idx[1]
        pregap = 150 if k == 0 else start - idx.get(0, start)
        end = tracks[k + 1][2].get(0, tracks[k + 1][2][1]) if k + 1 < len(tracks) else sectors
        spans.append((num, audio, pregap, start, end - start))
    size = RAW + (96 if sub else 0)
    blocks = 3 + len(spans)
    session_at = 88
    tracks_at = session_at + 24
    extra_at = tracks_at + 80 * blocks
    footer_at = extra_at + 8 * len(spans)
    name_at = footer_at + 16

    header = b'MEDIA DESCRIPTOR' + bytes([1, 3]) + struct.pack('<HH', 0, 1) + b'\0' * 4
    header += struct.pack('<H', 0) + b'\0' * 8 + struct.pack('<I', 0) + b'\0' * 24
    header += struct.pack('<I', 0) + b'\0' * 12 + struct.pack('<II', session_at, 0)
    assert len(header) == 88
    session = struct.pack('<iiHBBHHII', -150, sectors, 1, blocks, 3, spans[0][0], spans[-1][0], 0, tracks_at)

    def block(mode, adr_ctl, point, pmsf, extra=0, ssize=0, start=0, offset=0, files=0, footer=0):
        b = bytes([mode, 0x08 if (sub and files) else 0, adr_ctl, 0, point, 0, 0, 0, 0]) + bytes(pmsf)
        b += struct.pack('<IH', extra, ssize) + b'\0' * 18
        b += struct.pack('<IQII', start, offset, files, footer) + b'\0' * 24
        assert len(b) == 80
        return b

    ctl = lambda audio: 0x10 if audio else 0x14
    toc = block(0, ctl(spans[0][1]), 0xA0, (spans[0][0], 0x20, 0))
    toc += block(0, ctl(spans[-1][1]), 0xA1, (spans[-1][0], 0, 0))
    toc += block(0, ctl(spans[-1][1]), 0xA2, msf(sectors))
    extras = b''
    offset = 0
    for k, (num, audio, pregap, start, length) in enumerate(spans):
        # Alcohol's modes: 0xA9 audio, 0xEC Mode 2 Form 1 (the first track of a Video CD), 0xAB Mode 2.
        mode = 0xA9 if audio else (0xEC if k == 0 else 0xAB)
        toc += block(mode, ctl(audio), num, msf(start), extra_at + 8 * k, size, start, offset, 1, footer_at)
        extras += struct.pack('<II', pregap, length)
        offset += length * size
    footer = struct.pack('<IIII', name_at, 0, 0, 0)
    with open(stem + '.mds', 'wb') as f:
        f.write(header + session + toc + extras + footer + b'*.mdf\0')
    with open(data, 'rb') as src, open(stem + '.mdf', 'wb') as out:
        for num, audio, pregap, start, length in spans:
            src.seek(start * RAW)
            for _ in range(length):
                out.write(src.read(RAW))
                if sub:
                    out.write(b'\0' * 96)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--sub', action='store_true')
    ap.add_argument('cue')
    ap.add_argument('out')
    a = ap.parse_args()
    write_mds(a.cue, a.out, a.sub)


if __name__ == '__main__':
    main()
