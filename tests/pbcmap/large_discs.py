#!/usr/bin/env python3
"""Karaoke-sized discs, described for vcdimager and built at test time with tools/mkvcd:

    karaoke  one menu of 99 selections, each a play list with previous, next and return
    chain    1500 play lists by next, each playing one picture with no wait, every one with
             previous and a return to the first, the last one leading to the end list

    large_discs.py MKVCD OUT_DIR
"""
import os
import subprocess
import sys

HEAD = '''<fixture name="%s">
  <description>%s</description>
  <clip id="pic" seconds="0.034" video="testsrc"/>
  <videocd xmlns="http://www.gnu.org/software/vcdimager/1.0/" class="vcd" version="2.0">
    <info><album-id>%s</album-id><volume-count>1</volume-count><volume-number>1</volume-number>
      <restriction>0</restriction></info>
    <pvd><volume-id>%s</volume-id><system-id>CD-RTOS CD-BRIDGE</system-id></pvd>
    <segment-items><segment-item src="pic.mpg" id="seg-pic"/></segment-items>
    <sequence-items><sequence-item src="pic.mpg" id="seq-pic"/></sequence-items>
    <pbc>
'''
TAIL = '''    </pbc>
  </videocd>
</fixture>
'''
SONGS = 99
CHAIN = 1500


def karaoke():
    out = [HEAD % ('karaoke', 'A karaoke menu: 99 selections, 99 play lists each with prev, next, return.',
                   'KARAOKE', 'KARAOKE')]
    out.append('      <selection id="menu">\n        <bsn>1</bsn>\n        <wait>-1</wait>\n'
               '        <loop jump-timing="immediate">1</loop>\n        <play-item ref="seg-pic"/>\n')
    for i in range(1, SONGS + 1):
        x, y = (i - 1) % 10 * 25, (i - 1) // 10 * 25
        out.append('        <select ref="song%d" x1="%d" y1="%d" x2="%d" y2="%d"/>\n' % (i, x, y, x + 20, y + 20))
    out.append('      </selection>\n')
    for i in range(1, SONGS + 1):
        prev, nxt = (i - 2) % SONGS + 1, i % SONGS + 1
        out.append('      <playlist id="song%d"><prev ref="song%d"/><next ref="song%d"/><return ref="menu"/>'
                   '<wait>0</wait><play-item ref="seg-pic"/></playlist>\n' % (i, prev, nxt))
    return ''.join(out) + TAIL


def chain():
    out = [HEAD % ('chain', 'A chain of 1500 play lists by next, one picture each, no wait.', 'CHAIN', 'CHAIN')]
    for i in range(CHAIN):
        links = ''
        if i:
            links += '<prev ref="pl%d"/>' % (i - 1)
        links += '<next ref="%s"/>' % ('pl%d' % (i + 1) if i + 1 < CHAIN else 'end')
        if i:
            links += '<return ref="pl0"/>'
        out.append('      <playlist id="pl%d">%s<wait>0</wait><play-item ref="seg-pic"/></playlist>\n' % (i, links))
    out.append('      <endlist id="end"/>\n')
    return ''.join(out) + TAIL


def main():
    mkvcd, out = sys.argv[1:3]
    os.makedirs(out, exist_ok=True)
    files = []
    for name, text in (('karaoke', karaoke()), ('chain', chain())):
        path = os.path.join(out, name + '.xml')
        if not os.path.exists(path) or open(path).read() != text:
            with open(path, 'w') as f:
                f.write(text)
        files.append(path)
    return subprocess.run([sys.executable, mkvcd, '--out', out] + files).returncode


if __name__ == '__main__':
    sys.exit(main())
