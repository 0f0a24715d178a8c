#!/usr/bin/env python3
"""Draws the application icon in the desktop's icon sizes (run from the source tree).

packaging/icons/<N>x<N>/zavo.png  the tile of Icons/zavo.png (see make_icons.py) drawn anew at each
                                   size the hicolor theme asks for, so that small sizes stay sharp
The scalable form, packaging/icons/scalable/zavo.svg, is written by hand from the same shapes.
"""
import sys
from pathlib import Path

import make_icons

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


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
        pixels = make_icons.render(scaled(make_icons.application_icon(), size), size)
        make_icons.write_png(folder / "zavo.png", pixels, size)


if __name__ == "__main__":
    main()
