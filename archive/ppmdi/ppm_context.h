#pragma once
// The two records the PPMd model keeps inside its memory block, laid out as
// variant I lays them out so that every implementation runs out of memory at the
// same point: a context fills one 12-byte unit, a symbol state 6 bytes. A
// context with a single symbol keeps that state in place of its frequency total
// and state reference. References are 32-bit offsets into the block, 0 for none.
#include <cstdint>

namespace ppmdi {

struct ppm_state {
    std::uint8_t symbol;
    std::uint8_t freq;  // never 0xFF: the allocator tells free units by that byte
    std::uint16_t successor_low;
    std::uint16_t successor_high;

    std::uint32_t successor() const { return successor_low | static_cast<std::uint32_t>(successor_high) << 16; }
    void set_successor(std::uint32_t ref)
    {
        successor_low = static_cast<std::uint16_t>(ref);
        successor_high = static_cast<std::uint16_t>(ref >> 16);
    }
};

struct ppm_context {
    std::uint8_t num_stats;  // symbols - 1
    std::uint8_t flags;      // never 0xFF, as for states
    std::uint16_t summ_freq;
    std::uint32_t stats;
    std::uint32_t suffix;

    ppm_state* one_state() { return reinterpret_cast<ppm_state*>(&summ_freq); }
};

static_assert(sizeof(ppm_state) == 6);
static_assert(sizeof(ppm_context) == 12);

}  // namespace ppmdi
