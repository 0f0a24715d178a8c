#!/usr/bin/env python3
"""Draws the small images of the layers panel into resources/Images (run from the source tree).

Row icons and badges of the layer table, its column headers, and the panel's
button row. Each image is built from a few shapes on a clear canvas; a badge is
drawn in a strong colour so that it reads over any row icon.
"""
import struct
import zlib
from pathlib import Path

INK = (40, 40, 40, 255)
PAPER = (250, 250, 250, 255)
RED = (220, 50, 40, 255)
GREEN = (40, 160, 60, 255)
BLUE = (50, 100, 220, 255)
ORANGE = (240, 150, 30, 255)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, left, top, right, bottom, colour):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.dot(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right + 1):
            self.dot(x, top, colour)
            self.dot(x, bottom, colour)
        for y in range(top, bottom + 1):
            self.dot(left, y, colour)
            self.dot(right, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def disk(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.dot(x, y, colour)

    def ring(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if radius - 0.6 <= d <= radius + 0.6:
                    self.dot(x, y, colour)

    def png(self):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def eye(size):
    c = Canvas(size, size)
    mid = size // 2
    for x in range(1, size - 1):
        h = round((mid - 1) * (1 - ((x - mid + 0.5) / (mid - 0.5)) ** 2) ** 0.5 * 0.7)
        c.dot(x, mid - h, INK)
        c.dot(x, mid + h, INK)
    c.disk(mid - 0.5, mid, size / 6, INK)
    return c


def clock(size):
    c = Canvas(size, size)
    mid = (size - 1) / 2
    c.ring(mid, mid, size / 2 - 1, INK)
    c.line(round(mid), round(mid), round(mid), 2, INK)
    c.line(round(mid), round(mid), size - 4, round(mid), INK)
    return c


def document(colour, marks):
    c = Canvas(16, 16)
    c.fill(3, 1, 12, 14, PAPER)
    c.frame(3, 1, 12, 14, INK)
    for y in marks:
        c.line(5, y, 10, y, colour)
    return c


def row_icon(base, extra):
    """A 16 by 16 kind icon: a framed square with a mark of its kind."""
    c = Canvas(16, 16)
    c.fill(1, 2, 14, 13, PAPER)
    c.frame(1, 2, 14, 13, INK)
    extra(c)
    return c


def badge(colour, mark):
    c = Canvas(7, 7)
    c.disk(3, 3, 3.4, colour)
    mark(c)
    return c


def plus(c):
    c.line(1, 3, 5, 3, PAPER)
    c.line(3, 1, 3, 5, PAPER)


def minus(c):
    c.line(1, 3, 5, 3, PAPER)


def button(mark):
    c = Canvas(20, 18)
    mark(c)
    return c


def gear():
    """The gear of a panel's settings menu: a toothed ring."""
    c = Canvas(16, 16)
    for x, y in ((7, 1), (7, 13), (1, 7), (13, 7), (3, 3), (11, 3), (3, 11), (11, 11)):
        c.fill(x, y, x + 1, y + 1, INK)
    c.ring(7.5, 7.5, 4.5, INK)
    c.ring(7.5, 7.5, 4, INK)
    c.ring(7.5, 7.5, 1.5, INK)
    return c


def images():
    pictures = {
        "visible_icon": eye(16),
        "visible_icon_small": eye(12),
        "timeline_icon_small": clock(12),
        "layer_tags_icon": document(INK, []),
        "layer_with_tags_icon": document(BLUE, [4, 7, 10]),
        "layer_comments_icon": document(INK, []),
        "layer_withcomments_icon": document(ORANGE, [4, 7, 10]),
        "mesh_type_converted3d": row_icon(None, lambda c: (c.line(3, 11, 8, 4, BLUE), c.line(8, 4, 12, 11, BLUE),
                                                            c.line(8, 4, 8, 11, BLUE))),
        "mesh_type_warp": row_icon(None, lambda c: (c.line(3, 5, 12, 5, INK), c.line(3, 10, 12, 10, INK),
                                                     c.line(6, 3, 6, 12, INK), c.line(9, 3, 9, 12, INK))),
        "video_type": row_icon(None, lambda c: (c.fill(3, 4, 4, 11, INK), c.fill(11, 4, 12, 11, INK),
                                                 c.line(6, 5, 9, 8, INK), c.line(9, 8, 6, 11, INK))),
        "image_sequence_type": row_icon(None, lambda c: (c.frame(3, 4, 7, 8, INK), c.frame(6, 6, 10, 10, INK),
                                                          c.frame(9, 8, 12, 11, INK))),
        "group_type_masked": row_icon(None, lambda c: (c.frame(3, 4, 12, 11, INK), c.fill(5, 6, 10, 9, RED))),
        "bone_type_masked": row_icon(None, lambda c: (c.line(3, 11, 12, 4, INK), c.fill(5, 6, 10, 9, RED))),
        "quicksettings": row_icon(None, lambda c: (c.ring(7.5, 7.5, 3, INK), c.disk(7.5, 7.5, 1, INK))),
        "layer_label": (lambda c: (c.fill(1, 1, 10, 10, ORANGE), c.frame(1, 1, 10, 10, INK), c)[-1])(Canvas(12, 12)),
        "layer_tags_icon_small": (lambda c: (c.frame(2, 2, 9, 9, INK), c.disk(4, 4, 1, INK), c)[-1])(Canvas(12, 12)),
        "layer_comments_icon_small": (lambda c: (c.frame(1, 2, 10, 8, INK), c.line(3, 9, 3, 11, INK),
                                                  c)[-1])(Canvas(12, 12)),
        "follow_path": badge(GREEN, lambda c: c.line(1, 5, 5, 1, PAPER)),
        "layer_ref_badge": badge(BLUE, lambda c: c.line(1, 3, 5, 3, PAPER)),
        "layer_ref_badge_external": badge(GREEN, lambda c: c.line(1, 3, 5, 3, PAPER)),
        "layer_ref_badge_outdated": badge(RED, lambda c: c.line(1, 3, 5, 3, PAPER)),
        "layer_mask_plus": badge(GREEN, plus),
        "layer_mask_minus": badge(RED, minus),
        "layer_mask_masked": badge(INK, lambda c: c.dot(3, 3, PAPER)),
        "missing_media_badge": badge(RED, lambda c: (c.line(3, 1, 3, 3, PAPER), c.dot(3, 5, PAPER))),
        "original_layer_badge": badge(BLUE, lambda c: c.disk(3, 3, 1, PAPER)),
        "ordering_enabled_badge": badge(ORANGE, lambda c: (c.line(1, 2, 5, 2, PAPER), c.line(1, 4, 5, 4, PAPER))),
        "layer_new": button(lambda c: (c.fill(5, 3, 14, 14, PAPER), c.frame(5, 3, 14, 14, INK),
                                       c.line(7, 8, 12, 8, INK), c.line(9, 6, 9, 11, INK))),
        "layer_dup": button(lambda c: (c.frame(4, 2, 12, 11, INK), c.fill(7, 5, 15, 14, PAPER),
                                       c.frame(7, 5, 15, 14, INK))),
        "layer_ref": button(lambda c: (c.frame(4, 2, 12, 11, INK), c.fill(7, 5, 15, 14, PAPER),
                                       c.frame(7, 5, 15, 14, BLUE), c.line(9, 9, 13, 9, BLUE))),
        "layer_del": button(lambda c: (c.fill(5, 3, 14, 14, PAPER), c.frame(5, 3, 14, 14, INK),
                                       c.line(7, 6, 12, 11, RED), c.line(12, 6, 7, 11, RED))),
        "layer_info": button(lambda c: (c.ring(9.5, 8.5, 6, INK), c.dot(9, 5, INK), c.line(9, 7, 9, 12, INK))),
        "layer_comp": button(lambda c: (c.frame(4, 3, 11, 10, INK), c.frame(8, 7, 15, 14, INK))),
        "semivisible_icon": (lambda c: (c.line(2, 8, 13, 8, INK), c.disk(7.5, 8, 2, (40, 40, 40, 120)), c)[-1])(eye(16)),
        "layer_comp_add": button(lambda c: (c.frame(4, 3, 13, 12, INK), c.line(6, 8, 11, 8, GREEN),
                                            c.line(8, 5, 8, 10, GREEN))),
        "layer_comp_update": button(lambda c: (c.frame(4, 3, 13, 12, INK), c.ring(8.5, 7.5, 2.5, BLUE))),
        "layer_comp_del": button(lambda c: (c.frame(4, 3, 13, 12, INK), c.line(6, 5, 11, 10, RED),
                                            c.line(11, 5, 6, 10, RED))),
        "layer_comp_expose_visible": button(lambda c: (c.frame(4, 3, 13, 12, INK), c.disk(8.5, 7.5, 2, INK),
                                                       c.line(15, 3, 15, 12, ORANGE))),
        "layer_comp_expose_timelinevis": button(lambda c: (c.frame(4, 3, 13, 12, INK), c.ring(8.5, 7.5, 2.5, INK),
                                                           c.line(8, 7, 8, 5, INK), c.line(15, 3, 15, 12, ORANGE))),
        "layer_comps_show_all_layers": button(lambda c: (c.frame(3, 3, 8, 8, INK), c.frame(10, 3, 15, 8, INK),
                                                         c.frame(3, 10, 8, 15, INK), c.frame(10, 10, 15, 15, INK),
                                                         c.disk(5.5, 5.5, 1, INK), c.disk(12.5, 5.5, 1, INK),
                                                         c.disk(5.5, 12.5, 1, INK), c.disk(12.5, 12.5, 1, INK))),
        "layer_comps_hide_all_layers": button(lambda c: (c.frame(3, 3, 8, 8, INK), c.frame(10, 3, 15, 8, INK),
                                                         c.frame(3, 10, 8, 15, INK), c.frame(10, 10, 15, 15, INK),
                                                         c.line(2, 16, 16, 2, RED))),
        "layer_comp_autoincludenone": row_icon(None, lambda c: (c.frame(4, 5, 11, 10, INK),
                                                                 c.line(3, 12, 12, 3, RED))),
        "layer_comp_includechildlayers": (lambda c: (c.frame(1, 1, 6, 6, INK), c.frame(5, 5, 10, 10, INK),
                                                      c)[-1])(Canvas(12, 12)),
        "Gear": gear(),
        "layer_sort": button(lambda c: (c.line(6, 3, 6, 14, INK), c.line(4, 12, 6, 14, INK), c.line(8, 12, 6, 14, INK),
                                        c.line(11, 4, 15, 4, INK), c.line(11, 8, 14, 8, INK),
                                        c.line(11, 12, 13, 12, INK))),
        "layer_hide_bone_groups": button(lambda c: (c.line(4, 14, 15, 3, INK), c.disk(4, 14, 1.5, INK),
                                                    c.disk(15, 3, 1.5, INK), c.line(3, 3, 16, 14, RED))),
    }
    return pictures


def main():
    folder = Path("resources/Images")
    for name, canvas in images().items():
        (folder / (name + ".png")).write_bytes(canvas.png())


if __name__ == "__main__":
    main()
