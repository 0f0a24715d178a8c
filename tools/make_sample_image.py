#!/usr/bin/env python3
"""Writes the picture of the sample document's image layer: a tree of 100 by 140
pixels on a transparent ground, a trunk with bark lines under a crown of three
round leaf clusters with lighter leaves, edges smoothed by 4 x 4 sampling.

    tools/make_sample_image.py resources/samples/tree.png
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 100, 140
SUBSAMPLES = 4

TRUNK = (112, 74, 42)
BARK = (84, 54, 30)
LEAVES = (46, 122, 58)
LIGHT_LEAVES = (96, 170, 82)
# Leaf clusters: centre x, centre y, radius (pixels, y down).
CROWN = ((50, 44, 36), (27, 66, 24), (73, 66, 24))


def inside_circle(x, y, circle):
    cx, cy, r = circle
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def colour_at(x, y):
    """The colour at a point, or None where the ground shows through."""
    if any(inside_circle(x, y, c) for c in CROWN):
        # Lighter leaves in a regular scatter of 4 by 4 patches over the crown.
        return LIGHT_LEAVES if (int(x) // 4 * 7 + int(y) // 4 * 13) % 11 < 3 else LEAVES
    if 42 <= x < 58 and 70 <= y < HEIGHT:
        return BARK if int(x) in (46, 53) and int(y) % 9 < 6 else TRUNK
    return None


def pixel(px, py):
    """Straight-alpha RGBA of one pixel: the mean of its covered samples."""
    total = [0, 0, 0]
    covered = 0
    for sy in range(SUBSAMPLES):
        for sx in range(SUBSAMPLES):
            c = colour_at(px + (sx + 0.5) / SUBSAMPLES, py + (sy + 0.5) / SUBSAMPLES)
            if c is not None:
                covered += 1
                total = [t + v for t, v in zip(total, c)]
    if covered == 0:
        return (0, 0, 0, 0)
    alpha = (covered * 255 + SUBSAMPLES * SUBSAMPLES // 2) // (SUBSAMPLES * SUBSAMPLES)
    return tuple((t + covered // 2) // covered for t in total) + (alpha,)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample_image.py OUTPUT.png")
    rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    with open(sys.argv[1], "wb") as out:
        out.write(png(WIDTH, HEIGHT, rows))


if __name__ == "__main__":
    main()
