#!/usr/bin/env python3
"""Writes the seed corpora of the disc fuzzers from the fixture discs.

    make_seeds.py FIXTURES_DIR

Seeds go to fuzz/<target>/corpus/ beside this script: PSD files for psd_reader (multiplier byte,
extended flag, the file), INFO+ENTRIES pairs for vcd_files, cue sheets for cue_mount, the file system sectors of the demo disc for iso_fs.
"""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools', 'mkvcd'))
import mkvcd  # noqa: E402


def write(target, name, data):
    d = os.path.join(HERE, target, 'corpus')
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


def main():
    fixtures = sys.argv[1]
    for cue in sorted(f for f in os.listdir(fixtures) if f.endswith('.cue')):
        name = cue[:-4]
        img = mkvcd.Image(os.path.join(fixtures, name + '.bin'))
        info = img.read_file('/VCD/INFO.VCD')
        entries = img.read_file('/VCD/ENTRIES.VCD')
        write('vcd_files', name, struct.pack('>H', len(info)) + info + entries)
        for path, flag in (('/VCD/PSD.VCD', 0), ('/EXT/PSD_X.VCD', 1)):
            try:
                psd = img.read_file(path)
            except KeyError:
                continue
            write('psd_reader', '%s_%d' % (name, flag), bytes([info[51], flag]) + psd)
        text = open(os.path.join(fixtures, cue)).read()
        write('cue_mount', name, re.sub(r'FILE "[^"]*"', 'FILE "x.bin"', text).encode())
    iso = os.path.join(fixtures, 'demo.iso')
    if os.path.exists(iso):
        with open(iso, 'rb') as f:
            f.seek(16 * 2048)
            write('iso_fs', 'demo', f.read(16 * 2048))  # descriptors and directories
    write('cue_mount', 'small_mixed',
          b'FILE "x.bin" BINARY\n  TRACK 01 MODE2/2352\n    FLAGS DCP\n    INDEX 01 00:00:00\n'
          b'  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:25\n')


if __name__ == '__main__':
    main()
