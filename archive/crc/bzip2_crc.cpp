/*
 * Computes the bzip2 checksum a byte at a time through a 256-entry table built on first use.
 * begin() resets the register, update() feeds each byte in at its top end, and end() inverts it
 * and stores the value most significant byte first.
 */
#include "crc/bzip2_crc.h"

namespace crc {

const std::uint32_t* bzip2_digest::table()
{
    static const struct built {
        std::uint32_t t[256];
        built()
        {
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i << 24;
                for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
                t[i] = c;
            }
        }
    } instance;
    return instance.t;
}

void bzip2_digest::begin()
{
    _ended = false;
    _register = 0xFFFFFFFFu;
}

void bzip2_digest::update(const char* bytes, std::size_t n)
{
    const std::uint32_t* t = table();
    for (std::size_t i = 0; i < n; ++i)
        _register = (_register << 8) ^ t[(_register >> 24) ^ static_cast<unsigned char>(bytes[i])];
}

void bzip2_digest::end()
{
    // A repeated end() keeps the first result until begin() clears the flag.
    if (_ended) return;
    _ended = true;
    _result = ~_register;
    for (int i = 0; i < 4; ++i) _value[i] = static_cast<unsigned char>(_result >> (24 - 8 * i));
}

}  // namespace crc
