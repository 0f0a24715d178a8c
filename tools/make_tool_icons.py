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


def oval_ring(cx, cy, rx, ry, width):
    """An ellipse's outline, about `width` thick."""
    def covered(x, y):
        u, v = (x - cx) / rx, (y - cy) / ry
        r = math.hypot(u, v)
        return r > 0 and abs(r - 1) * min(rx, ry) <= width / 2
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
    "zv_select_shape": [
        polygon((9, 3), (21, 3), (21, 13), (9, 13)),
        polygon((3, 8), (3, 22), (6.5, 18.8), (9.2, 23.5), (11.4, 22.6), (8.8, 17.8), (13.5, 17.8)),
    ],
    "zv_transform_points": [
        box(5, 5, 19, 19, 1.6),
        square(5, 5, 2.2), square(19, 5, 2.2), square(5, 19, 2.2), square(19, 19, 2.2),
        line(8.5, 12, 15.5, 12, 1.6), line(12, 8.5, 12, 15.5, 1.6),
        polygon((12, 7), (10, 9.5), (14, 9.5)), polygon((12, 17), (10, 14.5), (14, 14.5)),
        polygon((7, 12), (9.5, 10), (9.5, 14)), polygon((17, 12), (14.5, 10), (14.5, 14)),
    ],
    "zv_add_point": [
        line(3, 20, 10, 9, 1.6), line(10, 9, 16, 13, 1.6),
        square(3, 20, 2.2), square(10, 9, 2.2), disc(16, 13, 2.8),
        line(19, 15, 19, 23, 1.8), line(15, 19, 23, 19, 1.8),
    ],
    "zv_freehand": [
        arc(8, 12, 5, 1.8, 180, 360), arc(18, 12, 5, 1.8, 0, 180),
        polygon((17, 2), (22, 7), (12, 17), (7, 18), (8, 13)),
    ],
    "zv_paint_bucket": [
        polygon((4, 11), (12, 3), (20, 11), (12, 19)),
        ring(12, 11, 3, 1.2),
        polygon((20, 11), (22, 16), (21.5, 20), (20.5, 16)),
    ],
    "zv_create_shape": [
        polygon((4, 20), (7, 5), (20, 4), (21, 18)),
        square(4, 20, 2.2), square(7, 5, 2.2), square(20, 4, 2.2), square(21, 18, 2.2),
    ],
    "zv_delete_shape": [
        polygon((3, 9), (13, 3), (17, 13), (7, 17)),
        line(14, 15, 22, 23, 2.2), line(22, 15, 14, 23, 2.2),
    ],
    "zv_eyedropper": [
        line(4, 20, 14, 10, 2.4),
        polygon((12, 8), (16, 12), (21, 7), (17, 3)),
        disc(3.5, 20.5, 1.8),
    ],
    "zv_delete_edge": [
        line(3, 18, 10, 6, 1.6), line(14, 6, 21, 18, 1.6),
        square(3, 18, 2), square(21, 18, 2),
        line(9, 12, 15, 18, 2), line(15, 12, 9, 18, 2),
    ],
    "zv_curvature": [
        line(3, 20, 11, 5, 1.6), line(11, 5, 19, 20, 1.6),
        arc(11, 16, 8, 1.4, 200, 340), square(11, 5, 2.2),
    ],
    "zv_magnet": [
        arc(12, 10, 6, 3.5, 0, 180),
        line(6, 10, 6, 3, 3.5), line(18, 10, 18, 3, 3.5),
        line(3, 21, 21, 21, 1.4), disc(8, 21, 1.8), disc(16, 21, 1.8),
    ],
    "zv_line_width": [
        polygon((3, 12), (21, 6), (21, 18)),
        square(3, 12, 2),
    ],
    "zv_hide_edge": [
        line(3, 12, 8, 12, 1.8), line(16, 12, 21, 12, 1.8),
        line(10, 12, 11, 12, 1.8), line(13, 12, 14, 12, 1.8),
        square(3, 12, 2), square(21, 12, 2),
        ring(12, 5, 3.2, 1.2), disc(12, 5, 1.2),
    ],
    "zv_stroke_exposure": [
        arc(12, 14, 8, 2.2, 180, 300), arc(12, 14, 8, 0.8, 300, 360),
        disc(4, 14, 2), polygon((16, 6), (20, 4), (19, 9)),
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
    "zv_pan": [
        line(12, 4, 12, 20, 1.8), line(4, 12, 20, 12, 1.8),
        polygon((12, 1), (8.5, 5.5), (15.5, 5.5)), polygon((12, 23), (8.5, 18.5), (15.5, 18.5)),
        polygon((1, 12), (5.5, 8.5), (5.5, 15.5)), polygon((23, 12), (18.5, 8.5), (18.5, 15.5)),
    ],
    "zv_zoom": [
        ring(10, 10, 6.5, 2), line(14.8, 14.8, 21.5, 21.5, 3.2),
        line(7, 10, 13, 10, 1.6), line(10, 7, 10, 13, 1.6),
    ],
    "zv_transform_bone": [
        bone(4, 20, 15, 9, 6), ring(4, 20, 2.5, 1.4),
        line(15, 9, 21, 3, 1.4), polygon((22.5, 1.5), (17.5, 3), (21, 6.5)),
        arc(4, 20, 15, 1.5, 290, 330), polygon((14.5, 4.5), (9.5, 5), (12.5, 9)),
    ],
    "zv_select_bone": [
        bone(4, 6, 17, 12, 6), ring(4, 6, 2.5, 1.4),
        polygon((12, 10), (12, 23), (15, 20), (17, 24.5), (19, 23.5), (17, 19.5), (21, 19.5)),
    ],
    "zv_transform_layer": [
        box(3, 6, 15, 18, 1.6),
        polygon((9, 7), (9, 17), (12, 14), (14, 19), (16, 18), (14, 13), (18, 13)),
        arc(12, 12, 9.5, 1.6, 290, 350),
        polygon((21.5, 9), (23.5, 14), (18.5, 12.5)),
    ],
    "zv_set_origin": [
        box(3, 3, 21, 21, 1.4),
        ring(14, 10, 4, 1.6), line(14, 3.5, 14, 16.5, 1.6), line(7.5, 10, 20.5, 10, 1.6),
    ],
    "zv_reparent_bone": [
        bone(3, 20, 11, 12, 5), ring(3, 20, 2.2, 1.3),
        bone(14, 9, 21, 3, 4.5), ring(14, 9, 2, 1.3),
        arc(15, 17, 5, 1.5, 0, 90), polygon((21.5, 16), (18, 19.5), (20, 12)),
    ],
    "zv_track_camera": [
        box(2, 8, 14, 18, 1.6), polygon((14, 11), (19, 8.5), (19, 17.5), (14, 15)), ring(6, 5, 2.5, 1.4), ring(11, 5, 2.5, 1.4),
        line(16, 21, 23, 21, 1.5), polygon((23.5, 21), (20.5, 19), (20.5, 23)),
    ],
    "zv_zoom_camera": [
        box(2, 8, 14, 18, 1.6), polygon((14, 11), (19, 8.5), (19, 17.5), (14, 15)), ring(6, 5, 2.5, 1.4), ring(11, 5, 2.5, 1.4),
        line(20, 20, 23, 23, 1.5), ring(19, 19, 2.5, 1.4),
    ],
    "zv_roll_camera": [
        box(2, 8, 14, 18, 1.6), polygon((14, 11), (19, 8.5), (19, 17.5), (14, 15)), ring(6, 5, 2.5, 1.4), ring(11, 5, 2.5, 1.4),
        arc(8, 13, 10, 1.5, 20, 80), polygon((17.5, 16), (19.5, 20.5), (14.5, 20)),
    ],
    "zv_pan_tilt_camera": [
        box(2, 8, 14, 18, 1.6), polygon((14, 11), (19, 8.5), (19, 17.5), (14, 15)), ring(6, 5, 2.5, 1.4), ring(11, 5, 2.5, 1.4),
        arc(12, 13, 10, 1.5, 20, 160), polygon((3, 17), (1.5, 21.5), (6, 20.5)),
    ],
    "zv_rotate_layer_xy": [
        polygon((6, 5), (16, 8), (16, 18), (6, 21)),
        arc(12, 13, 10, 1.5, 200, 340), polygon((21.5, 9), (22.5, 14), (18, 11.5)),
    ],
    "zv_shear_layer": [
        polygon((8, 4), (21, 4), (16, 20), (3, 20)),
        line(3, 22.5, 21, 22.5, 1.4),
    ],
    "zv_bone_strength": [
        bone(6, 18, 18, 6, 5), ring(6, 18, 2.2, 1.3),
        ring(12, 12, 10.5, 1.5),
    ],
    "zv_switch_layer": [
        box(3, 3, 13, 13, 1.5), box(8, 8, 18, 18, 1.5),
        polygon((11, 11), (21, 11), (21, 21), (11, 21)),
    ],
    "zv_particle_layer": [
        ring(6, 18, 3, 1.4),
        disc(11, 12, 1.5), disc(15, 7, 1.5), disc(9, 5, 1.2), disc(18, 12, 1.2), disc(20, 3.5, 1.1),
        polygon((14, 15), (22, 19), (14, 23)),
    ],
    "zv_bone_physics": [
        bone(12, 2, 12, 13, 5), ring(12, 2.5, 2, 1.3),
        arc(12, 4, 17, 1.5, 60, 120),
        disc(12, 19, 3),
    ],
    "zv_bind_points": [
        bone(3, 20, 13, 10, 5), ring(3, 20, 2.2, 1.3),
        square(18, 5, 2), square(21, 11, 2), square(15, 15, 2),
        line(13, 10, 18, 5, 1), line(13, 10, 21, 11, 1), line(13, 10, 15, 15, 1),
    ],
    "zv_offset_bone": [
        bone(3, 14, 13, 4, 5), ring(3, 14, 2.2, 1.3),
        line(8, 19, 20, 19, 1.6), polygon((22.5, 19), (18.5, 16), (18.5, 22)),
        disc(16, 9, 1.2), disc(19, 12, 1.2), disc(13, 12, 1.2),
    ],
    "zv_rotate_workspace": [
        box(6, 6, 18, 18, 1.4),
        arc(12, 12, 10, 1.6, 200, 340), polygon((21.5, 9), (22.5, 14), (18, 11.5)),
        arc(12, 12, 10, 1.6, 20, 160), polygon((2.5, 15), (1.5, 10), (6, 12.5)),
    ],
    "zv_orbit_workspace": [
        disc(12, 12, 4.5),
        oval_ring(12, 12, 10, 4.5, 1.5),
        polygon((19.5, 14.5), (14.5, 18.5), (14, 15)),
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
