#!/usr/bin/env python3
"""Draws the program's own icons and cursors into resources/ (run from the source tree).

Icons/zavo.png                 the application icon: a rounded tile with a bouncing-ball arc
Icons/renderprogress.png       the icon of the render modes: the same tile with a film strip
Images/pf_guibase/*_cursor.png the wait, text and eyedropper cursors, 16 by 16, drawn in grey
                               and white so that they take the interface colours
Images/curs_*.png              the canvas cursors, 16 by 16 in the same colours: crosshair, the
                               resize arrows (both ways, or one way against a bar), open hand and
                               pointing hand
Images/pf_widgets/refreshButtonImage_1..12.png
                               the frames of the turning reload button, 16 by 16: a circular
                               arrow that turns a twelfth of a circle clockwise each frame
Images/pf_widgets/information.png, exclamation.png, question.png
                               the alerts' icons, 32 by 32: an "i" on a blue disc, a "!" on an
                               amber triangle, a "?" on a green disc

Plain Python: shapes are sampled 4 x 4 times per pixel and written as 8-bit RGBA PNG.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 128
SAMPLES = 4


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and left <= x <= right and top <= y <= bottom


def disc(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def arc_band(x, y, cx, cy, r, width):
    if y > cy:
        return False
    d = math.hypot(x - cx, y - cy)
    return abs(d - r) <= width / 2


def tile(x, y):
    return rounded_rect(x, y, 6, 6, SIZE - 6, SIZE - 6, 24)


def blend(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def render(layers, size=SIZE):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            colour = (0.0, 0.0, 0.0)
            coverage_total = 0.0
            for shape, paint in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                            hits += 1
                coverage = hits / (SAMPLES * SAMPLES)
                if coverage == 0:
                    continue
                c = paint(px, py)
                if coverage_total == 0:
                    colour = c
                else:
                    colour = blend(colour, c, coverage)
                coverage_total = max(coverage_total, coverage)
            row += bytes(int(round(v)) for v in colour) + bytes([int(round(coverage_total * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, pixels, size=SIZE):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def tile_paint(px, py):
    t = py / SIZE
    return (40 + 30 * t, 70 + 40 * t, 150 + 60 * t)


def white(px, py):
    return (245, 245, 240)


def orange(px, py):
    return (250, 150, 40)


def application_icon():
    return [
        (tile, tile_paint),
        (lambda x, y: arc_band(x, y, 64, 92, 40, 6), white),
        (lambda x, y: disc(x, y, 92, 58, 13), orange),
        (lambda x, y: rounded_rect(x, y, 18, 94, 110, 100, 3), white),
    ]


def render_icon():
    holes = [(lambda x, y, hx=hx: rounded_rect(x, y, hx, 30, hx + 8, 38, 2) or rounded_rect(x, y, hx, 90, hx + 8, 98, 2))
             for hx in range(22, 106, 16)]
    layers = [(tile, tile_paint), (lambda x, y: rounded_rect(x, y, 16, 24, 112, 104, 6), lambda px, py: (30, 30, 36))]
    layers += [(hole, white) for hole in holes]
    layers.append((lambda x, y: rounded_rect(x, y, 24, 48, 104, 80, 4), lambda px, py: (70, 80, 95)))
    layers.append((lambda x, y: rounded_rect(x, y, 24, 58, 78, 70, 3), orange))
    return layers


CURSOR = 16


def grey(px, py):
    return (60, 60, 60)


def outlined(shape, grow):
    """The shape and a white rim `grow` pixels wide around it, so the cursor shows on any colour."""
    def rim(x, y):
        return any(shape(x + dx, y + dy) for dx in (-grow, 0, grow) for dy in (-grow, 0, grow))
    return [(rim, white), (shape, grey)]


def segment(x, y, ax, ay, bx, by, width):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - ax - t * vx, y - ay - t * vy) <= width / 2


def wait_cursor():
    # A clock face centred on the hot spot (7, 7): ring and two hands.
    def clock(x, y):
        d = math.hypot(x - 7.5, y - 7.5)
        return (5.0 <= d <= 6.5) or segment(x, y, 7.5, 7.5, 7.5, 3.5, 1.4) or segment(x, y, 7.5, 7.5, 10.5, 7.5, 1.4)
    return outlined(clock, 1)


def ibeam_cursor():
    # A text cursor centred on the hot spot (7, 7).
    def beam(x, y):
        return (segment(x, y, 7.5, 2.5, 7.5, 13.5, 1.2) or segment(x, y, 5, 2, 10, 2, 1.2)
                or segment(x, y, 5, 14, 10, 14, 1.2))
    return outlined(beam, 1)


def eyedropper_cursor():
    # A pipette whose tip is the hot spot (0, 15), its bulb towards the top right.
    def pipette(x, y):
        return (segment(x, y, 1, 15, 10, 6, 2.2) or disc(x, y, 12.5, 3.5, 3.0))
    return outlined(pipette, 1)


def triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def arrow_head(x, y, tip, dx, dy, length=3.5, half=3.0):
    """A filled head whose tip points along (dx, dy), a unit axis direction."""
    bx, by = tip[0] - dx * length, tip[1] - dy * length
    return triangle(x, y, tip, (bx - dy * half, by + dx * half), (bx + dy * half, by - dx * half))


CENTRE = 7.5  # the hot spot (7, 7) at the middle of its pixel


def crosshair_cursor():
    def cross(x, y):
        on_h = segment(x, y, 0.5, CENTRE, 14.5, CENTRE, 1.2)
        on_v = segment(x, y, CENTRE, 0.5, CENTRE, 14.5, 1.2)
        return (on_h or on_v) and math.hypot(x - CENTRE, y - CENTRE) >= 1.5
    return outlined(cross, 1)


def double_arrow(horizontal, vertical):
    def shape(x, y):
        hit = False
        if horizontal:
            hit = hit or segment(x, y, 3, CENTRE, 12, CENTRE, 1.4)
            hit = hit or arrow_head(x, y, (1.0, CENTRE), -1, 0) or arrow_head(x, y, (14.0, CENTRE), 1, 0)
        if vertical:
            hit = hit or segment(x, y, CENTRE, 3, CENTRE, 12, 1.4)
            hit = hit or arrow_head(x, y, (CENTRE, 1.0), 0, -1) or arrow_head(x, y, (CENTRE, 14.0), 0, 1)
        return hit
    return outlined(shape, 1)


def arrow_to_bar(dx, dy):
    """An arrow from the hot spot's far side towards a bar across its path."""
    def shape(x, y):
        tip = (CENTRE + dx * 4.0, CENTRE + dy * 4.0)
        tail = (CENTRE - dx * 5.0, CENTRE - dy * 5.0)
        bar_at = (CENTRE + dx * 5.5, CENTRE + dy * 5.5)
        bar = segment(x, y, bar_at[0] - dy * 5, bar_at[1] - dx * 5, bar_at[0] + dy * 5, bar_at[1] + dx * 5, 1.4)
        shaft = segment(x, y, tail[0], tail[1], tip[0] - dx * 2, tip[1] - dy * 2, 1.4)
        return bar or shaft or arrow_head(x, y, tip, dx, dy)
    return outlined(shape, 1)


def hand_cursor():
    # An open hand: a palm below four fingers and a thumb to the left.
    def hand(x, y):
        palm = rounded_rect(x, y, 4.0, 7.0, 12.5, 14.0, 2.5)
        fingers = any(segment(x, y, fx, 3.0, fx, 8.0, 1.8) for fx in (5.5, 7.7, 9.9, 12.0))
        thumb = segment(x, y, 4.5, 10.5, 2.0, 7.5, 1.8)
        return palm or fingers or thumb
    return outlined(hand, 1)


def hand_pointing_cursor():
    # A hand whose raised index finger ends at the hot spot (6, 2).
    def hand(x, y):
        finger = segment(x, y, 6.5, 2.5, 6.5, 9.0, 2.0)
        palm = rounded_rect(x, y, 5.0, 8.0, 13.0, 14.5, 2.5)
        knuckles = any(segment(x, y, fx, 7.5, fx, 9.5, 1.8) for fx in (9.0, 11.2))
        thumb = segment(x, y, 5.5, 11.5, 3.0, 9.0, 1.8)
        return finger or palm or knuckles or thumb
    return outlined(hand, 1)


CANVAS_CURSORS = {
    "curs_crosshair": crosshair_cursor,
    "curs_resize": lambda: double_arrow(True, True),
    "curs_hresize": lambda: double_arrow(True, False),
    "curs_vresize": lambda: double_arrow(False, True),
    "curs_vresize_up": lambda: arrow_to_bar(0, -1),
    "curs_vresize_down": lambda: arrow_to_bar(0, 1),
    "curs_hresize_right": lambda: arrow_to_bar(1, 0),
    "curs_hresize_left": lambda: arrow_to_bar(-1, 0),
    "curs_hand": hand_cursor,
    "curs_hand_pointing": hand_pointing_cursor,
}


REFRESH = 16
REFRESH_FRAMES = 12


def refresh_frame(index):
    # A ring open for a quarter turn with an arrowhead at its leading end; frame
    # `index` is turned index x 30 degrees clockwise (y down) about the centre.
    centre = REFRESH / 2
    turn = math.radians(30 * index)

    def unturned(x, y):
        dx, dy = x - centre, y - centre
        c, s = math.cos(-turn), math.sin(-turn)
        return dx * c - dy * s, dx * s + dy * c

    def ring(x, y):
        dx, dy = unturned(x, y)
        # Angle clockwise from straight up; the gap is the last quarter before it.
        angle = math.degrees(math.atan2(dx, -dy)) % 360
        return 4.0 <= math.hypot(dx, dy) <= 6.2 and angle <= 270

    def head(x, y):
        # A triangle at the ring's leading end (straight left), pointing up.
        dx, dy = unturned(x, y)
        px, py = dx + 5.1, dy + 1.5
        return py <= 0 and abs(px) <= 3.2 + py * 0.8 and py >= -4.0

    def arrow(x, y):
        return ring(x, y) or head(x, y)

    return [(arrow, grey)]


ALERT = 32


def blue(px, py):
    return (45, 110, 200)


def amber(px, py):
    return (240, 170, 30)


def green(px, py):
    return (60, 150, 90)


def information_icon():
    def letter(x, y):
        return disc(x, y, 16, 9.5, 2.4) or rounded_rect(x, y, 14, 13.5, 18, 25, 1)
    return [(lambda x, y: disc(x, y, 16, 16, 15), blue), (letter, white)]


def exclamation_icon():
    def triangle(x, y):
        # Apex at (16, 2), base from (1, 29) to (31, 29), corners left sharp.
        return 2 <= y <= 29 and abs(x - 16) <= (y - 2) * 15 / 27
    def mark(x, y):
        return rounded_rect(x, y, 14.5, 10, 17.5, 21, 1.5) or disc(x, y, 16, 25, 1.9)
    return [(triangle, amber), (mark, lambda px, py: (40, 30, 10))]


def question_icon():
    def hook(x, y):
        dx, dy = x - 16, y - 11.5
        angle = math.degrees(math.atan2(dy, dx)) % 360
        on_ring = 3.2 <= math.hypot(dx, dy) <= 6.0 and not 60 < angle < 150
        return on_ring or segment(x, y, 17.5, 17, 16, 19.5, 2.8) or rounded_rect(x, y, 14.6, 19, 17.4, 21.5, 1)
    return [(lambda x, y: disc(x, y, 16, 16, 15), green), (hook, white), (lambda x, y: disc(x, y, 16, 25.5, 1.9), white)]


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("resources")
    icons = root / "Icons"
    cursors = root / "Images" / "pf_guibase"
    icons.mkdir(parents=True, exist_ok=True)
    cursors.mkdir(parents=True, exist_ok=True)
    write_png(icons / "zavo.png", render(application_icon()))
    write_png(icons / "renderprogress.png", render(render_icon()))
    write_png(cursors / "wait_cursor.png", render(wait_cursor(), CURSOR), CURSOR)
    write_png(cursors / "ibeam_cursor.png", render(ibeam_cursor(), CURSOR), CURSOR)
    write_png(cursors / "eyedropper_cursor.png", render(eyedropper_cursor(), CURSOR), CURSOR)
    for name, cursor in CANVAS_CURSORS.items():
        write_png(root / "Images" / f"{name}.png", render(cursor(), CURSOR), CURSOR)
    widgets = root / "Images" / "pf_widgets"
    widgets.mkdir(parents=True, exist_ok=True)
    for index in range(REFRESH_FRAMES):
        write_png(widgets / f"refreshButtonImage_{index + 1}.png", render(refresh_frame(index), REFRESH), REFRESH)
    for name, layers in (("information", information_icon()), ("exclamation", exclamation_icon()),
                         ("question", question_icon())):
        write_png(widgets / f"{name}.png", render(layers, ALERT), ALERT)


if __name__ == "__main__":
    main()
