#pragma once
// Helpers shared by the brush and profile stroke files of XGraphics; not for other callers.
#include "pf_matrix.h"
#include "pf_vector2.h"
#include "xgraphics.h"

#include <cstdint>

namespace xgraphics_detail {

struct Homogeneous {
    float x, y, z, w;
};

// (x, y, 0, 1) through the matrix, without division.
inline Homogeneous Project(const PF_Matrix& matrix, float x, float y)
{
    const float* m = matrix.m;
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[2] * x + m[6] * y + m[14],
            m[3] * x + m[7] * y + m[15]};
}

// Widths ease between their two ends.
inline float Smoothstep(float t)
{
    return 3.0f * t * t - 2.0f * t * t * t;
}

// A quarter turn counter-clockwise with the single-precision cosine and sine of
// a right angle, as every dab corner and stroke normal is turned.
inline PF_Vector2 QuarterTurn(PF_Vector2 v)
{
    constexpr float kCos = -4.371139e-08f;
    return PF_Vector2(v.x * kCos - v.y, v.y * kCos + v.x);
}

}  // namespace xgraphics_detail

// How the dabs of one brush call are textured: the texture columns (swapped
// under a mirroring transform, so brush images never appear mirrored) and the
// frames of a vertical frame strip.
struct XGraphics::BrushDabs {
    float u0 = 1.0f, u1 = 0.0f;
    float fv = 1.0f;  // height of one frame, as a fraction of the texture
    int frames = 0;   // square frames stacked in the texture
    int counter = 0;  // next frame in sequential order
    bool randomOrder = false;
};

// The caller's settings of one brush stroke.
struct XGraphics::BrushStroke {
    float startWidth, endWidth;  // target pixels
    bool align;                  // dabs turn along the curve
    float jitter;                // radians of random turn, or the fixed turn with drift
    float drift;                 // radians of turn over the whole stroke
    float strokeStart, strokeEnd;  // this piece's fractions of the whole stroke
    float low, high;             // curve parameters between which dabs are stamped
};
