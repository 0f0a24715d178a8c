"""Reference for the colour effects of a still picture, written from their
description alone: automatic levels from a 256-bin gray histogram, and shadow
correction (a brightened copy laid over the picture, opaque where it is dark).

usage: imagelayer_effects_ref.py IN OUT (levels | shadows AMOUNT)
IN and OUT hold a line "width height" and then r, g, b, a bytes per pixel."""
import math
import sys
from fractions import Fraction


def gray(r, g, b):
    return (40 * r + 40 * g + 20 * b) // 100


def round_half_up(x):
    return math.floor(x + Fraction(1, 2))


def levels(pixels):
    n = len(pixels)
    histogram = [0] * 256
    for r, g, b, _ in pixels:
        histogram[gray(r, g, b)] += 1
    running, low, high = 0, 0, 0
    for i in range(256):
        running += histogram[i]
        if running < 0.01 * n:
            low = i
        if running < 0.99 * n:
            high = i
    top = high if low < high else 255
    span = top - low

    def level(v):
        return round_half_up(Fraction(min(max(v - low, 0), span), span) * 255)

    return [(level(r), level(g), level(b), a) for r, g, b, a in pixels]


def brighten_curve(amount):
    k = min(255.0, abs(amount) * 127.0)
    curve = []
    for v in range(256):
        mapped = v / 127.0 * k if v <= 127 else (v - 128) / 127.0 * (255.0 - k) + k
        curve.append(min(255, max(0, math.floor(mapped + 0.5))))
    return curve


def shadows(pixels, amount):
    curve = brighten_curve(amount)
    out = []
    for r, g, b, a in pixels:
        over = 255 - gray(r, g, b)  # the brightened copy's alpha

        def mix(c):
            return round_half_up(Fraction(curve[c] * over + c * (255 - over), 255))

        out.append((mix(r), mix(g), mix(b), a))
    return out


def main():
    source, target, effect = sys.argv[1:4]
    with open(source, "rb") as f:
        header = f.readline().split()
        width, height = int(header[0]), int(header[1])
        data = f.read()
    pixels = [tuple(data[i:i + 4]) for i in range(0, width * height * 4, 4)]
    result = levels(pixels) if effect == "levels" else shadows(pixels, float(sys.argv[4]))
    with open(target, "wb") as f:
        f.write(b"%d %d\n" % (width, height))
        f.write(bytes(c for pixel in result for c in pixel))


main()
