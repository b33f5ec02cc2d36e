#!/usr/bin/env python3
"""Writes the seed corpora of the disc fuzzers from the fixture discs.

    make_seeds.py FIXTURES_DIR

Seeds go to fuzz/<target>/corpus/ beside this script: PSD files for psd_reader (multiplier byte,
extended flag, the file), INFO+ENTRIES pairs for vcd_files, cue sheets for cue_mount, the file system sectors of the demo disc for iso_fs; sheets of several files for cue_files, toc
files for toc_file, small Nero images for nrg_image, a CloneCD table for ccd_table, Alcohol
descriptors for mds_image, the first sectors of the demo disc for
bin_sniff (2352 and 2336 bytes) and iso_image; the SVCD catalogue files for svcd_files.
"""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools', 'mkvcd'))
import mkvcd  # noqa: E402
import nrg  # noqa: E402
import clonecd  # noqa: E402
import alcohol  # noqa: E402

SEED_SECTORS = 24  # the volume descriptors and the directories of the fixture discs


def write(target, name, data):
    d = os.path.join(HERE, target, 'corpus')
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


def main():
    fixtures = sys.argv[1]
    for cue in sorted(f for f in os.listdir(fixtures) if f.endswith('.cue')):
        name = cue[:-4]
        if 'MODE2/2336' in open(os.path.join(fixtures, cue)).read():
            continue  # the same disc as its 2352-byte form
        img = mkvcd.Image(os.path.join(fixtures, name + '.bin'))
        try:
            info = img.read_file('/VCD/INFO.VCD')
        except KeyError:
            # A Super Video CD: its catalogue for svcd_files, when it has playback control.
            try:
                sinfo, sent, spsd = (img.read_file('/SVCD/' + f) for f in ('INFO.SVD', 'ENTRIES.SVD', 'PSD.SVD'))
                write('svcd_files', name, struct.pack('>HH', len(sinfo), len(sent)) + sinfo + sent + spsd)
            except KeyError:
                pass
            continue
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

    write('cue_files', 'tracks',
          b'\xef\xbb\xbfFILE "Disc (Track 01).bin" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n'
          b'FILE "Disc (Track 02).bin" BINARY\r\n  TRACK 02 MODE2/2352\r\n    INDEX 00 00:00:00\r\n'
          b'    INDEX 01 00:00:10\r\n')
    write('cue_files', 'pregap_before',
          b'FILE "a.bin" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:00:30\n'
          b'FILE "b.bin" BINARY\nINDEX 01 00:00:00\nPOSTGAP 00:00:05\n')
    write('cue_files', 'forms',
          b'file "m.bin" binary\ntrack 01 mode2/2336\nindex 01 00:00:00\nFILE "d.iso" BINARY\nTRACK 02 MODE1/2048\n'
          b'PREGAP 00:00:10\nINDEX 01 00:00:00\nFILE "x.bin" BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:01\n')
    write('toc_file', 'vcdimager',
          b'// CDRDAO TOC\n\nCD_ROM_XA\n\n// Track 1\nTRACK MODE2_RAW\n COPY\n DATAFILE "demo_01.img"\n\n'
          b'// Track 2\nTRACK MODE2_RAW\n COPY\n DATAFILE "demo_02_pregap.img"\n START\n DATAFILE "demo_02.img"\n'
          b' INDEX 00:00:20\n')
    # Lengths of 00:00:00 and none (the rest of the file), sample counts, #offsets, SILENCE,
    # START and INDEX, a CD_TEXT block with braces and quotes in its strings.
    write('toc_file', 'lengths',
          b'CD_DA\nCD_TEXT { LANGUAGE 0 { TITLE "a } \\"b\\"" TOC_INFO1 { 0, 1, 2 } } }\nTRACK AUDIO\n'
          b'PREGAP 00:02:00\nFILE "a.bin" 0 00:00:00\nTRACK AUDIO\nSILENCE 00:00:05\nFILE "A.BIN" #2352 588 2352\n'
          b'START 00:00:02\nINDEX 00:00:03\nTRACK AUDIO\nAUDIOFILE "b.bin" 00:00:10\n')
    # Names in another case, and a sheet renamed with its file (sheet.cue beside sheet.bin).
    write('cue_files', 'case', b'FILE "X.BIN" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n')
    write('cue_files', 'renamed', b'FILE "menu4.bin" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n'
                                  b'TRACK 02 AUDIO\nINDEX 01 00:00:20\n')
    write('toc_file', 'files',
          b'CD_DA\nCATALOG "0000000000000"\nCD_TEXT { LANGUAGE_MAP { 0 : EN } }\nTRACK AUDIO\nNO COPY\n'
          b'FILE "a.bin" 0 00:00:20\nTRACK AUDIO\nPREGAP 00:00:05\nFILE "a.bin" #2352 00:00:20\n'
          b'TRACK MODE2_FORM_MIX\nZERO MODE2_FORM_MIX 00:00:02\nDATAFILE "m.bin" 00:00:10\n')
    demo = os.path.join(fixtures, 'demo.bin')
    if os.path.exists(demo):
        with open(demo, 'rb') as f:
            head = f.read(SEED_SECTORS * mkvcd.RAW)
        write('bin_sniff', 'demo', head)
        write('bin_sniff', 'demo_2336',
              b''.join(head[i * mkvcd.RAW + 16:(i + 1) * mkvcd.RAW] for i in range(SEED_SECTORS)))
        # A two-track disc of the first sectors, as a Nero image of each footer.
        tmp = os.path.join(fixtures, 'work', 'seed')
        os.makedirs(tmp, exist_ok=True)
        with open(os.path.join(tmp, 'seed.bin'), 'wb') as f:
            f.write(head)
        with open(os.path.join(tmp, 'seed.cue'), 'w') as f:
            f.write('FILE "seed.bin" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n'
                    ' TRACK 02 AUDIO\n  INDEX 00 00:00:20\n  INDEX 01 00:00:22\n')
        for v1, name in ((False, 'v2'), (True, 'v1')):
            out = os.path.join(tmp, name + '.nrg')
            nrg.write_nrg(os.path.join(tmp, 'seed.cue'), out, v1=v1)
            write('nrg_image', name, open(out, 'rb').read())
        # The same disc as a CloneCD table and as Alcohol descriptors (without and with subchannel).
        clonecd.write_ccd(os.path.join(tmp, 'seed.cue'), os.path.join(tmp, 'seed.ccd'))
        write('ccd_table', 'two_tracks', open(os.path.join(tmp, 'seed.ccd'), 'rb').read())
        for sub, name in ((False, 'two_tracks'), (True, 'two_tracks_sub')):
            alcohol.write_mds(os.path.join(tmp, 'seed.cue'), os.path.join(tmp, name + '.mds'), sub=sub)
            write('mds_image', name, open(os.path.join(tmp, name + '.mds'), 'rb').read())
        # The same sectors track at once: the 150-sector gap before track 2 is not stored.
        with open(os.path.join(tmp, 'tao.bin'), 'wb') as f:
            f.write(head[:20 * mkvcd.RAW] + b'\0' * (150 * mkvcd.RAW) + head[20 * mkvcd.RAW:])
        with open(os.path.join(tmp, 'tao.cue'), 'w') as f:
            f.write('FILE "tao.bin" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n'
                    ' TRACK 02 MODE2/2352\n  INDEX 00 00:00:20\n  INDEX 01 00:02:20\n')
        for v1, name in ((False, 'tao_v2'), (True, 'tao_v1')):
            out = os.path.join(tmp, name + '.nrg')
            nrg.write_tao(os.path.join(tmp, 'tao.cue'), out, v1=v1)
            write('nrg_image', name, open(out, 'rb').read())
    if os.path.exists(iso):
        with open(iso, 'rb') as f:
            write('iso_image', 'demo', f.read(SEED_SECTORS * 2048))


if __name__ == '__main__':
    main()
