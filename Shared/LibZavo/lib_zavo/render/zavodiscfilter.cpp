#include "zavodiscfilter.h"

#include "pf_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kAlpha = 0;

struct Max {
    static constexpr uint8_t kIdentity = 0;
    static uint8_t Pick(uint8_t a, uint8_t b) { return std::max(a, b); }
};

struct Min {
    static constexpr uint8_t kIdentity = 255;
    static uint8_t Pick(uint8_t a, uint8_t b) { return std::min(a, b); }
};

// Runs of bytes go in blocks of a fixed length, which the compiler turns into
// whole-vector operations; the rest goes one by one.
constexpr int kBlock = 32;

// out[i] = Pick(a[i], b[i]); out shares no bytes with a or b.
template <class Rank>
void PickPairs(uint8_t* __restrict out, const uint8_t* __restrict a, const uint8_t* __restrict b, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int k = 0; k < kBlock; ++k)
            out[i + k] = Rank::Pick(a[i + k], b[i + k]);
    for (; i < n; ++i)
        out[i] = Rank::Pick(a[i], b[i]);
}

// out[i] = Pick(out[i], b[i]); b shares no bytes with out.
template <class Rank>
void PickInto(uint8_t* __restrict out, const uint8_t* __restrict b, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int k = 0; k < kBlock; ++k)
            out[i + k] = Rank::Pick(out[i + k], b[i + k]);
    for (; i < n; ++i)
        out[i] = Rank::Pick(out[i], b[i]);
}

// The rank values of one source row over windows of every half width 0..r,
// level w at levels[w * stride + r + x]; the margins hold the identity so that
// pixels outside the image take no part.
template <class Rank>
void BuildLevels(const PF_image* src, int y, int r, int stride, uint8_t* levels)
{
    const int width = src->fWidth;
    uint8_t* level0 = levels;
    std::fill(level0, level0 + stride, Rank::kIdentity);
    const uint8_t* row = src->fPixels + static_cast<size_t>(y) * src->fRowBytes;
    for (int x = 0; x < width; ++x)
        level0[r + x] = row[4 * x + kAlpha];
    for (int w = 1; w <= r; ++w) {
        const uint8_t* below = levels + static_cast<size_t>(w - 1) * stride;
        uint8_t* level = levels + static_cast<size_t>(w) * stride;
        level[0] = level[stride - 1] = Rank::kIdentity;
        PickPairs<Rank>(level + 1, below, below + 2, stride - 2);
        if (w == 1)
            PickInto<Rank>(level + 1, below + 1, stride - 2);
    }
}

template <class Rank>
void DiscFilter(const PF_image* src, const PF_image* dst, int radius)
{
    if (!src || !dst || src->fDepth != 32 || dst->fDepth != 32 || src->fWidth != dst->fWidth ||
        src->fHeight != dst->fHeight || src->fPixels == dst->fPixels || src->fWidth <= 0 || src->fHeight <= 0)
        return;
    const int r = std::max(radius, 0);
    const int width = src->fWidth;
    const int height = src->fHeight;
    const int stride = width + 2 * r;
    // Half width of the disc's span at each row offset.
    std::vector<int> span(2 * r + 1);
    for (int dy = -r; dy <= r; ++dy)
        span[dy + r] = static_cast<int>(std::floor(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy)));
    // A ring of the levels of the 2r + 1 source rows around the output row.
    const int ring = 2 * r + 1;
    const size_t rowLevels = static_cast<size_t>(r + 1) * stride;
    std::vector<uint8_t> levels(rowLevels * ring);
    std::vector<int> built(ring, -1);
    std::vector<uint8_t> out(width);
    for (int y = 0; y < height; ++y) {
        std::fill(out.begin(), out.end(), Rank::kIdentity);
        for (int dy = -r; dy <= r; ++dy) {
            const int sy = y + dy;
            if (sy < 0 || sy >= height)
                continue;
            const int slot = sy % ring;
            uint8_t* rowBase = levels.data() + static_cast<size_t>(slot) * rowLevels;
            if (built[slot] != sy) {
                BuildLevels<Rank>(src, sy, r, stride, rowBase);
                built[slot] = sy;
            }
            PickInto<Rank>(out.data(), rowBase + static_cast<size_t>(span[dy + r]) * stride + r, width);
        }
        uint8_t* row = dst->fPixels + static_cast<size_t>(y) * dst->fRowBytes;
        for (int x = 0; x < width; ++x)
            row[4 * x + kAlpha] = out[x];
    }
}

}  // namespace

void ZavoDiscFilter::AlphaMax(const PF_image* src, const PF_image* dst, int radius)
{
    DiscFilter<Max>(src, dst, radius);
}

void ZavoDiscFilter::AlphaMin(const PF_image* src, const PF_image* dst, int radius)
{
    DiscFilter<Min>(src, dst, radius);
}
