#pragma once

#include "pf_image.h"

#include <vector>

// Fills textured triangles into a 32-bit image for the image layer's render:
// every pixel whose centre lies inside a triangle (edges shared by two
// triangles belong to one of them) takes the texel at its centre's texture
// position, nearest or bilinear, blended by the texel's alpha, so that drawing
// onto transparent black leaves premultiplied colour. Corners are whole target
// pixels; texture positions are fractions of the texture, v from its top.
//
// A filler that clears ahead treats the target as transparent black without
// it being cleared first: each row is cleared as far as the runs drawn into it
// reach, and that extent tells a reader which pixels hold drawing. A scratch
// image several times the frame's size then costs only the area drawn.
//
// One filler per render call; not shared between threads.
class ImageTriangleFiller {
public:
    struct Corner {
        int x, y;    // target pixels
        float u, v;  // fractions of the texture
    };
    // Columns left to right, inclusive; empty when left > right.
    struct Extent {
        int left, right;
    };
    enum class Clearing { kTargetIsReady, kClearAhead };

    ImageTriangleFiller(const PF_image& target, const PF_image& texture, bool smooth,
                        Clearing clearing = Clearing::kTargetIsReady);

    // True when the triangle covered at least one pixel of the target.
    bool Fill(const Corner& a, const Corner& b, const Corner& c);

    // With kClearAhead: the columns of target row y that were cleared and may
    // hold drawing; every other pixel of the row counts as transparent black.
    Extent RowExtent(int y) const { return fExtents[static_cast<size_t>(y)]; }

private:
    uint32_t Texel(float u, float v) const;
    uint32_t Smooth(float x, float y) const;  // texel centres at whole positions
    // The same, at texel positions in 32.32 fixed point: a row steps through
    // the texture by additions alone.
    uint32_t TexelFixed(int64_t x, int64_t y) const;
    uint32_t SmoothFixed(int64_t x, int64_t y) const;
    bool InsideForMixing(int64_t x, int64_t y) const;  // the 2 x 2 texels at (x, y) exist
    uint32_t SmoothInside(int64_t x, int64_t y) const;
    void FillRow(uint32_t* pixel, int64_t count, float u, float v, float dudx, float dvdx) const;
    void ClearAhead(uint32_t* row, int y, int first, int last);

    PF_image fTarget;
    PF_image fTexture;
    bool fSmooth;
    std::vector<Extent> fExtents;  // per target row, with kClearAhead
};
