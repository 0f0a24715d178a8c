#include "crc/crc32.h"

#include <cstring>

namespace crc {

namespace {

// Eight tables for slicing-by-8: table k gives the effect of a byte followed by k zero bytes.
struct tables {
    std::uint32_t t[8][256];
    tables()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

const tables& the_tables()
{
    static const tables instance;
    return instance;
}

std::uint32_t update_register(std::uint32_t reg, const unsigned char* p, std::size_t n)
{
    const tables& tb = the_tables();
    while (n && (reinterpret_cast<std::uintptr_t>(p) & 7)) {
        reg = (reg >> 8) ^ tb.t[0][(reg ^ *p++) & 0xFF];
        --n;
    }
    while (n >= 8) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= reg;  // little-endian machine
        reg = tb.t[7][lo & 0xFF] ^ tb.t[6][(lo >> 8) & 0xFF] ^ tb.t[5][(lo >> 16) & 0xFF] ^ tb.t[4][lo >> 24] ^
              tb.t[3][hi & 0xFF] ^ tb.t[2][(hi >> 8) & 0xFF] ^ tb.t[1][(hi >> 16) & 0xFF] ^ tb.t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) reg = (reg >> 8) ^ tb.t[0][(reg ^ *p++) & 0xFF];
    return reg;
}

}  // namespace

const std::uint32_t* crc32_table()
{
    return the_tables().t[0];
}

std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::size_t n)
{
    if (n == 0) return crc;
    return ~update_register(~crc, static_cast<const unsigned char*>(bytes), n);
}

void zip_digest::begin()
{
    _ended = false;
    _register = 0xFFFFFFFFu;
}

void zip_digest::update(const char* bytes, std::size_t n)
{
    _register = update_register(_register, reinterpret_cast<const unsigned char*>(bytes), n);
}

void zip_digest::end()
{
    if (_ended) return;
    _ended = true;
    _result = ~_register;
    for (int i = 0; i < 4; ++i) _value[i] = static_cast<unsigned char>(_result >> (24 - 8 * i));
}

}  // namespace crc
