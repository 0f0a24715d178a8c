#pragma once
// Helpers shared by the source files of PF_Graphics; not for other callers.
#include "pf_saturate_p.h"
#include "pf_vector2.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pf_graphics_detail {

// Targets and scratch buffers larger than this are refused, so that every
// offset formed from the int32 fields of an image record stays in range.
constexpr int64_t kMaxBufferBytes = INT32_MAX;

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Stores v at `count` consecutive 32-bit pixels from p: the first one, then
// doubling copies of what is written, a handful of block copies a span.
inline void Fill32(uint8_t* p, uint32_t v, size_t count)
{
    if (count == 0)
        return;
    Store32(p, v);
    for (size_t done = 1; done < count;) {
        const size_t more = done < count - done ? done : count - done;
        std::memcpy(p + 4 * done, p, 4 * more);
        done += more;
    }
}

inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// The point at t of the cubic Bezier p[0..3].
inline PF_Vector2 CubicPoint(const PF_Vector2* p, float t)
{
    const float s = 1.0f - t;
    const float a = s * s * s, b = 3.0f * t * s * s, c = 3.0f * t * t * s, d = t * t * t;
    return PF_Vector2(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                      a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
}

// The derivative at t of the cubic Bezier p[0..3]: the curve's direction there.
inline PF_Vector2 CubicDerivative(const PF_Vector2* p, float t)
{
    const float s = 1.0f - t;
    const float a = 3.0f * s * s, b = 6.0f * s * t, c = 3.0f * t * t;
    return PF_Vector2(a * (p[1].x - p[0].x) + b * (p[2].x - p[1].x) + c * (p[3].x - p[2].x),
                      a * (p[1].y - p[0].y) + b * (p[2].y - p[1].y) + c * (p[3].y - p[2].y));
}

// The point at t of a cubic Bezier in homogeneous coordinates: R and Q are any
// records with float x, y, z and w.
template <class R, class Q>
R HomogeneousCubicAt(const Q* q, float t)
{
    const float s = 1.0f - t;
    const float k[4] = {s * s * s, 3.0f * t * s * s, 3.0f * t * t * s, t * t * t};
    R r{0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        r.x += k[i] * q[i].x;
        r.y += k[i] * q[i].y;
        r.z += k[i] * q[i].z;
        r.w += k[i] * q[i].w;
    }
    return r;
}

// The left-hand unit normal of a direction; straight up for a direction too short to have one.
inline PF_Vector2 Normal(PF_Vector2 direction)
{
    const float length = direction.Mag();
    if (!(length >= 1e-6f))
        return PF_Vector2(0.0f, 1.0f);
    return PF_Vector2(-direction.y / length, direction.x / length);
}

// The direction made unit length; straight up for one too short to have a direction.
inline PF_Vector2 UnitOrUp(PF_Vector2 direction)
{
    const float length = direction.Mag();
    if (!(length >= 1e-6f))
        return PF_Vector2(0.0f, 1.0f);
    return direction * (1.0f / length);
}

// Smooth step of a width from its start value to its end value.
inline float Ease(float t)
{
    return 3.0f * t * t - 2.0f * t * t * t;
}

}  // namespace pf_graphics_detail
