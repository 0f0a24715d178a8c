#!/usr/bin/env python3
"""Draws the icons of the factory tool scripts: 24 by 24 pixel PNG files,
black shapes on transparent ground (the palette recolours them to the theme),
smoothed by 4 x 4 samples a pixel. Writes them beside the tool scripts:

    tools/make_tool_icons.py resources/Support/Scripts/Tool
"""
import math
import os
import struct
import sys
import zlib

SIZE = 24
SAMPLES = 4


def segment_distance(px, py, ax, ay, bx, by):
    abx, aby = bx - ax, by - ay
    length = abx * abx + aby * aby
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * abx + (py - ay) * aby) / length))
    dx, dy = px - ax - t * abx, py - ay - t * aby
    return math.hypot(dx, dy)


def inside_polygon(px, py, points):
    inside = False
    for i, (ax, ay) in enumerate(points):
        bx, by = points[i - 1]
        if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
            inside = not inside
    return inside


# Shapes: each answers whether a point (in pixel units) is covered.
def line(ax, ay, bx, by, width):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) <= width / 2


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def arc(cx, cy, r, width, start, end):
    """Part of a ring, from angle `start` to `end` (degrees, y down)."""
    def covered(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return start <= angle <= end and abs(math.hypot(x - cx, y - cy) - r) <= width / 2
    return covered


def polygon(*points):
    return lambda x, y: inside_polygon(x, y, points)


def box(left, top, right, bottom, width):
    return lambda x, y: (left - width / 2 <= x <= right + width / 2 and top - width / 2 <= y <= bottom + width / 2
                         and not (left + width / 2 < x < right - width / 2 and top + width / 2 < y < bottom - width / 2))


def square(cx, cy, half):
    return lambda x, y: abs(x - cx) <= half and abs(y - cy) <= half


def bone(ax, ay, bx, by, width):
    """A bone: a round base tapering to its tip."""
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    nx, ny = -uy, ux
    w = width / 2
    shoulder = (ax + ux * width, ay + uy * width)
    return polygon((ax, ay), (shoulder[0] + nx * w, shoulder[1] + ny * w), (bx, by),
                   (shoulder[0] - nx * w, shoulder[1] - ny * w))


ICONS = {
    "zv_select_points": [
        polygon((4, 3), (4, 18), (8, 14.5), (11, 21), (13.5, 20), (10.5, 13.5), (16, 13.5)),
        square(18, 5, 2), square(20, 19, 2),
    ],
    "zv_draw_shape": [
        box(3, 3, 14, 14, 1.6),
        disc(15, 15, 6.5),
    ],
    "zv_add_bone": [
        bone(3.5, 18.5, 15, 7, 6), ring(3.5, 18.5, 2.5, 1.4),
        line(19, 14, 19, 22, 1.8), line(15, 18, 23, 18, 1.8),
    ],
    "zv_manipulate_bones": [
        bone(4, 19, 14, 9, 6), ring(4, 19, 2.5, 1.4),
        arc(4, 19, 16, 1.6, 280, 345),
        polygon((17.5, 15.5), (22.5, 14), (20.5, 9)),
    ],
    "zv_bind_layer": [
        box(11, 10, 21, 20, 1.6),
        bone(3, 19, 14, 4, 5.5),
        disc(16, 15, 1.6),
    ],
}


def render(shapes):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES
                    covered += any(shape(x, y) for shape in shapes)
            alpha = round(255 * covered / (SAMPLES * SAMPLES))
            row += bytes((0, 0, 0, alpha))
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(pixels):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_tool_icons.py FOLDER")
    for name, shapes in ICONS.items():
        with open(os.path.join(sys.argv[1], name + ".png"), "wb") as out:
            out.write(png(render(shapes)))


if __name__ == "__main__":
    main()
