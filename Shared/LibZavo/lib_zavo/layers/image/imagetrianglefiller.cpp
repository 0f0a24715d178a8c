#include "imagetrianglefiller.h"

#include "pf_imageops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Twice the signed area of (a, b, p), positions doubled so that pixel centres are whole.
int64_t Edge(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Top-left rule for a triangle of positive area (y down): a pixel centre that
// lies exactly on an edge belongs to the triangle only when the edge is a left
// edge (it runs upwards) or a top edge (it runs to the right along the top).
bool OwnsEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return by < ay || (by == ay && bx > ax);
}

uint32_t Blend(uint32_t texel, uint32_t pixel)
{
    const uint32_t a = texel & 255;
    if (a == 255)
        return texel;
    if (a == 0)
        return pixel;
    const uint32_t keep = 255 - a;
    uint32_t out = (a + ((pixel & 255) * keep + 127) / 255);
    for (int shift = 8; shift <= 24; shift += 8) {
        const uint32_t s = (texel >> shift) & 255;
        const uint32_t d = (pixel >> shift) & 255;
        out |= std::min<uint32_t>(255, (s * a + d * keep + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

ImageTriangleFiller::ImageTriangleFiller(const PF_image& target, const PF_image& texture, bool smooth,
                                         Clearing clearing)
    : fTarget(target), fTexture(texture), fSmooth(smooth)
{
    if (clearing == Clearing::kClearAhead && target.fPixels && target.fHeight > 0)
        fExtents.assign(static_cast<size_t>(target.fHeight), Extent{target.fWidth, -1});
}

// Widens row y's cleared extent over columns first to last, clearing what it
// gains; the extent stays one run, so a gap between it and the new run is
// cleared too.
void ImageTriangleFiller::ClearAhead(uint32_t* row, int y, int first, int last)
{
    Extent& extent = fExtents[static_cast<size_t>(y)];
    if (extent.left > extent.right) {
        std::fill(row + first, row + last + 1, 0u);
        extent = {first, last};
        return;
    }
    if (first < extent.left) {
        std::fill(row + first, row + extent.left, 0u);
        extent.left = first;
    }
    if (last > extent.right) {
        std::fill(row + extent.right + 1, row + last + 1, 0u);
        extent.right = last;
    }
}

namespace {

// Mixes two pairs of 8-bit lanes (bits 0-7 and 16-23) with a weight in 256ths.
inline uint32_t MixLanes(uint32_t a, uint32_t b, uint32_t w)
{
    return ((a * (256 - w) + b * w) >> 8) & 0x00FF00FFu;
}

// Bilinear mix of four opaque texels, weights in 256ths; red and blue travel
// together in one word, alpha and green in another.
[[gnu::always_inline]] inline uint32_t MixOpaque(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t wx, uint32_t wy)
{
    constexpr uint32_t kLanes = 0x00FF00FFu;
    const uint32_t rb = MixLanes(MixLanes((p00 >> 8) & kLanes, (p10 >> 8) & kLanes, wx),
                                 MixLanes((p01 >> 8) & kLanes, (p11 >> 8) & kLanes, wx), wy);
    const uint32_t ag = MixLanes(MixLanes(p00 & kLanes, p10 & kLanes, wx), MixLanes(p01 & kLanes, p11 & kLanes, wx), wy);
    return ag | (rb << 8);
}

// The 2 x 2 texels from (x0, row0) down to row1 when all four are opaque, else
// false. With SSE2 the mix runs in 16-bit lanes, a channel each: every product
// and every sum of two stays below 256 x 256, so the lanes compute what
// MixOpaque computes two channels to a word.
inline bool MixOpaqueAt(const uint32_t* row0, const uint32_t* row1, int64_t x0, uint32_t wx, uint32_t wy,
                        uint32_t* out)
{
#if defined(__SSE2__)
    const __m128i texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x0)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x0)));
    const __m128i opaque = _mm_cmpeq_epi8(texels, _mm_set1_epi8(-1));
    if ((_mm_movemask_epi8(opaque) & 0x1111) != 0x1111)
        return false;
    const __m128i zero = _mm_setzero_si128();
    // Weights for the left and right texel of a pair: 256 - w in the low four lanes, w in the high four.
    const auto pairWeights = [](uint32_t w) {
        const __m128i right = _mm_set1_epi16(static_cast<short>(w));
        const __m128i left = _mm_sub_epi16(_mm_set1_epi16(256), right);
        return _mm_unpacklo_epi64(left, right);
    };
    const auto mixHalves = [](__m128i words, __m128i weights) {
        const __m128i products = _mm_mullo_epi16(words, weights);
        return _mm_srli_epi16(_mm_add_epi16(products, _mm_unpackhi_epi64(products, products)), 8);
    };
    const __m128i across = pairWeights(wx);
    const __m128i top = mixHalves(_mm_unpacklo_epi8(texels, zero), across);
    const __m128i bottom = mixHalves(_mm_unpackhi_epi8(texels, zero), across);
    const __m128i mixed = mixHalves(_mm_unpacklo_epi64(top, bottom), pairWeights(wy));
    *out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
    return true;
#else
    const uint32_t p00 = row0[x0], p10 = row0[x0 + 1], p01 = row1[x0], p11 = row1[x0 + 1];
    if ((p00 & p10 & p01 & p11 & 255) != 255)
        return false;
    *out = MixOpaque(p00, p10, p01, p11, wx, wy);
    return true;
#endif
}

}  // namespace

namespace {

// The texel column or row at `position`, held on the texture's edges before it
// becomes an int: a crop reaching far past the picture (or none at all, NaN)
// lands on the edge as a position just past it does.
int EdgeHeldIndex(float position, int size)
{
    if (!(position >= 0.0f))
        return 0;
    if (position >= static_cast<float>(size))
        return size - 1;
    return static_cast<int>(position);
}

}  // namespace

uint32_t ImageTriangleFiller::Texel(float u, float v) const
{
    const float x = u * static_cast<float>(fTexture.fWidth);
    const float y = v * static_cast<float>(fTexture.fHeight);
    if (fSmooth)
        return Smooth(x - 0.5f, y - 0.5f);
    const int ix = EdgeHeldIndex(x, fTexture.fWidth);
    const int iy = EdgeHeldIndex(y, fTexture.fHeight);
    return reinterpret_cast<const uint32_t*>(fTexture.fPixels + static_cast<size_t>(iy) * fTexture.fRowBytes)[ix];
}

// Opaque neighbourhoods, by far the most common, are mixed here; where a
// neighbour is transparent the image operations' sample lends it no colour.
uint32_t ImageTriangleFiller::Smooth(float x, float y) const
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int w = fTexture.fWidth;
    const int h = fTexture.fHeight;
    // Tested as floats: a position far past the picture, or NaN, never becomes an int here.
    if (!(fx >= 0.0f && fy >= 0.0f && fx + 1.0f < static_cast<float>(w) && fy + 1.0f < static_cast<float>(h)))
        return PF_ImageOps::SampleImage(&fTexture, x, y, false);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const auto* row0 = reinterpret_cast<const uint32_t*>(fTexture.fPixels + static_cast<size_t>(y0) * fTexture.fRowBytes);
    const auto* row1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(row0) + fTexture.fRowBytes);
    const uint32_t p00 = row0[x0], p10 = row0[x0 + 1], p01 = row1[x0], p11 = row1[x0 + 1];
    if ((p00 & p10 & p01 & p11 & 255) != 255)
        return PF_ImageOps::SampleImage(&fTexture, x, y, false);
    return MixOpaque(p00, p10, p01, p11, static_cast<uint32_t>((x - fx) * 256.0f),
                     static_cast<uint32_t>((y - fy) * 256.0f));
}

namespace {

constexpr double kFixedOne = 4294967296.0;  // 1 << 32
// Rows whose texel positions stay within this distance use fixed point.
constexpr double kFixedReach = 1073741824.0;  // 1 << 30

}  // namespace

uint32_t ImageTriangleFiller::TexelFixed(int64_t x, int64_t y) const
{
    if (fSmooth)
        return SmoothFixed(x, y);
    const int ix = static_cast<int>(std::clamp<int64_t>(x >> 32, 0, fTexture.fWidth - 1));
    const int iy = static_cast<int>(std::clamp<int64_t>(y >> 32, 0, fTexture.fHeight - 1));
    return reinterpret_cast<const uint32_t*>(fTexture.fPixels + static_cast<size_t>(iy) * fTexture.fRowBytes)[ix];
}

bool ImageTriangleFiller::InsideForMixing(int64_t x, int64_t y) const
{
    const int64_t x0 = x >> 32;  // the shift rounds down, negative positions too
    const int64_t y0 = y >> 32;
    return x0 >= 0 && y0 >= 0 && x0 + 1 < fTexture.fWidth && y0 + 1 < fTexture.fHeight;
}

uint32_t ImageTriangleFiller::SmoothFixed(int64_t x, int64_t y) const
{
    if (!InsideForMixing(x, y))
        return Smooth(static_cast<float>(static_cast<double>(x) / kFixedOne),
                      static_cast<float>(static_cast<double>(y) / kFixedOne));
    return SmoothInside(x, y);
}

uint32_t ImageTriangleFiller::SmoothInside(int64_t x, int64_t y) const
{
    const int64_t x0 = x >> 32;
    const int64_t y0 = y >> 32;
    const auto* row0 = reinterpret_cast<const uint32_t*>(fTexture.fPixels + static_cast<size_t>(y0) * fTexture.fRowBytes);
    const auto* row1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(row0) + fTexture.fRowBytes);
    const uint32_t p00 = row0[x0], p10 = row0[x0 + 1], p01 = row1[x0], p11 = row1[x0 + 1];
    if ((p00 & p10 & p01 & p11 & 255) != 255)
        return Smooth(static_cast<float>(static_cast<double>(x) / kFixedOne),
                      static_cast<float>(static_cast<double>(y) / kFixedOne));
    return MixOpaque(p00, p10, p01, p11, static_cast<uint32_t>(x >> 24) & 255, static_cast<uint32_t>(y >> 24) & 255);
}

// One run of a row from texture position (u, v), stepping by (dudx, dvdx).
void ImageTriangleFiller::FillRow(uint32_t* pixel, int64_t count, float u, float v, float dudx, float dvdx) const
{
    const double offset = fSmooth ? 0.5 : 0.0;
    const double x = static_cast<double>(u) * fTexture.fWidth - offset;
    const double y = static_cast<double>(v) * fTexture.fHeight - offset;
    const double dx = static_cast<double>(dudx) * fTexture.fWidth;
    const double dy = static_cast<double>(dvdx) * fTexture.fHeight;
    const double span = static_cast<double>(count);
    const bool fits = std::fabs(x) + std::fabs(dx) * span < kFixedReach &&
                      std::fabs(y) + std::fabs(dy) * span < kFixedReach;
    if (!fits) {  // a degenerate plane: the float path clamps it
        for (int64_t k = 0; k < count; ++k, ++pixel, u += dudx, v += dvdx)
            *pixel = Blend(Texel(u, v), *pixel);
        return;
    }
    int64_t fx = static_cast<int64_t>(std::floor(x * kFixedOne));
    int64_t fy = static_cast<int64_t>(std::floor(y * kFixedOne));
    const int64_t stepX = static_cast<int64_t>(std::floor(dx * kFixedOne));
    const int64_t stepY = static_cast<int64_t>(std::floor(dy * kFixedOne));
    if (fSmooth && InsideForMixing(fx, fy) && InsideForMixing(fx + (count - 1) * stepX, fy + (count - 1) * stepY)) {
        // Positions move along a line: with both ends inside, every 2 x 2
        // neighbourhood of the run lies in the texture.
        // An opaque neighbourhood mixes to an opaque texel, which replaces the pixel.
        for (int64_t k = 0; k < count; ++k, ++pixel, fx += stepX, fy += stepY) {
            const auto* row0 = reinterpret_cast<const uint32_t*>(fTexture.fPixels +
                                                                 static_cast<size_t>(fy >> 32) * fTexture.fRowBytes);
            const auto* row1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(row0) +
                                                                 fTexture.fRowBytes);
            if (!MixOpaqueAt(row0, row1, fx >> 32, static_cast<uint32_t>(fx >> 24) & 255,
                             static_cast<uint32_t>(fy >> 24) & 255, pixel))
                *pixel = Blend(SmoothInside(fx, fy), *pixel);
        }
        return;
    }
    for (int64_t k = 0; k < count; ++k, ++pixel, fx += stepX, fy += stepY)
        *pixel = Blend(TexelFixed(fx, fy), *pixel);
}

bool ImageTriangleFiller::Fill(const Corner& a0, const Corner& b0, const Corner& c0)
{
    if (!fTarget.fPixels || fTarget.fDepth != 32 || !fTexture.fPixels || fTexture.fDepth != 32)
        return false;
    const Corner* a = &a0;
    const Corner* b = &b0;
    const Corner* c = &c0;
    int64_t area = Edge(2 * a->x, 2 * a->y, 2 * b->x, 2 * b->y, 2 * c->x, 2 * c->y);
    if (area == 0)
        return false;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const int left = std::max(0, std::min({a->x, b->x, c->x}));
    const int right = std::min(fTarget.fWidth - 1, std::max({a->x, b->x, c->x}));
    const int top = std::max(0, std::min({a->y, b->y, c->y}));
    const int bottom = std::min(fTarget.fHeight - 1, std::max({a->y, b->y, c->y}));
    if (left > right || top > bottom)
        return false;
    // The texture position as a plane over the target: u = u0 + du/dx (x - x0) + du/dy (y - y0).
    const float fx1 = static_cast<float>(b->x - a->x), fy1 = static_cast<float>(b->y - a->y);
    const float fx2 = static_cast<float>(c->x - a->x), fy2 = static_cast<float>(c->y - a->y);
    const float det = fx1 * fy2 - fx2 * fy1;
    const float dudx = ((b->u - a->u) * fy2 - (c->u - a->u) * fy1) / det;
    const float dudy = ((c->u - a->u) * fx1 - (b->u - a->u) * fx2) / det;
    const float dvdx = ((b->v - a->v) * fy2 - (c->v - a->v) * fy1) / det;
    const float dvdy = ((c->v - a->v) * fx1 - (b->v - a->v) * fx2) / det;
    const int64_t ax = 2 * a->x, ay = 2 * a->y, bx = 2 * b->x, by = 2 * b->y, cx = 2 * c->x, cy = 2 * c->y;
    const int64_t bias0 = OwnsEdge(bx, by, cx, cy) ? 0 : 1;
    const int64_t bias1 = OwnsEdge(cx, cy, ax, ay) ? 0 : 1;
    const int64_t bias2 = OwnsEdge(ax, ay, bx, by) ? 0 : 1;
    const int64_t steps[3] = {-2 * (cy - by), -2 * (ay - cy), -2 * (by - ay)};
    const int64_t biases[3] = {bias0, bias1, bias2};
    bool drew = false;
    for (int y = top; y <= bottom; ++y) {
        const int64_t py = 2 * y + 1;
        const int64_t px = 2 * left + 1;
        const int64_t starts[3] = {Edge(bx, by, cx, cy, px, py), Edge(cx, cy, ax, ay, px, py),
                                   Edge(ax, ay, bx, by, px, py)};
        // The run of the row inside all three edges, from each edge's linear function.
        int64_t first = 0, last = right - left;
        for (int e = 0; e < 3 && first <= last; ++e) {
            const int64_t need = biases[e] - starts[e];  // e(k) = start + k step >= bias
            if (steps[e] == 0) {
                if (need > 0)
                    last = -1;
            } else if (steps[e] > 0) {
                first = std::max(first, need <= 0 ? 0 : (need + steps[e] - 1) / steps[e]);
            } else {
                last = std::min(last, need > 0 ? -1 : (-need) / (-steps[e]));
            }
        }
        if (first > last)
            continue;
        auto* row = reinterpret_cast<uint32_t*>(fTarget.fPixels + static_cast<size_t>(y) * fTarget.fRowBytes);
        if (!fExtents.empty())
            ClearAhead(row, y, left + static_cast<int>(first), left + static_cast<int>(last));
        const float dx = static_cast<float>(left + first) + 0.5f - static_cast<float>(a->x);
        const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(a->y);
        FillRow(row + left + first, last - first + 1, a->u + dudx * dx + dudy * dy, a->v + dvdx * dx + dvdy * dy,
                dudx, dvdx);
        drew = true;
    }
    return drew;
}
