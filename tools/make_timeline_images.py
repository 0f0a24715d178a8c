#!/usr/bin/env python3
"""Draws the timeline's interface images into resources/Images: the key glyph
sheets (17 square cells per size, grey levels the panel tints), the mute
column, the expander, the sequencer's mover pattern, the layer type icons, the
dimension marks and the channel icons. Standard library only; run it again
after changing a drawing here and commit the PNGs it writes.

    tools/make_timeline_images.py [resources/Images]
"""
import math
import os
import struct
import sys
import zlib

# ---- PNG output (8-bit RGBA) -------------------------------------------------


def write_png(path, width, height, pixels):
    """pixels: rows of (grey, alpha) pairs; grey goes to red, green and blue."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for grey, alpha in row:
            raw += bytes((grey, grey, grey, alpha))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# ---- Shapes as coverage functions over the unit cell (-1..1 both ways) -------

def diamond(x, y):
    return abs(x) + abs(y) <= 0.78


def disc(x, y):
    return x * x + y * y <= 0.62


def rounded_square(x, y):
    ax, ay = max(abs(x) - 0.35, 0), max(abs(y) - 0.35, 0)
    return ax * ax + ay * ay <= 0.16 and abs(x) <= 0.72 and abs(y) <= 0.72


def square(x, y):
    return abs(x) <= 0.62 and abs(y) <= 0.62


def star(x, y):
    r = math.hypot(x, y)
    a = math.atan2(y, x)
    return r <= 0.5 + 0.28 * math.cos(5 * a)


def ring_arrow(x, y):
    r = math.hypot(x, y)
    return (0.42 <= r <= 0.78 and not (x > 0.1 and -0.2 < y < 0.2)) or (0.1 < x < 0.62 and -0.05 < y < 0.35 and
                                                                        y < 0.62 - x)


def pose(x, y):
    return square(x, y) and not (abs(x) < 0.3 and abs(y) < 0.3)


def ease_in(x, y):
    return disc(x, y) if x < 0 else diamond(x, y)


def ease_out(x, y):
    return diamond(x, y) if x < 0 else disc(x, y)


def bezier(x, y):
    return disc(x, y) or (abs(y) <= 0.12 and abs(x) <= 0.95)


def bounce(x, y):
    return y <= 0.62 and y >= -0.7 + 1.6 * abs(x) - 0.08


def elastic(x, y):
    return y >= -0.62 and y <= 0.7 - 1.6 * abs(x) + 0.08


def marker(x, y):
    return (abs(x) <= 0.62 and -0.72 <= y <= 0.1) or (y > 0.1 and abs(x) <= 0.62 - (y - 0.1) * 1.0)


def outline_of(shape, width=0.2):
    def ring(x, y):
        if not shape(x, y):
            return False
        s = 1.0 / (1.0 - width)
        return not shape(x * s, y * s)
    return ring


# Cells 0 to 11: interpolation modes; 12 a marker; 13 to 16 selection marks.
CELLS = [diamond, disc, rounded_square, square, star, ring_arrow, pose, ease_in, ease_out, bezier, bounce,
         elastic, marker, outline_of(square, 0.3), outline_of(disc, 0.3), outline_of(square, 0.22),
         outline_of(marker, 0.3)]


def coverage(shape, px, py, side, samples=4):
    inside = 0
    for sy in range(samples):
        for sx in range(samples):
            x = ((px + (sx + 0.5) / samples) / side) * 2 - 1
            y = ((py + (sy + 0.5) / samples) / side) * 2 - 1
            inside += shape(x, y)
    return inside / (samples * samples)


def glyph_pixel(shape, px, py, side, selection):
    """Light body with a darker rim; selection marks are plain white."""
    a = coverage(shape, px, py, side)
    if a == 0:
        return (0, 0)
    if selection:
        return (255, round(a * 255))
    inner = coverage(outline_of(shape, 0.25), px, py, side)
    grey = round(255 - inner * 150)
    return (grey, round(a * 255))


def key_sheet(side):
    rows = []
    for py in range(side):
        row = []
        for cell, shape in enumerate(CELLS):
            for px in range(side):
                row.append(glyph_pixel(shape, px, py, side, cell >= 13))
        rows.append(row)
    return side * len(CELLS), side, rows


# ---- Small pixel font for icon letters (3 x 5) --------------------------------

FONT = {
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "110", "100", "111"], "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"], "H": ["101", "101", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"], "J": ["001", "001", "001", "101", "010"],
    "K": ["101", "101", "110", "101", "101"], "L": ["100", "100", "100", "100", "111"],
    "M": ["101", "111", "111", "101", "101"], "N": ["110", "101", "101", "101", "101"],
    "O": ["010", "101", "101", "101", "010"], "P": ["110", "101", "110", "100", "100"],
    "Q": ["010", "101", "101", "110", "011"], "R": ["110", "101", "110", "101", "101"],
    "S": ["011", "100", "010", "001", "110"], "T": ["111", "010", "010", "010", "010"],
    "U": ["101", "101", "101", "101", "111"], "V": ["101", "101", "101", "101", "010"],
    "W": ["101", "101", "111", "111", "101"], "X": ["101", "101", "010", "101", "101"],
    "Y": ["101", "101", "010", "010", "010"], "Z": ["111", "001", "010", "100", "111"],
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"], "3": ["110", "001", "010", "001", "110"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "110", "001", "110"],
    "6": ["011", "100", "110", "101", "010"], "7": ["111", "001", "010", "010", "010"],
    "8": ["010", "101", "010", "101", "010"], "9": ["010", "101", "011", "001", "110"],
}


def blank(width, height):
    return [[(0, 0) for _ in range(width)] for _ in range(height)]


def put_text(rows, text, x, y, grey=40):
    for ch in text:
        for dy, line in enumerate(FONT.get(ch, FONT["O"])):
            for dx, bit in enumerate(line):
                if bit == "1" and 0 <= y + dy < len(rows) and 0 <= x + dx < len(rows[0]):
                    rows[y + dy][x + dx] = (grey, 255)
        x += 4


def badge(size, text, selection=False, grey=210):
    """A rounded light square with up to three letters; selection-based
    channels get a dark corner dot."""
    rows = blank(size, size)
    for py in range(size):
        for px in range(size):
            a = coverage(rounded_square, px, py, size)
            if a:
                rows[py][px] = (grey, round(a * 255))
    text = text[:3]
    put_text(rows, text, (size - (4 * len(text) - 1)) // 2, (size - 5) // 2)
    if selection:
        for py in range(1, 4):
            for px in range(size - 4, size - 1):
                rows[py][px] = (30, 255)
    return rows


def abbreviation(name):
    words = [w for w in name.split("_") if w not in ("channel", "sel", "layer")]
    if not words:
        return "L"
    if len(words) == 1:
        return words[0][:2].upper()
    return "".join(w[0] for w in words[:3]).upper()


CHANNEL_ICONS = """audio_level bone bone_1 bone_10 bone_10_s bone_10_t bone_11 bone_11_s bone_11_t bone_1_s bone_1_t
bone_2 bone_2_s bone_2_t bone_3 bone_3_s bone_3_t bone_4 bone_4_s bone_4_t bone_5 bone_5_s bone_5_t bone_6
bone_6_s bone_6_t bone_7 bone_7_s bone_7_t bone_8 bone_8_s bone_8_t bone_9 bone_9_s bone_9_t bone_dynamics
bone_fliph bone_flipv bone_group bone_group_parts bone_lock bone_parent bone_s bone_sel bone_sel_dynamics
bone_sel_fliph bone_sel_flipv bone_sel_group bone_sel_group_parts bone_sel_lock bone_sel_parent bone_sel_s
bone_sel_t bone_sel_target bone_t bone_target camera_pantilt camera_roll camera_track camera_zoom curve
curve_sel doc_markers exposure exposure_sel fill fill_sel layer_all layer_alpha layer_ao layer_blur
layer_color layer_flip_h layer_flip_v layer_follow layer_markers layer_mb layer_noise layer_ordering
layer_outline layer_perspshadow layer_pixelation layer_rot_x layer_rot_y layer_rot_z layer_s layer_sh
layer_shading layer_shadow layer_t layer_threshold layer_vis line line_sel media_jump particle physics point
point_sel pointcol pointcol_sel pointstrength pointstrength_sel sel_physics shape_order shapefx shapefx_sel
shapefxxform shapefxxform_sel switch thickness thickness_sel tracking_point tracking_point_sel width width_sel
wind_dir wind_strength wind_turb""".split()

LAYER_TYPES = {"mesh_type": "V", "image_type": "I", "group_type": "G", "bone_type": "B", "switch_type": "S",
               "fbf_type": "F", "particle_type": "P", "note_type": "N", "mesh3d_type": "3D", "audio_type": "A",
               "patch_type": "PA", "text_type": "T"}


def speaker(state):
    """The mute column: a speaker, with waves when on, crossed when off, one
    wave when partly muted."""
    size = 12
    rows = blank(size, size)
    for py in range(4, 8):
        for px in range(1, 4):
            rows[py][px] = (60, 255)
    for px in range(4, 7):
        reach = px - 3
        for py in range(4 - reach, 8 + reach):
            rows[py][px] = (60, 255)
    if state == "on":
        for py in range(2, 10):
            rows[py][9] = (60, 255)
        for py in range(4, 8):
            rows[py][8] = (60, 255)
    elif state == "partial":
        for py in range(4, 8):
            rows[py][8] = (60, 255)
    else:
        for i in range(4):
            rows[4 + i][8 + i] = (60, 255)
            rows[7 - i][8 + i] = (60, 255)
    return size, size, rows


def expander():
    width, height = 9, 7
    rows = blank(width, height)
    for py in range(1, 6):
        half = py - 1
        for px in range(4 - half, 5 + half):
            rows[py][px] = (70, 255)
    return width, height, rows


def mover():
    size = 8
    rows = [[((90, 110) if (px + py) % 8 < 3 else (0, 0)) for px in range(size)] for py in range(size)]
    return size, size, rows


def dimension(letter):
    rows = blank(5, 7)
    for py in range(7):
        for px in range(5):
            rows[py][px] = (255, 255)
    put_text(rows, letter, 1, 1, grey=0)
    return 5, 7, rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "Images")
    for side in (8, 16, 32, 64):
        write_png(os.path.join(out, "keyframes%d.png" % side), *key_sheet(side))
    for state in ("on", "off", "partial"):
        write_png(os.path.join(out, "mute_channel_%s.png" % state), *speaker(state))
    write_png(os.path.join(out, "TimelineExpanderUp.png"), *expander())
    write_png(os.path.join(out, "sequence_mover.png"), *mover())
    for name, text in LAYER_TYPES.items():
        write_png(os.path.join(out, name + ".png"), 16, 16, badge(16, text))
    for letter in "xyz":
        write_png(os.path.join(out, "lib_zavo", "dimension_%s.png" % letter), *dimension(letter.upper()))
    for name in CHANNEL_ICONS:
        selection = "sel" in name.split("_")
        write_png(os.path.join(out, "lib_zavo", "channel_%s.png" % name), 16, 16,
                  badge(16, abbreviation("channel_" + name), selection))


if __name__ == "__main__":
    main()
