#pragma once

struct PF_image;

// The alpha of every pixel becomes the maximum (or minimum) of the source's
// alpha over a disc of the radius around it, as PF_ImageOps::AlphaMaxFilter and
// AlphaMinFilter do, colour kept; pixels outside the image take no part. The
// disc is a stack of horizontal spans; for each source row the maxima over
// every span width are built one from the other (the window of half width w is
// the two windows of half width w - 1 beside it) and each goes straight into
// the output rows whose disc spans the row with that width, so a pixel costs
// about 3 x radius byte operations instead of the disc's area, and the scratch
// is two rows plus the output rows the disc reaches at once. 32-bit images of
// the same size only; src and dst must not share pixels.
class ZavoDiscFilter {
public:
    static void AlphaMax(const PF_image* src, const PF_image* dst, int radius);
    static void AlphaMin(const PF_image* src, const PF_image* dst, int radius);
};
