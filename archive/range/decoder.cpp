/*
 * Follows the encoder's interval arithmetic to turn code bytes back into counts. After begin, each
 * symbol takes one decode, which leaves the range divided by the total, and then one update, which
 * relies on that division and pulls in further bytes.
 */
#include "range/decoder.h"

#include "basic/exception.h"

namespace range {

namespace {
constexpr std::uint32_t top = 1u << 24;
constexpr std::uint32_t bottom = 1u << 15;
constexpr unsigned tolerated_missing_bytes = 4;
}  // namespace

std::uint32_t decoder::next_byte()
{
    int c = _source->read_char();
    if (c >= 0) {
        _position += 1;
        return static_cast<std::uint32_t>(c);
    }
    if (++_missing > tolerated_missing_bytes) throw basic::algorithm_exception("range coder data runs past the end of the stream");
    return 0;
}

void decoder::begin()
{
    _low = 0;
    _range = 0xFFFFFFFFu;
    _code = 0;
    _missing = 0;
    for (int i = 0; i < 4; ++i) _code = (_code << 8) | next_byte();
}

std::uint32_t decoder::decode(std::uint32_t total)
{
    _range /= total;
    // Damaged data can yield total or more, so the caller has to check the count.
    return (_code - _low) / _range;
}

void decoder::update(std::uint32_t low_count, std::uint32_t high_count)
{
    _low += low_count * _range;
    _range *= high_count - low_count;
    normalize();
}

void decoder::normalize()
{
    // These steps must match the encoder's exactly, or the two intervals drift apart.
    for (;;) {
        if ((_low ^ (_low + _range)) >= top) {
            if (_range >= bottom) return;
            _range = (0u - _low) & (bottom - 1);
        }
        _code = (_code << 8) | next_byte();
        _low <<= 8;
        _range <<= 8;
    }
}

}  // namespace range
