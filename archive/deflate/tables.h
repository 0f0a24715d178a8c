#pragma once
// Length and distance slots of deflate (RFC 1951), with deflate64's distance
// slots 30 and 31 and further slots up to 49 for windows of up to 2^25 bytes.
#include <cstdint>

namespace deflate {

constexpr unsigned length_slots = 29;
constexpr unsigned distance_slots = 50;

extern const unsigned char* const length_slot_bits;       // [length_slots]
extern const std::uint16_t* const length_slot_start;      // [length_slots] first (length - 3) of each slot
extern const unsigned char* const length_slot_index;      // [256] slot of each (length - 3)
extern const unsigned char* const distance_slot_bits;     // [distance_slots]
extern const std::uint32_t* const distance_slot_start;    // [distance_slots] first (distance - 1) of each slot
extern const unsigned char* const distance_slot_index;    // [256] slot of each (distance - 1) below 256
extern const unsigned char secondary_map[19];                  // order of the code-length code lengths

inline unsigned distance_slot(std::uint32_t d)  // d = distance - 1
{
    if (d < 256) return distance_slot_index[d];
    if (d < 32768) return distance_slot_index[d >> 7] + 14;
    if (d < 4194304) return distance_slot_index[d >> 14] + 28;
    return distance_slot_index[d >> 21] + 42;
}

}  // namespace deflate
