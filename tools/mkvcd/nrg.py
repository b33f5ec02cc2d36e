#!/usr/bin/env python3
"""Writes a Nero image (.nrg) from a single-file cue sheet and its .bin: disc at once, the
sectors as they are, then the chunks (CUEX/CUES, DAOX/DAOI, SINF, MTYP, END!); or track at
once (--tao), each track's sectors without the 150-sector gap before it (data tracks in
2336-byte sectors), then ETN2/ETNF, SINF, END!. Then the footer: NER5 for the 64-bit form,
NERO for the old 32-bit one (--v1).

    nrg.py [--v1] [--tao] SHEET.cue OUT.nrg
"""
import argparse
import os
import re
import struct

RAW = 2352


def bcd(n):
    return ((n // 10) << 4) | (n % 10)


def read_sheet(cue_path):
    """Tracks of a single-file sheet: (number, audio, {index: frame}) and the data file."""
    tracks, data = [], None
    for line in open(cue_path, encoding='utf-8-sig'):
        words = line.split()
        if not words:
            continue
        key = words[0].upper()
        if key == 'FILE':
            if data is not None:
                raise SystemExit('nrg.py: only single-file sheets')
            data = re.search(r'"([^"]*)"', line).group(1)
        elif key == 'TRACK':
            tracks.append((int(words[1]), words[2].upper() == 'AUDIO', {}))
        elif key == 'INDEX':
            m, s, f = (int(x) for x in words[2].split(':'))
            tracks[-1][2][int(words[1])] = (m * 60 + s) * 75 + f
    return tracks, os.path.join(os.path.dirname(cue_path), data)


def chunk(cid, payload):
    return cid + struct.pack('>I', len(payload)) + payload


def write_tao(cue_path, out_path, v1=False):
    tracks, data = read_sheet(cue_path)
    sectors = os.path.getsize(data) // RAW
    table, written = b'', 0
    tmp = out_path + '.tmp'
    with open(tmp, 'wb') as out, open(data, 'rb') as src:
        for k, (num, audio, idx) in enumerate(tracks):
            first = idx[1]
            if k > 0 and first - idx.get(0, first) != 150:
                raise SystemExit('nrg.py: a track-at-once image needs a gap of 150 sectors before track %d' % num)
            end = tracks[k + 1][2].get(0, tracks[k + 1][2][1]) if k + 1 < len(tracks) else sectors
            start = out.tell()
            src.seek(first * RAW)
            for _ in range(end - first):
                sector = src.read(RAW)
                out.write(sector if audio else sector[16:])
            # Offset, length, mode (7 audio, 3 Mode 2 of 2336 bytes), the track's address
            # without the gaps before it, and a field Nero leaves 0.
            mode, lsn = (7 if audio else 3), written
            if v1:
                table += struct.pack('>IIIII', start, out.tell() - start, mode, lsn, 0)
            else:
                table += struct.pack('>QQIIQ', start, out.tell() - start, mode, lsn, 0)
            written += end - first
        chunks_at = out.tell()
        out.write(chunk(b'ETNF' if v1 else b'ETN2', table) + chunk(b'SINF', struct.pack('>I', 1)) + chunk(b'END!', b''))
        out.write(b'NERO' + struct.pack('>I', chunks_at) if v1 else b'NER5' + struct.pack('>Q', chunks_at))
    os.replace(tmp, out_path)


def write_nrg(cue_path, out_path, v1=False):
    tracks, data = read_sheet(cue_path)
    size = os.path.getsize(data)
    sectors = size // RAW
    # Each track from its INDEX 00 (track 1: from its INDEX 01) to the next track's INDEX 00.
    spans = []
    for k, (num, audio, idx) in enumerate(tracks):
        i1 = idx[1]
        i0 = idx.get(0, i1) if k > 0 else i1
        end = (tracks[k + 1][2].get(0, tracks[k + 1][2][1]) if k + 1 < len(tracks) else sectors)
        spans.append((num, audio, i0, i1, end))

    cue = b''
    for num, audio, i0, i1, end in spans:
        ctl = 0x01 if audio else 0x41
        if num == 1:
            entries = [(0, 0, -150), (num, 0, -150), (num, 1, 0)]
        else:
            entries = [(num, 0, i0), (num, 1, i1)]
        for t, i, lba in entries:
            if v1:
                m, s, f = (lba + 150) // 4500, ((lba + 150) // 75) % 60, (lba + 150) % 75
                cue += struct.pack('>BBBBBBBB', ctl, bcd(t), bcd(i), 0, 0, bcd(m), bcd(s), bcd(f))
            else:
                cue += struct.pack('>BBBBi', ctl, bcd(t), bcd(i), 0, lba)
    lead_out = sectors
    if v1:
        m, s, f = (lead_out + 150) // 4500, ((lead_out + 150) // 75) % 60, (lead_out + 150) % 75
        cue += struct.pack('>BBBBBBBB', 0x01, 0xAA, 0x01, 0, 0, bcd(m), bcd(s), bcd(f))
    else:
        cue += struct.pack('>BBBBi', 0x01, 0xAA, 0x01, 0, lead_out)

    dao = b''
    for num, audio, i0, i1, end in spans:
        mode = 0x07 if audio else 0x06
        offsets = (i0 * RAW, i1 * RAW, end * RAW)
        # ISRC, sector size, the mode in one byte, then three bytes Nero writes as 0, 0, 1.
        dao += b'\0' * 12 + struct.pack('>HBBBB', RAW, mode, 0, 0, 1)
        dao += struct.pack('>III', *offsets) if v1 else struct.pack('>QQQ', *offsets)
    head_len = 22 + len(dao)
    dao = struct.pack('<I', head_len) + b'\0' * 14 + struct.pack('>H', 0x20) + bytes([1, len(spans)]) + dao

    chunks = (chunk(b'CUES' if v1 else b'CUEX', cue) + chunk(b'DAOI' if v1 else b'DAOX', dao) +
              chunk(b'SINF', struct.pack('>I', len(spans))) + chunk(b'MTYP', struct.pack('>I', 1)) +
              chunk(b'END!', b''))
    tmp = out_path + '.tmp'
    with open(tmp, 'wb') as out, open(data, 'rb') as src:
        while True:
            block = src.read(1 << 20)
            if not block:
                break
            out.write(block)
        out.write(chunks)
        out.write(b'NERO' + struct.pack('>I', size) if v1 else b'NER5' + struct.pack('>Q', size))
    os.replace(tmp, out_path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--v1', action='store_true')
    ap.add_argument('--tao', action='store_true')
    ap.add_argument('cue')
    ap.add_argument('out')
    a = ap.parse_args()
    (write_tao if a.tao else write_nrg)(a.cue, a.out, a.v1)


if __name__ == '__main__':
    main()
