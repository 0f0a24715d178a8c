#include "crc/crc32.h"

#include <cstring>
#include <immintrin.h>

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

__m128i load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The lane times x^k mod P, plus the next 16 bytes.
__attribute__((target("pclmul"))) __m128i fold(__m128i lane, __m128i constants, __m128i next)
{
    __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Carry-less multiplication folds 64 bytes at a time into four 128-bit lanes,
// then into one, then reduces it to the 32-bit register (Barrett reduction).
// The constants are x^k mod P for the fold distances, and P and its inverse,
// all bit-reflected like the CRC itself. Needs n >= 64 and n a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t fold_register(std::uint32_t reg, const unsigned char* p, std::size_t n)
{
    const __m128i fold_64 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i fold_16 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i fold_8 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low_32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64, n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold(x1, fold_64, load(p));
        x2 = fold(x2, fold_64, load(p + 16));
        x3 = fold(x3, fold_64, load(p + 32));
        x4 = fold(x4, fold_64, load(p + 48));
    }
    x1 = fold(x1, fold_16, x2);
    x1 = fold(x1, fold_16, x3);
    x1 = fold(x1, fold_16, x4);
    for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, fold_16, load(p));

    // 128 bits to 64, then to 32 plus the reduction's input.
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold_16, 0x10));
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low_32), fold_8, 0x00));
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low_32), barrett, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low_32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

bool can_fold()
{
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

// Long runs go through the folding, their last bytes (and short runs) through the tables.
std::uint32_t update_any(std::uint32_t reg, const unsigned char* p, std::size_t n)
{
    if (n >= 64 && can_fold()) {
        std::size_t folded = n & ~std::size_t(15);
        reg = fold_register(reg, p, folded);
        p += folded, n -= folded;
    }
    return update_register(reg, p, n);
}

}  // namespace

const std::uint32_t* crc32_table()
{
    return the_tables().t[0];
}

std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::size_t n)
{
    if (n == 0) return crc;
    return ~update_any(~crc, static_cast<const unsigned char*>(bytes), n);
}

void zip_digest::begin()
{
    _ended = false;
    _register = 0xFFFFFFFFu;
}

void zip_digest::update(const char* bytes, std::size_t n)
{
    _register = update_any(_register, reinterpret_cast<const unsigned char*>(bytes), n);
}

void zip_digest::end()
{
    if (_ended) return;
    _ended = true;
    _result = ~_register;
    for (int i = 0; i < 4; ++i) _value[i] = static_cast<unsigned char>(_result >> (24 - 8 * i));
}

}  // namespace crc
