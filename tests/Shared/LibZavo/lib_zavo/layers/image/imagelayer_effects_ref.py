"""Reference for the effects of a still picture, written from their
description alone: automatic levels from a 256-bin gray histogram, shadow
correction (a brightened copy laid over the picture, opaque where it is dark),
and the toon effect of a gray picture without colour reduction or added
saturation (median smoothing, Sobel edges through a threshold table, darkening
of dark colours, lightness, multiplied together).

usage: imagelayer_effects_ref.py IN OUT (levels | shadows AMOUNT |
                                         toon MIN MAX GRAY BLACK LIGHTNESS)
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


def mul(a, c):
    return round_half_up(Fraction(a * c, 255))


def median(pixels, width, height, radius):
    out = []
    for y in range(height):
        for x in range(width):
            window = [pixels[j * width + i]
                      for j in range(max(0, y - radius), min(height, y + radius + 1))
                      for i in range(max(0, x - radius), min(width, x + radius + 1))]
            rank = len(window) // 2  # counted from 1
            channels = [sorted(p[c] for p in window)[rank - 1] for c in range(3)]
            out.append((*channels, pixels[y * width + x][3]))
    return out


def convolve(pixels, width, height, kernel, x, y, channel):
    """One channel of a 3 x 3 convolution of divisor 1: taps outside the image
    are left out, and their weights taken out of the divisor."""
    total, outside = 0, 0
    for ky in range(3):
        for kx in range(3):
            i, j = x - 1 + kx, y - 1 + ky
            if 0 <= i < width and 0 <= j < height:
                total += kernel[ky][kx] * pixels[j * width + i][channel]
            else:
                outside += kernel[ky][kx]
    divisor = max(1, 1 - outside)
    quotient = abs(total) // divisor * (1 if total >= 0 else -1)  # towards zero
    return min(255, max(0, quotient))


SOBEL = [
    [[-1, -2, -1], [0, 0, 0], [1, 2, 1]],
    [[1, 2, 1], [0, 0, 0], [-1, -2, -1]],
    [[-1, 0, 1], [-2, 0, 2], [-1, 0, 1]],
    [[1, 0, -1], [2, 0, -2], [1, 0, -1]],
]


def edge_table(low, high):
    table = []
    for i in range(256):
        if low == 0 and high == 0 or i > high:
            table.append(255)
        elif i < low or low == high:
            table.append(0)
        else:
            table.append(min(255, max(0, math.floor((i - low) / (high - low) * 255 + 0.5))))
    return table


def toon(pixels, width, height, low, high, gray_limit, black_limit, lightness):
    smooth = median(pixels, width, height, 5)
    table = edge_table(low, high)
    out = []
    for y in range(height):
        for x in range(width):
            edges = [sum(convolve(smooth, width, height, k, x, y, c) for k in SOBEL) for c in range(3)]
            edges = [min(255, e) for e in edges]
            r, _, _, a = smooth[y * width + x]
            v = 0 if r < black_limit else table[gray(255 - edges[0], 255 - edges[1], 255 - edges[2])]
            if r < gray_limit:
                v = mul(192, v)
            # A gray colour has no saturation: its value alone moves.
            shade = min(255, max(0, r + lightness))
            da = pixels[y * width + x][3]  # the edge image keeps the smoothed image's alpha
            if a == 0:
                out.append((v, v, v, da))
                continue
            blend = mul(shade, v) if da == 255 else (shade if da == 0 else mul(da, mul(shade, v)) + mul(255 - da, shade))
            c = blend if a == 255 else mul(a, blend) + mul(255 - a, v)
            out.append((c, c, c, da))
    return out


def main():
    source, target, effect = sys.argv[1:4]
    with open(source, "rb") as f:
        header = f.readline().split()
        width, height = int(header[0]), int(header[1])
        data = f.read()
    pixels = [tuple(data[i:i + 4]) for i in range(0, width * height * 4, 4)]
    if effect == "levels":
        result = levels(pixels)
    elif effect == "shadows":
        result = shadows(pixels, float(sys.argv[4]))
    else:
        result = toon(pixels, width, height, *(int(v) for v in sys.argv[4:9]))
    with open(target, "wb") as f:
        f.write(b"%d %d\n" % (width, height))
        f.write(bytes(c for pixel in result for c in pixel))


main()
