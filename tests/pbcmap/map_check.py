#!/usr/bin/env python3
"""The map of each fixture disc, written by `vornet --pbc-map` and read back as XML: every list
that vcd-info and --disc-info show is a node named L and its offset, every link an arrow with
its label, every selection list's still is embedded; plus the marks of links that lead nowhere
and lists that nothing leads to, the other formats and the exit codes.

    map_check.py VORNET FIXTURES_DIR MAP_FIXTURES_DIR
"""
import base64
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG = '{http://www.w3.org/2000/svg}'
XLINK = '{http://www.w3.org/1999/xlink}href'
NONE = 0xFFFF
MULTI_DEFAULTS = (0xFFFE, 0xFFFD)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL: ' + what)


def name(offset):
    return 'L%04X' % offset


def read_map(svg_path):
    """Nodes: name -> (texts, image hrefs, <g> element); edges: list of (from, to, label)."""
    root = ET.parse(svg_path).getroot()
    nodes, edges = {}, []
    for g in root.iter(SVG + 'g'):
        title = g.find(SVG + 'title')
        if title is None:
            continue
        texts = [t.text or '' for t in g.iter(SVG + 'text')]
        if g.get('class') == 'node':
            images = [i.get(XLINK) for i in g.iter(SVG + 'image')]
            nodes[title.text] = (texts, images, g)
        elif g.get('class') == 'edge':
            a, b = title.text.split('->')
            edges.append((a, b, ' '.join(texts)))
    return nodes, edges


def expected_links(lst):
    """The links of one --disc-info list as (to, label)."""
    out = []
    if lst['type'] not in (16, 24):
        return out
    for key, label in (('previous_offset', 'prev'), ('next_offset', 'next'), ('return_offset', 'return')):
        if lst[key] != NONE:
            out.append((lst[key], label))
    if lst['type'] == 24:
        sl = lst['sl']
        if sl['default_offset'] != NONE and sl['default_offset'] not in MULTI_DEFAULTS:
            out.append((sl['default_offset'], 'default'))
        if sl['time_out_offset'] != NONE:
            out.append((sl['time_out_offset'], 'timeout'))
        for i, item in enumerate(lst['items']):
            if item['item'] != NONE:
                out.append((item['item'], str(sl['item_base'] + i)))
    return out


def vcd_info_offsets(cue, psd_file):
    """The list offsets vcd-info prints for the PSD file the player uses."""
    out = subprocess.run(['vcd-info', '-B', '-c', cue, '-p'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True).stdout
    wanted = psd_file.strip('\\').replace('\\', '/')
    for section in re.split(r'^-{20,}$', out, flags=re.M):
        if section.strip().split('\n', 1)[0] == wanted:
            return {int(m, 16) for m in re.findall(r'PSD\[\d+\] \(LID\[\d+\] @0x([0-9a-f]{4})\)', section)}
    check(False, '%s: vcd-info shows no %s' % (cue, wanted))
    return set()


def run_map(vornet, cue, out):
    return subprocess.run([vornet, '--pbc-map', cue, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, env=dict(os.environ, DISPLAY='', SDL_VIDEODRIVER='dummy'))


def check_disc(vornet, cue, tmp):
    disc = os.path.basename(cue)[:-4]
    svg = os.path.join(tmp, disc + '.svg')
    r = run_map(vornet, cue, svg)
    check(r.returncode == 0, '%s: --pbc-map exits %d: %s' % (disc, r.returncode, r.stderr.strip()))
    if r.returncode:
        return None
    nodes, edges = read_map(svg)
    check('vornet-map-' not in open(svg).read(), '%s: the SVG names a temporary file' % disc)
    info = json.loads(subprocess.run([vornet, '--disc-info', cue], stdout=subprocess.PIPE, text=True,
                                     check=True).stdout)
    for offset in vcd_info_offsets(cue, info['psd_file']):
        check(name(offset) in nodes, '%s: vcd-info\'s list at %#06x is no node' % (disc, offset))
    have = collections.Counter(edges)
    for lst in info['lists']:
        n = name(lst['offset'])
        check(n in nodes, '%s: list %s is no node' % (disc, n))
        want = collections.Counter((n, name(to), label) for to, label in expected_links(lst))
        for edge, count in want.items():
            check(have[edge] >= count, '%s: %d arrow(s) %s -> %s "%s" wanted, %d drawn' %
                  (disc, count, edge[0], edge[1], edge[2], have[edge]))
        if lst['type'] == 24 and n in nodes:
            images = nodes[n][1]
            check(len(images) == 1 and images[0].startswith('data:image/png;base64,'),
                  '%s: %s has no embedded thumbnail' % (disc, n))
            if images and images[0].startswith('data:image/png;base64,'):
                png = base64.b64decode(images[0].split(',', 1)[1])
                check(png[:8] == b'\x89PNG\r\n\x1a\n', '%s: %s thumbnail is no PNG' % (disc, n))
        if lst['type'] == 16 and n in nodes:
            check(not nodes[n][1], '%s: play list %s has a picture' % (disc, n))
    return nodes, edges


def follows(edges, start, label):
    """The nodes met from start along arrows of one label, until one comes back."""
    seen, at = [start], start
    while True:
        nxt = [b for a, b, l in edges if a == at and l == label]
        if not nxt:
            return seen, False
        at = nxt[0]
        if at in seen:
            return seen, at == start
        seen.append(at)


def main():
    vornet, fixtures, own = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as tmp:
        for disc in ['demo', 'cdda', 'loops', 'autopause', 'psdx_broken', 'svcd_menu']:
            check_disc(vornet, os.path.join(fixtures, disc + '.cue'), tmp)

        # Loops: the demo's play lists go round by next; the loops disc links lists to themselves.
        nodes, edges = check_disc(vornet, os.path.join(fixtures, 'demo.cue'), tmp)
        ring, closed = follows(edges, 'L0008', 'next')
        check(closed and len(ring) == 4, 'demo: next from L0008 does not come back round four lists: %s' % ring)
        check(any('end' in ' '.join(nodes[n][0]) for n in nodes if n == 'L0013'), 'demo: the end list is not marked end')
        _, edges = check_disc(vornet, os.path.join(fixtures, 'loops.cue'), tmp)
        check(('L0000', 'L0000', 'return') in edges, 'loops: the first list\'s return to itself is not drawn')

        # Links that do not decode, lists only the list table knows, multi-default, random time-out.
        bad = os.path.join(own, 'badlinks.cue')
        nodes, edges = read_map_of(vornet, bad, tmp)
        for target, source, label in (('L0100', 'L0008', 'next'), ('L0001', 'L0000', '3')):
            check(target in nodes and 'does not decode' in ' '.join(nodes[target][0]),
                  'badlinks: %s is not marked as not decoding' % target)
            check((source, target, label) in edges, 'badlinks: no arrow %s -> %s "%s"' % (source, target, label))
        for lonely in ('L0010', 'L0013'):
            check(lonely in nodes, 'badlinks: the list table\'s %s is no node' % lonely)
            if lonely in nodes:
                g = nodes[lonely][2]
                dashed = any(p.get('stroke-dasharray') for p in g.iter())
                check(dashed, 'badlinks: %s is not drawn as reached by no link' % lonely)
        check('no walk from the first list reaches it' in ' '.join(nodes.get('L0010', ([], [], None))[0]),
              'badlinks: L0010 does not say that no walk reaches it')
        menu = ' '.join(nodes['L0000'][0]) if 'L0000' in nodes else ''
        check('multi-default' in menu, 'badlinks: the menu\'s multi-default is not labelled')
        check('random selection' in menu, 'badlinks: the menu\'s random time-out is not labelled')
        check(not any(a == 'L0000' and l in ('default', 'timeout') for a, b, l in edges),
              'badlinks: a default or time-out arrow is drawn for a multi-default / random selection')

        # A disc of a set: its end list leads on to the set's next disc, a node of its own, dashed
        # when no image of that disc lies beside; the last disc leads nowhere.
        lone = os.path.join(tmp, 'lone')
        os.makedirs(lone)
        for ext in ('cue', 'bin'):
            shutil.copy(os.path.join(fixtures, 'set_a1.' + ext), lone)
        for cue, node, dashed in ((os.path.join(fixtures, 'set_a1.cue'), 'DISC2', False),
                                  (os.path.join(lone, 'set_a1.cue'), 'DISC2', True),
                                  (os.path.join(fixtures, 'set_a3.cue'), None, None)):
            nodes, edges = read_map_of(vornet, cue, tmp)
            discs = [n for n in nodes if n.startswith('DISC')]
            if node is None:
                check(not discs, '%s: the last disc of its set leads on to %s' % (cue, discs))
                continue
            check(discs == [node] and ('L0004', node, 'next disc') in edges,
                  '%s: no arrow from the end list to %s: %s' % (cue, node, edges))
            if node in nodes:
                g = nodes[node][2]
                check(any(p.get('stroke-dasharray') for p in g.iter()) == dashed,
                      '%s: %s is %sdashed' % (cue, node, '' if not dashed else 'not '))

        # The other formats: each file begins as its format does; a .dot file has its thumbnail beside.
        demo = os.path.join(fixtures, 'demo.cue')
        for ext, head in (('png', b'\x89PNG'), ('pdf', b'%PDF'), ('dot', b'digraph')):
            out = os.path.join(tmp, 'demo-map.' + ext)
            r = run_map(vornet, demo, out)
            check(r.returncode == 0 and open(out, 'rb').read(len(head)) == head,
                  '.%s: exit %d, %s' % (ext, r.returncode, r.stderr.strip()))
        dot = open(os.path.join(tmp, 'demo-map.dot')).read()
        check('IMG SRC="demo-map-L0000.png"' in dot and os.path.exists(os.path.join(tmp, 'demo-map-L0000.png')),
              '.dot: the thumbnail is not beside the file')

        # Exit codes as --disc-info's, and nothing written on failure.
        audio = os.path.join(tmp, 'audio.cue')
        with open(os.path.join(tmp, 'audio.bin'), 'wb') as f:
            f.write(b'\1' * 2352 * 300)
        with open(audio, 'w') as f:
            f.write('FILE "audio.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:02:00\n')
        for cue, out, code in ((os.path.join(fixtures, 'vcd11.cue'), 'x.svg', 2),
                               (audio, 'x.svg', 2),
                               (os.path.join(fixtures, 'svcd.cue'), 'x.svg', 2),
                               (os.path.join(fixtures, 'psd_broken.cue'), 'x.svg', 2),
                               (os.path.join(fixtures, 'no-such-disc.cue'), 'x.svg', 1),
                               (demo, 'x.jpg', 1),
                               (demo, os.path.join('no-such-folder', 'x.svg'), 1)):
            path = os.path.join(tmp, out)
            r = run_map(vornet, cue, path)
            check(r.returncode == code and r.stderr.count('\n') == 1 and not os.path.exists(path),
                  '%s -> %s: exit %d (want %d), %r' % (os.path.basename(cue), out, r.returncode, code, r.stderr))
            check(cue != audio or r.stderr.endswith('audio.cue: an audio CD (2 tracks), not a Video CD\n'),
                  'audio.cue: %r' % r.stderr)

    print('map checks: %s' % ('failed' if failures else 'all hold'))
    return 1 if failures else 0


def read_map_of(vornet, cue, tmp):
    svg = os.path.join(tmp, 'map-' + os.path.basename(cue) + '.svg')
    r = run_map(vornet, cue, svg)
    check(r.returncode == 0, '%s: exit %d %s' % (cue, r.returncode, r.stderr))
    return read_map(svg) if r.returncode == 0 else ({}, [])


if __name__ == '__main__':
    sys.exit(main())
