#!/usr/bin/env python3
"""Every image form against programs that are not ours.

For each fixture disc in each form (written by vcdimager's sinks and by our own writers), the
player's reading (disc_info_tool --raw: the track table and every sector) is held against
  - cd-info (libcdio) and vcd-info (libvcdinfo) reading the same image: start, length, mode
    of every track;
  - cdrdao show-toc for a .toc sheet (cdrdao owns the grammar);
  - the raw 2352-byte sectors vcdimager wrote for the disc's cue sheet, sector for sector.
Sheets written here by hand cover the toc constructs (comments, CD_TEXT, PREGAP, SILENCE,
ZERO, START, INDEX, #offset, lengths of 00:00:00 or none, sample counts), a Nero
disc-at-once audio CD, and names the way other programs leave them (another case, renamed
images, audio and data CDs). A plain .iso (2048 bytes a sector) is written by iat from
vcdimager's image: its reading must be that of the disc it came from, and the files it names must
lie where isoinfo (genisoimage's reader of ISO 9660) finds them.

    image_crosscheck.py DISC_INFO_TOOL FIXTURES_DIR NRG_WRITER
"""
import json
import os
import re
import subprocess
import sys
import tempfile

RAW = 2352

# (image, the disc it holds, whether the image stores the gap before each track)
IMAGES = [
    ('demo_tracks/demo.cue', 'demo', True), ('demo_2336.cue', 'demo', True),
    ('demo_toc/demo.toc', 'demo', True), ('demo_bare/demo.bin', 'demo', True),
    ('demo.nrg', 'demo', True), ('demo_v1.nrg', 'demo', True),
    ('demo_tao.nrg', 'demo', False), ('demo_tao_v1.nrg', 'demo', False),
    ('demo_vcdimager/demo_2336.cue', 'demo', True), ('demo_vcdimager/demo.toc', 'demo', True),
    ('cdda.cue', 'cdda', True), ('cdda_tracks/cdda.cue', 'cdda', True), ('cdda_bare/cdda.bin', 'cdda', True),
    ('cdda.nrg', 'cdda', True), ('svcd_menu_tracks/svcd_menu.cue', 'svcd_menu', True),
]
for _n in ('vcd11', 'svcd', 'svcd_menu'):
    IMAGES += [(_n + '.cue', _n, True), ('%s_vcdimager/%s_2336.cue' % (_n, _n), _n, True),
               ('%s_vcdimager/%s.toc' % (_n, _n), _n, True), ('%s_vcdimager/%s.nrg' % (_n, _n), _n, False)]

CD_INFO_KIND = {'XA': 'mode2', 'audio': 'audio', 'data': 'mode1'}


def run(cmd, cwd=None):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=cwd)


def table_from_starts(rows):
    """[(number, start, kind)] with the lead-out last -> [(number, start, length, kind)]."""
    return [(n, s, rows[i + 1][1] - s, k) for i, (n, s, k) in enumerate(rows[:-1])]


def libcdio_limit(image):
    """Where libcdio cannot be the oracle, and why (each seen on these very images)."""
    text = open(image, 'rb').read(1 << 16)
    if image.endswith('.cue') and len(re.findall(rb'^\s*FILE\s', text, re.M | re.I)) > 1:
        return 'skip'          # a sheet of several files: "not recognized as a CUE file"
    if image.endswith('.cue') and b'MODE2/2336' in text:
        return 'lead-out'      # takes the lead-out of a 2336-byte sheet as its bytes / 2352
    if image.endswith('.nrg'):
        with open(image, 'rb') as f:
            f.seek(-4096, 2)
            chunks = f.read()
        if b'CUES' in chunks:
            return 'skip'      # reads the old form's CUES addresses wrongly ("untested" in its source)
        if b'CUEX' in chunks:
            return 'one-kind'  # gives every track of a disc-at-once image the first track's kind
    return None


def libcdio_tracks(image, tool):
    """cd-info's or vcd-info's track table of an image, or None when it has no option for it."""
    ext = os.path.splitext(image)[1].lower()
    flag = {'.cue': '--cue-file', '.toc': '--toc-file', '.nrg': '--nrg-file'}.get(ext)
    limit = libcdio_limit(image)
    if flag is None or limit == 'skip':
        return None
    if tool == 'vcd-info' and limit is not None:
        return None  # libvcdinfo finds no Video CD in a 2336-byte sheet or a disc-at-once Nero image

    image = os.path.abspath(image)
    cmd = ['cd-info', '--no-header', '--no-device-info', '--no-analyze', '--no-cddb', flag + '=' + image] \
        if tool == 'cd-info' else ['vcd-info', flag + '=' + image, '-T']
    # Both read the names in a toc sheet from the folder they run in.
    out = run(cmd, cwd=os.path.dirname(os.path.abspath(image)))
    rows = [(int(n), int(lsn), k) for n, lsn, k in
            re.findall(r'^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+)\s+(\S+)', out.stdout, re.M)]
    if not rows or rows[-1][2] != 'leadout':
        return 'no track list (exit %d): %s' % (out.returncode, (out.stderr or out.stdout).strip()[:200])
    return table_from_starts([(n, s, CD_INFO_KIND.get(k, k)) for n, s, k in rows])


def show_toc_tracks(toc):
    """cdrdao show-toc's reading: (number, start, length, kind), the disc starting at track 1's START."""
    out = run(['cdrdao', 'show-toc', os.path.basename(toc)], cwd=os.path.dirname(os.path.abspath(toc)))
    blocks = re.findall(r'^TRACK\s+(\d+)\s+Mode (\S+):(.*?)(?=^TRACK|\Z)', out.stdout, re.M | re.S)
    if not blocks:
        return 'cdrdao show-toc: %s' % out.stderr.strip()[-300:]
    rows = []
    for n, mode, body in blocks:
        start = int(re.search(r'START\s+\S+\(\s*(\d+)\)', body).group(1))
        end = int(re.search(r'END\s+\S+\(\s*(\d+)\)', body).group(1))
        rows.append((int(n), start, end, 'audio' if mode == 'AUDIO' else 'data'))
    origin = rows[0][1]
    return [(n, s - origin, (rows[i + 1][1] if i + 1 < len(rows) else e) - s, k)
            for i, (n, s, e, k) in enumerate(rows)]


def cue_gaps(cue):
    """LSN ranges [INDEX 00, INDEX 01) of a single-file sheet's tracks after the first."""
    gaps, index0 = [], None
    for line in open(cue):
        m = re.match(r'\s*INDEX (\d+) (\d+):(\d+):(\d+)', line)
        if m:
            lsn = (int(m.group(2)) * 60 + int(m.group(3))) * 75 + int(m.group(4))
            if m.group(1) == '00':
                index0 = lsn
            elif m.group(1) == '01' and index0 is not None:
                gaps.append((index0, lsn))
                index0 = None
    return gaps


class Checker:
    def __init__(self, tool, work):
        self.tool, self.work, self.problems, self.count = tool, work, [], 0

    def ours(self, image):
        dump = os.path.join(self.work, 'sectors.raw')
        r = run([self.tool, '--raw', image, dump])
        if r.returncode != 0:
            self.problems.append('%s: the player cannot read it: %s' % (image, r.stderr.strip()))
            return None, None
        tracks = [(t['number'], t['start_sector'], t['length'], t['mode']) for t in json.loads(r.stdout)['tracks']]
        with open(dump, 'rb') as f:
            return tracks, f.read()

    def same_table(self, image, ours, theirs, who, data_kind=False, limit=None):
        if theirs is None:
            return
        if isinstance(theirs, str):
            self.problems.append('%s: %s: %s' % (image, who, theirs))
            return
        if limit == 'lead-out':
            ours, theirs = ours[:-1] + [ours[-1][:2]], theirs[:-1] + [theirs[-1][:2]]
        if limit == 'one-kind':
            ours = [(n, s, l, ours[0][3]) for n, s, l, k in ours]
        if data_kind:  # show-toc tells audio from data only
            ours = [(n, s, l, 'audio' if k == 'audio' else 'data') for n, s, l, k in ours]
        self.count += 1
        if ours != theirs:
            self.problems.append('%s: tracks: player %r, %s %r' % (image, ours, who, theirs))

    def same_sectors(self, image, ours, sectors, reference, skip=()):
        """Every sector of every track, but those in `skip` (gaps the image does not store)."""
        self.count += 1
        end = ours[-1][1] + ours[-1][2]
        if len(sectors) != end * RAW or len(reference) < end * RAW:
            self.problems.append('%s: %d sectors, the reference %d' % (image, len(sectors) // RAW, len(reference) // RAW))
            return
        bad = [lsn for lsn in range(end)
               if not any(a <= lsn < b for a, b in skip) and
               sectors[lsn * RAW:(lsn + 1) * RAW] != reference[lsn * RAW:(lsn + 1) * RAW]]
        if bad:
            self.problems.append('%s: %d sectors differ from the reference, the first at LSN %d' % (image, len(bad), bad[0]))

    def image(self, path, reference_cue=None, skip=(), show_toc=None, video_cd=True, libcdio=True):
        ours, sectors = self.ours(path)
        if ours is None:
            return None
        for who in ('cd-info', 'vcd-info') if video_cd else ('cd-info',) if libcdio else ():
            self.same_table(path, ours, libcdio_tracks(path, who), who, limit=libcdio_limit(path))
        if path.endswith('.toc') or show_toc:
            self.same_table(path, ours, show_toc_tracks(show_toc or path), 'cdrdao show-toc', data_kind=True)
        if reference_cue:
            self.same_table(path, ours, libcdio_tracks(reference_cue, 'cd-info'), 'cd-info on ' + os.path.basename(reference_cue))
            with open(re.sub(r'\.cue$', '.bin', reference_cue), 'rb') as f:
                self.same_sectors(path, ours, sectors, f.read(), skip)
        return ours, sectors


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb' if isinstance(data, bytes) else 'w') as f:
        f.write(data)


def hand_sheets(c, fixtures, nrg_writer):
    """Sheets that other programs write, made here: the constructs of each form."""
    d = os.path.join(c.work, 'sheets')
    # Audio sectors that differ from each other, so a shifted read shows.
    audio = b''.join(bytes([i % 251, i // 251 % 256]) * (RAW // 2) for i in range(600))
    write(os.path.join(d, 'a.bin'), audio)
    demo = open(os.path.join(fixtures, 'demo.bin'), 'rb').read()
    write(os.path.join(d, 'demo.bin'), demo)
    tocs = {
        # Comments, CD_TEXT blocks (with a quoted brace and quote), PREGAP, SILENCE, START,
        # INDEX, #offset, a length of 00:00:00 (the rest of the file), none, sample counts.
        'audio.toc': '''CD_DA
// made by hand, as other programs write them
CD_TEXT {
  LANGUAGE_MAP { 0 : EN }
  LANGUAGE 0 { TITLE "a } \\"b\\"" PERFORMER "x" TOC_INFO1 { 0, 1, 2 } }
}
TRACK AUDIO
 NO COPY
 CD_TEXT { LANGUAGE 0 { TITLE "one" } }
 PREGAP 00:02:00
 FILE "a.bin" 0 00:00:00
TRACK AUDIO
 SILENCE 00:01:00
 FILE "a.bin" #2352 00:01:00 00:02:00
 START 00:00:30
 INDEX 00:01:00
TRACK AUDIO
 SILENCE 00:00:10
 AUDIOFILE "a.bin" 00:03:00
TRACK AUDIO
 FILE "a.bin" 588 2352
''',
        # Data: a length in bytes, #offset with 00:00:00, ZERO with and without its mode.
        'data.toc': '''CD_ROM_XA
TRACK MODE2_RAW
DATAFILE "demo.bin" 23520
TRACK MODE2_RAW
DATAFILE "demo.bin" #23520 00:00:00
TRACK MODE2_FORM1
ZERO MODE2_FORM1 00:00:05
ZERO 00:00:05
DATAFILE "demo.bin" #0 4096
''',
        # PREGAP and START in data tracks (the disc starts at track 1's START).
        'gaps.toc': 'CD_ROM_XA\nTRACK MODE2_RAW\nPREGAP 00:02:00\nDATAFILE "demo.bin" 00:01:00\nTRACK MODE2_RAW\n'
                    'DATAFILE "demo.bin" #2352 00:01:00\nSTART 00:00:10\n',
        # ZERO in an audio track; ISRC, flags, two INDEX marks; a track of two pieces of one file.
        'marks.toc': 'CD_DA\nCATALOG "0000010271955"\nTRACK AUDIO\nZERO 00:01:00\nTRACK AUDIO\nISRC "DEMUA0000001"\n'
                     'TWO_CHANNEL_AUDIO\nPRE_EMPHASIS\nCOPY\nFILE "a.bin" 0 00:01:00\nFILE "a.bin" 00:02:00\n'
                     'INDEX 00:01:00\nINDEX 00:02:00\n',
    }
    for name, text in tocs.items():
        # libcdio's toc reader refuses these sheets that cdrdao reads: cdrdao is the oracle.
        write(os.path.join(d, name), text)
        c.image(os.path.join(d, name), video_cd=False, libcdio=False)
    # A Nero disc-at-once audio CD, NER5 and NERO footers: libcdio and the sheet agree.
    write(os.path.join(d, 'cd.bin'), audio)
    write(os.path.join(d, 'cd.cue'), 'FILE "cd.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n'
                                     'TRACK 02 AUDIO\nINDEX 00 00:04:00\nINDEX 01 00:06:00\n')
    for v in ([], ['--v1']):
        nrg = os.path.join(d, 'cd%s.nrg' % ''.join(v))
        subprocess.run([sys.executable, nrg_writer] + v + [os.path.join(d, 'cd.cue'), nrg], check=True)
        c.image(nrg, os.path.join(d, 'cd.cue'), video_cd=False)


def names(c, fixtures):
    """Images as other programs and users leave them: (files, image opened, exit code, says)."""
    d = os.path.join(c.work, 'names')
    demo_cue = open(os.path.join(fixtures, 'demo.cue')).read()
    demo_bin = os.path.join(fixtures, 'demo.bin')

    def sheet(name):
        return re.sub(r'FILE "[^"]*"', 'FILE "%s"' % name, demo_cue)
    cases = [
        # A sheet made on Windows names its file in capitals.
        ({'case/cdda.bin': demo_bin, 'case/disc.cue': sheet('CDDA.BIN')}, 'case/disc.cue', 0, ''),
        # Renamed with its sheet: the sheet still names the old file.
        ({'renamed/holiday.bin': demo_bin, 'renamed/holiday.cue': sheet('menu4.bin')}, 'renamed/holiday.cue', 0,
         'holiday.cue: the cue sheet names "menu4.bin", which is not there; reading "holiday.bin" instead'),
        ({'renamed/holiday.bin': demo_bin, 'renamed/holiday.cue': sheet('menu4.bin')}, 'renamed/holiday.bin', 0,
         'holiday.bin: its cue sheet names another file; read as a .bin without a sheet'),
        # Two files that differ only in case: neither is guessed.
        ({'two/a.bin': demo_bin, 'two/A.BIN': demo_bin, 'two/x.cue': sheet('a.Bin')}, 'two/x.cue', 1,
         'the data file "a.Bin" named by the cue sheet is missing'),
        ({'audio/cd.bin': b'\1' * RAW * 300, 'audio/cd.cue': 'FILE "cd.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n'
          'TRACK 02 AUDIO\nINDEX 01 00:02:00\n'}, 'audio/cd.cue', 2, 'cd.cue: an audio CD (2 tracks), not a Video CD'),
        ({}, 'data/demo.iso', 0, ''),
        ({'data/plain.iso': b'\0' * 2048 * 16 + b'\1CD001\1' + b'\0' * (2048 * 20 - 7)}, 'data/plain.iso', 2,
         'plain.iso: a data CD without Video CD files'),
    ]
    os.makedirs(os.path.join(d, 'data'), exist_ok=True)
    iso = os.path.abspath(os.path.join(fixtures, 'demo.iso'))
    if os.path.exists(iso) and not os.path.exists(os.path.join(d, 'data/demo.iso')):
        os.symlink(iso, os.path.join(d, 'data/demo.iso'))
    for files, image, code, says in cases:
        for name, data in files.items():
            if isinstance(data, str) and os.path.exists(data):
                data = open(data, 'rb').read()
            write(os.path.join(d, name), data)
        r = run([c.tool, os.path.join(d, image)])
        c.count += 1
        if r.returncode != code or says not in r.stderr or (says == '' and code == 0 and r.stderr):
            c.problems.append('%s: exit %d, expected %d; said %r, expected %r' % (image, r.returncode, code,
                                                                              r.stderr.strip(), says))
        for name in files:
            os.remove(os.path.join(d, name))


def isoinfo_files(iso):
    """isoinfo's listing of an ISO 9660 image: {PATH: (first sector, bytes)}, or a reason."""
    r = run(['isoinfo', '-l', '-i', iso])
    if r.returncode != 0:
        return 'isoinfo: ' + r.stderr.strip()[-300:]
    files, folder = {}, '/'
    for line in r.stdout.splitlines():
        m = re.match(r'Directory listing of (\S+)', line)
        if m:
            folder = m.group(1)
            continue
        m = re.match(r'-\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s.*\[\s*(\d+)\s+\d+\]\s+(\S+?)(;\d+)?\s*$', line)
        if m:
            files[folder + m.group(3)] = (int(m.group(2)), int(m.group(1)))
    return files


def iso_images(c, fixtures):
    """iat's .iso of each disc vcdimager wrote, against the disc's sheet and isoinfo."""
    d = os.path.join(c.work, 'iso')
    os.makedirs(d, exist_ok=True)
    for disc in ('demo', 'vcd11', 'svcd', 'svcd_menu'):
        iso = os.path.join(d, disc + '.iso')
        made = run(['iat', os.path.join(fixtures, disc + '.bin'), iso])
        if made.returncode != 0 or not os.path.exists(iso):
            c.problems.append('%s: iat wrote no image: %s' % (disc, made.stderr.strip()[-200:]))
            continue
        r_iso, r_cue = run([c.tool, iso]), run([c.tool, os.path.join(fixtures, disc + '.cue')])
        c.count += 1
        if r_iso.returncode != 0 or r_cue.returncode != 0:
            c.problems.append('%s: exit %d (the sheet: %d): %s' % (iso, r_iso.returncode, r_cue.returncode,
                                                                  r_iso.stderr.strip()))
            continue
        ours, sheet = json.loads(r_iso.stdout), json.loads(r_cue.stdout)
        sectors = os.path.getsize(iso) // 2048
        if ours.pop('tracks') != [{'number': 1, 'start_sector': 0, 'length': sectors, 'mode': 'data'}]:
            c.problems.append('%s: not one data track of %d sectors' % (iso, sectors))
        sheet.pop('tracks')
        if ours != sheet:
            differ = sorted(k for k in set(ours) | set(sheet) if ours.get(k) != sheet.get(k))
            c.problems.append('%s: read otherwise than its sheet: %s' % (iso, ', '.join(differ)))
        files = isoinfo_files(iso)
        if isinstance(files, str):
            c.problems.append('%s: %s' % (iso, files))
            continue

        def where(name):
            return files.get(name.split(':', 1)[-1].replace('\\', '/').upper())
        c.count += 1
        named = [ours.get('psd_file')] + [i['path'] for i in ours.get('play_items', [])]
        missing = [n for n in named if n and where(n) is None]
        if missing:
            c.problems.append('%s: isoinfo does not list %s' % (iso, ', '.join(missing)))
        # A track's first entry is where isoinfo puts the track's file.
        first = {}
        for e in ours.get('entries', []):
            first.setdefault(e['track'], e['start_sector'])
        for item in ours.get('play_items', []):
            found = where(item['path'])
            if item['start_sector'] != 0 or found is None or item['track'] not in first:
                continue
            c.count += 1
            if found[0] != first[item['track']]:
                c.problems.append('%s: %s starts at %d for isoinfo, its track\'s first entry at %d' %
                                  (iso, item['path'], found[0], first[item['track']]))


def main():
    tool, fixtures, nrg_writer = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        c = Checker(tool, work)
        for image, disc, stores_gaps in IMAGES:
            cue = os.path.join(fixtures, disc + '.cue')
            c.image(os.path.join(fixtures, image), cue, () if stores_gaps else cue_gaps(cue))
        hand_sheets(c, fixtures, nrg_writer)
        names(c, fixtures)
        iso_images(c, fixtures)
    for p in c.problems:
        print(p)
    print('%d comparisons, %d disagreements' % (c.count, len(c.problems)))
    return 1 if c.problems else 0


if __name__ == '__main__':
    sys.exit(main())
