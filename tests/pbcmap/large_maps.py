#!/usr/bin/env python3
"""The maps of karaoke-sized discs (tests/pbcmap/large_discs.py): `vornet --pbc-map` finishes
(the test's time-out bounds it), every list --disc-info reads is a node, every link is either an
arrow or written in its list's box, and the map says it was simplified.

    large_maps.py VORNET DISCS_DIR
"""
import collections
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import map_check  # noqa: E402
from map_check import check, name  # noqa: E402


def title_of(svg_path):
    import xml.etree.ElementTree as ET
    root = ET.parse(svg_path).getroot()
    graph = next(g for g in root.iter(map_check.SVG + 'g') if g.get('class') == 'graph')
    return ' '.join(t.text or '' for t in graph.findall(map_check.SVG + 'text'))


def check_large(vornet, cue, tmp, most_lists=None):
    disc = os.path.basename(cue)[:-4]
    svg = os.path.join(tmp, disc + '.svg')
    r = map_check.run_map(vornet, cue, svg)
    check(r.returncode == 0, '%s: --pbc-map exits %d: %s' % (disc, r.returncode, r.stderr.strip()))
    if r.returncode:
        return
    nodes, edges = map_check.read_map(svg)
    title = title_of(svg)
    check('simplified' in title, '%s: the map does not say it was simplified: %r' % (disc, title))
    info = json.loads(subprocess.run([vornet, '--disc-info', cue], stdout=subprocess.PIPE, text=True,
                                     check=True).stdout)
    lists = {name(lst['offset']): lst for lst in info['lists']}
    if most_lists:
        check('the first %d lists only' % most_lists in title, '%s: the cut is not said: %r' % (disc, title))
        check(len(nodes) == most_lists, '%s: %d nodes, want %d' % (disc, len(nodes), most_lists))
    else:
        check(set(lists) <= set(nodes), '%s: lists that are no node: %s' % (disc, sorted(set(lists) - set(nodes))[:5]))
    have = collections.Counter(edges)
    missing = []
    for n, lst in lists.items():
        if n not in nodes:
            continue
        box = ' '.join(nodes[n][0])
        for to, label in map_check.expected_links(lst):
            if name(to) not in nodes:
                continue
            if have[(n, name(to), label)] == 0 and '%s to %s' % (label, name(to)) not in box:
                missing.append('%s -> %s %s' % (n, name(to), label))
    check(not missing, '%s: links neither drawn nor written: %s' % (disc, missing[:5]))
    drawn_back = [e for e in edges if e[2] in ('prev', 'return')]
    check(not drawn_back, '%s: links back drawn as arrows: %s' % (disc, drawn_back[:3]))
    return nodes, edges


def main():
    vornet, discs = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as tmp:
        got = check_large(vornet, os.path.join(discs, 'karaoke.cue'), tmp)
        if got:
            nodes, edges = got
            selections = [e for e in edges if e[0] == 'L0000' and e[2].isdigit()]
            check(len(selections) == 99, 'karaoke: %d selection arrows from the menu' % len(selections))
            check(len([e for e in edges if e[2] == 'next']) == 99, 'karaoke: the next arrows are not all drawn')
        check_large(vornet, os.path.join(discs, 'chain.cue'), tmp, most_lists=1000)
    print('large map checks: %s' % ('failed' if map_check.failures else 'all hold'))
    return 1 if map_check.failures else 0


if __name__ == '__main__':
    sys.exit(main())
