/*
 * Computes SHA-1 over a stream of bytes. update gathers them into 64-byte blocks for compress,
 * which mixes each block into the five chaining words, and end pads the message and stores the
 * 20-byte value. _bits counts the message so far and also tells how full _block is. Since end
 * zeroes the chaining words, begin must run before the next message.
 */
#include "sha/digest.h"

#include <algorithm>
#include <cstring>

namespace sha {

namespace {

std::uint32_t rotl(std::uint32_t x, int n)
{
    // n must lie between 1 and 31: at 0 the right shift would be by 32, which is undefined for a
    // 32-bit value.
    return (x << n) | (x >> (32 - n));
}

std::uint32_t load_be(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

void wipe_memory(void* memory, std::size_t n)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(memory);
    while (n--) *p++ = 0;
}

digest::~digest()
{
    wipe();
}

void digest::wipe()
{
    wipe_memory(_h, sizeof _h);
    wipe_memory(&_bits, sizeof _bits);
    wipe_memory(_block, sizeof _block);
}

void digest::begin()
{
    _h[0] = 0x67452301u;
    _h[1] = 0xEFCDAB89u;
    _h[2] = 0x98BADCFEu;
    _h[3] = 0x10325476u;
    _h[4] = 0xC3D2E1F0u;
    _bits = 0;
}

void digest::compress(const unsigned char* block)
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = load_be(block + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = _h[0], b = _h[1], c = _h[2], d = _h[3], e = _h[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d), k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d, k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d, k = 0xCA62C1D6u;
        }
        std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d, d = c, c = rotl(b, 30), b = a, a = t;
    }
    _h[0] += a, _h[1] += b, _h[2] += c, _h[3] += d, _h[4] += e;
    wipe_memory(w, sizeof w);
}

void digest::update(const char* bytes, std::size_t n)
{
    if (n == 0) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    // The fill of _block is derived, not stored: after 70 bytes _bits is 560, and 560 / 8 % 64
    // gives 6 waiting bytes.
    std::size_t used = static_cast<std::size_t>((_bits / 8) % 64);
    _bits += std::uint64_t(n) * 8;
    if (used) {
        std::size_t take = std::min(n, 64 - used);
        std::memcpy(_block + used, p, take);
        p += take, n -= take, used += take;
        if (used < 64) return;
        compress(_block);
    }
    for (; n >= 64; p += 64, n -= 64) compress(p);
    if (n) std::memcpy(_block, p, n);
}

void digest::end()
{
    // Saved first, because the update call below adds the padding to _bits.
    std::uint64_t bits = _bits;
    unsigned char pad[72] = {0x80};
    std::size_t used = static_cast<std::size_t>((bits / 8) % 64);
    // Pads up to 56 modulo 64 so that the 8 length bytes complete a block. With 3 bytes used, 53
    // are added; with 60 used there is no room left, so 60 are added and the padding runs into a
    // second block. The longest case, 56 used, needs 64 + 8 bytes and just fills pad.
    std::size_t pad_length = (used < 56 ? 56 : 120) - used;
    for (int i = 0; i < 8; ++i) pad[pad_length + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    update(reinterpret_cast<const char*>(pad), pad_length + 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) _value[4 * i + j] = static_cast<unsigned char>(_h[i] >> (24 - 8 * j));
    wipe();
}

}  // namespace sha
