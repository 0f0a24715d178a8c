#pragma once
// Helpers shared by the source files of PF_Graphics; not for other callers.
#include "pf_saturate_p.h"
#include "pf_vector2.h"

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

}  // namespace pf_graphics_detail
