#!/usr/bin/env python3
"""Writes config/quellmara.ico: a 32x32 and a 16x16 image, 16 colours each, showing a white
sphere piece with a coloured inside on black. Run again only to change the icon."""
import math
import struct
import sys

# The standard 16-colour palette (B, G, R, 0 in the file).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, SILVER, WHITE, MAGENTA, PURPLE = 0, 8, 7, 15, 13, 5


def pixel(x, y, size):
    """Palette index at (x, y), y from the top: a sphere with one octant cut away."""
    c = (size - 1) / 2.0
    r = size * 0.45
    dx, dy = (x - c) / r, (c - y) / r
    d2 = dx * dx + dy * dy
    if d2 > 1.0:
        return BLACK
    if dx > 0 and dy > 0:  # the cut-away quarter shows the coloured inside
        return MAGENTA if d2 < 0.55 else PURPLE
    light = math.sqrt(max(0.0, 1.0 - d2)) * 0.6 + (-dx + dy) * 0.3
    return WHITE if light > 0.55 else SILVER if light > 0.25 else GREY


def image(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor_rows, and_rows = [], []
    for y in reversed(range(size)):  # bottom-up
        row = [pixel(x, y, size) for x in range(size)]
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2))
        xor_rows.append(packed + b'\0' * ((-len(packed)) % 4))
        mask = bytes(size // 8)  # every pixel opaque
        and_rows.append(mask + b'\0' * ((-len(mask)) % 4))
    return header + palette + b''.join(xor_rows) + b''.join(and_rows)


def main(path):
    images = [image(32), image(16)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'config/quellmara.ico')
