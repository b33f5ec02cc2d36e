#!/usr/bin/env python3
"""Makes the panel-paint golden data: synthetic skin bitmaps (inputs/) and, with ImageMagick,
the panels they compose to (expected/). Run from anywhere; needs python3 and convert."""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "inputs")
EXPECTED = os.path.join(HERE, "expected")

# Twenty colours, as a skin bitmap's table holds them (distinct, so every index shows).
COLOURS = [(0xFF, 0xFF, 0xFF), (0xFF, 0x00, 0x00), (0x00, 0xC0, 0x00), (0x00, 0x00, 0xFF),
           (0xFF, 0xFF, 0x00), (0x00, 0xFF, 0xFF), (0xFF, 0x00, 0xFF), (0x80, 0x80, 0x80),
           (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x00, 0x00, 0x80), (0x80, 0x80, 0x00),
           (0x00, 0x80, 0x80), (0x80, 0x00, 0x80), (0xC0, 0x60, 0x20), (0x20, 0x60, 0xC0),
           (0x60, 0xC0, 0x20), (0xF0, 0xA0, 0xA0), (0xA0, 0xF0, 0xA0), (0x00, 0x00, 0x00)]


def write_bmp(path, width, height, pixel, colours, colours_used):
    """An 8-bit bottom-up BMP; pixel(x, y) gives the index with y counted from the top."""
    stride = (width + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    rows = []
    for y in reversed(range(height)):
        row = bytes(pixel(x, y) for x in range(width))
        rows.append(row + b"\0" * (stride - width))
    bits = b"".join(rows)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 2835, 2835, colours_used, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + bits)


def main():
    os.makedirs(INPUTS, exist_ok=True)
    os.makedirs(EXPECTED, exist_ok=True)

    def face(seed):
        # A pattern that shows a flip or a shift: the top row and the left column are marked.
        def pixel(x, y):
            if y == 0:
                return 19
            if x == 0:
                return 1
            return (seed + x * 3 + y * 7 + (x * y) // 5) % 20
        return pixel

    write_bmp(os.path.join(INPUTS, "1.bmp"), 442, 100,
              lambda x, y: 19 if (x < 10 and y < 10) else ((x // 6) + 3 * (y // 5)) % 20, COLOURS, 20)
    for bitmap, (w, h) in {71: (25, 25), 73: (25, 25), 65: (32, 24), 67: (32, 24), 69: (32, 24),
                           63: (32, 24), 27: (32, 24)}.items():
        write_bmp(os.path.join(INPUTS, "%d.bmp" % bitmap), w, h, face(bitmap), COLOURS, 20)
    write_bmp(os.path.join(INPUTS, "75.bmp"), 157, 9, lambda x, y: 2 + (x % 5) + (1 if y == 4 else 0) * 10,
              COLOURS, 20)
    # The knob says 0 colours: a full table of 256, its pixels from the upper part of it.
    full = [(i, 255 - i, (i * 7) % 256) for i in range(256)]
    write_bmp(os.path.join(INPUTS, "76.bmp"), 5, 9, lambda x, y: 200 + x + 5 * y, full, 0)

    def compose(name, places):
        args = ["convert", "-size", "442x100", "xc:black"]
        for bitmap, x, y in places:
            args += [os.path.join(INPUTS, "%d.bmp" % bitmap), "-geometry", "+%d+%d" % (x, y), "-composite"]
        args += ["-depth", "8", "PNG24:" + os.path.join(EXPECTED, name)]
        subprocess.run(args, check=True)

    # Repeat off, stereo, sound on, knob at 0; then Repeat on, left, muted, knob at 152; right.
    compose("panel_default.png", [(1, 0, 0), (71, 107, 36), (65, 60, 70), (63, 137, 70), (75, 57, 59), (76, 57, 59)])
    compose("panel_repeat_left_muted_end.png",
            [(1, 0, 0), (73, 107, 36), (67, 60, 70), (27, 137, 70), (75, 57, 59), (76, 209, 59)])
    compose("panel_right_knob_76.png",
            [(1, 0, 0), (71, 107, 36), (69, 60, 70), (63, 137, 70), (75, 57, 59), (76, 133, 59)])


if __name__ == "__main__":
    main()
