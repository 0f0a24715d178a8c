/*
 * Fills buffers from a 48-bit linear congruential state, each step giving its upper 32 bits.
 */
#include "nio/sudo_input.h"

namespace nio {

std::uint32_t sudo_input::step()
{
    _state = (_state * 0x5DEECE66Dull + 11) & 0xFFFFFFFFFFFFull;
    return static_cast<std::uint32_t>(_state >> 16);
}

std::size_t sudo_input::_read(char* buffer, std::size_t n)
{
    for (std::size_t i = 0; i < n; i += 4) {
        std::uint32_t bits = step();
        // Unused bytes of a step are dropped: reading 5 bytes takes two steps, so read sizes
        // affect the sequence.
        for (std::size_t k = 0; k < 4 && i + k < n; ++k) buffer[i + k] = static_cast<char>(bits >> (8 * k));
    }
    _position += n;
    return n;
}

}  // namespace nio
