#!/usr/bin/env python3
"""Builds the fixture discs and clips from small XML descriptions.

Each description is one <fixture>: the clips to make with ffmpeg's test sources, a <videocd>
block handed to vcdxbuild as it stands, and the changes vcdimager cannot make (a CD-DA track, a
patched PSD byte, a renamed file), applied to the raw image with the Form 1 EDC/ECC of every
touched sector recomputed. A fixture may start from another one's image (base="...").

Results are cached: a fixture is rebuilt only when its description, its base or this script
changed.

    mkvcd.py --out DIR [--only NAME ...] FIXTURE.xml ...

Outputs in DIR: NAME.cue + NAME.bin for a disc (also NAME.iso when asked), ID.mpg
for every clip marked export="true". A fixture's forms="..." asks for the same disc in the
other forms images come in:
    tracks   NAME_tracks/NAME.cue with one "NAME (Track NN).bin" per track, each track's
             pregap in its own file (the sheet with a byte order mark and CRLF line ends)
    2336     NAME_2336.cue + NAME_2336.bin of 2336-byte sectors
    toc      NAME_toc/NAME.toc as vcdimager's cdrdao output writes it (a file per track and
             a file per pregap)
    bare     NAME_bare/NAME.bin with no sheet beside it
    nrg      NAME.nrg (Nero, NER5 footer); nrg1: NAME_v1.nrg (NERO footer)
    nrgtao   NAME_tao.nrg and NAME_tao_v1.nrg: the same as track-at-once images
    vcdimager  NAME_vcdimager/ with vcdimager's other sinks: NAME_2336.cue + .bin
             (--sector-2336), NAME.nrg (-i nrg, a track-at-once image), NAME.toc and its
             files (-i cdrdao); only for a disc vcdimager writes whole (no changes after it);
             with vcdimager-nrg also NAME.nrg (-i nrg, a track-at-once image; vcdimager's
             Nero sink stops on some discs with entry points inside a track)
"""

import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nrg  # noqa: E402

RAW = 2352
PREGAP = 150

# ----------------------------------------------------------------------------------------------
# EDC and ECC of a Mode 2 Form 1 sector (ECMA-130 annex A and B).

def _edc_table():
    table = []
    for i in range(256):
        e = i
        for _ in range(8):
            e = (e >> 1) ^ (0xD8018001 if e & 1 else 0)
        table.append(e)
    return table

EDC_TABLE = _edc_table()
ECC_F = [0] * 256
ECC_B = [0] * 256
for _i in range(256):
    _j = ((_i << 1) ^ (0x11D if _i & 0x80 else 0)) & 0xFF
    ECC_F[_i] = _j
    ECC_B[_i ^ _j] = _i


def edc(data):
    e = 0
    for b in data:
        e = (e >> 8) ^ EDC_TABLE[(e ^ b) & 0xFF]
    return e


def _ecc_block(sector, major_count, minor_count, major_mult, minor_inc, dest):
    src = 12
    size = major_count * minor_count
    for major in range(major_count):
        index = (major >> 1) * major_mult + (major & 1)
        a = b = 0
        for _ in range(minor_count):
            t = sector[src + index]
            index += minor_inc
            if index >= size:
                index -= size
            a ^= t
            b ^= t
            a = ECC_F[a]
        a = ECC_B[ECC_F[a] ^ b]
        sector[dest + major] = a
        sector[dest + major + major_count] = a ^ b


def fix_form1(sector):
    """Recomputes EDC and ECC of a Mode 2 Form 1 raw sector (a bytearray of 2352)."""
    assert sector[15] == 2 and not (sector[18] & 0x20)
    struct.pack_into('<I', sector, 2072, edc(sector[16:2072]))
    header = bytes(sector[12:16])
    sector[12:16] = b'\0\0\0\0'  # Mode 2: the header is not covered by the ECC
    _ecc_block(sector, 86, 24, 2, 86, 2076)
    _ecc_block(sector, 52, 43, 86, 88, 2248)
    sector[12:16] = header

# ----------------------------------------------------------------------------------------------
# The raw image and its ISO 9660 file system.

class Image:
    def __init__(self, path):
        self.path = path
        with open(path, 'rb') as f:
            self.data = bytearray(f.read())

    def save(self):
        with open(self.path, 'wb') as f:
            f.write(self.data)

    def sector(self, lsn):
        return self.data[lsn * RAW:(lsn + 1) * RAW]

    def user(self, lsn):
        o = lsn * RAW + 24
        return self.data[o:o + 2048]

    def write_user(self, lsn, offset, payload):
        """Writes into the Form 1 user data of a sector, then repairs its EDC/ECC."""
        assert offset + len(payload) <= 2048
        base = lsn * RAW
        s = bytearray(self.data[base:base + RAW])
        s[24 + offset:24 + offset + len(payload)] = payload
        fix_form1(s)
        self.data[base:base + RAW] = s

    def root(self):
        pvd = self.user(16)
        assert pvd[1:6] == b'CD001', 'no ISO 9660 volume'
        rec = pvd[156:156 + 34]
        return struct.unpack_from('<I', rec, 2)[0], struct.unpack_from('<I', rec, 10)[0]

    def records(self, lsn, size):
        """Yields (name, sector, offset-in-sector, record bytes) of a directory."""
        for s in range((size + 2047) // 2048):
            buf = self.user(lsn + s)
            o = 0
            while o < 2048 and buf[o]:
                n = buf[o]
                rec = buf[o:o + n]
                name = rec[33:33 + rec[32]].decode('latin-1')
                yield name, lsn + s, o, rec
                o += n

    def find(self, path):
        lsn, size = self.root()
        found = None
        for part in [p for p in path.strip('/').split('/') if p]:
            found = None
            for name, sec, off, rec in self.records(lsn, size):
                if name.split(';')[0].upper() == part.upper():
                    found = (sec, off, rec)
                    lsn = struct.unpack_from('<I', rec, 2)[0]
                    size = struct.unpack_from('<I', rec, 10)[0]
                    break
            if found is None:
                raise KeyError(path)
        return found + (lsn, size)

    def read_file(self, path):
        _, _, _, lsn, size = self.find(path)
        out = bytearray()
        for s in range((size + 2047) // 2048):
            out += self.user(lsn + s)
        return bytes(out[:size])

    def patch_file(self, path, offset, payload):
        _, _, _, lsn, size = self.find(path)
        if offset + len(payload) > size:
            raise ValueError('%s: patch past the end (%d > %d)' % (path, offset + len(payload), size))
        while payload:
            s, within = divmod(offset, 2048)
            take = min(len(payload), 2048 - within)
            self.write_user(lsn + s, within, payload[:take])
            payload = payload[take:]
            offset += take

    def set_record(self, path, extent=None, size=None, xa_attr=None, name=None):
        sec, off, rec, _, _ = self.find(path)
        rec = bytearray(rec)
        if extent is not None:
            struct.pack_into('<I', rec, 2, extent)
            struct.pack_into('>I', rec, 6, extent)
        if size is not None:
            struct.pack_into('<I', rec, 10, size)
            struct.pack_into('>I', rec, 14, size)
        nlen = rec[32]
        if name is not None:
            old = rec[33:33 + nlen].decode('latin-1')
            new = name + (';1' if ';' in old else '')
            if len(new) != nlen:
                raise ValueError('rename must keep the length of %s' % old)
            rec[33:33 + nlen] = new.encode('latin-1')
        if xa_attr is not None:
            su = 33 + nlen + (1 if nlen % 2 == 0 else 0)
            assert rec[su + 6:su + 8] == b'XA', 'no XA record'
            struct.pack_into('>H', rec, su + 4, xa_attr)
        self.write_user(sec, off, bytes(rec))

    def psd_list_offset(self, psd_path, lid):
        lot = '/EXT/LOT_X.VCD' if 'PSD_X' in psd_path.upper() else '/VCD/LOT.VCD'
        info = self.read_file('/VCD/INFO.VCD')
        mult = info[51]
        table = self.read_file(lot)
        off = struct.unpack_from('>H', table, 2 * lid)[0]
        if off == 0xFFFF:
            raise KeyError('no list id %d in %s' % (lid, lot))
        return off * mult

# ----------------------------------------------------------------------------------------------
# Building.

def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.stderr.write('mkvcd: %s failed:\n%s\n' % (' '.join(cmd), r.stdout))
        raise SystemExit(1)
    return r.stdout


def make_clip(clip, work):
    cid = clip.get('id')
    secs = clip.get('seconds', '3')
    video = clip.get('video', 'testsrc')
    left = clip.get('left-hz', '1000')
    right = clip.get('right-hz', left)
    fmt = clip.get('format', 'vcd')
    size = clip.get('size', '352x240')
    cmd = ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
           '-f', 'lavfi', '-i', '%s=size=%s:rate=30000/1001:duration=%s' % (video, size, secs),
           '-f', 'lavfi', '-i', 'sine=frequency=%s:sample_rate=44100:duration=%s' % (left, secs),
           '-f', 'lavfi', '-i', 'sine=frequency=%s:sample_rate=44100:duration=%s' % (right, secs),
           '-filter_complex', '[1:a][2:a]join=inputs=2:channel_layout=stereo[a]',
           '-map', '0:v', '-map', '[a]', '-threads', '1']
    if clip.get('filter'):
        # Drawing on the picture (a menu's boxes and numbers).
        cmd += ['-vf', clip.get('filter')]
    if fmt == 'vcd':
        cmd += ['-target', 'ntsc-vcd']
    elif fmt == 'mpeg2':
        cmd += ['-c:v', 'mpeg2video', '-b:v', '1500k', '-c:a', 'mp2', '-b:a', '192k', '-f', 'vob']
    else:
        raise SystemExit('mkvcd: unknown clip format %s' % fmt)
    cmd.append(cid + '.mpg')
    run(cmd, work)
    return os.path.join(work, cid + '.mpg')


def make_pcm(seconds, left, right, path, work):
    run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
         '-f', 'lavfi', '-i', 'sine=frequency=%s:sample_rate=44100:duration=%s' % (left, seconds),
         '-f', 'lavfi', '-i', 'sine=frequency=%s:sample_rate=44100:duration=%s' % (right, seconds),
         '-filter_complex', '[0:a][1:a]join=inputs=2:channel_layout=stereo[a]', '-map', '[a]',
         '-f', 's16le', '-acodec', 'pcm_s16le', path], work)


def msf(lsn):
    return '%02d:%02d:%02d' % (lsn // (60 * 75), (lsn // 75) % 60, lsn % 75)


def add_cdda_track(img, cue_path, el, work):
    """Appends an audio track and points an existing \\CDDA entry at it."""
    pcm = os.path.join(work, 'cdda.pcm')
    make_pcm(el.get('seconds', '2'), el.get('left-hz', '1000'), el.get('right-hz', el.get('left-hz', '1000')), pcm, work)
    audio = open(pcm, 'rb').read()
    audio += b'\0' * (-len(audio) % RAW)
    start = len(img.data) // RAW
    sectors = len(audio) // RAW
    img.data += audio
    with open(cue_path) as f:
        cue = f.read()
    number = len(re.findall(r'^\s*TRACK\s', cue, re.M)) + 1
    cue = cue.rstrip('\n') + '\n  TRACK %02d AUDIO\n    INDEX 01 %s\n' % (number, msf(start))
    with open(cue_path, 'w') as f:
        f.write(cue)
    # XA attributes of a CD-DA entry: CDDA bit and read/execute for all.
    img.set_record(el.get('file'), extent=start, size=sectors * 2048, xa_attr=0x4000 | 0x0555)
    return number


def apply_change(img, cue_path, el, work):
    tag = el.tag
    if tag == 'psd-byte' or tag == 'psd-word':
        f = el.get('file', '/VCD/PSD.VCD')
        off = img.psd_list_offset(f, int(el.get('lid'))) + int(el.get('at', '0'), 0)
        v = int(el.get('value'), 0)
        img.patch_file(f, off, bytes([v]) if tag == 'psd-byte' else struct.pack('>H', v))
    elif tag == 'file-bytes':
        img.patch_file(el.get('path'), int(el.get('offset'), 0), bytes.fromhex(el.get('hex')))
    elif tag == 'rename':
        img.set_record(el.get('path'), name=el.get('to'))
    elif tag == 'cdda-track':
        add_cdda_track(img, cue_path, el, work)
    else:
        raise SystemExit('mkvcd: unknown change <%s>' % tag)


def write_iso(img, cue_path, out_path):
    """The Form 1 user data of the first track, as a 2048-byte-sector image."""
    with open(cue_path) as f:
        starts = [int(m[0]) * 4500 + int(m[1]) * 75 + int(m[2])
                  for m in re.findall(r'INDEX 01 (\d+):(\d+):(\d+)', f.read())]
    end = starts[1] if len(starts) > 1 else len(img.data) // RAW
    with open(out_path, 'wb') as f:
        for lsn in range(end):
            f.write(img.user(lsn))


def cue_tracks(cue_path):
    """(number, mode, {index: frame}) of a single-file sheet."""
    tracks = []
    for line in open(cue_path):
        w = line.split()
        if w and w[0] == 'TRACK':
            tracks.append((int(w[1]), w[2], {}))
        elif w and w[0] == 'INDEX':
            m, sec, f = (int(x) for x in w[2].split(':'))
            tracks[-1][2][int(w[1])] = (m * 60 + sec) * 75 + f
    return tracks


def replace_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def make_forms(name, forms, work, out):
    cue = os.path.join(out, name + '.cue')
    binf = os.path.join(out, name + '.bin')
    data = open(binf, 'rb').read()
    sectors = len(data) // RAW
    tracks = cue_tracks(cue)
    if 'tracks' in forms:
        d = os.path.join(out, name + '_tracks')
        replace_dir(d)
        lines = []
        for k, (num, mode, idx) in enumerate(tracks):
            first = idx[1] if k == 0 else idx.get(0, idx[1])
            end = tracks[k + 1][2].get(0, tracks[k + 1][2][1]) if k + 1 < len(tracks) else sectors
            fname = '%s (Track %02d).bin' % (name.capitalize(), num)
            with open(os.path.join(d, fname), 'wb') as f:
                f.write(data[first * RAW:end * RAW])
            lines += ['FILE "%s" BINARY' % fname, '  TRACK %02d %s' % (num, mode)]
            for i in sorted(idx):
                lines.append('    INDEX %02d %s' % (i, msf(idx[i] - first)))
        with open(os.path.join(d, name + '.cue'), 'wb') as f:
            f.write(b'\xef\xbb\xbf' + ('\r\n'.join(lines) + '\r\n').encode())
    if '2336' in forms:
        assert all(mode == 'MODE2/2352' for _, mode, _ in tracks), '2336-byte sectors hold Mode 2 only'
        with open(os.path.join(out, name + '_2336.bin'), 'wb') as f:
            for lsn in range(sectors):
                f.write(data[lsn * RAW + 16:(lsn + 1) * RAW])
        text = open(cue).read().replace('MODE2/2352', 'MODE2/2336')
        text = re.sub(r'FILE "[^"]*"', 'FILE "%s_2336.bin"' % name, text)
        with open(os.path.join(out, name + '_2336.cue'), 'w') as f:
            f.write(text)
    if 'toc' in forms:
        d = os.path.join(out, name + '_toc')
        replace_dir(d)
        run(['vcdxbuild', '-q', '-T', '2000-01-01 00:00:00', '--cdrdao-file=' + name, 'videocd.xml'], work)
        for f in os.listdir(work):
            if f == name + '.toc' or re.match(re.escape(name) + r'_\d\d(_pregap)?\.img$', f):
                os.replace(os.path.join(work, f), os.path.join(d, f))
    if 'bare' in forms:
        d = os.path.join(out, name + '_bare')
        replace_dir(d)
        shutil.copyfile(binf, os.path.join(d, name + '.bin'))
    if 'vcdimager' in forms:
        d = os.path.join(out, name + '_vcdimager')
        replace_dir(d)
        stamp = ['-q', '-T', '2000-01-01 00:00:00']
        run(['vcdxbuild'] + stamp + ['--sector-2336', '-c', name + '_2336.cue', '-b', name + '_2336.bin',
                                     'videocd.xml'], work)
        if 'vcdimager-nrg' in forms:
            run(['vcdxbuild'] + stamp + ['-i', 'nrg', '-o', 'nrg=%s.nrg' % name, 'videocd.xml'], work)
        run(['vcdxbuild'] + stamp + ['-i', 'cdrdao', '-o', 'toc=%s.toc' % name, '-o', 'img_base=%s' % name,
                                     'videocd.xml'], work)
        for f in os.listdir(work):
            if f in (name + '_2336.cue', name + '_2336.bin', name + '.nrg', name + '.toc') or \
                    re.match(re.escape(name) + r'_\d\d(_pregap)?\.img$', f):
                os.replace(os.path.join(work, f), os.path.join(d, f))
    if 'nrg' in forms:
        nrg.write_nrg(cue, os.path.join(out, name + '.nrg'))
    if 'nrg1' in forms:
        nrg.write_nrg(cue, os.path.join(out, name + '_v1.nrg'), v1=True)
    if 'nrgtao' in forms:
        nrg.write_tao(cue, os.path.join(out, name + '_tao.nrg'))
        nrg.write_tao(cue, os.path.join(out, name + '_tao_v1.nrg'), v1=True)


def fixture_stamp(text, base_stamp):
    h = hashlib.sha256()
    h.update(open(os.path.abspath(__file__), 'rb').read())
    h.update(open(nrg.__file__, 'rb').read())
    h.update(text.encode())
    h.update(base_stamp.encode())
    return h.hexdigest()


def build(fx, text, out, stamps, fixtures):
    name = fx.get('name')
    if name in stamps:
        return stamps[name]
    base = fx.get('base')
    base_stamp = build(*fixtures[base], out, stamps, fixtures) if base else ''
    stamp = fixture_stamp(text, base_stamp)
    stamp_path = os.path.join(out, 'work', name, 'stamp')
    if os.path.exists(stamp_path) and open(stamp_path).read() == stamp:
        stamps[name] = stamp
        return stamp
    work = os.path.join(out, 'work', name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for clip in fx.findall('clip'):
        path = make_clip(clip, work)
        if clip.get('export') == 'true':
            shutil.copyfile(path, os.path.join(out, clip.get('id') + '.mpg.tmp'))
            os.replace(os.path.join(out, clip.get('id') + '.mpg.tmp'), os.path.join(out, clip.get('id') + '.mpg'))
    m = re.search(r'<videocd\b.*?</videocd>', text, re.S)
    disc = m is not None or base is not None
    if disc:
        cue = os.path.join(work, name + '.cue')
        binf = os.path.join(work, name + '.bin')
        if m:
            xml = ('<?xml version="1.0"?>\n<!DOCTYPE videocd PUBLIC "-//GNU//DTD VideoCD//EN" '
                   '"http://www.gnu.org/software/vcdimager/videocd.dtd">\n' + m.group(0) + '\n')
            with open(os.path.join(work, 'videocd.xml'), 'w') as f:
                f.write(xml)
            run(['vcdxbuild', '-q', '-T', '2000-01-01 00:00:00', '-c', name + '.cue', '-b', name + '.bin', 'videocd.xml'], work)
        else:
            bw = os.path.join(out, 'work', base)
            shutil.copyfile(os.path.join(bw, base + '.bin'), binf)
            with open(os.path.join(bw, base + '.cue')) as f:
                cue_text = f.read()
            with open(cue, 'w') as f:
                f.write(re.sub(r'FILE "[^"]*"', 'FILE "%s.bin"' % name, cue_text, count=1))
        img = Image(binf)
        for el in fx:
            if el.tag not in ('clip', 'description') and not el.tag.endswith('videocd'):
                apply_change(img, cue, el, work)
        img.save()
        if fx.get('iso') == 'true':
            write_iso(img, cue, os.path.join(work, name + '.iso'))
        for ext in ('.bin', '.cue', '.iso'):
            src = os.path.join(work, name + ext)
            if os.path.exists(src):
                shutil.copyfile(src, os.path.join(out, name + ext + '.tmp'))
                os.replace(os.path.join(out, name + ext + '.tmp'), os.path.join(out, name + ext))
        if fx.get('forms'):
            make_forms(name, fx.get('forms').split(), work, out)
    with open(stamp_path, 'w') as f:
        f.write(stamp)
    stamps[name] = stamp
    return stamp


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', required=True)
    ap.add_argument('--only', action='append', default=[])
    ap.add_argument('files', nargs='+')
    args = ap.parse_args()
    os.makedirs(os.path.join(args.out, 'work'), exist_ok=True)
    fixtures = {}
    for path in args.files:
        text = open(path).read()
        # The <videocd> block keeps its own namespace; ElementTree sees it as a foreign element.
        fx = ET.fromstring(text)
        fixtures[fx.get('name')] = (fx, text)
    stamps = {}
    for name in (args.only or fixtures):
        if name not in fixtures:
            raise SystemExit('mkvcd: no fixture %s' % name)
        build(*fixtures[name], args.out, stamps, fixtures)


if __name__ == '__main__':
    main()
