/*
 * Narrows an interval for each symbol and writes its top bytes to the sink as they settle. begin
 * comes first, and end must follow the last symbol to push out the rest of low.
 */
#include "range/encoder.h"

namespace range {

namespace {
constexpr std::uint32_t top = 1u << 24;
constexpr std::uint32_t bottom = 1u << 15;
}  // namespace

void encoder::begin()
{
    _low = 0;
    _range = 0xFFFFFFFFu;
}

void encoder::normalize()
{
    for (;;) {
        if ((_low ^ (_low + _range)) >= top) {
            if (_range >= bottom) return;
            // With low 0x12FFF000 and range 0x2000, the range becomes 0x1000, so the interval
            // stops at 0x13000000 and 0x12 is settled.
            _range = (0u - _low) & (bottom - 1);
        }
        _sink->write_char(static_cast<char>(_low >> 24));
        _position += 1;
        _low <<= 8;
        _range <<= 8;
    }
}

void encoder::encode(std::uint32_t low_count, std::uint32_t high_count, std::uint32_t total)
{
    _range /= total;
    _low += low_count * _range;
    _range *= high_count - low_count;
    normalize();
}

void encoder::shift_encode(std::uint32_t low_count, std::uint32_t high_count, unsigned shift)
{
    _range >>= shift;
    _low += low_count * _range;
    _range *= high_count - low_count;
    normalize();
}

void encoder::end()
{
    for (int i = 0; i < 4; ++i, _low <<= 8) _sink->write_char(static_cast<char>(_low >> 24));
    _position += 4;
}

}  // namespace range
