#include "pf_toolkitpixels_qt.h"

#include <bit>
#include <cstring>

namespace {

// Four pixels in one of the compiler's portable vectors.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

// A native word (or four) of a, r, g, b bytes in the toolkit's order. Shifts
// and masks rather than a byte swap, so that four pixels go at once anywhere.
template <typename Words>
Words ToToolkitOrder(Words w)
{
    if constexpr (std::endian::native == std::endian::big)
        return w | 0xff000000u;
    else
        return 0xff000000u | ((w << 8) & 0x00ff0000u) | ((w >> 8) & 0x0000ff00u) | (w >> 24);
}

}  // namespace

void PFi_ToToolkitPixelsPortable(const uint8_t* from, uint32_t* to, int count)
{
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        Pixels4 words;
        std::memcpy(&words, from + 4 * x, sizeof words);
        words = ToToolkitOrder(words);
        std::memcpy(to + x, &words, sizeof words);
    }
    for (; x < count; ++x) {
        uint32_t word;
        std::memcpy(&word, from + 4 * x, sizeof word);
        to[x] = ToToolkitOrder(word);
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
namespace {

using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Pixels8 = uint32_t __attribute__((vector_size(32)));

// Eight pixels at once, each one's bytes reversed by one byte shuffle: as fast
// as a plain copy of the rows. The last few pixels are done here as well, as
// a call into code of the other instruction set at every row stalls.
__attribute__((target("avx2"))) void ToToolkitPixelsShuffled(const uint8_t* from, uint32_t* to, int count)
{
    const Bytes32 reverse = {3,  2,  1,  0,  7,  6,  5,  4,  11, 10, 9,  8,  15, 14, 13, 12,
                             19, 18, 17, 16, 23, 22, 21, 20, 27, 26, 25, 24, 31, 30, 29, 28};
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        Bytes32 bytes;
        std::memcpy(&bytes, from + 4 * x, sizeof bytes);
        bytes = __builtin_shuffle(bytes, reverse);
        Pixels8 words;
        std::memcpy(&words, &bytes, sizeof words);
        words |= 0xff000000u;
        std::memcpy(to + x, &words, sizeof words);
    }
    for (; x < count; ++x) {
        uint32_t word;
        std::memcpy(&word, from + 4 * x, sizeof word);
        to[x] = __builtin_bswap32(word) | 0xff000000u;
    }
}

}  // namespace

void PFi_ToToolkitPixels(const uint8_t* from, uint32_t* to, int count)
{
    static const bool shuffles = __builtin_cpu_supports("avx2");
    if (shuffles)
        ToToolkitPixelsShuffled(from, to, count);
    else
        PFi_ToToolkitPixelsPortable(from, to, count);
}
#else
void PFi_ToToolkitPixels(const uint8_t* from, uint32_t* to, int count)
{
    PFi_ToToolkitPixelsPortable(from, to, count);
}
#endif
