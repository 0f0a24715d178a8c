// The textured polygon filler of XGraphics: image layers, texture effects, 3D
// faces drawn through OpenGL and every brush dab come through here. DrawPoly
// walks edges in 16.16 fixed point and honours the masks; DrawPoly_f walks them
// in floating point for sub-pixel dab placement and samples the mip-map level
// that suits the polygon's size.
#include "xgraphics.h"

#include "pf_graphics_p.h"
#include "pf_imageops.h"
#include "pf_imageops_p.h"
#include "pf_mipmap.h"
#include "pf_raster.h"
#include "pf_saturate_p.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using pf_graphics_detail::Load16;
using pf_graphics_detail::Load32;
using pf_graphics_detail::Store16;
using pf_graphics_detail::Store32;
using pf_saturate::RoundHalfAway;
using pf_saturate::SaturateToInt;

namespace {

constexpr unsigned char kTextureAlphaTest = 12;  // a texel is drawn opaque or not at all
constexpr unsigned char kTextureBlend = 14;      // a texel is blended by its alpha
constexpr unsigned char kFirstTextured = 7;
constexpr unsigned char kFirstWithTexCoords = 5;
constexpr int kEdgeValues = 5;  // x, shade, u, v, z: the leading fields of PF_vertex
constexpr int kOne = 65536;     // 1.0 in 16.16
constexpr float kFixedLimit = 32760.0f;
constexpr int32_t kFixedLow = static_cast<int32_t>(0x80080000u);
constexpr int32_t kFixedHigh = 0x7FF80000;
constexpr int kVertexY = 5;  // index of y among the floats of a PF_vertex

enum EdgeValue { kX = 0, kShade = 1, kU = 2, kV = 3, kZ = 4 };

// --- 32-bit pixel words: alpha in the low byte, then r, g, b ---

int AlphaOf(uint32_t w)
{
    return static_cast<int>(w & 0xFF);
}

int Channel(uint32_t w, int i)  // 1 r, 2 g, 3 b
{
    return static_cast<int>((w >> (8 * i)) & 0xFF);
}

uint32_t Word(int a, int r, int g, int b)
{
    return static_cast<uint32_t>(a) | (static_cast<uint32_t>(r) << 8) | (static_cast<uint32_t>(g) << 16) |
           (static_cast<uint32_t>(b) << 24);
}

// Colour = source x weight + destination x (1 - weight); the alpha byte grows by the weight.
uint32_t BlendWord(uint32_t source, uint32_t destination, int weight)
{
    const auto& m = PF_ImageOps::gAlphaMask;
    int c[4];
    for (int i = 1; i < 4; ++i)
        c[i] = std::min(255, m[weight][Channel(source, i)] + m[255 - weight][Channel(destination, i)]);
    return Word(std::min(255, weight + AlphaOf(destination)), c[1], c[2], c[3]);
}

// Half of each: byte by byte, low bits dropped; alpha grows by the texel's own.
uint32_t HalfMixWord(uint32_t texel, uint32_t destination)
{
    const uint32_t sum = ((texel >> 1) & 0x7F7F7F7Fu) + ((destination >> 1) & 0x7F7F7F7Fu);
    const int alpha = std::min(255, AlphaOf(sum) + AlphaOf(texel));
    return (sum & 0xFFFFFF00u) | static_cast<uint32_t>(alpha);
}

// The texel's grey mixed towards the tint colour by the tint's alpha.
uint32_t TintedWord(uint32_t texel, rgb_color tint)
{
    const auto& m = PF_ImageOps::gAlphaMask;
    const int grey = (Channel(texel, 1) + Channel(texel, 2) + Channel(texel, 3)) / 3;
    const int keep = 255 - tint.a;
    return Word(AlphaOf(texel), m[tint.a][tint.r] + m[keep][grey], m[tint.a][tint.g] + m[keep][grey],
                m[tint.a][tint.b] + m[keep][grey]);
}

int32_t SaturateToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The pixels of one span of the 16.16 walker and their texture coordinates.
struct FixedSpan {
    int first = 0, last = -1;
    int64_t u = 0, v = 0, du = 0, dv = 0;
};

// Pixels i with left.x < i + 0.5 <= right.x, limited to the target's columns.
bool MakeFixedSpan(const int* left, const int* right, int width, FixedSpan* span)
{
    const int64_t lx = static_cast<int64_t>(left[kX]) - 0x8000, rx = static_cast<int64_t>(right[kX]) - 0x8000;
    int64_t first = lx >> 16, last = rx >> 16;
    if (left[kX] > 0x7FFF)
        ++first;
    if (right[kX] < 0x8000)
        --last;
    if (last < first || last < 0 || first >= width)
        return false;
    span->u = left[kU];
    span->v = left[kV];
    if (last != first) {
        span->du = (static_cast<int64_t>(right[kU]) - left[kU]) / (last - first);
        span->dv = (static_cast<int64_t>(right[kV]) - left[kV]) / (last - first);
    }
    if (first < 0) {
        span->u += span->du * -first;
        span->v += span->dv * -first;
        first = 0;
    }
    span->first = static_cast<int>(first);
    span->last = static_cast<int>(std::min<int64_t>(last, width - 1));
    return true;
}

// The pixels of one span of the float walker and their texture coordinates.
struct FloatSpan {
    int first = 0, last = -1;
    float u = 0, v = 0, du = 0, dv = 0;
};

// The last pixel gets exactly the right edge's texture coordinates.
bool MakeFloatSpan(const float* left, const float* right, int width, FloatSpan* span)
{
    int64_t first = static_cast<int64_t>(SaturateToInt(left[kX])) + (left[kX] >= 0.0f ? 1 : 0);
    const int64_t last = SaturateToInt(std::floor(right[kX]));
    if (last < first || last < 0 || first >= width)
        return false;
    const float dx = right[kX] - left[kX];
    const float gu = dx != 0.0f ? (right[kU] - left[kU]) / dx : 0.0f;
    const float gv = dx != 0.0f ? (right[kV] - left[kV]) / dx : 0.0f;
    span->u = left[kU] + (static_cast<float>(first) - left[kX]) * gu;
    span->v = left[kV] + (static_cast<float>(first) - left[kX]) * gv;
    if (last != first) {
        const float steps = static_cast<float>(last - first);
        span->du = ((right[kU] - (right[kX] - static_cast<float>(last)) * gu) - span->u) / steps;
        span->dv = ((right[kV] - (right[kX] - static_cast<float>(last)) * gv) - span->v) / steps;
    }
    if (first < 0) {
        span->u += span->du * static_cast<float>(-first);
        span->v += span->dv * static_cast<float>(-first);
        first = 0;
    }
    span->first = static_cast<int>(first);
    span->last = static_cast<int>(std::min<int64_t>(last, width - 1));
    return true;
}

// Texel addressing. Wrap 2 leaves pixels outside the texture alone; every other
// wrap reads the nearest edge texel, so no painter reads outside the texture.
class TexelReader {
public:
    TexelReader(const PF_image& texture, uint8_t* const* rows, int wrap, int bytesPerPixel)
        : fTexture(texture), fRows(rows), fWrap(wrap)
    {
        fUsable = rows && pf_imageops_detail::IsAddressable(&texture) && texture.fBytesPerPixel == bytesPerPixel;
    }

    bool Usable() const { return fUsable; }

    // The texel at a 16.16 position; false when the pixel is to be left alone.
    bool At16(int64_t u, int64_t v, const uint8_t** texel) const { return At(u >> 16, v >> 16, u < 0 || v < 0, texel); }

    bool At(int64_t column, int64_t row, bool negative, const uint8_t** texel) const
    {
        const int w = fTexture.fWidth, h = fTexture.fHeight;
        if (fWrap == 2 && (negative || column < 0 || row < 0 || column >= w || row >= h))
            return false;
        column = std::clamp<int64_t>(column, 0, w - 1);
        row = std::clamp<int64_t>(row, 0, h - 1);
        *texel = fRows[row] + column * fTexture.fBytesPerPixel;
        return true;
    }

    // What At needs, to be held in locals by loops that store as they go.
    struct Grid {
        uint8_t* const* rows;
        int64_t lastColumn, lastRow;
        bool outsideLeftAlone;
    };
    Grid GridOf() const { return {fRows, fTexture.fWidth - 1, fTexture.fHeight - 1, fWrap == 2}; }

    uint32_t Word32(int64_t column, int64_t row) const
    {
        const int w = fTexture.fWidth, h = fTexture.fHeight;
        column %= w;
        row %= h;
        if (column < 0)
            column += w;
        if (row < 0)
            row += h;
        return Load32(fRows[row] + column * 4);
    }

private:
    const PF_image& fTexture;
    uint8_t* const* fRows;
    int fWrap;
    bool fUsable = false;
};

// A texel that sets a mask bit or passes the alpha test at the target's depth.
bool IsSolidTexel(const uint8_t* texel, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 4:
        return texel[0] >= 128;
    case 2:
        return (Load16(texel) & 0x8000) != 0;
    default:
        return *texel != 0;
    }
}

void CopyTexel(const uint8_t* texel, uint8_t* pixel, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 4:
        Store32(pixel, Load32(texel));
        break;
    case 2:
        Store16(pixel, Load16(texel));
        break;
    default:
        *pixel = *texel;
        break;
    }
}

// Bilinear texel of the own-colour painter: a transparent texel borrows its
// neighbour's colour, so it never darkens the mix. False when nothing is seen.
struct Mix {
    float a, c[3];
};

Mix MixRow(uint32_t p, uint32_t q, float wx)
{
    if (AlphaOf(p) == 0)
        p = (q & 0xFFFFFF00u) | (p & 0xFF);
    if (AlphaOf(q) == 0)
        q = (p & 0xFFFFFF00u) | (q & 0xFF);
    Mix m;
    m.a = static_cast<float>(AlphaOf(p)) + static_cast<float>(AlphaOf(q) - AlphaOf(p)) * wx;
    for (int i = 0; i < 3; ++i)
        m.c[i] = static_cast<float>(Channel(p, i + 1)) + static_cast<float>(Channel(q, i + 1) - Channel(p, i + 1)) * wx;
    return m;
}

bool SampleOwnColour(const TexelReader& reader, int64_t u, int64_t v, uint32_t* out)
{
    const float fu = static_cast<float>(u) / 65536.0f, fv = static_cast<float>(v) / 65536.0f;
    const float floorU = std::floor(fu), floorV = std::floor(fv);
    const auto x0 = static_cast<int64_t>(floorU), y0 = static_cast<int64_t>(floorV);
    const float wx = fu - floorU, wy = fv - floorV;
    const uint32_t p0 = reader.Word32(x0, y0), q0 = reader.Word32(x0 + 1, y0);
    const uint32_t p1 = reader.Word32(x0, y0 + 1), q1 = reader.Word32(x0 + 1, y0 + 1);
    Mix top = MixRow(p0, q0, wx), bottom = MixRow(p1, q1, wx);
    if (top.a < 1e-6f && AlphaOf(p1) == 0 && AlphaOf(q1) == 0)
        return false;
    if (top.a < 1e-6f)
        std::copy(bottom.c, bottom.c + 3, top.c);
    if (bottom.a < 1e-6f)
        std::copy(top.c, top.c + 3, bottom.c);
    auto level = [](float a, float b, float w) { return std::clamp(RoundHalfAway(a + (b - a) * w), 0, 255); };
    *out = Word(level(top.a, bottom.a, wy), level(top.c[0], bottom.c[0], wy), level(top.c[1], bottom.c[1], wy),
                level(top.c[2], bottom.c[2], wy));
    return true;
}

// A colour over the pixel by its own alpha: opaque replaces, a transparent
// destination takes the colour as it is, anything else blends.
void PutOwnColour(uint8_t* pixel, uint32_t colour)
{
    const int a = AlphaOf(colour);
    if (a == 0)
        return;
    const uint32_t d = Load32(pixel);
    if (a == 255 || AlphaOf(d) == 0)
        Store32(pixel, colour);
    else
        Store32(pixel, BlendWord(colour, d, a));
}

// The hatch painter's texel: opaque replaces, partly transparent blends by its alpha.
void PutByOwnAlpha(uint8_t* pixel, uint32_t texel)
{
    const int a = AlphaOf(texel);
    if (a == 255)
        Store32(pixel, texel);
    else if (a != 0)
        Store32(pixel, BlendWord(texel, Load32(pixel), a));
}

// A bilinear sample of the float painter over the pixel: alpha accumulates as
// da + a x (1 - da).
void PutSample(uint8_t* pixel, uint32_t s)
{
    const auto& m = PF_ImageOps::gAlphaMask;
    const int a = AlphaOf(s);
    if (a == 0)
        return;
    if (a == 255) {
        Store32(pixel, s);
        return;
    }
    const uint32_t d = Load32(pixel);
    int c[4];
    for (int i = 1; i < 4; ++i)
        c[i] = std::min(255, m[a][Channel(s, i)] + m[255 - a][Channel(d, i)]);
    Store32(pixel, Word(std::min(255, AlphaOf(d) + m[a][255 - AlphaOf(d)]), c[1], c[2], c[3]));
}

// --- The untinted blend of brush dabs ---
//
// Brush strokes lay dab over dab, so this blend runs over most pixels of a
// stroke several times. It works on blocks of pixels: the texels of a block are
// read first, then one loop of fixed length over the block's bytes blends them
// without branches, which the compiler turns into vector code. Per byte it
// gives exactly what BlendWord and HalfMixWord give per pixel.

constexpr int kBlendBlock = 16;  // pixels
constexpr int kBlendBytes = kBlendBlock * 4;

// 255 on the alpha byte of each pixel of a block, 0 on its colour bytes.
struct AlphaBytes {
    uint8_t mark[kBlendBytes] = {};
    constexpr AlphaBytes()
    {
        for (int k = 0; k < kBlendBytes; k += 4)
            mark[k] = 255;
    }
};
constexpr AlphaBytes kAlphaBytes;

// a x v / 255 rounded to nearest, as PF_ImageOps::gAlphaMask holds it, in
// 16-bit arithmetic: x = a x v + 128 is at most 65153, x + x / 256 at most 65407.
inline uint16_t ScaleByte(uint16_t a, uint16_t v)
{
    const auto x = static_cast<uint16_t>(a * v + 128u);
    const auto y = static_cast<uint16_t>(x + (x >> 8));
    return static_cast<uint16_t>(y >> 8);
}

// Blends a block of texels over its pixels, each by its weight (the texel's
// alpha scaled by the colour's, repeated on the pixel's four bytes): colours
// source x w + destination x (255 - w), alpha w + destination alpha, both at
// most 255; a weight of 128 mixes half of each instead; 0 keeps the pixel.
void BlendBlock(const uint8_t* __restrict texels, const uint8_t* __restrict weights, uint8_t* __restrict pixels)
{
    for (int k = 0; k < kBlendBytes; ++k) {
        const uint8_t s = texels[k], d = pixels[k], w = weights[k], alpha = kAlphaBytes.mark[k];
        // On the alpha byte the source counts as 255 and the destination fully.
        const auto blended = static_cast<uint16_t>(ScaleByte(w, static_cast<uint8_t>(s | alpha)) +
                                                   ScaleByte(static_cast<uint8_t>((255 - w) | alpha), d));
        const auto halved = static_cast<uint16_t>((s >> 1) + (d >> 1) + (s & alpha));
        const uint16_t out = w == 128 ? halved : blended;
        pixels[k] = static_cast<uint8_t>(out > 255 ? 255 : out);
    }
}

// The untinted blend of every texel of a span over its pixel (brush dabs, most
// of whose texels are transparent): the texel's alpha scaled by the current
// colour's is the weight, as in BlendTexel. A texel the reader leaves out
// counts as transparent.
// Whether every texture position of the span lies inside the texture: the
// positions step evenly, so the first and the last bound all others.
bool SpanInside(const FixedSpan& s, const TexelReader::Grid& grid)
{
    const auto inside = [&](int64_t u, int64_t v) {
        return u >= 0 && v >= 0 && (u >> 16) <= grid.lastColumn && (v >> 16) <= grid.lastRow;
    };
    const int64_t steps = s.last - s.first;
    return inside(s.u, s.v) && inside(s.u + s.du * steps, s.v + s.dv * steps);
}

// Reads the next `count` texels of the span and their weights (see
// BlendTextureSpan), answering the weights' bits together. Inside a span
// known to lie within the texture, no position needs limiting.
template <bool kInside>
uint32_t ReadBlock(const TexelReader::Grid& grid, const uint8_t* scale, FixedSpan& s, int count, uint32_t* texels,
                   uint32_t* weights)
{
    uint32_t seen = 0;
    for (int i = 0; i < count; ++i, s.u += s.du, s.v += s.dv) {
        const int64_t column = s.u >> 16, row = s.v >> 16;
        uint32_t t;
        if constexpr (kInside) {
            t = Load32(grid.rows[row] + column * 4);
        } else {
            const bool outside = s.u < 0 || s.v < 0 || column > grid.lastColumn || row > grid.lastRow;
            const uint8_t* texel = grid.rows[std::clamp<int64_t>(row, 0, grid.lastRow)] +
                                   std::clamp<int64_t>(column, 0, grid.lastColumn) * 4;
            t = outside && grid.outsideLeftAlone ? 0 : Load32(texel);
        }
        texels[i] = t;
        weights[i] = scale[AlphaOf(t)] * 0x01010101u;
        seen |= weights[i];
    }
    return seen;
}

void BlendTextureSpan(const TexelReader& reader, FixedSpan s, uint8_t* pixel, int colourAlpha)
{
    const uint8_t* scale = PF_ImageOps::gAlphaMask[colourAlpha];
    const TexelReader::Grid grid = reader.GridOf();
    const bool inside = SpanInside(s, grid);
    alignas(16) uint32_t texels[kBlendBlock];
    alignas(16) uint32_t weights[kBlendBlock];
    alignas(16) uint8_t tail[kBlendBytes];
    for (int x = s.first; x <= s.last; x += kBlendBlock, pixel += kBlendBytes) {
        const int count = std::min(kBlendBlock, s.last - x + 1);
        const uint32_t seen = inside ? ReadBlock<true>(grid, scale, s, count, texels, weights)
                                     : ReadBlock<false>(grid, scale, s, count, texels, weights);
        if (seen == 0)
            continue;  // all clear: the dab's corners
        if (count == kBlendBlock) {
            BlendBlock(reinterpret_cast<const uint8_t*>(texels), reinterpret_cast<const uint8_t*>(weights), pixel);
            continue;
        }
        std::fill(weights + count, weights + kBlendBlock, 0u);
        std::fill(texels + count, texels + kBlendBlock, 0u);
        std::copy(pixel, pixel + count * 4, tail);
        std::fill(tail + count * 4, tail + kBlendBytes, uint8_t{0});
        BlendBlock(reinterpret_cast<const uint8_t*>(texels), reinterpret_cast<const uint8_t*>(weights), tail);
        std::copy(tail, tail + count * 4, pixel);
    }
}

// One edge walked down the rows: the vertex it runs to, how many vertices are
// left to walk, the row it ends before, and its running values and steps.
template <typename Value>
struct Chain {
    int index = 0;
    int remaining = 0;
    int direction = 1;
    int64_t endRow = 0;
    Value record[kEdgeValues] = {};
    Value step[kEdgeValues] = {};
};

float* VertexFloats(PF_vertex& v)
{
    return &v.x;
}

int64_t EndRowOf(const PF_vertex& v)
{
    return SaturateToInt(std::floor(v.y + 0.5f));
}

void PrepFloatEdge(const float* from, const float* to, float* start, float* step, int row)
{
    const float dy = to[kVertexY] - from[kVertexY];
    const float divisor = dy != 0.0f ? dy : 1.0f;
    const float offset = static_cast<float>(row) + 0.5f - from[kVertexY];
    for (int i = 0; i < kEdgeValues; ++i) {
        step[i] = (to[i] - from[i]) / divisor;
        start[i] = from[i] + offset * step[i];
    }
}

// Takes the chain's next edge that reaches below `row`; false when the chain
// has used every vertex.
template <typename Value, typename Prep>
bool AdvanceChain(PF_poly* poly, Chain<Value>& chain, int64_t row, Prep prep)
{
    const int count = poly->count;
    while (chain.remaining > 0) {
        const int from = chain.index;
        const int to = (from + chain.direction + count) % count;
        --chain.remaining;
        chain.index = to;
        const int64_t end = EndRowOf(poly->pts[to]);
        if (end <= row)
            continue;
        prep(VertexFloats(poly->pts[from]), VertexFloats(poly->pts[to]), chain.record, chain.step,
             static_cast<int>(row));
        chain.endRow = end;
        return true;
    }
    return false;
}

void StepChain(Chain<int>& chain, int64_t rows)
{
    for (int i = 0; i < kEdgeValues; ++i)
        chain.record[i] = SaturateToInt32(static_cast<int64_t>(chain.record[i]) + chain.step[i] * rows);
}

void StepChain(Chain<float>& chain, int64_t rows)
{
    for (int i = 0; i < kEdgeValues; ++i)
        chain.record[i] += chain.step[i] * static_cast<float>(rows);
}

// Walks both chains from the top vertex down to the bottom or the target's last
// row, handing each row's two edge records, the left one first, to `span`. Rows
// above the target are stepped over at once.
template <typename Value, typename Prep, typename Span>
void WalkRows(PF_poly* poly, int top, float smallestY, int height, Prep prep, Span span)
{
    const float m = smallestY - 0.5f;
    int64_t row = static_cast<int64_t>(SaturateToInt(m)) + (m >= 0.0f ? 1 : 0);
    Chain<Value> left, right;
    left.index = right.index = top;
    left.remaining = right.remaining = poly->count;
    left.direction = -1;
    right.direction = 1;
    if (!AdvanceChain(poly, left, row, prep) || !AdvanceChain(poly, right, row, prep))
        return;
    for (;;) {
        if (row < 0) {
            const int64_t skip = std::min({left.endRow, right.endRow, int64_t{0}}) - row;
            StepChain(left, skip);
            StepChain(right, skip);
            row += skip;
        }
        while (row < height && row < left.endRow && row < right.endRow) {
            if (row >= 0) {
                const bool swap = right.record[kX] <= left.record[kX];
                span(static_cast<int>(row), swap ? right.record : left.record, swap ? left.record : right.record);
            }
            StepChain(left, 1);
            StepChain(right, 1);
            ++row;
        }
        if (row >= height)
            return;
        if (row >= left.endRow && !AdvanceChain(poly, left, row, prep))
            return;
        if (row >= right.endRow && !AdvanceChain(poly, right, row, prep))
            return;
    }
}

}  // namespace

// --- Shared set-up of both walkers ---

struct XGraphics::PolyExtent {
    float minX, maxX, minY, maxY, minZ, maxZ;
    int top;
};

void XGraphics::ScaleTextureCoordinates(PF_poly* poly) const
{
    const float w = static_cast<float>(fTexture.fWidth), h = static_cast<float>(fTexture.fHeight);
    for (int i = 0; i < poly->count; ++i) {
        PF_vertex& p = poly->pts[i];
        p.u *= w;
        p.v *= h;
        if (fTextureWrap == 0) {
            p.u = std::max(0.0f, std::min(p.u, w - 1.0f));
            p.v = std::max(0.0f, std::min(p.v, h - 1.0f));
        }
    }
}

// Vertices to pixels and 0..255 values, in place; false when the polygon cannot
// be filled (no target, too many or non-finite vertices) or misses the target.
bool XGraphics::SetUpPolyVertices(PF_poly* poly, PolyExtent* extent)
{
    if (poly->count > PF_poly::kMaxVertices || !pf_imageops_detail::IsAddressable(&fImage))
        return false;
    auto unit = [](float v) { return std::clamp(v * 255.0f, 0.0f, 255.0f); };
    for (int i = 0; i < poly->count; ++i) {
        PF_vertex& p = poly->pts[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.u) || !std::isfinite(p.v))
            return false;
        p.x = p.x * fHalfHeight + fHalfWidth;
        p.y = fHalfHeight - p.y * fHalfHeight;
        p.shade = unit(p.shade);
        p.z = std::clamp(p.z * 32768.0f, -32768.0f, 32768.0f);
        p.r = unit(p.r);
        p.g = unit(p.g);
        p.b = unit(p.b);
        p.a = unit(p.a);
    }
    if (poly->type >= kFirstTextured && !fTextureMipMap)
        ScaleTextureCoordinates(poly);
    *extent = {poly->pts[0].x, poly->pts[0].x, poly->pts[0].y, poly->pts[0].y, poly->pts[0].z, poly->pts[0].z, 0};
    for (int i = 1; i < poly->count; ++i) {
        const PF_vertex& p = poly->pts[i];
        extent->minX = std::min(extent->minX, p.x);
        extent->maxX = std::max(extent->maxX, p.x);
        extent->minZ = std::min(extent->minZ, p.z);
        extent->maxZ = std::max(extent->maxZ, p.z);
        extent->maxY = std::max(extent->maxY, p.y);
        if (p.y < extent->minY) {
            extent->minY = p.y;
            extent->top = i;
        }
    }
    return !(extent->maxX < 0.0f || extent->maxY < 0.0f || extent->minX >= static_cast<float>(fImage.fWidth) ||
             extent->minY >= static_cast<float>(fImage.fHeight));
}

// Triangles and quads go to OpenGL as they are; colour, texture and blending
// are the caller's.
bool XGraphics::SendPolyToOpenGL(const PF_poly* poly) const
{
    if (!fUseOpenGL || (poly->count != 3 && poly->count != 4))
        return false;
    glBegin(poly->count == 3 ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < poly->count; ++i) {
        const PF_vertex& p = poly->pts[i];
        if (poly->type >= kFirstWithTexCoords)
            glTexCoord2f(p.u, p.v);
        glVertex2f(p.x * fHalfHeight + fHalfWidth, fHalfHeight - p.y * fHalfHeight);
    }
    glEnd();
    return true;
}

// --- The 16.16 walker ---

bool XGraphics::DrawPoly(PF_poly* poly, bool normalised)
{
    if (!poly)
        return false;
    if (!normalised && poly->count > 0) {
        const float w = static_cast<float>(fImage.fWidth), h = static_cast<float>(fImage.fHeight);
        const float* m = fMatrices[fMatrixIndex].m;
        const int count = std::min(poly->count, static_cast<int>(PF_poly::kMaxVertices));
        for (int i = 0; i < count; ++i) {
            PF_vertex& p = poly->pts[i];
            const float x = m[0] * p.x + m[4] * p.y + m[12], y = m[1] * p.x + m[5] * p.y + m[13];
            const float q = m[3] * p.x + m[7] * p.y + m[15];
            if (!(q > 0.0f))
                return false;
            p.x = (x / q - w * 0.5f) / (h * 0.5f);
            p.y = (h * 0.5f - y / q) / (h * 0.5f);
        }
    }
    if (SendPolyToOpenGL(poly))
        return true;
    if (poly->count <= 0)
        return false;
    PolyExtent extent;
    if (!SetUpPolyVertices(poly, &extent))
        return false;
    if (poly->type >= kFirstTextured && fTextureMipMap) {
        SetTexture(fTextureMipMap->fLevelCount > 0 ? fTextureMipMap->Level(0) : nullptr);
        ScaleTextureCoordinates(poly);
    }
    const unsigned char type = poly->type;
    WalkRows<int>(poly, extent.top, extent.minY, fImage.fHeight, PrepIncY,
                  [&](int row, int* left, int* right) { Scanline(row, left, right, type); });
    return true;
}

void XGraphics::PrepIncY(float* from, float* to, int* start, int* step, int row)
{
    const float dy = to[kVertexY] - from[kVertexY];
    const float k = dy != 0.0f ? 1.0f / dy : 1.0f;
    const float f = static_cast<float>(row) + 0.5f - from[kVertexY];
    for (int i = 0; i < kEdgeValues; ++i) {
        const float slope = (to[i] - from[i]) * k;
        const float value = from[i] + f * slope;
        if (value < -kFixedLimit)
            start[i] = kFixedLow;
        else if (value > kFixedLimit)
            start[i] = kFixedHigh;
        else
            start[i] = static_cast<int>(value * 65536.0f);
        // NaN slopes (an edge of infinite extent) count as the lower limit.
        if (!(slope >= -kFixedLimit))
            step[i] = kFixedLow;
        else
            step[i] = static_cast<int>(std::min(slope, kFixedLimit) * 65536.0f);
    }
}

void XGraphics::Scanline(int row, int* left, int* right, unsigned char type)
{
    int l[kEdgeValues], r[kEdgeValues];
    std::copy(left, left + kEdgeValues, l);
    std::copy(right, right + kEdgeValues, r);
    if (fTextureWrap == 0) {
        const int32_t uMax = SaturateToInt32(int64_t{std::max(0, fTexture.fWidth - 1)} * kOne);
        const int32_t vMax = SaturateToInt32(int64_t{std::max(0, fTexture.fHeight - 1)} * kOne);
        for (int* e : {l, r}) {
            e[kU] = std::clamp(e[kU], 0, uMax);
            e[kV] = std::clamp(e[kV], 0, vMax);
        }
    }
    const uint32_t m = fDrawMode;
    if (m == 1 || m == 2) {
        _Scanline(row, l, r, type);
        return;
    }
    if (m & 1)
        _Scanline(row, l, r, type);
    if (m & 4) {
        if (m & 8)
            _Scanline(row, l, r, type);
        else
            MaskedTextureSpan(row, l, r, type);
    }
    if ((m & (8 | 16)) && (type == kTextureAlphaTest || type == kTextureBlend))
        UpdateMaskUnderTexture(row, l, r);
}

// Paints only where every pushed mask level is set: blended texels at 32 bits,
// solid texels elsewhere.
void XGraphics::MaskedTextureSpan(int row, const int* left, const int* right, unsigned char type)
{
    const int bpp = fImage.fBytesPerPixel;
    const TexelReader reader(fTexture, TextureRowTable(), fTextureWrap, bpp);
    FixedSpan s;
    if (!fMask || !reader.Usable() || (type != kTextureAlphaTest && type != kTextureBlend) ||
        !MakeFixedSpan(left, right, fImage.fWidth, &s))
        return;
    const uint8_t* mask = fMask.get() + static_cast<int64_t>(row) * fImage.fWidth;
    uint8_t* pixel = pf_imageops_detail::Pixel(&fImage, s.first, row);
    for (int x = s.first; x <= s.last; ++x, pixel += bpp, s.u += s.du, s.v += s.dv) {
        const uint8_t* texel;
        if ((mask[x] & fMaskAllBits) != fMaskAllBits || !reader.At16(s.u, s.v, &texel))
            continue;
        if (type == kTextureBlend && bpp == 4) {
            const uint32_t t = Load32(texel);
            const int alpha = PF_ImageOps::gAlphaMask[AlphaOf(t)][fColor.a];
            if (alpha > 0)
                Store32(pixel, BlendWord(t, Load32(pixel), alpha));
        } else if (IsSolidTexel(texel, bpp)) {
            CopyTexel(texel, pixel, bpp);
        }
    }
}

// Solid texels set the top mask level's bit (draw mode 8) or clear it (16).
void XGraphics::UpdateMaskUnderTexture(int row, const int* left, const int* right)
{
    const int bpp = fImage.fBytesPerPixel;
    const TexelReader reader(fTexture, TextureRowTable(), fTextureWrap, bpp);
    FixedSpan s;
    if (!fMask || !reader.Usable() || !MakeFixedSpan(left, right, fImage.fWidth, &s))
        return;
    const bool add = (fDrawMode & 8) != 0;
    uint8_t* mask = fMask.get() + static_cast<int64_t>(row) * fImage.fWidth;
    for (int x = s.first; x <= s.last; ++x, s.u += s.du, s.v += s.dv) {
        const uint8_t* texel;
        if (!reader.At16(s.u, s.v, &texel) || !IsSolidTexel(texel, bpp))
            continue;
        mask[x] = add ? static_cast<uint8_t>(mask[x] | fMaskBit) : static_cast<uint8_t>(mask[x] & fMaskClearBits);
    }
}

void XGraphics::_Scanline(int row, int* left, int* right, unsigned char type)
{
    const int bpp = fImage.fBytesPerPixel;
    const TexelReader reader(fTexture, TextureRowTable(), fTextureWrap, bpp);
    FixedSpan s;
    if ((type != kTextureAlphaTest && type != kTextureBlend) || !reader.Usable() ||
        !MakeFixedSpan(left, right, fImage.fWidth, &s))
        return;
    uint8_t* pixel = pf_imageops_detail::Pixel(&fImage, s.first, row);
    if (bpp != 4) {
        for (int x = s.first; x <= s.last; ++x, pixel += bpp, s.u += s.du, s.v += s.dv) {
            const uint8_t* texel;
            if (reader.At16(s.u, s.v, &texel) && IsSolidTexel(texel, bpp))
                CopyTexel(texel, pixel, bpp);
        }
        return;
    }
    const bool stippled = type == kTextureBlend && !fTextureOwnColor && fDrawMode == 2;
    if (type == kTextureBlend && !fTextureOwnColor && !stippled && !fTint) {
        BlendTextureSpan(reader, s, pixel, fColor.a);
        return;
    }
    for (int x = s.first; x <= s.last; ++x, pixel += 4, s.u += s.du, s.v += s.dv) {
        const uint8_t* texel;
        if (!reader.At16(s.u, s.v, &texel))
            continue;
        if (type == kTextureAlphaTest) {
            const uint32_t t = Load32(texel);
            if (AlphaOf(t) >= 128)
                Store32(pixel, fTint ? TintedWord(t, fTintColor) : t);
        } else if (fTextureOwnColor) {
            uint32_t colour;
            if (SampleOwnColour(reader, s.u, s.v, &colour))
                PutOwnColour(pixel, colour);
        } else if (stippled) {
            // Hatch mode: 4 x 4 cells whose column and row blocks agree.
            if (((x ^ row) & 4) == 0)
                PutByOwnAlpha(pixel, Load32(texel));
        } else {
            BlendTexel(pixel, Load32(texel), PF_ImageOps::gAlphaMask[AlphaOf(Load32(texel))][fColor.a]);
        }
    }
}

// A texel over the pixel with weight alpha (the texel's alpha scaled by the
// current colour's), tinted first when fTint is on.
void XGraphics::BlendTexel(uint8_t* pixel, uint32_t texel, int alpha) const
{
    if (alpha == 0)
        return;
    if (fTint)
        texel = TintedWord(texel, fTintColor);
    if (alpha == 255)
        Store32(pixel, texel);
    else if (alpha == 128)
        Store32(pixel, HalfMixWord(texel, Load32(pixel)));
    else
        Store32(pixel, BlendWord(texel, Load32(pixel), alpha));
}

// --- The float walker ---

void XGraphics::DrawPoly_f(PF_poly* poly, bool)
{
    if (!poly || SendPolyToOpenGL(poly) || poly->count <= 0)
        return;
    PolyExtent extent;
    if (!SetUpPolyVertices(poly, &extent))
        return;
    if (poly->type >= kFirstTextured && fTextureMipMap) {
        SetTexture(MipLevelFor(extent));
        ScaleTextureCoordinates(poly);
    }
    const unsigned char type = poly->type;
    const uint32_t m = fDrawMode;
    WalkRows<float>(poly, extent.top, extent.minY, fImage.fHeight, PrepFloatEdge,
                    [&](int row, float* left, float* right) {
                        if (m == 1 || m == 2) {
                            _Scanline_f(row, left, right, type);
                            return;
                        }
                        if (m & 1)
                            _Scanline_f(row, left, right, type);
                        if ((m & 4) && (m & 8))
                            _Scanline_f(row, left, right, type);
                    });
}

// The smallest level still larger than the polygon in both directions, so a
// small dab does not sample a large brush image sparsely.
const PF_image* XGraphics::MipLevelFor(const PolyExtent& extent) const
{
    const PF_MipMap& mip = *fTextureMipMap;
    if (mip.fLevelCount <= 0)
        return nullptr;
    const int w = SaturateToInt(extent.maxX - extent.minX), h = SaturateToInt(extent.maxY - extent.minY);
    for (int i = mip.fLevelCount - 1; i >= 1; --i) {
        const PF_BaseImage* level = mip.Level(i);
        const int lw = level->HasPixels() ? level->fWidth : -1;
        const int lh = level->HasPixels() ? level->fHeight : -1;
        if (lw > w && lh > h)
            return level;
    }
    return mip.Level(0);
}

void XGraphics::_Scanline_f(int row, float* left, float* right, unsigned char type)
{
    FloatSpan s;
    if (fImage.fBytesPerPixel != 4 || (type != kTextureAlphaTest && type != kTextureBlend) ||
        !MakeFloatSpan(left, right, fImage.fWidth, &s))
        return;
    uint8_t* pixel = pf_imageops_detail::Pixel(&fImage, s.first, row);
    if (type == kTextureAlphaTest) {
        const TexelReader reader(fTexture, TextureRowTable(), fTextureWrap, 4);
        if (!reader.Usable())
            return;
        for (int x = s.first; x <= s.last; ++x, pixel += 4, s.u += s.du, s.v += s.dv) {
            const uint8_t* texel;
            const int column = RoundHalfAway(s.u), texelRow = RoundHalfAway(s.v);
            if (!reader.At(column, texelRow, false, &texel))
                continue;
            const uint32_t t = Load32(texel);
            if (AlphaOf(t) >= 128)
                Store32(pixel, fTint ? TintedWord(t, fTintColor) : t);
        }
        return;
    }
    if (!pf_imageops_detail::Is32(&fTexture))
        return;
    for (int x = s.first; x <= s.last; ++x, pixel += 4, s.u += s.du, s.v += s.dv) {
        const uint32_t sample = PF_ImageOps::SampleImage(&fTexture, s.u, s.v, false);
        if (fTextureOwnColor)
            PutSample(pixel, sample);
        else
            BlendTexel(pixel, sample, PF_ImageOps::gAlphaMask[AlphaOf(sample)][fColor.a]);
    }
}
