#!/usr/bin/env python3
"""Holds the player's reading of each fixture disc (disc_info_tool, the --disc-info routine)
against vcd-info, libvcdinfo's reading of the same image: the kind of disc, the INFO fields,
segments, tracks, entries, list offsets, types, counts, links, item numbers, selection offsets and
areas. The same disc in its other forms (a bin per track, 2336-byte sectors, a cdrdao toc, a
bare .bin, Nero images) must give what vcd-info reads from its cue sheet.

    vcdinfo_crosscheck.py DISC_INFO_TOOL FIXTURES_DIR
"""
import json
import os
import re
import subprocess
import sys

# Fixtures with playback control the player accepts; each is compared in full.
ACCEPTED = ['demo', 'cdda', 'loops', 'autopause', 'psdx_broken', 'svcd_menu']
# Discs played whole: everything but the lists.
WHOLE = ['vcd11', 'svcd', 'psd_1a', 'psd_broken']
# Other forms of a disc: (disc, image).
FORMS = [('demo', 'demo_tracks/demo.cue'), ('demo', 'demo_2336.cue'), ('demo', 'demo_toc/demo.toc'),
         ('demo', 'demo_bare/demo.bin'), ('demo', 'demo.nrg'), ('demo', 'demo_v1.nrg'),
         ('cdda', 'cdda_tracks/cdda.cue'), ('cdda', 'cdda_bare/cdda.bin'), ('cdda', 'cdda.nrg'),
         ('svcd_menu', 'svcd_menu_tracks/svcd_menu.cue'),
         # vcdimager's other sinks
         ('demo', 'demo_vcdimager/demo_2336.cue'), ('demo', 'demo_vcdimager/demo.toc'),
         ('svcd_menu', 'svcd_menu_vcdimager/svcd_menu_2336.cue'), ('svcd_menu', 'svcd_menu_vcdimager/svcd_menu.toc'),
         ('svcd_menu', 'svcd_menu_vcdimager/svcd_menu.nrg')]
KINDS = {'VCD 1.0': 'vcd1.0', 'VCD 1.1': 'vcd1.1', 'VCD 2.0': 'vcd2.0', 'SVCD': 'svcd', 'HQVCD': 'hqvcd'}
NONE = 65535


def vcd_info(cue):
    out = subprocess.run(['vcd-info', '-c', cue, '-p', '-E', '-I', '-T', '-f'], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, check=True).stdout
    sections = re.split(r'^-{20,}$', out, flags=re.M)
    found = {s.strip().split('\n', 1)[0]: s for s in sections if s.strip()}
    found['kind'] = KINDS.get(re.search(r'^(.*) detected$', out, re.M).group(1))
    return found


def link(text, name):
    m = re.search(r'\b%s: (?:LID\[\d+\] @0x([0-9a-f]{4})|disabled|(\S+))' % name, text)
    if not m:
        return None
    if m.group(1):
        return int(m.group(1), 16)
    return NONE if m.group(2) is None else m.group(2)


def area(text, name):
    m = re.search(r'%s: (?:\[\s*(\d+),\s*(\d+)\] - \[\s*(\d+),\s*(\d+)\]|disabled)' % re.escape(name), text)
    if m is None:
        return None
    if m.group(1) is None:
        return [0, 0, 0, 0]
    return [int(m.group(i)) for i in range(1, 5)]


def parse_lists(section):
    lists = {}
    for block in re.split(r'\n\s*\n', section):
        m = re.search(r'PSD\[\d+\] \(LID\[\d+\] @0x([0-9a-f]{4})\): (.*?) descriptor', block)
        if not m:
            continue
        offset = int(m.group(1), 16)
        kind = m.group(2)
        entry = {'block': block}
        if kind == 'end list':
            entry['type'] = 31
        elif kind == 'play list':
            entry['type'] = 16
            entry['item_num'] = int(re.search(r'NOI: (\d+)', block).group(1))
            entry['items'] = [int(x, 16) for x in re.findall(r'play-item\[\d+\]: .*?\(0x([0-9a-f]{4})\)', block)]
            t = re.search(r'playtime: (\d+)/15s \| wait: (\d+)s \| autowait: (\d+)s', block)
            entry['pl'] = [int(t.group(i)) for i in range(1, 4)]
        else:  # selection list, extended selection list
            entry['type'] = 24
            entry['item_num'] = int(re.search(r'NOS: (\d+)', block).group(1))
            entry['item_base'] = int(re.search(r'BSN: (\d+)', block).group(1))
            entry['default'] = link(block, 'default')
            entry['timeout'] = link(block, 'timeout')
            entry['loop'] = int(re.search(r'loop: (\d+)', block).group(1))
            entry['jump'] = 1 if re.search(r'delayed: yes', block) else 0
            entry['wait'] = int(re.search(r'wait: (\d+) secs', block).group(1))
            entry['play_item'] = int(re.search(r'play-item: .*?\(0x([0-9a-f]{4})\)', block).group(1), 16)
            entry['items'] = [int(x, 16) for x in re.findall(r'ofs\[\d+\]: LID\[\d+\] @0x([0-9a-f]{4})', block)]
            if 'extended' in kind or 'area[0]' in block:
                entry['special'] = [area(block, n) for n in ('prev_area', 'next_area', 'retn_area', 'default_area')]
                entry['areas'] = [area(block, 'area[%d]' % i) for i in range(entry['item_num'])]
        for name in ('prev', 'next', 'return'):
            entry[name] = link(block, name)
        lists[offset] = entry
    return lists


def seconds(code):
    return code  # codes 0..60 are seconds; the fixtures use no others


def compare(name, ours, theirs, problems):
    def check(what, a, b):
        if a != b:
            problems.append('%s: %s: player %r, vcd-info %r' % (name, what, a, b))

    svcd = ours['kind'] in ('svcd', 'hqvcd')
    info = theirs['SVCD/INFO.SVD' if svcd else 'VCD/INFO.VCD']
    check('kind', ours['kind'], theirs['kind'])

    def field(pattern, base=10):
        return int(re.search(pattern, info).group(1), base)
    check('album id', ours['album_id'], re.search(r"album id: `(.*)'", info).group(1).strip())
    check('offset multiplier', ours['offset_multiplier'], field(r'offset multiplier: 0x([0-9a-f]+)', 16))
    check('version', ours['version'], field(r'version: 0x([0-9a-f]+)', 16))
    check('profile', ours['profile'], field(r'system profile tag: 0x([0-9a-f]+)', 16))
    check('volume count', ours['volume_count'], field(r'volume count: (\d+)'))
    check('volume number', ours['volume_number'], field(r'volume number: (\d+)'))
    check('restriction', ours['restriction'], field(r'restriction: (\d+)'))
    check('psd size', ours['psd_size'], field(r'psd size: (\d+)'))
    check('highest list id', ours['highest_list_id'], field(r'maximum lid: (\d+)'))
    segments = re.findall(r'SEGMENT\[\d+\]: .*?(\d+) sectors\s+audio: .*?video: ([^,]*), continuation (yes|no)', info, re.S)
    check('segments', [(s['kind'], s['continuation'], s['sectors']) for s in ours['segments']],
          [('motion' if 'motion' in v else 'none' if 'no stream' in v else 'still', c == 'yes', int(n))
           for n, v, c in segments])
    tracks = re.findall(r'^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+)\s+(\S+)$', theirs['CD-ROM TRACKS (1 - %d)' % len(ours['tracks'])], re.M)
    check('tracks', [(t['number'], t['start_sector'], t['mode']) for t in ours['tracks']],
          [(int(n), int(lsn), {'XA': 'mode2', 'audio': 'audio', 'data': 'mode1'}.get(k, k))
           for n, lsn, k in tracks if k != 'leadout'])

    entries = re.findall(r'ENTRY\[\d+\]: track#\s*(\d+) .*?LSN\s+(\d+)', theirs['SVCD/ENTRIES.SVD' if svcd else 'VCD/ENTRIES.VCD'])
    check('entries', [(e['track'], e['start_sector']) for e in ours['entries']],
          [(int(t) + 1, int(lsn)) for t, lsn in entries])  # vcd-info counts MPEG tracks from 0 after track 1

    check('playback control', ours['playback_control'], bool(ours['lists']))
    if not ours['playback_control']:
        return
    section = ('SVCD/PSD.SVD' if svcd else 'EXT/PSD_X.VCD' if ours['psd_file'] == '\\EXT\\PSD_X.VCD'
               else 'VCD/PSD.VCD')
    lists = parse_lists(theirs[section])
    check('list offsets', sorted(l['offset'] for l in ours['lists']), sorted(lists))
    for l in ours['lists']:
        where = 'list %d' % l['offset']
        t = lists.get(l['offset'])
        if t is None:
            continue
        check(where + ' type', l['type'], t['type'])
        if l['type'] == 31:
            continue
        check(where + ' item_num', l['item_num'], t['item_num'])
        check(where + ' previous', l['previous_offset'], t['prev'])
        check(where + ' next', l['next_offset'], t['next'])
        check(where + ' return', l['return_offset'], t['return'])
        check(where + ' items', [i['item'] for i in l['items']], t['items'])
        if l['type'] == 16:
            pl = l['pl']
            check(where + ' times', [pl['playing_time'], seconds(pl['play_item_wait_time']),
                                     seconds(pl['auto_pause_wait_time'])], t['pl'])
        else:
            sl = l['sl']
            check(where + ' base', sl['item_base'], t['item_base'])
            check(where + ' default', sl['default_offset'], t['default'])
            check(where + ' time-out', sl['time_out_offset'], t['timeout'])
            check(where + ' loop', [sl['loop_count'], sl['jump_timing']], [t['loop'], t['jump']])
            check(where + ' wait', seconds(sl['wait_time_for_time_out']), t['wait'])
            check(where + ' play item', sl['play_item_no'], t['play_item'])
            if 'special' in t and ('areas' in t and any(a != [0, 0, 0, 0] for a in t['areas'] + t['special'])):
                check(where + ' special areas', [[a['x1'], a['y1'], a['x2'], a['y2']] for a in l['special_areas']], t['special'])
                check(where + ' areas', [[i['x1'], i['y1'], i['x2'], i['y2']] for i in l['items']], t['areas'])


def main():
    tool, fixtures = sys.argv[1], sys.argv[2]
    problems = []
    runs = [(n, n + '.cue', True) for n in ACCEPTED] + [(n, n + '.cue', False) for n in WHOLE]
    runs += [(n, image, True) for n, image in FORMS]
    readings = {}
    for name, image, pbc in runs:
        run = subprocess.run([tool, os.path.join(fixtures, image)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            problems.append('%s: --disc-info exit %d: %s' % (image, run.returncode, run.stderr.strip()))
            continue
        ours = json.loads(run.stdout)
        if ours['playback_control'] != pbc:
            problems.append('%s: playback control %r, expected %r' % (image, ours['playback_control'], pbc))
        if name not in readings:
            readings[name] = vcd_info(os.path.join(fixtures, name + '.cue'))
        compare(image, ours, readings[name], problems)
        print('%s: %s, %d tracks, %d segments, %d lists, %d entries compared' % (
            image, ours['kind'], len(ours['tracks']), len(ours['segments']), len(ours['lists']), len(ours['entries'])))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
