#pragma once
#include <algorithm>
#include <cmath>

#include "pf_vector2.h"
#include "pf_vector3.h"

#include <cstdint>

// Arc-length table of one cubic Bezier, made by PF_Math::ComputeCurveSpacing and read by
// PF_Math::BezierDistanceToTVal. Owned by the caller, who deletes both arrays (delete[])
// and then the record.
struct PF_CurveSpacing {
    int32_t fCount;    // sampled intervals n
    float fTotal;      // length of the whole curve
    float* fTValues;   // n + 1 curve parameters, entry i is i / n
    float* fLengths;   // n + 1 cumulative chord lengths, entry 0 is 0
};

// Numeric routines shared by the animation channels, the drawing interface and the
// effects, all in single precision. Callable from any thread.
class PF_Math {
public:
    PF_Math() = delete;

    // The value at time x of the cubic Bezier with control points p0 to p3 in the
    // (time, value) plane.
    static float SplineInterp(float x, const PF_Vector2& p0, const PF_Vector2& p1, const PF_Vector2& p2,
                              const PF_Vector2& p3);
    // The value at time x between the keys p1 and p2, shaped by their neighbours p0 and
    // p3; it never leaves the range between p1.y and p2.y.
    static float SplineInterp4(float x, const PF_Vector2& p0, const PF_Vector2& p1, const PF_Vector2& p2,
                               const PF_Vector2& p3);
    // SplineInterp4 in its two steps, for callers that keep the first: the inner
    // control values c1 and c2, which depend on the points only, and the cubic
    // from p1.y to p2.y at u = (x - p1.x) / (p2.x - p1.x).
    static void SplineInterp4Controls(const PF_Vector2& p0, const PF_Vector2& p1, const PF_Vector2& p2,
                                      const PF_Vector2& p3, float& c1, float& c2);
    static float SplineInterp4Cubic(float u, float y1, float c1, float c2, float y2);

    // Value noise in [-amplitude, amplitude] over a lattice that repeats every 32 units
    // of p * frequency. The lattice is filled once, on the first call with an audible
    // amplitude, from a fixed seed of its own.
    static float Noise(PF_Vector3 p, float amplitude, float frequency);
    // Per component, the sum of absolute noise over octaves.
    static PF_Vector3 TurbulenceVector(PF_Vector3 p, float amplitude, float frequency);
    // Sums of absolute noise over octaves, centred on zero, in a slice chosen by seed.
    static PF_Vector2 TurbulenceVector2D(const PF_Vector2& p, float amplitude, float frequency, int seed);

    // Arc-length table of the cubic Bezier points[0] to points[3] sampled at count
    // intervals; a count below 1 gives a table without intervals. Owned by the caller.
    static PF_CurveSpacing* ComputeCurveSpacing(int count, const PF_Vector2* points);
    // The curve parameter at distance along the curve of table (a PF_CurveSpacing);
    // points is not read. Beyond the table: 0 for a distance below 0.000001, else 1.
    static float BezierDistanceToTVal(float distance, const PF_Vector2* points, const void* table);
};

// Inline: channel evaluation runs it for every smooth value.
inline float PF_Math::SplineInterp4(float x, const PF_Vector2& p0, const PF_Vector2& p1, const PF_Vector2& p2,
                                    const PF_Vector2& p3)
{
    float c1;
    float c2;
    SplineInterp4Controls(p0, p1, p2, p3, c1, c2);
    return SplineInterp4Cubic((x - p1.x) / (p2.x - p1.x), p1.y, c1, c2, p2.y);
}

inline void PF_Math::SplineInterp4Controls(const PF_Vector2& p0, const PF_Vector2& p1, const PF_Vector2& p2,
                                           const PF_Vector2& p3, float& c1, float& c2)
{
    constexpr float k = 1.0f / 3.0f;
    constexpr float s = 0.333333f;
    // Keys of equal value, and neighbours equal to their keys, are the rare cases:
    // marked so, the common one runs straight through.
    if (std::fabs(p2.y - p1.y) < 1e-6f) [[unlikely]] {
        c1 = p1.y + (p2.y - p1.y) * k;
        c2 = p2.y - (p2.y - p1.y) * k;
    } else {
        // A neighbour with the same value as its key gives a flat tangent on that side.
        if (std::fabs(p1.y - p0.y) < 1e-6f) [[unlikely]]
            c1 = p1.y + (p1.y - p0.y) * k;
        else
            c1 = p1.y + (p2.x - p1.x) * s * (p2.y - p0.y) / (p2.x - p0.x);
        if (std::fabs(p3.y - p2.y) < 1e-6f) [[unlikely]]
            c2 = p2.y - (p3.y - p2.y) * k;
        else
            c2 = p2.y - (p2.x - p1.x) * s * (p3.y - p1.y) / (p3.x - p1.x);
    }
    const float low = std::min(p1.y, p2.y);
    const float high = std::max(p1.y, p2.y);
    c1 = std::clamp(c1, low, high);
    c2 = std::clamp(c2, low, high);
}

inline float PF_Math::SplineInterp4Cubic(float u, float y1, float c1, float c2, float y2)
{
    const float w = 1.0f - u;
    return w * w * w * y1 + 3.0f * u * w * w * c1 + 3.0f * u * u * w * c2 + u * u * u * y2;
}
