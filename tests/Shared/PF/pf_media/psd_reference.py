#!/usr/bin/python3
# Prints what psd-tools reads from a layered Photoshop file, one line per layer
# bottom-most first: name, left, top, right, bottom, opacity, blend key, then the
# layer's pixels as hexadecimal a, r, g, b bytes row by row.
import sys
from psd_tools import PSDImage

KEYS = {"NORMAL": "norm", "MULTIPLY": "mul ", "SCREEN": "scrn", "OVERLAY": "over",
        "LINEAR_DODGE": "lddg", "DIFFERENCE": "diff", "HUE": "hue ", "SATURATION": "sat ",
        "COLOR": "colr", "LUMINOSITY": "lum ", "SOFT_LIGHT": "sLit", "COLOR_DODGE": "div "}

psd = PSDImage.open(sys.argv[1])
for layer in psd.descendants():
    left, top, right, bottom = layer.bbox
    pixels = ""
    image = layer.topil()
    if image is not None:
        image = image.convert("RGBA")
        for y in range(image.height):
            for x in range(image.width):
                r, g, b, a = image.getpixel((x, y))
                pixels += "%02x%02x%02x%02x" % (a, r, g, b)
    key = KEYS.get(layer.blend_mode.name, "?")
    print("%s\t%d\t%d\t%d\t%d\t%d\t%s\t%s" % (layer.name, left, top, right, bottom, layer.opacity, key, pixels))
