#!/usr/bin/env python3
"""Draws the small images of the panel controls into resources/Images (run from the source tree).

pf_widgets/chevron.png          the mark of a tab bar's menu of the tabs that do not fit
pf_widgets/pencil.png           the "modified" mark of a tab
pf_guibase/curs_*resize*.png    splitter cursors, both ways and one way only, 16 by 16
pf_guibase/curs_hand_pointing.png  the pointing hand over links, hot spot at the finger tip

Each picture is a character grid: '#' black, '.' white, ' ' clear.
"""
import struct
import zlib
from pathlib import Path

CHEVRON = [
    "#   #   ",
    "##  ##  ",
    " ##  ## ",
    "  ##  ##",
    " ##  ## ",
    "##  ##  ",
    "#   #   ",
]

PENCIL = [
    "       ## ",
    "      #..#",
    "     #..# ",
    "    #..#  ",
    "   #..#   ",
    "  #..#    ",
    " #..#     ",
    " ###      ",
    "##        ",
]

H_BOTH = [
    "                ",
    "                ",
    "                ",
    "                ",
    "      #  #      ",
    "     ##..##     ",
    "    #.#..#.#    ",
    "   #..#..#..#   ",
    "    #.#..#.#    ",
    "     ##..##     ",
    "      #  #      ",
    "                ",
    "                ",
    "                ",
    "                ",
    "                ",
]

H_LEFT = [
    "                ",
    "                ",
    "                ",
    "                ",
    "      #  #      ",
    "     ##..#      ",
    "    #.#..#      ",
    "   #..#..#      ",
    "    #.#..#      ",
    "     ##..#      ",
    "      #  #      ",
    "                ",
    "                ",
    "                ",
    "                ",
    "                ",
]

HAND = [
    "     ##         ",
    "    #..#        ",
    "    #..#        ",
    "    #..#        ",
    "    #..###      ",
    "    #..#..###   ",
    " ## #..#..#..## ",
    "#..##........#.#",
    "#...#..........#",
    " #.............#",
    "  #............#",
    "  #...........# ",
    "   #..........# ",
    "    #........#  ",
    "     #.......#  ",
    "     #########  ",
]


def mirror(rows):
    return [row[::-1] for row in rows]


def turn(rows):
    """Rotates a square picture a quarter turn anticlockwise: right becomes up."""
    size = len(rows)
    return ["".join(rows[x][size - 1 - y] for x in range(size)) for y in range(size)]


def write_png(path, rows):
    width, height = len(rows[0]), len(rows)
    colours = {"#": (0, 0, 0, 255), ".": (255, 255, 255, 255), " ": (0, 0, 0, 0)}
    raw = b"".join(b"\x00" + b"".join(bytes(colours[c]) for c in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                     chunk(b"IEND", b""))


def main():
    images = Path("resources/Images")
    pictures = {
        "pf_widgets/chevron.png": CHEVRON,
        "pf_widgets/pencil.png": PENCIL,
        "pf_guibase/curs_hresize.png": H_BOTH,
        "pf_guibase/curs_hresize_left.png": H_LEFT,
        "pf_guibase/curs_hresize_right.png": mirror(H_LEFT),
        "pf_guibase/curs_vresize.png": turn(H_BOTH),
        "pf_guibase/curs_vresize_up.png": turn(mirror(H_LEFT)),
        "pf_guibase/curs_vresize_down.png": turn(H_LEFT),
        "pf_guibase/curs_hand_pointing.png": HAND,
    }
    for name, rows in pictures.items():
        assert all(len(row) == len(rows[0]) for row in rows), name
        write_png(images / name, rows)


if __name__ == "__main__":
    main()
