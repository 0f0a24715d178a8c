#pragma once
// Helpers shared by the source files of PF_Graphics; not for other callers.
#include "pf_saturate_p.h"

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

}  // namespace pf_graphics_detail
