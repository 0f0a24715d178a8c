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

// Level 0 of one source row: its alpha bytes between margins of the
// identity, so that pixels outside the image take no part.
template <class Rank>
void FirstLevel(const PF_image* src, int y, int r, int stride, uint8_t* level)
{
    std::fill(level, level + stride, Rank::kIdentity);
    const uint8_t* row = src->fPixels + static_cast<size_t>(y) * src->fRowBytes;
    for (int x = 0; x < src->fWidth; ++x)
        level[r + x] = row[4 * x + kAlpha];
}

// The rank values over windows of half width w from those of half width
// w - 1 (`below`, which for w == 1 is level 0): the two windows beside it
// cover it, and for w == 1 the middle pixel too.
template <class Rank>
void NextLevel(const uint8_t* below, int w, int stride, uint8_t* level)
{
    level[0] = level[stride - 1] = Rank::kIdentity;
    PickPairs<Rank>(level + 1, below, below + 2, stride - 2);
    if (w == 1)
        PickInto<Rank>(level + 1, below + 1, stride - 2);
}

// The output rows that source rows still reach, row y at slot y % slots: at
// most 2r + 1 of them, never more than the image has.
template <class Rank>
class OutputRows {
public:
    OutputRows(const PF_image* dst, int r)
        : fDst(dst), fSlots(static_cast<int>(std::min<int64_t>(2 * static_cast<int64_t>(r) + 1, dst->fHeight))),
          fBytes(static_cast<size_t>(fSlots) * dst->fWidth)
    {
    }

    void Start(int y)
    {
        if (y < fDst->fHeight)
            std::fill_n(Row(y), fDst->fWidth, Rank::kIdentity);
    }
    void Take(int y, const uint8_t* values)
    {
        if (y >= 0 && y < fDst->fHeight)
            PickInto<Rank>(Row(y), values, fDst->fWidth);
    }
    void Finish(int y)
    {
        if (y < 0)
            return;
        const uint8_t* values = Row(y);
        uint8_t* row = fDst->fPixels + static_cast<size_t>(y) * fDst->fRowBytes;
        for (int x = 0; x < fDst->fWidth; ++x)
            row[4 * x + kAlpha] = values[x];
    }

private:
    uint8_t* Row(int y) { return fBytes.data() + static_cast<size_t>(y % fSlots) * fDst->fWidth; }

    const PF_image* fDst;
    int fSlots;
    std::vector<uint8_t> fBytes;
};

// Half width of the disc's span at each row offset 0..r; it never grows with
// the offset.
std::vector<int> SpanTable(int r)
{
    std::vector<int> span(static_cast<size_t>(r) + 1);
    for (int dy = 0; dy <= r; ++dy)
        span[dy] = static_cast<int>(std::floor(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy)));
    return span;
}

// Each source row, level by level, goes into the output rows whose disc spans
// it with that half width, so only two levels live at a time.
template <class Rank>
void DiscFilter(const PF_image* src, const PF_image* dst, int radius)
{
    if (!src || !dst || src->fDepth != 32 || dst->fDepth != 32 || src->fWidth != dst->fWidth ||
        src->fHeight != dst->fHeight || src->fPixels == dst->fPixels || src->fWidth <= 0 || src->fHeight <= 0)
        return;
    const int width = src->fWidth;
    const int height = src->fHeight;
    // A disc wider than the image's width plus height reaches every pixel from every pixel.
    const int r = static_cast<int>(std::clamp<int64_t>(radius, 0, static_cast<int64_t>(width) + height));
    const int stride = width + 2 * r;
    const std::vector<int> span = SpanTable(r);
    std::vector<uint8_t> below(stride), level(stride);
    OutputRows<Rank> out(dst, r);
    for (int y = 0; y <= std::min(r, height - 1); ++y)
        out.Start(y);
    for (int sy = 0; sy < height; ++sy) {
        if (sy > 0)
            out.Start(sy + r);
        FirstLevel<Rank>(src, sy, r, stride, level.data());
        int dy = r;
        for (int w = 0; dy >= 0; ++w) {
            if (w > 0) {
                std::swap(below, level);
                NextLevel<Rank>(below.data(), w, stride, level.data());
            }
            for (; dy >= 0 && span[dy] == w; --dy) {
                out.Take(sy - dy, level.data() + r);
                if (dy > 0)
                    out.Take(sy + dy, level.data() + r);
            }
        }
        out.Finish(sy - r);
    }
    for (int y = std::max(0, height - r); y < height; ++y)
        out.Finish(y);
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
