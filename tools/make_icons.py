#!/usr/bin/env python3
"""Draws the program's own icons into resources/Icons (run from the source tree).

zavo.png           the application icon: a rounded tile with a bouncing-ball arc
renderprogress.png the icon of the render modes: the same tile with a film strip

Plain Python: shapes are sampled 4 x 4 times per pixel and written as 8-bit RGBA PNG.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 128
SAMPLES = 4


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and left <= x <= right and top <= y <= bottom


def disc(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def arc_band(x, y, cx, cy, r, width):
    if y > cy:
        return False
    d = math.hypot(x - cx, y - cy)
    return abs(d - r) <= width / 2


def tile(x, y):
    return rounded_rect(x, y, 6, 6, SIZE - 6, SIZE - 6, 24)


def blend(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def render(layers):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            colour = (0.0, 0.0, 0.0)
            coverage_total = 0.0
            for shape, paint in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                            hits += 1
                coverage = hits / (SAMPLES * SAMPLES)
                if coverage == 0:
                    continue
                c = paint(px, py)
                if coverage_total == 0:
                    colour = c
                else:
                    colour = blend(colour, c, coverage)
                coverage_total = max(coverage_total, coverage)
            row += bytes(int(round(v)) for v in colour) + bytes([int(round(coverage_total * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def tile_paint(px, py):
    t = py / SIZE
    return (40 + 30 * t, 70 + 40 * t, 150 + 60 * t)


def white(px, py):
    return (245, 245, 240)


def orange(px, py):
    return (250, 150, 40)


def application_icon():
    return [
        (tile, tile_paint),
        (lambda x, y: arc_band(x, y, 64, 92, 40, 6), white),
        (lambda x, y: disc(x, y, 92, 58, 13), orange),
        (lambda x, y: rounded_rect(x, y, 18, 94, 110, 100, 3), white),
    ]


def render_icon():
    holes = [(lambda x, y, hx=hx: rounded_rect(x, y, hx, 30, hx + 8, 38, 2) or rounded_rect(x, y, hx, 90, hx + 8, 98, 2))
             for hx in range(22, 106, 16)]
    layers = [(tile, tile_paint), (lambda x, y: rounded_rect(x, y, 16, 24, 112, 104, 6), lambda px, py: (30, 30, 36))]
    layers += [(hole, white) for hole in holes]
    layers.append((lambda x, y: rounded_rect(x, y, 24, 48, 104, 80, 4), lambda px, py: (70, 80, 95)))
    layers.append((lambda x, y: rounded_rect(x, y, 24, 58, 78, 70, 3), orange))
    return layers


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("resources/Icons")
    folder.mkdir(parents=True, exist_ok=True)
    write_png(folder / "zavo.png", render(application_icon()))
    write_png(folder / "renderprogress.png", render(render_icon()))


if __name__ == "__main__":
    main()
