#pragma once

#include "pf_image.h"
#include "pf_rect.h"

#include <array>
#include <cstdint>

// Pixel steps the shaded, shadow and halo effects share. Pixels are 32-bit
// words with the alpha in the first byte (PF_image's 32-bit layout).
class ShapeEffectPixels {
public:
    ShapeEffectPixels() = delete;

    using Table = std::array<uint8_t, 256>;

    // Rounds half away from zero.
    static int Round(float x);
    // Orders the area and clips it to the image; false when nothing of it is left.
    [[nodiscard]] static bool ClipArea(PF_Rect* area, const PF_image& image);
    // A view of the image's pixels in the area (edges inclusive, already clipped).
    [[nodiscard]] static bool View(const PF_image& image, PF_Rect area, PF_image* view);

    // Alpha 120 and below the edge becomes 0, from 136 on 255, linear between.
    static const Table& ThresholdTable();
    // a becomes round(a x opacity / 255), limited to 0 to opacity.
    static Table OpacityTable(int opacity);
    static void MapAlpha(const PF_image& image, const Table& table);
    // Every pixel becomes the colour with its alpha turned to 255 - alpha.
    static void PaintInvertedAlpha(const PF_image& image, rgb_color colour);
    static void InvertAlpha(const PF_image& image);

    // The scratch view `area` of `scratch` gets the target's pixels moved by
    // (dx, dy), transparent where none land. Only the area is written.
    static void DisplacedCopy(const PF_image& target, const PF_image& scratch, PF_Rect area, int dx, int dy);

    // dst alpha (x, y) = the smallest src alpha over the square x - r .. x + r by
    // y - r .. y + r when the square lies wholly inside src (255 for r < 0), else
    // 0. dst may be larger than src; only its first width x height pixels are
    // written, the colour bytes are kept. Separable: a few comparisons per pixel
    // whatever r.
    static void SquareMinAlpha(const PF_image& src, const PF_image& dst, int width, int height, int r);
};
