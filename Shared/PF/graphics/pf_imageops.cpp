/*
 * Copies, scales, tiles, blends, tints and samples pixel rectangles held in PF_image records.
 * 32-bit pixels lie in memory as the bytes A, R, G, B, and the integer blends take their products
 * from gAlphaMask, which is built once before main runs. A typical operation checks both images,
 * clips the requested rectangle to the destination and then loops over rows. PrepareSource, where
 * an operation uses it, has to run before pixels are read, since it may reorder them and fill in
 * the row length. Stretching variants fall back to the plain operation at equal size, and
 * otherwise scale into a temporary image that the plain operation composites.
 */
#include "pf_imageops.h"

#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_imageops_p.h"
#include "pf_palette.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>


using namespace pf_imageops_detail;

// Entry [a][v] is v x a / 255 rounded to nearest, so a row acts as a ready multiplier for one
// alpha: [128][200] is 100.
uint8_t PF_ImageOps::gAlphaMask[256][256];
// Entry [a][v] undoes a multiplication by alpha: v x 255 / a, rounded and capped at 255.
// gPremultiplyTable receives the same values.
uint8_t PF_ImageOps::gAlphaBlack[256][256];
uint8_t PF_ImageOps::gPremultiplyTable[256][256];
// Set as the last step of InitAlphaTables, after all three tables are filled.
bool PF_ImageOps::gAlphaInit = false;
bool PF_ImageOps::gSSEAvailable = false;

namespace pf_imageops_detail {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Values outside the int range
// saturate and NaN gives 0, which lets callers pass the results of unchecked divisions.
int RoundToInt(double v)
{
    // NaN is the one value that differs from itself. It must leave here, because converting it to
    // int is undefined.
    if (!(v == v))
        return 0;
    const double r = v > 0 ? std::trunc(v + 0.5) : -std::trunc(0.5 - v);
    // The range is tested while the value is still a double, as an out-of-range conversion to int
    // would be undefined.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

uint8_t RoundToByte(double v)
{
    return static_cast<uint8_t>(std::clamp(RoundToInt(v), 0, 255));
}

// A row length of 0 marks a 32-bit image whose pixel bytes are stored in the order B, G, R, A.
// Such an image is turned into A, R, G, B in place, so the caller's pixels change although the
// pointer is const. Other images, null included, pass through untouched.
void PrepareSource(const PF_image* src)
{
    if (!src || !src->fPixels || src->fRowBytes != 0 || src->fDepth != 32 || src->fBytesPerPixel != 4 ||
        src->fWidth < 1 || src->fHeight < 1)
        return;
    // Computed in 64 bits, so a width or height too large for a 32-bit byte count is refused
    // before any pixel is touched.
    const int64_t rowBytes = static_cast<int64_t>(src->fWidth) * 4;
    if (rowBytes > INT32_MAX || rowBytes * src->fHeight > INT32_MAX)
        return;
    const size_t count = static_cast<size_t>(src->fWidth) * static_cast<size_t>(src->fHeight);
    uint8_t* p = src->fPixels;
    // The rows are walked as one unbroken run, because a record with no row length has no padding
    // to step over.
    for (size_t i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
    // The record may change here and only here: a reversed source is prepared once.
    const_cast<PF_image*>(src)->fRowBytes = static_cast<int32_t>(rowBytes);
}

}  // namespace pf_imageops_detail

namespace {

// The argument must be within 0..255; it indexes the table without a check.
inline const uint8_t* MulRow(int a)
{
    return PF_ImageOps::gAlphaMask[a];
}

// Composites one 32-bit pixel by the source alpha (the rule every blit shares).
// Exact for every alpha without a branch: table row 0 is all zero and row 255
// the identity, so a transparent source keeps d and an opaque one replaces it.
inline void CompositePixel(const uint8_t* s, uint8_t* d, bool updateAlpha)
{
    // The two weights add up to 255, so the sum of both products never exceeds 255. With alpha
    // 128, source 200 over destination 100 gives 100 + 50 = 150.
    const uint8_t* ms = MulRow(s[0]);
    const uint8_t* md = MulRow(255 - s[0]);
    d[1] = static_cast<uint8_t>(ms[s[1]] + md[d[1]]);
    d[2] = static_cast<uint8_t>(ms[s[2]] + md[d[2]]);
    d[3] = static_cast<uint8_t>(ms[s[3]] + md[d[3]]);
    // Coverage grows by the source's share of what was still clear: 128 over 128 adds 128 x 127 /
    // 255 = 64 and gives 192. An opaque destination stays at 255.
    if (updateAlpha)
        d[0] = static_cast<uint8_t>(std::min(255, d[0] + ms[255 - d[0]]));
}

#if defined(__SSE2__)
// The unaligned loads and store put no alignment demand on s or d. Both groups are read in full
// before d is written, so s may equal d.
inline void CompositeFour(const uint8_t* s, uint8_t* d, bool updateAlpha)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    // Interleaving with zero widens bytes to 16 bits, two pixels per register, which gives
    // products room. The pack at the end narrows the two halves back in the same pixel order.
    const __m128i low = CompositeWords(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(dest, zero), updateAlpha);
    const __m128i high = CompositeWords(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(dest, zero), updateAlpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(low, high));
}
#else
// Two pixels' channels widened to 16 bits, so products by alpha fit.
typedef uint8_t Byte8 __attribute__((vector_size(8)));
typedef uint16_t Word8 __attribute__((vector_size(16)));

// x / 255 rounded to the nearest integer for x up to 255 x 255: the values of
// the alpha table, computed for eight channels at once.
inline Word8 Div255(Word8 x)
{
    // Replaces a division by shifts. For 128 x 200 = 25600, t is 25728, t >> 8 is 100, and 25828
    // >> 8 is 100. The largest input, 65025, still fits in 16 bits after both additions.
    const Word8 t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// CompositePixel for two pixels at once.
inline void CompositeTwo(const uint8_t* s, uint8_t* d, bool updateAlpha)
{
    Byte8 sourceBytes;
    Byte8 destBytes;
    std::memcpy(&sourceBytes, s, 8);
    std::memcpy(&destBytes, d, 8);
    const Word8 source = __builtin_convertvector(sourceBytes, Word8);
    const Word8 dest = __builtin_convertvector(destBytes, Word8);
    // Lanes 0 and 4 hold the alphas of the two pixels; each is spread over its own pixel's four
    // lanes so that one multiplication serves all channels.
    const Word8 sa = __builtin_shufflevector(source, source, 0, 0, 0, 0, 4, 4, 4, 4);
    // This also computes something in the alpha lanes, which the mask further down throws away.
    const Word8 colour = Div255(source * sa) + Div255(dest * (255 - sa));
    const Word8 da = __builtin_shufflevector(dest, dest, 0, 0, 0, 0, 4, 4, 4, 4);
    // The sum stays within 255, so narrowing it to a byte later loses nothing.
    const Word8 alpha = updateAlpha ? da + Div255(sa * (255 - da)) : da;
    // Selects lanes 0 and 4 from the alpha result and the other six from the colour result.
    const Word8 alphaLanes = {0xFFFF, 0, 0, 0, 0xFFFF, 0, 0, 0};
    const Byte8 out = __builtin_convertvector((alpha & alphaLanes) | (colour & ~alphaLanes), Byte8);
    std::memcpy(d, &out, 8);
}

inline void CompositeFour(const uint8_t* s, uint8_t* d, bool updateAlpha)
{
    CompositeTwo(s, d, updateAlpha);
    CompositeTwo(s + 8, d + 8, updateAlpha);
}
#endif

// Layers are mostly wholly transparent or wholly opaque: groups of four such
// pixels are skipped or copied, the rest blended.
void CompositeSpan(const uint8_t* s, uint8_t* d, int count, bool updateAlpha)
{
    int i = 0;
    for (; i + 4 <= count; i += 4, s += 16, d += 16) {
        // One word gathers four alphas, pixel k in byte k, so a single comparison decides for the
        // whole group.
        const uint32_t alphas = FourAlphas(s);
        if (alphas == 0)
            continue;
        if (alphas == 0xFFFFFFFFu) {
            if (updateAlpha) {
                // memmove rather than memcpy, because source and destination may overlap when both
                // lie in the same image.
                std::memmove(d, s, 16);
            } else {
                // The destination alphas must be read before the move overwrites them; they are
                // then put back byte by byte.
                const uint32_t kept = FourAlphas(d);
                std::memmove(d, s, 16);
                for (int k = 0; k < 4; ++k)
                    d[4 * k] = static_cast<uint8_t>(kept >> (8 * k));
            }
            continue;
        }
        CompositeFour(s, d, updateAlpha);
    }
    // Up to three pixels remain when the width is not a multiple of four, and they follow the same
    // rule one at a time.
    for (; i < count; ++i, s += 4, d += 4)
        CompositePixel(s, d, updateAlpha);
}

void CompositeRows(const PF_image* src, const PF_image* dst, const BlitArea& area, bool updateAlpha,
                   bool skipTransparentDst)
{
    for (int row = 0; row < area.height; ++row) {
        const uint8_t* s = Pixel(src, area.srcLeft, area.srcTop + row);
        uint8_t* d = Pixel(dst, area.left, area.top + row);
        // With skipTransparentDst the decision depends on each destination pixel, so the shortcuts
        // for groups of four do not apply and pixels are handled singly.
        if (!skipTransparentDst) {
            CompositeSpan(s, d, area.width, updateAlpha);
            continue;
        }
        for (int i = 0; i < area.width; ++i, s += 4, d += 4)
            if (d[0] != 0)
                CompositePixel(s, d, updateAlpha);
    }
}

// The last start at or before 0 of a grid through `origin` with the given step
// (step > 0), so that tiling never walks through tiles left of the target.
int GridStart(int origin, int step)
{
    const int64_t rest = static_cast<int64_t>(origin) % step;  // takes the sign of origin
    // With step 4, origin 10 leaves 2 and starts at -2, while origin -5 leaves -1 and starts at
    // -1. Both starts lie on the grid and within one step left of the target's edge.
    return static_cast<int>(rest > 0 ? rest - step : rest);
}

// 16.16 step from a source length to a destination length; saturated.
int64_t FixedStep(float numerator, int denominator)
{
    // Scaling 100 pixels to 200 gives 0.5 x 65536 = 32768, half a source pixel for each
    // destination pixel.
    const double step = static_cast<double>(numerator / static_cast<float>(denominator)) * 65536.0;
    return static_cast<int64_t>(std::min(step, static_cast<double>(INT32_MAX)));
}

// Mixes two 32-bit pixels with fraction f of the second; a transparent end lends nothing.
inline void MixPair(const uint8_t* p, const uint8_t* q, int f, uint8_t* out)
{
    // When exactly one end is transparent, the other is copied whole, alpha included, whatever f
    // is. This keeps the meaningless colour of clear pixels out of the edges.
    if ((p[0] == 0) != (q[0] == 0)) {
        std::memcpy(out, p[0] == 0 ? q : p, 4);
        return;
    }
    // The weights 255 - f and f add up to 255, so the byte sums cannot overflow. f must be within
    // 0..255.
    const uint8_t* mp = MulRow(255 - f);
    const uint8_t* mq = MulRow(f);
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<uint8_t>(mp[p[c]] + mq[q[c]]);
}

void StretchNearest(const PF_image* src, const PF_image* dst, const BlitArea& area, int64_t sy0, int64_t ystep,
                    int64_t sx0, int64_t xstep)
{
    const int bpp = src->fBytesPerPixel;
    // Positions are kept as 64-bit 16.16 numbers, so large images or long offsets do not overflow
    // while steps add up.
    int64_t sy = sy0;
    for (int row = 0; row < area.height; ++row, sy += ystep) {
        // Dropping the fraction picks the source row. Going from 4 rows to 8, row 3 sits at 3 x
        // 32768 = 98304, which is source row 1. The limit keeps the last rows inside the source.
        const int srcY = static_cast<int>(std::min<int64_t>(sy >> 16, src->fHeight - 1));
        const uint8_t* srow = Row(src, srcY);
        uint8_t* d = Pixel(dst, area.left, area.top + row);
        int64_t sx = sx0;
        for (int i = 0; i < area.width; ++i, sx += xstep, d += bpp) {
            const int srcX = static_cast<int>(std::min<int64_t>(sx >> 16, src->fWidth - 1));
            std::memcpy(d, srow + static_cast<ptrdiff_t>(srcX) * bpp, static_cast<size_t>(bpp));
        }
    }
}

// One source coordinate of bilinear scaling: the two source pixels around the
// destination pixel's centre and the weight 0..255 of the second.
struct BilinearTap {
    int first, second, weight;
};

// The tap of destination pixel `index` of `length` scaled from `size` source
// pixels: its centre maps to (index + 0.5) x size / length - 0.5 in source
// pixels, limited to the outermost centres.
BilinearTap TapAt(int64_t index, int length, int size)
{
    // Scaling 2 pixels to 4, index 1 maps to 1.5 x 2 / 4 - 0.5 = 0.25, which gives first 0, second
    // 1 and weight 64.
    const double centre = (static_cast<double>(index) + 0.5) * size / length - 0.5;
    const double limited = std::clamp(centre, 0.0, static_cast<double>(size - 1)) * 65536.0;
    const int64_t fixed = static_cast<int64_t>(limited);
    const int first = static_cast<int>(fixed >> 16);
    // At the last source pixel both taps name the same pixel, so nothing beyond the image is read.
    // The top eight bits of the fraction become the weight.
    return {first, std::min(first + 1, size - 1), static_cast<int>((fixed >> 8) & 0xFF)};
}

// Bilinear scaling of 32-bit images, sampled at destination pixel centres.
// (left, top) is the visible area's offset inside the w x h scaled picture.
void StretchSmooth(const PF_image* src, const PF_image* dst, const BlitArea& area, int64_t left, int64_t top, int w,
                   int h)
{
    // Column taps are the same for every row, so they are worked out once. left + i counts from
    // the unclipped picture's edge, so clipping does not shift the sampling.
    std::vector<BilinearTap> columns(static_cast<size_t>(area.width));
    for (int i = 0; i < area.width; ++i)
        columns[static_cast<size_t>(i)] = TapAt(left + i, w, src->fWidth);
    for (int row = 0; row < area.height; ++row) {
        const BilinearTap y = TapAt(top + row, h, src->fHeight);
        const uint8_t* upper = Row(src, y.first);
        const uint8_t* lower = Row(src, y.second);
        uint8_t* d = Pixel(dst, area.left, area.top + row);
        for (const BilinearTap& x : columns) {
            uint8_t a[4], b[4];
            // Mixes along the upper and the lower row first, then between the two results. A cell
            // with a single visible corner therefore takes on that corner's pixel unchanged.
            MixPair(upper + x.first * 4, upper + x.second * 4, x.weight, a);
            MixPair(lower + x.first * 4, lower + x.second * 4, x.weight, b);
            MixPair(a, b, y.weight, d);
            d += 4;
        }
    }
}

// Scales src into a temporary image of dst's depth, then composites it with `blit`.
template <typename Composite>
void StretchThenComposite(const PF_image* src, const PF_image* dst, int x, int y, int w, int h, bool smooth,
                          Composite composite)
{
    BlitArea area;
    // The area serves only as a test here: a picture wholly outside dst returns before a temporary
    // image is allocated. The composite step does its own clipping.
    if (!IsAddressable(src) || !IsAddressable(dst) || w < 1 || h < 1 || !ClipArea(w, h, dst, x, y, &area))
        return;
    PF_BaseImage scaled;
    if (scaled.Initialize(w, h, dst->fDepth) != PF_BaseImage::kOK)
        return;
    // The whole picture is scaled at the origin, so the composite step can place and clip it with
    // the caller's x and y like any unscaled source.
    PF_ImageOps::StretchBlit(src, &scaled, 0, 0, w, h, smooth);
    composite(&scaled);
}

void Pack16(uint8_t* p, int value)
{
    // Writes the low byte first whatever the host's byte order, matching Load16. The value must
    // fit in 16 bits.
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

int Load16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

void FillRows(const PF_image* img, const uint8_t* pixel)
{
    // The first row is built pixel by pixel and then copied to the others. pixel must hold as many
    // bytes as the image has per pixel, and bytes past the visible width stay untouched.
    const int bpp = img->fBytesPerPixel;
    const size_t rowBytes = static_cast<size_t>(img->fWidth) * bpp;
    uint8_t* first = Row(img, 0);
    for (int x = 0; x < img->fWidth; ++x)
        std::memcpy(first + static_cast<size_t>(x) * bpp, pixel, static_cast<size_t>(bpp));
    for (int y = 1; y < img->fHeight; ++y)
        std::memcpy(Row(img, y), first, rowBytes);
}

void ZeroRows(const PF_image* img)
{
    // Cleared row by row, because img may be a view into a wider image whose neighbouring pixels
    // must survive.
    const size_t rowBytes = static_cast<size_t>(img->fWidth) * img->fBytesPerPixel;
    for (int y = 0; y < img->fHeight; ++y)
        std::memset(Row(img, y), 0, rowBytes);
}

// A 16-bit pixel's channels as 8-bit values and back, for depth 15 or 16.
struct Channels565 {
    int r, g, b;
};

Channels565 Expand(int v, int depth)
{
    // Depth 15 has five bits per channel; depth 16 gives green a sixth. The freed low bits stay
    // zero, so a full five-bit channel expands to 248, not 255.
    if (depth == 15)
        return {((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3};
    return {((v >> 11) & 31) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
}

int Pack(Channels565 c, int depth)
{
    // Drops the low bits that Expand left empty, so an expanded pixel packs back to the same
    // value. Channels must be within 0..255 or they would spill into their neighbours.
    if (depth == 15)
        return ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
    return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
}

void Tint16(const PF_image* img, rgb_color tint)
{
    const int t = tint.a;
    // The tint's alpha is its strength: the old colour keeps the share 255 - t and the tint adds
    // the share t. The added part is the same for all pixels and is computed once below.
    const uint8_t* keep = MulRow(255 - t);
    const Channels565 add{MulRow(t)[tint.r], MulRow(t)[tint.g], MulRow(t)[tint.b]};
    const int packedTint = Pack({tint.r, tint.g, tint.b}, img->fDepth);
    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* p = Row(img, y);
        for (int x = 0; x < img->fWidth; ++x, p += 2) {
            // At full strength nothing of the old pixel remains, so the packed tint is written
            // without reading it.
            if (t == 255) {
                Pack16(p, packedTint);
                continue;
            }
            const Channels565 c = Expand(Load16(p), img->fDepth);
            Pack16(p, Pack({add.r + keep[c.r], add.g + keep[c.g], add.b + keep[c.b]}, img->fDepth));
        }
    }
}

void Tint32(const PF_image* img, rgb_color tint)
{
    const int t = tint.a;
    // Same weighting as in Tint16, but on whole bytes. The loops below write bytes 1 to 3 only, so
    // the alpha of the image stays as it was.
    const uint8_t* keep = MulRow(255 - t);
    const uint8_t add[3] = {MulRow(t)[tint.r], MulRow(t)[tint.g], MulRow(t)[tint.b]};
    const uint8_t full[3] = {tint.r, tint.g, tint.b};
    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* p = Row(img, y);
        for (int x = 0; x < img->fWidth; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c + 1] = t == 255 ? full[c] : static_cast<uint8_t>(add[c] + keep[p[c + 1]]);
    }
}

// Mean colour of the visible neighbours of (x, y); false when it has none.
bool NeighbourMean(const PF_image* img, int x, int y, uint8_t* rgb)
{
    // The centre pixel is left out and rgb is written after all reading is done, so rgb may point
    // into the centre pixel itself, as Defringe does.
    int sums[3] = {0, 0, 0};
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= img->fWidth || ny >= img->fHeight)
                continue;
            const uint8_t* n = Pixel(img, nx, ny);
            // A transparent neighbour's colour is not seen by anyone and must not pull the mean.
            if (n[0] == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                sums[c] += n[c + 1];
            ++count;
        }
    if (count == 0)
        return false;
    // Two neighbours with red 100 and 201 average to 150.5, which is stored as 151.
    for (int c = 0; c < 3; ++c)
        rgb[c] = RoundToByte(static_cast<double>(sums[c]) / count);
    return true;
}

void RecolorGreys(const PF_image* img, rgb_color c1, rgb_color c2)
{
    PF_ColorVector v1;
    PF_ColorVector v2;
    v1.Set(c1);
    v2.Set(c2);
    rgb_color byGrey[256];
    for (int g = 0; g < 256; ++g) {
        // White becomes c1 and black c2, with a linear ramp between them. With ColorizeIcons off
        // every grey becomes plain c1. Building the ramp once spares the float arithmetic per
        // pixel.
        const float k = g / 255.0f;
        byGrey[g] = PF_ColorOps::ColorizeIcons ? (v1 * k + v2 * (1.0f - k)).AsColorStruct() : c1;
    }
    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* p = Row(img, y);
        for (int x = 0; x < img->fWidth; ++x, p += 4) {
            // Coloured pixels and wholly transparent ones are left alone; only equal red, green
            // and blue count as grey. Alpha is not changed.
            if (p[0] == 0 || p[1] != p[2] || p[2] != p[3])
                continue;
            const rgb_color c = byGrey[p[1]];
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
    }
}

// --- Bilinear sampling ---

struct Sample {
    float a, r, g, b;
};

const uint8_t* Texel(const PF_image* img, int x, int y)
{
    return Pixel(img, x, y);
}

// Interpolates from p to q by f; a transparent end takes the other end's colour.
Sample MixSamples(const Sample& p, const Sample& q, float f, float threshold)
{
    Sample from = p;
    Sample to = q;
    // Threshold 0 suits alphas read straight from pixels, which are whole numbers. A positive
    // threshold treats tiny interpolated alphas as clear; one exactly at the threshold counts as
    // neither clear nor visible.
    const bool pClear = threshold > 0 ? p.a < threshold : p.a == 0;
    const bool qClear = threshold > 0 ? q.a < threshold : q.a == 0;
    const bool pVisible = threshold > 0 ? p.a > threshold : p.a != 0;
    const bool qVisible = threshold > 0 ? q.a > threshold : q.a != 0;
    // Only the colour is borrowed, the alpha stays. Halfway between a clear black end and an
    // opaque end with red 200, alpha is 127.5 and red is still 200, so edges fade without
    // darkening.
    if (pClear && qVisible)
        from = {p.a, q.r, q.g, q.b};
    else if (qClear && pVisible)
        to = {q.a, p.r, p.g, p.b};
    return {from.a + (to.a - from.a) * f, from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f,
            from.b + (to.b - from.b) * f};
}

Sample SampleOf(const uint8_t* p)
{
    return {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

// Coordinates of a real position: the two neighbouring indices and the fraction.
struct Axis {
    // AxisOf keeps both indices within 0..size - 1, so they can be used for reading directly.
    int i0, i1;
    float f;
};

int PositiveModulo(int v, int n)
{
    const int m = v % n;
    return m < 0 ? m + n : m;
}

Axis AxisOf(float v, int size, bool wrap)
{
    // Replaces NaN by 0 and infinities by a position just outside the image, since neither could
    // be converted to an index.
    if (!std::isfinite(v))
        v = std::isnan(v) ? 0.0f : (v > 0 ? static_cast<float>(size) : -1.0f);
    if (wrap) {
        if (v < 0) {
            // fmod keeps the sign of v, hence the added size. With size 4, -0.5 becomes 3.5, whose
            // neighbours are 3 and, after wrapping, 0.
            v = std::fmod(v, static_cast<float>(size));
            if (v < 0)
                v += static_cast<float>(size);
        }
    } else {
        // Beyond one pixel outside both neighbours are the border pixel anyway.
        v = std::clamp(v, -1.0f, static_cast<float>(size));
    }
    // Wrapped positions above 0 have not been reduced yet and may be huge. The cap keeps both the
    // conversion and the + 1 below within int.
    const double limited = std::min(static_cast<double>(v), static_cast<double>(INT_MAX - 1));
    const int whole = static_cast<int>(limited);
    // Conversion to int cuts towards zero, so a negative position needs its lower neighbour moved
    // down: -0.5 gives whole 0 and the neighbours -1 and 0.
    int i0 = whole - (v < 0 ? 1 : 0);
    int i1 = whole + (v >= 0 ? 1 : 0);
    // Taken before wrapping moves i0 to the other end of the image, where the distance to v would
    // no longer be the fraction.
    float f = v - static_cast<float>(i0);
    if (wrap) {
        i0 = PositiveModulo(i0, size);
        i1 = PositiveModulo(i1, size);
    }
    i0 = std::clamp(i0, 0, size - 1);
    i1 = std::clamp(i1, 0, size - 1);
    // Clamping may have moved i0. Outside the image both indices name the same border pixel, so
    // the fraction then has no effect on the mix.
    if (!wrap)
        f = v - static_cast<float>(i0);
    return {i0, i1, f};
}

uint32_t PackSample(const Sample& s)
{
    // Alpha goes into the lowest byte, then red, green and blue, the order in which a pixel's
    // bytes follow each other in memory.
    return static_cast<uint32_t>(RoundToByte(s.a)) | (static_cast<uint32_t>(RoundToByte(s.r)) << 8) |
           (static_cast<uint32_t>(RoundToByte(s.g)) << 16) | (static_cast<uint32_t>(RoundToByte(s.b)) << 24);
}

// Measured on the 0..255 alpha scale, far below one step, so it only catches values that
// interpolation left almost at zero.
constexpr float kVisibleAlpha = 1e-6f;

}  // namespace

void PF_ImageOps::InitAlphaTables()
{
    // One build for the whole process, whichever thread asks first; call_once
    // also makes the finished tables visible to every later caller. Nothing
    // writes them afterwards.
    static std::once_flag once;
    std::call_once(once, [] {
        gSSEAvailable = true;
        for (int a = 0; a < 256; ++a)
            for (int v = 0; v < 256; ++v) {
                gAlphaMask[a][v] = static_cast<uint8_t>(static_cast<int>(v * (a / 255.0f) + 0.5f));
                unsigned divided = static_cast<unsigned>(v);
                // Rows 0 and 255 keep v as it is; for 0 this also avoids dividing by zero. Adding
                // a / 2 rounds to nearest: v 64 at alpha 128 gives 16384 / 128 = 128. Values above
                // their alpha cap at 255.
                if (a != 0 && a != 255)
                    divided = std::min(255u, (static_cast<unsigned>(v) * 255u + static_cast<unsigned>(a) / 2u) /
                                                 static_cast<unsigned>(a));
                gAlphaBlack[a][v] = static_cast<uint8_t>(divided);
                gPremultiplyTable[a][v] = static_cast<uint8_t>(divided);
            }
        gAlphaInit = true;
    });
}

namespace {

// Every operation reads the tables, so they are ready before main runs; a
// caller's own InitAlphaTables then finds them built.
const bool gAlphaTablesAtStart = (PF_ImageOps::InitAlphaTables(), true);

}  // namespace

// Draws nothing: it makes view a window onto the pixels of src, so writes through view change src,
// and src's pixels must outlive it. Returns 0, or -3 when nothing overlaps. In that case view may
// already hold a copy of the src record.
int PF_ImageOps::FillImage(const PF_image* src, PF_Rect rect, PF_image* view, bool clip)
{
    constexpr int kOutside = -3;
    if (!src || !view)
        return kOutside;
    // Must precede the copy into view. A view that inherited a row length of 0 would have its
    // pixels reversed a second time when it was next used as a source.
    PrepareSource(src);
    const int w = src->fWidth;
    const int h = src->fHeight;
    // With clip, a rectangle outside the image is pulled onto its nearest edge and still yields
    // pixels. Without it, such a rectangle is reported as outside and one that partly overlaps is
    // trimmed.
    if (clip) {
        rect.left = std::clamp(rect.left, 0, std::max(0, w - 1));
        rect.right = std::clamp(rect.right, 0, std::max(0, w - 1));
        rect.top = std::clamp(rect.top, 0, std::max(0, h - 1));
        rect.bottom = std::clamp(rect.bottom, 0, std::max(0, h - 1));
    }
    *view = *src;
    // The linked image belongs to the whole of src, not to the part shown, so the view must not
    // lead to it.
    view->fHiRes = nullptr;
    rect.Normalize();
    if (!IsAddressable(src) || rect.right < 0 || rect.bottom < 0 || rect.top >= h || rect.left > w - 1)
        return kOutside;
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, w - 1);
    rect.bottom = std::min(rect.bottom, h - 1);
    // Only the start and the size change. The row length stays that of src, so stepping down a row
    // in the view still lands in the same column.
    view->fPixels = Pixel(src, rect.left, rect.top);
    // Right and bottom edges are inclusive, hence the + 1: columns 2 to 5 of an image 4 wide are
    // trimmed to 2 to 3, a width of 2.
    view->fWidth = rect.right - rect.left + 1;
    view->fHeight = rect.bottom - rect.top + 1;
    return 0;
}

// Tests the triangle's bounding box, not its exact shape, so a covered pixel in a corner of the
// box gives false even if the triangle misses it. False also comes back for images that are not
// 32-bit.
bool PF_ImageOps::IsTriangleTransparent(const PF_image* img, const float* xs, const float* ys)
{
    if (!Is32(img) || !xs || !ys)
        return false;
    const double w = img->fWidth;
    const double h = img->fHeight;
    // Corner coordinates are fractions of the image size: 0.5 on a width of 64 is column 32. A
    // corner at 1.0 lands one past the last pixel and is pulled back by the clip flag below.
    const PF_Rect box(RoundToInt(std::min({xs[0], xs[1], xs[2]}) * w), RoundToInt(std::min({ys[0], ys[1], ys[2]}) * h),
                      RoundToInt(std::max({xs[0], xs[1], xs[2]}) * w), RoundToInt(std::max({ys[0], ys[1], ys[2]}) * h));
    PF_image view;
    if (FillImage(img, box, &view, true) != 0 || view.fWidth < 1 || view.fHeight < 1)
        return false;
    for (int y = 0; y < view.fHeight; ++y) {
        const uint8_t* p = Row(&view, y);
        for (int x = 0; x < view.fWidth; ++x, p += 4)
            if (p[0] != 0)
                return false;
    }
    return true;
}

void PF_ImageOps::Clear(const PF_image* img, const rgb_color& color)
{
    PF_Palette::SystemPalette();
    if (!IsAddressable(img))
        return;
    switch (img->fBytesPerPixel) {
    case 1: {
        // An 8-bit image stores palette indices, so the colour is first looked up through the
        // system palette's inverse table.
        const uint8_t index = PF_image::PaletteIndex(color, PF_Palette::gSysPalette.fInverse);
        FillRows(img, &index);
        return;
    }
    case 2: {
        // Black is all zero bits in both 16-bit layouts, so the rows can be cleared directly.
        if (color.r == 0 && color.g == 0 && color.b == 0)
            return ZeroRows(img);
        uint8_t pixel[2];
        Pack16(pixel, img->fDepth == 15 ? PF_image::PixelValue15(color) : PF_image::PixelValue16(color));
        return FillRows(img, pixel);
    }
    case 3: {
        if (color.r == 0 && color.g == 0 && color.b == 0)
            return ZeroRows(img);
        // 24-bit pixels run blue, green, red, the reverse of the colour order in 32-bit pixels.
        const uint8_t pixel[3] = {color.b, color.g, color.r};
        return FillRows(img, pixel);
    }
    default: {
        // Alpha has to be zero as well here, because opaque black has a nonzero alpha byte.
        if (color.r == 0 && color.g == 0 && color.b == 0 && color.a == 0)
            return ZeroRows(img);
        const uint8_t pixel[4] = {color.a, color.r, color.g, color.b};
        return FillRows(img, pixel);
    }
    }
}

void PF_ImageOps::TintImage(const PF_image* img, rgb_color tint)
{
    // The tint's alpha is its strength, so zero would leave each pixel as it is. 8-bit and 24-bit
    // images match neither branch below and stay unchanged.
    if (!IsAddressable(img) || tint.a == 0)
        return;
    if (img->fBytesPerPixel == 4)
        Tint32(img, tint);
    else if (img->fDepth == 15 || img->fDepth == 16)
        Tint16(img, tint);
}

void PF_ImageOps::ColorMultiply(const PF_image* img, rgb_color color)
{
    if (!Is32(img))
        return;
    // Every channel value maps the same way, so one table per channel suffices.
    uint8_t table[3][256];
    const uint8_t k[3] = {color.r, color.g, color.b};
    // Each entry is v x k / 255 before conversion to a byte, about 64.25 for 128 by 128. Alpha is
    // not part of the table and stays unchanged.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[c][v] = PF_ColorVector::ChannelToByte(v / 255.0f * (k[c] / 255.0f) * 255.0f);
    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* p = Row(img, y);
        for (int x = 0; x < img->fWidth; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c + 1] = table[c][p[c + 1]];
    }
}

void PF_ImageOps::RescaleAlpha(const PF_image* img, int lo, int hi, int top)
{
    if (!Is32(img))
        return;
    uint8_t table[256];
    const int limit = std::clamp(top, 0, 255);
    for (int v = 0; v < 256; ++v) {
        // Maps lo to 0 and hi to top: with lo 50, hi 200 and top 255, alpha 125 gives 127.5 and is
        // stored as 128. If hi equals lo, the float division yields infinity or NaN, which
        // RoundToInt turns into a limit or 0, so for a positive top the map becomes a threshold
        // just above lo.
        const float scaled = static_cast<float>(v - static_cast<int64_t>(lo)) /
                             static_cast<float>(static_cast<int64_t>(hi) - lo) * static_cast<float>(top);
        table[v] = static_cast<uint8_t>(std::clamp(RoundToInt(scaled), 0, limit));
    }
    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* p = Row(img, y);
        for (int x = 0; x < img->fWidth; ++x, p += 4)
            p[0] = table[p[0]];
    }
}

void PF_ImageOps::Defringe(const PF_image* img)
{
    if (!Is32(img))
        return;
    // Alpha stays as it is, so whether a column of three rows holds a covered
    // pixel tells, three columns at a time, which clear pixels have no covered
    // neighbour to take a colour from and stay as they are.
    std::vector<uint8_t> covered(static_cast<size_t>(img->fWidth) + 2);
    // Gives clear pixels that touch covered ones the mean colour of those neighbours. Their alpha
    // stays 0, so NeighbourMean never counts a recoloured pixel and the result does not depend on
    // the scan order.
    for (int y = 0; y < img->fHeight; ++y) {
        for (int x = 0; x < img->fWidth; ++x) {
            uint8_t any = 0;
            for (int row = std::max(0, y - 1); row <= std::min(img->fHeight - 1, y + 1); ++row)
                any |= Pixel(img, x, row)[0];
            // Column x is stored in slot x + 1. The first and last slots stay 0 and stand for the
            // columns outside the image, so the lookup below needs no edge test.
            covered[static_cast<size_t>(x) + 1] = any;
        }
        for (int x = 0; x < img->fWidth; ++x) {
            uint8_t* p = Pixel(img, x, y);
            const uint8_t* around = &covered[static_cast<size_t>(x)];
            if (p[0] == 0 && (around[0] | around[1] | around[2]) != 0)
                NeighbourMean(img, x, y, p + 1);
        }
    }
}

void PF_ImageOps::RecolorResourceImage(const PF_image* img, rgb_color c1, rgb_color c2)
{
    // A chain that leads back to an earlier record would never end; stop there.
    std::vector<const PF_image*> visited;
    // Recolours the image and then each image linked through fHiRes, ending at the first that is
    // not 32-bit.
    for (const PF_image* level = img; Is32(level); level = level->fHiRes) {
        if (std::find(visited.begin(), visited.end(), level) != visited.end())
            return;
        visited.push_back(level);
        RecolorGreys(level, c1, c2);
    }
}

void PF_ImageOps::Blit(const PF_image* src, const PF_image* dst, int x, int y)
{
    PrepareSource(src);
    BlitArea area;
    // Pixels are copied raw, alpha included, without blending or conversion, so both images need
    // the same pixel size. 24-bit images are not drawn.
    if (!IsAddressable(src) || !IsAddressable(dst) || src->fBytesPerPixel != dst->fBytesPerPixel ||
        src->fBytesPerPixel == 3 || !ClipBlit(src, dst, x, y, &area))
        return;
    const size_t bytes = static_cast<size_t>(area.width) * src->fBytesPerPixel;
    for (int row = 0; row < area.height; ++row)
        std::memmove(Pixel(dst, area.left, area.top + row), Pixel(src, area.srcLeft, area.srcTop + row), bytes);
}

void PF_ImageOps::StretchBlit(const PF_image* src, const PF_image* dst, int x, int y, int w, int h, bool smooth)
{
    BlitArea area;
    if (!IsAddressable(dst) || w < 1 || h < 1 || !ClipArea(w, h, dst, x, y, &area))
        return;
    // At equal size the plain copy gives the exact pixels. src has not been checked yet at this
    // point, hence the null test; Blit does the other checks.
    if (src && w == src->fWidth && h == src->fHeight)
        return Blit(src, dst, x, y);
    if (!IsAddressable(src) || src->fBytesPerPixel != dst->fBytesPerPixel || src->fBytesPerPixel == 3)
        return;
    const int64_t ystep = FixedStep(static_cast<float>(src->fHeight), h);
    const int64_t xstep = FixedStep(static_cast<float>(src->fWidth), w);
    // Skips the part of the source cut off above the target. At double size, y = -3 starts at 3 x
    // 32768 = 98304, source row 1.
    const int64_t sy0 = y < 0 ? -static_cast<int64_t>(y) * ystep : 0;
    const int64_t sx0 = x < 0 ? -static_cast<int64_t>(x) * xstep : 0;
    // Only 32-bit pixels are smoothed. Palette indices and packed 16-bit values cannot be averaged
    // byte by byte, so they use nearest sampling whatever smooth says.
    if (smooth && src->fBytesPerPixel == 4)
        StretchSmooth(src, dst, area, area.srcLeft, area.srcTop, w, h);
    else
        StretchNearest(src, dst, area, sy0, ystep, sx0, xstep);
}

void PF_ImageOps::BlitAlpha(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    PrepareSource(src);
    BlitArea area;
    if (!IsAddressable(src) || !IsAddressable(dst) || !ClipBlit(src, dst, x, y, &area))
        return;
    // Formats without an alpha byte have nothing to blend by and are copied as they are. A pair
    // with different pixel sizes draws nothing.
    if (src->fBytesPerPixel == dst->fBytesPerPixel && src->fBytesPerPixel != 4)
        return Blit(src, dst, x, y);
    if (src->fBytesPerPixel == 4 && dst->fBytesPerPixel == 4)
        CompositeRows(src, dst, area, updateAlpha, false);
}

void PF_ImageOps::StretchBlitAlpha(const PF_image* src, const PF_image* dst, int x, int y, int w, int h,
                                   bool smooth, bool updateAlpha)
{
    // Equal size needs no temporary image, so src is composited directly.
    if (src && w == src->fWidth && h == src->fHeight)
        return BlitAlpha(src, dst, x, y, updateAlpha);
    StretchThenComposite(src, dst, x, y, w, h, smooth,
                         [&](const PF_image* scaled) { BlitAlpha(scaled, dst, x, y, updateAlpha); });
}

void PF_ImageOps::TileImageAlpha(const PF_image* src, const PF_image* dst, int x, int)
{
    PrepareSource(src);
    if (!IsAddressable(src) || !IsAddressable(dst))
        return;
    // x shifts the tiles sideways, while the unnamed last parameter has no effect: rows of tiles
    // always begin at the top edge.
    const int startX = GridStart(x, src->fWidth);
    // 64-bit counters let the last step pass the int range without overflow; values handed to
    // BlitAlpha are below the destination size.
    for (int64_t tileY = 0; tileY < dst->fHeight; tileY += src->fHeight)
        for (int64_t tileX = startX; tileX < dst->fWidth; tileX += src->fWidth)
            BlitAlpha(src, dst, static_cast<int>(tileX), static_cast<int>(tileY), false);
}

void PF_ImageOps::BlitAlphaMod(const PF_image* src, const PF_image* dst, int x, int y, int offset, bool)
{
    PrepareSource(src);
    BlitArea area;
    if (!Is32(src) || !Is32(dst) || !ClipBlit(src, dst, x, y, &area))
        return;
    // A shift of 256 either way already forces every alpha to a full copy or a skip, so the limit
    // changes no result and keeps the addition below from overflowing.
    const int shift = std::clamp(offset, -256, 256);
    for (int row = 0; row < area.height; ++row) {
        const uint8_t* s = Pixel(src, area.srcLeft, area.srcTop + row);
        uint8_t* d = Pixel(dst, area.left, area.top + row);
        for (int i = 0; i < area.width; ++i, s += 4, d += 4) {
            const int e = s[0] + shift;
            if (e <= 0)
                continue;
            // Alpha 200 with offset 100 gives 300, which counts as opaque. Three bytes are copied
            // from d + 1, because the destination's alpha is kept in all cases here.
            if (e >= 255) {
                std::memcpy(d + 1, s + 1, 3);
                continue;
            }
            const uint8_t* ms = MulRow(e);
            const uint8_t* md = MulRow(255 - e);
            for (int c = 1; c < 4; ++c)
                d[c] = static_cast<uint8_t>(ms[s[c]] + md[d[c]]);
        }
    }
}

void PF_ImageOps::StretchBlitAlphaMod(const PF_image* src, const PF_image* dst, int x, int y, int w, int h,
                                      int offset, bool, bool)
{
    if (src && w == src->fWidth && h == src->fHeight)
        return BlitAlphaMod(src, dst, x, y, offset);
    // The scaled copy uses nearest sampling in every case; the two unnamed flags have no
    // influence.
    StretchThenComposite(src, dst, x, y, w, h, false,
                         [&](const PF_image* scaled) { BlitAlphaMod(scaled, dst, x, y, offset); });
}

void PF_ImageOps::BlitAlphaMin(const PF_image* src, const PF_image* dst, int x, int y)
{
    BlitArea area;
    if (!Is32(src) || !Is32(dst) || !ClipBlit(src, dst, x, y, &area))
        return;
    for (int row = 0; row < area.height; ++row) {
        const uint8_t* s = Pixel(src, area.srcLeft, area.srcTop + row);
        uint8_t* d = Pixel(dst, area.left, area.top + row);
        for (int i = 0; i < area.width; ++i, s += 4, d += 4) {
            // Colour is replaced without blending and only the alpha is compared, so the
            // destination can become more transparent here but never less.
            d[0] = std::min(s[0], d[0]);
            std::memcpy(d + 1, s + 1, 3);
        }
    }
}

void PF_ImageOps::StretchBlitAlphaMin(const PF_image* src, const PF_image* dst, int x, int y, int w, int h, bool)
{
    if (src && w == src->fWidth && h == src->fHeight)
        return BlitAlphaMin(src, dst, x, y);
    StretchThenComposite(src, dst, x, y, w, h, false,
                         [&](const PF_image* scaled) { BlitAlphaMin(scaled, dst, x, y); });
}

void PF_ImageOps::BlitAlphaScale(const PF_image* src, const PF_image* dst, int x, int y)
{
    BlitArea area;
    if (!IsAddressable(src) || src->fBytesPerPixel != 1 || !Is32(dst) || !ClipBlit(src, dst, x, y, &area))
        return;
    for (int row = 0; row < area.height; ++row) {
        const uint8_t* s = Pixel(src, area.srcLeft, area.srcTop + row);
        uint8_t* d = Pixel(dst, area.left, area.top + row);
        // The 8-bit source holds multipliers, not palette indices: 255 keeps the destination's
        // alpha, 0 clears it, and 128 turns 200 into 100. Colour stays as it is.
        for (int i = 0; i < area.width; ++i, ++s, d += 4)
            d[0] = MulRow(*s)[d[0]];
    }
}

void PF_ImageOps::TileImageAlphaScale(const PF_image* src, const PF_image* dst, int x, int y)
{
    if (!IsAddressable(src) || !IsAddressable(dst))
        return;
    // Both offsets shift the grid here. The tiles meet without overlapping, which matters because
    // a pixel covered twice would have its alpha scaled twice.
    const int startY = GridStart(y, src->fHeight);
    const int startX = GridStart(x, src->fWidth);
    for (int64_t tileY = startY; tileY < dst->fHeight; tileY += src->fHeight)
        for (int64_t tileX = startX; tileX < dst->fWidth; tileX += src->fWidth)
            BlitAlphaScale(src, dst, static_cast<int>(tileX), static_cast<int>(tileY));
}

void PF_ImageOps::BlitAlphaMask(const PF_image* src, const PF_image* dst, int x, int y)
{
    PrepareSource(src);
    BlitArea area;
    if (!IsAddressable(src) || !IsAddressable(dst) || !ClipBlit(src, dst, x, y, &area))
        return;
    if (src->fBytesPerPixel == dst->fBytesPerPixel && src->fBytesPerPixel != 4)
        return Blit(src, dst, x, y);
    // The destination's own alpha serves as the mask: its transparent pixels are skipped and no
    // alpha is changed, so drawing stays within the shape already there.
    if (src->fBytesPerPixel == 4 && dst->fBytesPerPixel == 4)
        CompositeRows(src, dst, area, false, true);
}

void PF_ImageOps::CopyAlpha(const PF_image* src, const PF_image* dst, int, int)
{
    PrepareSource(src);
    if (!Is32(src) || !Is32(dst))
        return;
    // The two images are aligned at their top left corners and only their common part is handled;
    // the unnamed offsets have no effect. Destination colours stay.
    const int width = std::min(src->fWidth, dst->fWidth);
    const int height = std::min(src->fHeight, dst->fHeight);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = Row(src, y);
        uint8_t* d = Row(dst, y);
        for (int x = 0; x < width; ++x)
            d[x * 4] = s[x * 4];
    }
}

uint32_t PF_ImageOps::SampleImage(const PF_image* img, float x, float y, bool wrap)
{
    if (!Is32(img))
        return 0;
    // x and y are in pixels, not fractions of the size, and a whole number inside the image hits
    // that pixel exactly.
    const Axis ax = AxisOf(x, img->fWidth, wrap);
    const Axis ay = AxisOf(y, img->fHeight, wrap);
    const Sample top = MixSamples(SampleOf(Texel(img, ax.i0, ay.i0)), SampleOf(Texel(img, ax.i1, ay.i0)), ax.f, 0);
    const uint8_t* bottomLeft = Texel(img, ax.i0, ay.i1);
    const uint8_t* bottomRight = Texel(img, ax.i1, ay.i1);
    // With nothing visible in any of the four corners, the lower row has no colour to lend and the
    // upper result is returned as it is.
    if (top.a < kVisibleAlpha && bottomLeft[0] == 0 && bottomRight[0] == 0)
        return PackSample(top);
    const Sample bottom = MixSamples(SampleOf(bottomLeft), SampleOf(bottomRight), ax.f, 0);
    // top.a and bottom.a are interpolated and may fall just short of zero's neighbourhood, so this
    // mix uses the small threshold instead of an exact test for 0.
    return PackSample(MixSamples(top, bottom, ay.f, kVisibleAlpha));
}
