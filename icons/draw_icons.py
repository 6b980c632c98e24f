#!/usr/bin/env python3
"""Draws Kelo's window and tray images from the product mark and writes them beside this script,
plus kelo.ico (kelo.exe's icon) and src/shell/icon_images.cpp, which embeds the tray images and
the window icon.

The mark is a 24-unit square of two filled shapes, each bounded by two circular arcs:
  crescent  M18.125 7.039 A8.6 8.6 0 1 0 18.125 16.961 A6 6 0 0 1 18.125 7.039 Z
  sliver    M19.925 7.039 A8.6 8.6 0 0 1 19.925 16.961 A6 6 0 0 0 19.925 7.039 Z
It is drawn in white on a dark rounded tile (#141210), so it reads on light and dark panels.
Run: python3 icons/draw_icons.py && clang-format -i src/shell/icon_images.cpp
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TILE = (0x14, 0x12, 0x10)
INK = (0xFF, 0xFF, 0xFF)
DOT = (0x00, 0x71, 0xE3)

# Circle centres follow from the arc end points (half chord 4.961 around y = 12).
HALF_CHORD = 12 - 7.039
def offset(radius):
    return math.sqrt(radius * radius - HALF_CHORD * HALF_CHORD)

CRESCENT_OUTER = (18.125 - offset(8.6), 12.0, 8.6)
CRESCENT_CUT = (18.125 + offset(6.0), 12.0, 6.0)
SLIVER_INNER = (19.925 - offset(8.6), 12.0, 8.6)
SLIVER_OUTER = (19.925 - offset(6.0), 12.0, 6.0)


def inside(circle, x, y):
    cx, cy, r = circle
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_mark(x, y):
    crescent = inside(CRESCENT_OUTER, x, y) and not inside(CRESCENT_CUT, x, y)
    sliver = x >= 19.925 and inside(SLIVER_OUTER, x, y) and not inside(SLIVER_INNER, x, y)
    return crescent or sliver


def in_rounded(x, y, left, top, width, height, radius):
    if not (left <= x <= left + width and top <= y <= top + height):
        return False
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def render(width, height, tile, dot=None, samples=4):
    """tile: (left, top, size) of the square tile in pixels; dot: (cx, cy, r) or None."""
    left, top, size = tile
    radius = size * 0.22
    # The mark spans about x 2.5..22.6 and y 3.4..20.6 of its 24 units: centre it on the tile.
    scale = size * 0.74 / 20.1
    mark_left = left + (size - 20.1 * scale) / 2 - 2.5 * scale
    mark_top = top + (size - 17.2 * scale) / 2 - 3.4 * scale
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    colour = None
                    if dot and inside((dot[0], dot[1], dot[2] + 1.2), x, y):
                        colour = DOT if inside(dot, x, y) else (0xFF, 0xFF, 0xFF)
                    elif in_rounded(x, y, left, top, size, size, radius):
                        ux, uy = (x - mark_left) / scale, (y - mark_top) / scale
                        colour = INK if in_mark(ux, uy) else TILE
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = samples * samples
            if acc[3] == 0:
                row += bytes((0, 0, 0, 0))
            else:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(255 * acc[3] / n)))
        rows.append(bytes(row))
    return png(width, height, rows)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    raw = b''.join(b'\x00' + row for row in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


SVG = '''<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 24 24">
  <rect x="0" y="0" width="24" height="24" rx="5.28" fill="#141210"/>
  <g transform="translate(12 12) scale(0.883) translate(-12.55 -12)" fill="#ffffff">
    <path d="M18.125 7.039A8.6 8.6 0 1 0 18.125 16.961A6 6 0 0 1 18.125 7.039Z"/>
    <path d="M19.925 7.039A8.6 8.6 0 0 1 19.925 16.961A6 6 0 0 0 19.925 7.039Z"/>
  </g>
</svg>
'''


def cpp_array(name, data):
    lines = []
    for at in range(0, len(data), 16):
        lines.append('    ' + ', '.join('0x%02x' % b for b in data[at:at + 16]) + ',')
    return ('const unsigned char %s[] = {\n%s\n};\nconst std::size_t %s_size = sizeof(%s);\n'
            % (name, '\n'.join(lines), name, name))


def ico_file(pngs):
    """A Windows icon file holding each PNG as it is (the format Windows reads since Vista)."""
    header = struct.pack('<HHH', 0, 1, len(pngs))
    entries, offset = b'', 6 + 16 * len(pngs)
    for data in pngs:
        width, height = struct.unpack('>II', data[16:24])
        entries += struct.pack('<BBBBHHII', width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b''.join(pngs)


def main():
    images = {
        'tray.png': render(33, 36, (0.5, 2, 32)),
        'tray-update.png': render(38, 36, (0.5, 2, 32), dot=(31.5, 7.5, 5.5)),
    }
    for size in (16, 24, 32, 48, 64, 128, 256):
        images['kelo-%d.png' % size] = render(size, size, (0, 0, size), samples=4 if size <= 64 else 2)
    images['kelo.ico'] = ico_file([images['kelo-%d.png' % size] for size in (16, 24, 32, 48, 64, 256)])
    for name, data in images.items():
        with open(os.path.join(HERE, name), 'wb') as out:
            out.write(data)
    with open(os.path.join(HERE, 'kelo.svg'), 'w') as out:
        out.write(SVG)
    source = ('// Generated by icons/draw_icons.py from the images in icons/; run it again after\n'
              '// changing the drawing.\n'
              '#include "shell/icon_images.hpp"\n\nnamespace kelo::icons {\n\n'
              + cpp_array('tray_png', images['tray.png']) + '\n'
              + cpp_array('tray_update_png', images['tray-update.png']) + '\n'
              + cpp_array('window_png', images['kelo-128.png'])
              + '\n}  // namespace kelo::icons\n')
    with open(os.path.join(ROOT, 'src', 'shell', 'icon_images.cpp'), 'w') as out:
        out.write(source)


if __name__ == '__main__':
    main()
