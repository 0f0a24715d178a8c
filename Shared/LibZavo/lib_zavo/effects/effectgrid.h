#pragma once

#include "pf_bbox.h"         // by value
#include "pf_colorvector.h"  // corner colours by value
#include "pf_rect.h"         // by value
#include "pf_vector2.h"      // corner points by value

#include <functional>

class PF_Raster;
class XGraphics;
struct PF_image;

// The triangle grid that the gradient effects lay over a shape's bounds in layer
// space: the effect colours each corner of every cell, the grid projects the
// corners through the drawing context and fills the triangles into the scratch
// image; Composite then lays the scratch image onto the context's target.
class EffectGrid {
public:
    struct Corner {
        PF_Vector2 point;  // layer space; the effect may move it (deformation)
        float u = 0.0f;    // the fill callback's parameter (also taken as v)
        PF_ColorVector colour{1.0f, 1.0f, 1.0f, 1.0f};
    };
    // Colours (and may move) a corner; it arrives with the previous corner's colour.
    using CornerFunction = std::function<void(Corner&)>;
    // Adjusts the three corners of a triangle just before it is filled.
    using TriangleFunction = std::function<void(Corner*)>;

    enum class Blend {
        kOver,  // by the scratch alpha, the target's alpha kept
        kMin,   // the scratch colour and the smaller alpha
        kMask,  // as kOver, transparent target pixels untouched
    };

    // The bounds' box enlarged by 15 %, in cx by cy cells (not rounded).
    EffectGrid(const PF_BBox& bounds, float cx, float cy);

    // Fills every cell as two triangles into the raster (bound to the scratch
    // image, which shares the target's pixel coordinates) with fill `type`.
    void Draw(const XGraphics& g, PF_Raster& raster, int type, const CornerFunction& corner,
              const TriangleFunction& triangle) const;

    // The scratch image's pixels under the area; false when the area misses it.
    static bool WorkView(const PF_image& scratch, PF_Rect area, PF_image* work);
    // Scratch pixel (x, y) onto target pixel (x, y) over the area limited to the target.
    static void Composite(const XGraphics& g, const PF_image& scratch, PF_Rect area, Blend blend);

private:
    void Fill(PF_Raster& raster, int type, const Corner& a, const Corner& b, const Corner& c,
              const PF_Vector2* pixels, const TriangleFunction& triangle) const;

    float fLeft = 0.0f;
    float fTop = 0.0f;
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    float fDu = 0.0f;
    float fDv = 0.0f;
};
