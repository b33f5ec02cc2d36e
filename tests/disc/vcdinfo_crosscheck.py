#!/usr/bin/env python3
"""Holds the player's reading of each fixture disc (disc_info_tool, the --disc-info routine)
against vcd-info, libvcdinfo's reading of the same image: entries, list offsets, types, counts,
links, item numbers, selection offsets and areas.

    vcdinfo_crosscheck.py DISC_INFO_TOOL FIXTURES_DIR
"""
import json
import os
import re
import subprocess
import sys

# Fixtures the player accepts; each is compared in full.
ACCEPTED = ['demo', 'cdda', 'loops', 'autopause', 'psdx_broken']
NONE = 65535


def vcd_info(cue):
    out = subprocess.run(['vcd-info', '-B', '-c', cue, '-p', '-E', '-I'], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, check=True).stdout
    sections = re.split(r'^-{20,}$', out, flags=re.M)
    return {s.strip().split('\n', 1)[0]: s for s in sections if s.strip()}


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
            if 'extended' in kind:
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

    info = theirs['VCD/INFO.VCD']
    check('album id', ours['album_id'], re.search(r"album id: `(.*)'", info).group(1).strip())
    check('offset multiplier', ours['offset_multiplier'], int(re.search(r'offset multiplier: 0x([0-9a-f]+)', info).group(1), 16))

    entries = re.findall(r'ENTRY\[\d+\]: track#\s*(\d+) .*?LSN\s+(\d+)', theirs['VCD/ENTRIES.VCD'])
    check('entries', [(e['track'], e['start_sector']) for e in ours['entries']],
          [(int(t) + 1, int(lsn)) for t, lsn in entries])  # vcd-info counts MPEG tracks from 0 after track 1

    section = 'EXT/PSD_X.VCD' if ours['psd_file'] == '\\EXT\\PSD_X.VCD' else 'VCD/PSD.VCD'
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
            if 'special' in t:
                check(where + ' special areas', [[a['x1'], a['y1'], a['x2'], a['y2']] for a in l['special_areas']], t['special'])
                check(where + ' areas', [[i['x1'], i['y1'], i['x2'], i['y2']] for i in l['items']], t['areas'])


def main():
    tool, fixtures = sys.argv[1], sys.argv[2]
    problems = []
    for name in ACCEPTED:
        cue = os.path.join(fixtures, name + '.cue')
        run = subprocess.run([tool, cue], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            problems.append('%s: --disc-info exit %d: %s' % (name, run.returncode, run.stderr.strip()))
            continue
        ours = json.loads(run.stdout)
        compare(name, ours, vcd_info(cue), problems)
        print('%s: %d lists, %d entries compared' % (name, len(ours['lists']), len(ours['entries'])))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
