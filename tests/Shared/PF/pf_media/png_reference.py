#!/usr/bin/env python3
"""Decodes an eight-bit RGBA PNG with zlib alone, as the PNG rules describe it:
checks every chunk's CRC, inflates the image data, undoes each row's filter.
Prints the filter types used (sorted, comma-separated) on the first line; writes
the pixels as r, g, b, a bytes to the file named second. Exits 1 on any fault."""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main(path, out):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('no PNG signature')
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack('>I', data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            sys.exit('bad CRC in ' + kind.decode())
        chunks.append((kind, body))
        at += 12 + length
    if chunks[0][0] != b'IHDR' or chunks[-1][0] != b'IEND':
        sys.exit('chunks out of order')
    width, height, depth, colour, method, filtering, interlace = struct.unpack('>IIBBBBB', chunks[0][1])
    if (depth, colour, method, filtering, interlace) != (8, 6, 0, 0, 0):
        sys.exit('not eight-bit RGBA')
    raw = zlib.decompress(b''.join(body for kind, body in chunks if kind == b'IDAT'))
    stride = width * 4
    if len(raw) != height * (stride + 1):
        sys.exit('wrong amount of image data')
    previous, pixels, used = bytearray(stride), bytearray(), set()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        used.add(kind)
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            row[i] = (row[i] + predictor) & 255
        pixels += row
        previous = row
    open(out, 'wb').write(pixels)
    print(','.join(str(k) for k in sorted(used)))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
