#pragma once
// What one render of an image layer works with, shared by the grid and the
// smart-warp geometry.
#include "imagetrianglefiller.h"
#include "pf_matrix.h"
#include "pf_vector2.h"

#include <algorithm>
#include <limits>

// A point through a matrix with the homogeneous divide (a tiny w scales by
// 1e6), each coordinate kept within +-1e30.
inline PF_Vector2 ProjectPoint(const PF_Matrix& matrix, PF_Vector2 p)
{
    constexpr float kFar = 1e30f;
    const float* m = matrix.m;
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    const float k = w < 1e-6f ? 1e6f : 1.0f / w;
    return PF_Vector2(std::clamp((m[0] * p.x + m[4] * p.y + m[12]) * k, -kFar, kFar),
                      std::clamp((m[1] * p.x + m[5] * p.y + m[13]) * k, -kFar, kFar));
}

// A rest position through a shape's warp matrix, whose homogeneous row is the
// third (points are (x, y, 1, 1)); a tiny w scales by 1e6.
inline PF_Vector2 ThroughWarpMatrix(const PF_Matrix& matrix, PF_Vector2 p)
{
    constexpr float kFar = 1e30f;
    const float* q = matrix.m;
    const float w = q[2] * p.x + q[6] * p.y + q[10] + q[14];
    const float k = w < 1e-6f ? 1e6f : 1.0f / w;
    return PF_Vector2(std::clamp((q[0] * p.x + q[4] * p.y + q[8] + q[12]) * k, -kFar, kFar),
                      std::clamp((q[1] * p.x + q[5] * p.y + q[9] + q[13]) * k, -kFar, kFar));
}

// A side of the picture as the smart warp divides by it: only a side too small
// to divide by stands in as 0.01; a narrow picture keeps its own width.
inline float SmartWarpExtent(float side)
{
    return side < 1e-6f ? 0.01f : side;
}

// Held within +-2^28, far off any image, so that the triangle filler may double
// and subtract corners in int: a picture a document makes huge lands its corners
// past that, and NaN at the low end.
inline int RoundHalfAway(float v)
{
    constexpr float kFar = 268435456.0f;
    v = v > -kFar ? std::min(v, kFar) : -kFar;
    return v > 0.0f ? static_cast<int>(v + 0.5f) : -static_cast<int>(0.5f - v);
}

// What one render call works with.
struct ImageGridRun {
    PF_Matrix top;       // the drawing context's matrix: layer units to frame pixels
    int padding = 0;
    int factor = 1;
    int pixelScale = 1;
    int box[4] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                  std::numeric_limits<int>::min()};
    bool drew = false;

    // Layer position to whole pixels of the drawing target; false behind the camera.
    bool Place(PF_Vector2 p, float u, float v, ImageTriangleFiller::Corner& out) const
    {
        const float* m = top.m;
        const float w = m[3] * p.x + m[7] * p.y + m[15];
        if (!(w > 0.0f))
            return false;
        const float x = (m[0] * p.x + m[4] * p.y + m[12]) / w;
        const float y = (m[1] * p.x + m[5] * p.y + m[13]) / w;
        out.x = RoundHalfAway((x - static_cast<float>(padding)) * static_cast<float>(factor)) / pixelScale;
        out.y = RoundHalfAway((y - static_cast<float>(padding)) * static_cast<float>(factor)) / pixelScale;
        out.u = u;
        out.v = v;
        return true;
    }

    void Triangle(ImageTriangleFiller& filler, const ImageTriangleFiller::Corner& a,
                  const ImageTriangleFiller::Corner& b, const ImageTriangleFiller::Corner& c)
    {
        if (!filler.Fill(a, b, c))
            return;
        drew = true;
        for (const ImageTriangleFiller::Corner* p : {&a, &b, &c}) {
            box[0] = std::min(box[0], p->x);
            box[1] = std::min(box[1], p->y);
            box[2] = std::max(box[2], p->x);
            box[3] = std::max(box[3], p->y);
        }
    }
};

