#include "nio/bit_output.h"

namespace nio {

void bit_output::drain()
{
    char bytes[8];
    int n = 0;
    while (_count >= 8) {
        bytes[n++] = static_cast<char>(_bits & 0xFF);
        _bits >>= 8;
        _count -= 8;
    }
    if (n) _sink->write(bytes, n);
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
