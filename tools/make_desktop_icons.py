#!/usr/bin/env python3
"""Draws the desktop's icons of the program and of its documents in the desktop's icon sizes
(run from the source tree).

packaging/icons/<N>x<N>/zavo.png           the tile of Icons/zavo.png (see make_icons.py) drawn anew
                                            at each size the hicolor theme asks for, so that small
                                            sizes stay sharp
packaging/icons/<N>x<N>/zavo-document.png  the documents' icon: a white page with a folded corner
                                            that carries the program's tile, as desktop themes draw
                                            a document of a program
The scalable forms, packaging/icons/scalable/zavo.svg and zavo-document.svg, are written by hand
from the same shapes.
"""
import sys
from pathlib import Path

import make_icons

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)

# The page, in the 128-unit square of make_icons, and its folded corner.
PAGE_LEFT, PAGE_TOP, PAGE_RIGHT, PAGE_BOTTOM, FOLD = 20, 6, 108, 122, 28
# Where the program's tile lies on the page: its 128 units shrunk to MARK_SCALE.
MARK_LEFT, MARK_TOP, MARK_SCALE = 33, 48, 0.48


def page(x, y, inset):
    left, top, right, bottom = PAGE_LEFT + inset, PAGE_TOP + inset, PAGE_RIGHT - inset, PAGE_BOTTOM - inset
    if not (left <= x <= right and top <= y <= bottom):
        return False
    # The corner beyond the fold's diagonal is cut away.
    return x - (PAGE_RIGHT - FOLD) <= y - PAGE_TOP


def fold(x, y):
    corner = PAGE_RIGHT - FOLD
    return corner <= x <= PAGE_RIGHT and y <= PAGE_TOP + FOLD and x - corner <= y - PAGE_TOP


def on_page(layer):
    shape, paint = layer
    def place(x, y):
        return (x - MARK_LEFT) / MARK_SCALE, (y - MARK_TOP) / MARK_SCALE
    return (lambda x, y: shape(*place(x, y)), lambda px, py: paint(*place(px, py)))


def document_icon():
    edge = lambda px, py: (120, 126, 140)
    paper = lambda px, py: (252, 252, 250)
    flap = lambda px, py: (214, 218, 226)
    layers = [(lambda x, y: page(x, y, 0), edge), (lambda x, y: page(x, y, 2.5), paper), (fold, flap)]
    return layers + [on_page(layer) for layer in make_icons.application_icon()]


def scaled(layers, size):
    factor = make_icons.SIZE / size
    return [(lambda x, y, shape=shape: shape(x * factor, y * factor),
             lambda px, py, paint=paint: paint(px * factor, py * factor))
            for shape, paint in layers]


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("packaging/icons")
    for size in SIZES:
        folder = root / f"{size}x{size}"
        folder.mkdir(parents=True, exist_ok=True)
        for name, icon in (("zavo.png", make_icons.application_icon()), ("zavo-document.png", document_icon())):
            make_icons.write_png(folder / name, make_icons.render(scaled(icon, size), size), size)


if __name__ == "__main__":
    main()
