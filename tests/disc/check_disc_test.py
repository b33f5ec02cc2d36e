#!/usr/bin/env python3
"""vornet --check on copies of vcdimager's fixture discs with sectors spoilt on purpose.

vcdimager writes every sector with a correct EDC and P/Q parity, so its images must check
clean, and a corrected copy of a spoilt one must come out byte for byte as vcdimager wrote it.
Where a sector lies is taken from libcdio's cd-info (its ISO 9660 listing), not from vornet.

    check_disc_test.py VORNET FIXTURES_DIR
"""
import filecmp
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile

RAW = 2352
VORNET, FIXTURES = sys.argv[1], sys.argv[2]
failures = []


def expect(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL: ' + what)


def run(*args):
    p = subprocess.run([VORNET] + list(args), capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def check_json(cue, *more):
    code, out, err = run('--check', cue, '--json', *more)
    report = json.loads(out) if out.strip() else None
    return code, report, err


def file_extents(cue):
    """{'/VCD/PSD.VCD': lsn, ...} from cd-info's listing."""
    out = subprocess.run(['cd-info', '--no-header', '--no-device-info', '--cue-file', cue, '--iso9660'],
                         capture_output=True, text=True).stdout
    files, folder = {}, '/'
    for line in out.splitlines():
        m = re.match(r'^(/.*):$', line)
        if m:
            folder = m.group(1)
            continue
        m = re.search(r'\[LSN\s+(\d+)\]\s+(\d+).*\s(\S+)$', line)
        if m and m.group(3) not in ('.', '..'):
            files[(folder + m.group(3)).upper().split(';')[0]] = int(m.group(1))
    return files


class Disc:
    """A private copy of a fixture disc to spoil."""

    def __init__(self, name, work):
        self.cue = os.path.join(work, name + '.cue')
        self.bin = os.path.join(work, name + '.bin')
        shutil.copy(os.path.join(FIXTURES, name + '.bin'), self.bin)
        shutil.copy(os.path.join(FIXTURES, name + '.cue'), self.cue)
        self.data = bytearray(open(self.bin, 'rb').read())

    def sector(self, lsn):
        return self.data[lsn * RAW:(lsn + 1) * RAW]

    def poke(self, lsn, offset, values):
        for i, v in enumerate(values):
            self.data[lsn * RAW + offset + i] = v
        with open(self.bin, 'wb') as f:
            f.write(self.data)

    def flip(self, lsn, offset, count=1):
        self.poke(lsn, offset, [self.data[lsn * RAW + offset + i] ^ 0x5A for i in range(count)])


def only_place(report, what):
    expect(report is not None and len(report['places']) == 1, what + ': one place, got %s' % (report and report['places']))
    return report['places'][0] if report and report['places'] else {}


def main():
    work = tempfile.mkdtemp(prefix='vornet-check-')
    try:
        # vcdimager's own images, in every form the readers take, are clean.
        for name in ['check.cue', 'demo.cue', 'demo.nrg', 'demo_2336.cue', 'demo_toc/demo.toc', 'svcd.cue', 'cdda.cue']:
            code, report, err = check_json(os.path.join(FIXTURES, name))
            expect(code == 0 and report['summary'] == 'clean' and report['codes_checked'],
                   '%s checks clean (exit %d, %s)' % (name, code, err.strip()))
        code, out, err = run('--check', os.path.join(FIXTURES, 'check.cue'))
        expect(code == 0 and out.endswith(': clean\n'), 'the text report of a clean disc says "clean"')
        expect(err == '', 'no progress bar when standard error is not a terminal: %r' % err)
        # On a terminal the bar shows the rate and the time left, and clears its line at the end.
        master, slave = pty.openpty()
        p = subprocess.run([VORNET, '--check', os.path.join(FIXTURES, 'check.cue')], stdout=subprocess.PIPE,
                           stderr=slave, timeout=120)
        os.close(slave)
        shown = os.read(master, 65536).decode('latin-1')
        os.close(master)
        expect(p.returncode == 0 and 'sectors/s' in shown and ' left' in shown and shown.endswith('\r\x1b[K'),
               'a progress bar on a terminal: %r' % shown)
        # A corrected copy of the other forms is vcdimager's raw image, byte for byte.
        for name in ['demo_2336.cue', 'demo.nrg']:
            copy = os.path.join(work, 'copy.cue')
            code, _, err = run('--check', os.path.join(FIXTURES, name), '--repair', copy)
            expect(code == 0 and filecmp.cmp(os.path.join(work, 'copy.bin'), os.path.join(FIXTURES, 'demo.bin'), shallow=False),
                   'the copy of %s is the raw image vcdimager wrote (%s)' % (name, err.strip()))

        files = file_extents(os.path.join(FIXTURES, 'check.cue'))
        psd, still = files['/VCD/PSD.VCD'], files['/SEGMENT/ITEM0001.DAT']
        track1, track2 = files['/MPEGAV/AVSEQ01.DAT'], files['/MPEGAV/AVSEQ02.DAT']
        clean = Disc('check', work)
        # A video sector in the middle of the first track (submode 0x62).
        mid = next(l for l in range(track1 + 200, track1 + 400) if clean.sector(l)[18] & 0x02)
        picture = next(l for l in range(still, still + 9) if clean.sector(l)[18] & 0x02)

        # Each kind of place (a track's items: the track and the entry at its start): (what, lsn, spoil, file, spoils, faults, items, lists, correctable).
        cases = [
            ('a table sector', psd, lambda d: d.flip(psd, 24 + 3), '\\VCD\\PSD.VCD', 'tables', ['edc', 'ecc'], [], [], True),
            ("a still's sector", picture, lambda d: d.flip(picture, 24 + 100), '\\SEGMENT\\ITEM0001.DAT', 'picture',
             ['edc'], [1000], [0], False),
            ('mid-stream in a track', mid, lambda d: d.flip(mid, 24 + 1000, 4), '\\MPEGAV\\AVSEQ01.DAT', 'picture', ['edc'],
             [2, 100], [6], False),
            ("a header's address", track2 + 30, lambda d: d.poke(track2 + 30, 14, [0x99]), '\\MPEGAV\\AVSEQ02.DAT', None,
             ['address'], [3, 101], [8], False),
            ('a subheader copy', mid + 1, lambda d: d.poke(mid + 1, 22, [d.sector(mid + 1)[18] ^ 0x01]), '\\MPEGAV\\AVSEQ01.DAT',
             None, ['subheader', 'edc'], [2, 100], [6], True),
        ]
        for what, lsn, spoil, path, spoils, faults, items, lists, correctable in cases:
            d = Disc('check', work)
            spoil(d)
            code, report, err = check_json(d.cue)
            expect(code == 3, '%s: exit 3, got %d (%s)' % (what, code, err.strip()))
            if report is None:
                continue
            expect(report['summary'] == '1 damaged sector in 1 place', '%s: summary %r' % (what, report['summary']))
            p = only_place(report, what)
            expect(p.get('first_sector') == lsn and p.get('last_sector') == lsn, '%s: sector %d, got %s' % (what, lsn, p))
            expect(p.get('file') == path, '%s: in %s, got %s' % (what, path, p.get('file')))
            expect(spoils is None or p.get('spoils') == spoils, '%s: spoils %s, got %s' % (what, spoils, p.get('spoils')))
            expect(p.get('faults') == faults, '%s: faults %s, got %s' % (what, faults, p.get('faults')))
            expect(p.get('items') == items, '%s: items %s, got %s' % (what, items, p.get('items')))
            expect(p.get('lists') == lists, '%s: lists %s, got %s' % (what, lists, p.get('lists')))
            expect(p.get('correctable') == correctable, '%s: correctable %s' % (what, correctable))

        # The time within the item comes from the packs' clocks: the track plays 4 s over its sectors.
        d = Disc('check', work)
        d.flip(mid, 24 + 1000)
        _, report, _ = check_json(d.cue)
        p = only_place(report, 'time')
        share = (mid - track1) / float(track2 - 150 - track1)
        expect(p.get('seconds') is not None and abs(p['seconds'] - 4.0 * share) < 0.6,
               'time in the item: about %.1f s, got %s' % (4.0 * share, p.get('seconds')))
        expect(re.match(r'^\d\d:\d\d\.\d$', p.get('time') or ''), 'time as mm:ss.s, got %s' % p.get('time'))

        # Two places, and the text report: the summary first, then a line each.
        d.flip(psd, 24 + 3)
        code, out, _ = run('--check', d.cue)
        lines = out.splitlines()
        expect(code == 3 and lines[0].endswith(': 2 damaged sectors in 2 places') and len(lines) == 3,
               'text report of two places: %r' % out)

        # A Form 2 EDC of zero means "none": allowed.
        d = Disc('check', work)
        d.poke(mid, 2348, [0, 0, 0, 0])
        code, report, _ = check_json(d.cue)
        expect(code == 0 and report['summary'] == 'clean', 'a Form 2 EDC of 0 is allowed (exit %d)' % code)

        # Repair: one wrong byte (and a wrong subheader copy) come out as vcdimager wrote them.
        d = Disc('check', work)
        d.flip(psd, 24 + 3)
        d.poke(mid + 1, 22, [d.sector(mid + 1)[18] ^ 0x01])
        out_cue = os.path.join(work, 'fixed.cue')
        code, report, err = check_json(d.cue, '--repair', out_cue)
        expect(code == 3 and report and report['repair']['corrected'] == 2 and report['repair']['not_corrected'] == [],
               'repair of one byte: %s %s' % (report and report.get('repair'), err.strip()))
        expect(filecmp.cmp(os.path.join(work, 'fixed.bin'), os.path.join(FIXTURES, 'check.bin'), shallow=False),
               'the corrected copy is the image vcdimager wrote')
        code, report, _ = check_json(out_cue)
        expect(code == 0, 'the corrected copy checks clean')
        expect(open(d.bin, 'rb').read() == bytes(d.data), 'the source is not written')

        # Too many wrong bytes: not corrected, and said so.
        d = Disc('check', work)
        d.flip(psd, 24, 300)
        code, report, _ = check_json(d.cue, '--repair', out_cue)
        p = only_place(report, 'too many bytes')
        expect(code == 3 and p.get('correctable') is False and report['repair']['not_corrected'] == [psd],
               'too many wrong bytes are not corrected: %s' % (report and report.get('repair')))
        code, out, _ = run('--check', d.cue, '--repair', out_cue)
        expect('NOT corrected' in out and 'could not be' in out, 'the text names what could not be corrected')
        # The copy is never written over the source's own file.
        code, _, err = run('--check', d.cue, '--repair', d.cue)
        expect(code == 1 and 'never written' in err and open(d.bin, 'rb').read() == bytes(d.data),
               'a copy over the source is refused (exit %d: %s)' % (code, err.strip()))

        # Exit codes: not a Video CD (2), a source that cannot be read (1).
        d = Disc('check', work)
        info = files['/VCD/INFO.VCD']
        d.poke(info, 24, b'NOTAVCD!')
        code, _, err = run('--check', d.cue)
        expect(code == 2 and 'INFO.VCD' in err, 'not a Video CD: exit 2, got %d (%s)' % (code, err.strip()))
        code, _, err = run('--check', os.path.join(work, 'missing.cue'))
        expect(code == 1, 'a missing source: exit 1, got %d' % code)
        code, _, err = run('--check')
        expect(code != 0 and 'needs a source' in err, '--check without a source is refused')

        # The map marks the list whose item holds damage: checked now, or from the report.
        d = Disc('check', work)
        d.flip(mid, 24 + 1000)
        report_path = os.path.join(work, 'damage.json')
        with open(report_path, 'w') as f:
            f.write(run('--check', d.cue, '--json')[1])
        for how in (['--check'], ['--damage', report_path]):
            svg = os.path.join(work, 'map.svg')
            code, _, err = run('--pbc-map', d.cue, svg, *how)
            text = open(svg).read() if code == 0 else ''
            marked = re.findall(r'<g id="node\d+" class="node damaged">\s*<title>(L[0-9A-F]{4})</title>', text)
            expect(code == 0 and marked == ['L0006'], 'map %s marks L0006, got %s (%s)' % (how[0], marked, err.strip()))
    finally:
        shutil.rmtree(work)
    print('%d passed, %d failed' % (1 if not failures else 0, len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
