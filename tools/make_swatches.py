#!/usr/bin/env python3
"""Writes the factory swatch picture of the style panel's palette: 21 by 11
chips of 10 pixels, a row of greys from white to black above ten rows of 21
hues from light to dark, sized to fit the palette area unscaled.

    tools/make_swatches.py resources/Support/Swatches/.Default.png
"""
import colorsys
import struct
import sys
import zlib

CHIP = 10
COLUMNS, ROWS = 21, 11


def chip_colour(column, row):
    if row == 0:
        grey = round(255 * (1 - column / (COLUMNS - 1)))
        return (grey, grey, grey)
    lightness = 0.88 - (row - 1) * 0.07
    r, g, b = colorsys.hls_to_rgb(column / COLUMNS, lightness, 0.85)
    return tuple(round(255 * v) for v in (r, g, b))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_swatches.py OUTPUT.png")
    width, height = COLUMNS * CHIP, ROWS * CHIP
    rows = [[chip_colour(x // CHIP, y // CHIP) for x in range(width)] for y in range(height)]
    with open(sys.argv[1], "wb") as out:
        out.write(png(width, height, rows))


if __name__ == "__main__":
    main()
