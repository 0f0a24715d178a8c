#!/usr/bin/env python3
"""Writes resources/Support/Brushes/Brush502.png: the grainy crayon dab that the
crayon effect and the project render styles stamp along their strokes.

The picture is opaque grey on white (the brush takes its darkness as coverage):
a soft-edged disc broken up by paper grain, so that overlapping dabs build up a
crayon texture. Deterministic: the same file on every run.
Usage: tools/make_brush502.py [output path]
"""
import math
import struct
import sys
import zlib

SIZE = 128


def grain(x, y):
    """Hash noise in 0..1, stable across platforms."""
    h = (x * 374761393 + y * 668265263) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def smooth_grain(x, y, cell):
    """Bilinear grain on a coarser lattice: clumps rather than single pixels."""
    gx, gy = x / cell, y / cell
    x0, y0 = int(gx), int(gy)
    fx, fy = gx - x0, gy - y0
    a = grain(x0, y0) * (1 - fx) + grain(x0 + 1, y0) * fx
    b = grain(x0, y0 + 1) * (1 - fx) + grain(x0 + 1, y0 + 1) * fx
    return a * (1 - fy) + b * fy


def darkness(x, y):
    c = (SIZE - 1) / 2.0
    r = math.hypot(x - c, y - c) / (SIZE / 2.0)
    edge = max(0.0, min(1.0, (1.0 - r) / 0.35))  # soft rim
    paper = 0.55 * smooth_grain(x, y, 3.0) + 0.45 * grain(x, y)
    return edge * max(0.0, min(1.0, 1.25 * paper - 0.1))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)  # 8-bit greyscale
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/Support/Brushes/Brush502.png"
    rows = [[255 - int(round(255 * darkness(x, y))) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
