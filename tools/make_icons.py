#!/usr/bin/env python3
"""Draws the program's own icons and cursors into resources/ (run from the source tree).

Icons/zavo.png                 the application icon: a rounded tile with a bouncing-ball arc
Icons/renderprogress.png       the icon of the render modes: the same tile with a film strip
Icons/batchexport.png          the icon of the exporter modes: the same tile with a stack of
                               sheets and an arrow leading out of it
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

Images/prev_key, rewind, step_back, play, stop, step_forward, forward, next_key, mute, nomute.png
                               the play-and-view bar's buttons, 16 by 16 in grey
Images/frame_new, frame_dup, frame_del.png and pf_widgets/frame_del.png
                               the frame-by-frame buttons and the menus' delete mark: a page
                               with a plus, two pages, a page with a cross
Images/library.png, paths.png  the library button (three books) and the show-curves picture
                               (a curve between two handles)
Images/tools_viewports[_down, _disabled, _over].png
                               the viewport layouts bar, four 22 by 18 cells (one view, side by
                               side, over-under, four ways) in its four states
Images/onion, add_marker, zoom_in, zoom_out.png
                               the timeline's options buttons
Images/channel_on, channel_off, channel_auto.png
                               the channel dialog's states: an open eye, a closed eye, an "A"
Images/*_Pref.png              the preferences' tab icons, 24 by 24
Images/action_new, action_import, action_export, action_insert_copy, action_insert_ref,
active_action.png              the actions panel's buttons and its mark of the active action
Images/add_queue, remove_queue, duplicate_queue, split_by_layer_comp_queue, settings_queue,
play_queue, pause_queue, stop_queue, save_profile_queue, record.png
                               the export queue's tool bar (a list with a plus or a minus, two
                               pages, a split page, a gear, play, pause, stop, a disk) and the
                               recording window's record button, 16 by 16 in grey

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


def render(layers, size=SIZE, height=None):
    rows = []
    for py in range(size if height is None else height):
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


def write_png(path, pixels, size=SIZE, height=None):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size if height is None else height, 8, 6, 0, 0, 0)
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


def batch_export_icon():
    def sheet(left, top, colour):
        return (lambda x, y: rounded_rect(x, y, left, top, left + 60, top + 60, 5), lambda px, py: colour)
    layers = [(tile, tile_paint), sheet(42, 20, (190, 196, 210)), sheet(33, 29, (220, 224, 232)),
              sheet(24, 38, (245, 245, 240))]
    layers += [(lambda x, y, ly=ly: segment(x, y, 34, ly, 74, ly, 5), lambda px, py: (90, 100, 120))
               for ly in (54, 66, 78)]
    layers.append((lambda x, y: segment(x, y, 70, 102, 100, 102, 9)
                   or arrow_head(x, y, (116, 102), 1, 0, 18, 13), orange))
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


BUTTON = 16


def left_triangle(x, y, right, top, bottom):
    """A filled triangle pointing left, its base the vertical line at `right`."""
    mid = (top + bottom) / 2
    return triangle(x, y, (right - (bottom - top) * 0.8, mid), (right, top), (right, bottom))


def right_triangle(x, y, left, top, bottom):
    mid = (top + bottom) / 2
    return triangle(x, y, (left + (bottom - top) * 0.8, mid), (left, top), (left, bottom))


def bar(x, y, left, right, top=3.5, bottom=12.5):
    return left <= x <= right and top <= y <= bottom


def diamond(x, y, cx, cy, r):
    return abs(x - cx) + abs(y - cy) <= r


def speaker(x, y):
    box = 2 <= x <= 5 and 6 <= y <= 10
    cone = triangle(x, y, (4, 8), (9, 2.5), (9, 13.5)) or (5 <= x <= 9 and 5.5 - (x - 5) * 0.75 <= y <= 10.5 + (x - 5) * 0.75)
    return box or cone


def waves(x, y):
    d = math.hypot(x - 8, y - 8)
    facing = x > 10 and abs(y - 8) < (x - 8) * 1.3
    return facing and (3.4 <= d - 0 <= 4.6 and d <= 4.6 or 5.8 <= d <= 7.0)


def cross(x, y, cx, cy, r, width=1.6):
    return segment(x, y, cx - r, cy - r, cx + r, cy + r, width) or segment(x, y, cx - r, cy + r, cx + r, cy - r, width)


def plus(x, y, cx, cy, r, width=1.6):
    return segment(x, y, cx - r, cy, cx + r, cy, width) or segment(x, y, cx, cy - r, cx, cy + r, width)


def page(x, y, left, top, right, bottom):
    """A page outline with a folded top-right corner."""
    fold = 3
    inside = left <= x <= right and top <= y <= bottom and (x - (right - fold)) + (top + fold - y) <= fold
    inner = left + 1.3 <= x <= right - 1.3 and top + 1.3 <= y <= bottom - 1.3 and \
        (x - (right - fold)) + (top + fold - y) <= fold - 1.8
    return inside and not inner


PLAY_BAR = {
    "prev_key": lambda x, y: left_triangle(x, y, 7.5, 3.5, 12.5) or diamond(x, y, 11.5, 8, 3.2),
    "rewind": lambda x, y: bar(x, y, 2, 3.6) or left_triangle(x, y, 9, 3.5, 12.5) or left_triangle(x, y, 14.5, 3.5, 12.5),
    "step_back": lambda x, y: left_triangle(x, y, 10, 3.5, 12.5) or bar(x, y, 11.5, 13.1),
    "play": lambda x, y: right_triangle(x, y, 4.5, 2.5, 13.5),
    "stop": lambda x, y: rounded_rect(x, y, 4, 4, 12, 12, 1),
    "step_forward": lambda x, y: bar(x, y, 2.9, 4.5) or right_triangle(x, y, 6, 3.5, 12.5),
    "forward": lambda x, y: right_triangle(x, y, 1.5, 3.5, 12.5) or right_triangle(x, y, 7, 3.5, 12.5) or bar(x, y, 12.4, 14),
    "next_key": lambda x, y: diamond(x, y, 4.5, 8, 3.2) or right_triangle(x, y, 8.5, 3.5, 12.5),
    "mute": lambda x, y: speaker(x, y) or cross(x, y, 12.2, 8, 2.3, 1.4),
    "nomute": lambda x, y: speaker(x, y) or waves(x, y),
}


FRAME_BUTTONS = {
    "frame_new": lambda x, y: page(x, y, 2, 1, 11, 14) or plus(x, y, 11.5, 11, 3.2),
    "frame_dup": lambda x, y: page(x, y, 1, 1, 9, 11) or page(x, y, 6, 5, 14, 15),
    "frame_del": lambda x, y: page(x, y, 2, 1, 11, 14) or cross(x, y, 11.5, 11, 2.6),
}


def library_picture(x, y):
    books = (rounded_rect(x, y, 2, 3, 4.5, 14, 0.6) or rounded_rect(x, y, 5.5, 2, 8, 14, 0.6)
             or segment(x, y, 10, 3.5, 13.5, 13.5, 2.4))
    shelf = 1 <= x <= 15 and 14.5 <= y <= 15.5
    return books or shelf


def paths_picture(x, y):
    # A curve from the bottom left to the top right with its two handles.
    def curve(t):
        p0, p1, p2, p3 = (2, 13), (3, 3), (13, 13), (14, 3)
        u = 1 - t
        return (u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1])
    on_curve = any(math.hypot(x - cx, y - cy) <= 0.8 for cx, cy in (curve(i / 40) for i in range(41)))
    handles = segment(x, y, 2, 13, 3, 4, 0.8) or segment(x, y, 14, 3, 13, 12, 0.8)
    ends = disc(x, y, 3, 4, 1.4) or disc(x, y, 13, 12, 1.4)
    return on_curve or handles or ends


LAYOUT_CELL_W, LAYOUT_CELL_H = 22, 18


def layout_panes(x, y, index):
    """The outlines of the views of layout `index`, in a cell at the origin."""
    left, top, right, bottom = 4, 3, 18, 15
    frame = (left <= x <= right and top <= y <= bottom) and not (left + 1.2 <= x <= right - 1.2 and top + 1.2 <= y <= bottom - 1.2)
    mx, my = (left + right) / 2, (top + bottom) / 2
    vertical = index in (1, 3) and abs(x - mx) <= 0.6 and top <= y <= bottom
    horizontal = index in (2, 3) and abs(y - my) <= 0.6 and left <= x <= right
    return frame or vertical or horizontal


def viewport_strip(state):
    """Four cells side by side; the state sets the glyph's grey and a backing."""
    ink = {"normal": (60, 60, 60), "down": (20, 20, 20), "disabled": (160, 160, 160), "over": (40, 40, 40)}[state]
    backing = {"down": (150, 150, 150), "over": (215, 215, 215)}.get(state)

    def cell_of(x):
        return min(int(x // LAYOUT_CELL_W), 3)

    layers = []
    if backing:
        layers.append((lambda x, y: rounded_rect(x % LAYOUT_CELL_W, y, 1, 1, LAYOUT_CELL_W - 1, LAYOUT_CELL_H - 1, 3),
                       lambda px, py: backing))
    layers.append((lambda x, y: layout_panes(x - cell_of(x) * LAYOUT_CELL_W, y, cell_of(x)), lambda px, py: ink))
    return layers


def magnifier(x, y):
    d = math.hypot(x - 6.5, y - 6.5)
    return 3.6 <= d <= 5.2 or segment(x, y, 10, 10, 14.5, 14.5, 2.2)


TIMELINE_BUTTONS = {
    "onion": lambda x, y: any(4.2 <= math.hypot(x - cx, y - 8) <= 5.4 for cx in (5, 8, 11)),
    "add_marker": lambda x, y: (segment(x, y, 3, 2, 3, 15, 1.4) or triangle(x, y, (3.5, 2), (3.5, 9), (10, 5.5))
                                or plus(x, y, 11.5, 11.5, 3)),
    "zoom_in": lambda x, y: magnifier(x, y) or plus(x, y, 6.5, 6.5, 2, 1.3),
    "zoom_out": lambda x, y: magnifier(x, y) or segment(x, y, 4.5, 6.5, 8.5, 6.5, 1.3),
}


def eye(x, y, open_):
    outline = abs(y - 8) <= 4.2 * (1 - ((x - 8) / 6.5) ** 2) if abs(x - 8) < 6.5 else False
    inner = abs(y - 8) <= 4.2 * (1 - ((x - 8) / 6.5) ** 2) - 1.3 if abs(x - 8) < 5.2 else False
    lid = outline and not inner
    if open_:
        return lid or disc(x, y, 8, 8, 2.2)
    return (lid and y >= 8) or segment(x, y, 1.5, 8, 14.5, 8, 1.2)


def letter_a(x, y):
    return (segment(x, y, 8, 2.5, 3.5, 13.5, 1.8) or segment(x, y, 8, 2.5, 12.5, 13.5, 1.8)
            or segment(x, y, 5.5, 9.5, 10.5, 9.5, 1.5))


CHANNEL_STATES = {
    "channel_on": lambda x, y: eye(x, y, True),
    "channel_off": lambda x, y: eye(x, y, False),
    "channel_auto": letter_a,
}


PREF_TAB = 24


def gear(x, y):
    d = math.hypot(x - 12, y - 12)
    angle = math.atan2(y - 12, x - 12)
    teeth = d <= 10 and math.cos(8 * angle) > 0.3
    return (d <= 7.5 or teeth) and d >= 3.2


def swatches(x, y, colours):
    return [(lambda px, py, i=i: rounded_rect(px, py, 2 + i * 7, 6 + (i % 2) * 3, 8 + i * 7, 15 + (i % 2) * 3, 1.5),
             lambda px, py, c=c: c) for i, c in enumerate(colours)]


def pref_layers(name):
    ink = lambda px, py: (70, 70, 70)
    if name == "General_Pref":
        return [(gear, ink)]
    if name == "Documents_Pref":
        return [(lambda x, y: page(x, y, 4, 2, 20, 22) or any(segment(x, y, 7.5, ly, 16.5, ly, 1.2) for ly in (10, 13.5, 17)), ink)]
    if name == "EditorColors_Pref":
        return [(lambda x, y: rounded_rect(x, y, 1, 3, 23, 21, 2), lambda px, py: (235, 235, 235))] + \
            swatches(0, 0, [(220, 60, 50), (60, 160, 80), (50, 100, 210)])
    if name == "GUIColors_Pref":
        return [(lambda x, y: rounded_rect(x, y, 1, 3, 23, 21, 2), lambda px, py: (90, 90, 90))] + \
            swatches(0, 0, [(200, 200, 200), (150, 150, 150), (240, 160, 40)])
    if name == "LayersObjects_Pref":
        return [(lambda x, y: any(diamond(x, y, 12, cy, 8) and not diamond(x, y, 12, cy, 6.4) for cy in (9, 15)), ink)]
    if name == "Timeline_Pref":
        return [(lambda x, y: segment(x, y, 2, 12, 22, 12, 1.2) or any(diamond(x, y, kx, 12, 3) for kx in (5, 12, 19)), ink)]
    if name == "Tools_Pref":
        return [(lambda x, y: segment(x, y, 4, 20, 15, 9, 3) or triangle(x, y, (15, 5), (19.5, 9), (13, 11))
                 or segment(x, y, 16, 4, 20, 8, 2), ink)]
    if name == "ToolLayout_Pref":
        return [(lambda x, y: any(rounded_rect(x, y, cx, cy, cx + 8, cy + 8, 1.5) for cx in (2, 13) for cy in (2, 13)), ink)]
    raise KeyError(name)


PREF_TABS = ("General_Pref", "Documents_Pref", "EditorColors_Pref", "GUIColors_Pref", "LayersObjects_Pref",
             "Timeline_Pref", "Tools_Pref", "ToolLayout_Pref")


def film(x, y):
    return rounded_rect(x, y, 2, 4, 11, 12, 1) and not rounded_rect(x, y, 3.4, 5.4, 9.6, 10.6, 0.5)


ACTION_BUTTONS = {
    "action_new": lambda x, y: film(x, y) or plus(x, y, 12.5, 12.5, 2.6, 1.4),
    "action_import": lambda x, y: film(x, y) or segment(x, y, 15, 2.5, 11, 6.5, 1.4) or arrow_head(x, y, (10.5, 7.5), -0.7071, 0.7071, 3.2, 2.5),
    "action_export": lambda x, y: film(x, y) or segment(x, y, 10.5, 7, 14, 3.5, 1.4) or arrow_head(x, y, (15, 2), 0.7071, -0.7071, 3.2, 2.5),
    "action_insert_copy": lambda x, y: film(x, y) or rounded_rect(x, y, 9, 9, 15, 15, 1),
    "action_insert_ref": lambda x, y: film(x, y) or segment(x, y, 9.5, 13.5, 14.5, 13.5, 1.4) or arrow_head(x, y, (15.5, 13.5), 1, 0, 3, 2.5),
    "active_action": lambda x, y: right_triangle(x, y, 5, 4, 12),
}


def queue_list(x, y):
    """Three rows of a list, left of the mark that says what a button does to it."""
    return any(segment(x, y, 2, ly, 8, ly, 1.4) for ly in (4, 8, 12))


def gear16(x, y):
    d = math.hypot(x - 8, y - 8)
    teeth = d <= 7 and math.cos(8 * math.atan2(y - 8, x - 8)) > 0.3
    return (d <= 5.2 or teeth) and d >= 2.2


# The export queue's tool bar (exporter and batch windows) and the recording window's button.
QUEUE_BUTTONS = {
    "add_queue": lambda x, y: queue_list(x, y) or plus(x, y, 12.5, 11.5, 2.8),
    "remove_queue": lambda x, y: queue_list(x, y) or segment(x, y, 10, 11.5, 15, 11.5, 1.6),
    "duplicate_queue": lambda x, y: page(x, y, 1, 1, 9, 11) or page(x, y, 6, 5, 14, 15),
    "split_by_layer_comp_queue": lambda x, y: page(x, y, 1, 3, 7, 13) or page(x, y, 9, 3, 15, 13),
    "settings_queue": gear16,
    "play_queue": lambda x, y: right_triangle(x, y, 4.5, 2.5, 13.5),
    "pause_queue": lambda x, y: bar(x, y, 4, 6.6, 3, 13) or bar(x, y, 9.4, 12, 3, 13),
    "stop_queue": lambda x, y: rounded_rect(x, y, 3.5, 3.5, 12.5, 12.5, 1),
    "save_profile_queue": lambda x, y: (rounded_rect(x, y, 2, 2, 14, 14, 1.5)
                                        and not rounded_rect(x, y, 3.4, 8.4, 12.6, 12.6, 0.5)
                                        and not (5 <= x <= 11 and 2 <= y <= 5.6)),
    "record": lambda x, y: disc(x, y, 8, 8, 5),
}


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("resources")
    icons = root / "Icons"
    cursors = root / "Images" / "pf_guibase"
    icons.mkdir(parents=True, exist_ok=True)
    cursors.mkdir(parents=True, exist_ok=True)
    write_png(icons / "zavo.png", render(application_icon()))
    write_png(icons / "renderprogress.png", render(render_icon()))
    write_png(icons / "batchexport.png", render(batch_export_icon()))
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
    images = root / "Images"
    for table in (PLAY_BAR, FRAME_BUTTONS, TIMELINE_BUTTONS, CHANNEL_STATES, ACTION_BUTTONS, QUEUE_BUTTONS,
                  {"library": library_picture, "paths": paths_picture}):
        for name, shape in table.items():
            write_png(images / f"{name}.png", render([(shape, grey)], BUTTON), BUTTON)
    write_png(widgets / "frame_del.png", render([(FRAME_BUTTONS["frame_del"], grey)], BUTTON), BUTTON)
    for state in ("normal", "down", "disabled", "over"):
        name = "tools_viewports" + ("" if state == "normal" else "_" + state)
        width = 4 * LAYOUT_CELL_W
        write_png(images / f"{name}.png", render(viewport_strip(state), width, LAYOUT_CELL_H), width, LAYOUT_CELL_H)
    for name in PREF_TABS:
        write_png(images / f"{name}.png", render(pref_layers(name), PREF_TAB), PREF_TAB)


if __name__ == "__main__":
    main()
