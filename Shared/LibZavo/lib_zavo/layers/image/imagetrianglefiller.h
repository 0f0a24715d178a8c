#pragma once

#include "pf_image.h"

// Fills textured triangles into a 32-bit image for the image layer's render:
// every pixel whose centre lies inside a triangle (edges shared by two
// triangles belong to one of them) takes the texel at its centre's texture
// position, nearest or bilinear, blended by the texel's alpha, so that drawing
// onto transparent black leaves premultiplied colour. Corners are whole target
// pixels; texture positions are fractions of the texture, v from its top.
//
// One filler per render call; not shared between threads.
class ImageTriangleFiller {
public:
    struct Corner {
        int x, y;    // target pixels
        float u, v;  // fractions of the texture
    };

    ImageTriangleFiller(const PF_image& target, const PF_image& texture, bool smooth);

    // True when the triangle covered at least one pixel of the target.
    bool Fill(const Corner& a, const Corner& b, const Corner& c);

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

    PF_image fTarget;
    PF_image fTexture;
    bool fSmooth;
};
