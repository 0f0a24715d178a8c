#include "nio/bit_output.h"

namespace nio {

void bit_output::spill()
{
    if (_fill > _capacity - 8) {
        std::size_t n = _fill;
        _fill = 0;  // a failing sink must not see the same bytes twice
        _sink->write(reinterpret_cast<const char*>(_bytes), n);
    }
    // All eight bytes are stored at once; only the whole ones count.
    for (int i = 0; i < 8; ++i) _bytes[_fill + i] = static_cast<unsigned char>(_bits >> (8 * i));
    int whole = _count / 8;
    _fill += static_cast<std::size_t>(whole);
    _bits = whole == 8 ? 0 : _bits >> (8 * whole);
    _count -= 8 * whole;
}

void bit_output::drain()
{
    spill();
    if (_fill == 0) return;
    std::size_t n = _fill;
    _fill = 0;
    _sink->write(reinterpret_cast<const char*>(_bytes), n);
}

void bit_output::align()
{
    if (_count & 7) _count += 8 - (_count & 7);
    drain();
}

void bit_output::write(const char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) write_bits(static_cast<unsigned char>(bytes[i]), 8);
    _position += n;
}

}  // namespace nio
