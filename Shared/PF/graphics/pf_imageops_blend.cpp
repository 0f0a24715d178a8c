// Compositing with blend modes: the mode's colour replaces the source colour,
// faded back towards the source where the destination is partly transparent.
#include "pf_imageops.h"

#include "pf_imageops_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace pf_imageops_detail;

namespace {

inline int Mul(int a, int v)
{
    return PF_ImageOps::gAlphaMask[a][v];
}

// Per-channel modes: s and d are the source and destination channel values.
struct Multiply {
    static int Channel(int s, int d) { return Mul(s, d); }
};
struct Screen {
    static int Channel(int s, int d) { return 255 - Mul(255 - s, 255 - d); }
};
struct Overlay {
    static int Channel(int s, int d)
    {
        return d <= 127 ? (2 * d * s + 127) / 255 : 255 - (2 * (255 - d) * (255 - s) + 127) / 255;
    }
};
struct Add {
    static int Channel(int s, int d) { return std::min(255, s + d); }
#if defined(__SSE2__)
    static __m128i Words(__m128i s, __m128i d) { return _mm_min_epi16(_mm_add_epi16(s, d), _mm_set1_epi16(255)); }
#endif
};
struct Difference {
    static int Channel(int s, int d) { return std::abs(s - d); }
};
// The backdrop chooses between multiply and screen: a dark backdrop keeps the
// product, a light one the screen. Documents are made with this curve; each
// product is rounded to the nearest step.
struct SoftLight {
    static int Channel(int s, int d)
    {
        const int p = Mul(s, d);
        const int q = 255 - Mul(255 - s, 255 - d);
        return p + Mul(q - p, d);
    }
};
// A black backdrop stays black whatever the source; otherwise d / (1 - s), at most 1.
struct ColorDodge {
    static int Channel(int s, int d)
    {
        if (d == 0)
            return 0;
        return s == 255 ? 255 : std::min(255, (d * 255 + (255 - s) / 2) / (255 - s));
    }
};

// Applies a per-channel mode to r, g, b (bytes 1 to 3 of a pixel).
template <typename Mode>
struct ChannelWise {
    static void Blend(const uint8_t* s, const uint8_t* d, int* out)
    {
        for (int c = 0; c < 3; ++c)
            out[c] = Mode::Channel(s[c + 1], d[c + 1]);
    }
};

// Whole-colour modes: hue, saturation and luminosity of one colour combined with
// the rest of the other, on the 0..1 scale. Luminosity weighs red, green and
// blue 0.3, 0.59 and 0.11; a colour moved to another luminosity is pulled back
// into the cube along the line through its grey.
struct Rgb {
    float c[3];
};

Rgb ToRgb(const uint8_t* p)
{
    return {{p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}};
}

float Lum(const Rgb& v)
{
    return 0.3f * v.c[0] + 0.59f * v.c[1] + 0.11f * v.c[2];
}

float Sat(const Rgb& v)
{
    return std::max({v.c[0], v.c[1], v.c[2]}) - std::min({v.c[0], v.c[1], v.c[2]});
}

Rgb ClipColor(Rgb v)
{
    const float l = Lum(v);
    const float lo = std::min({v.c[0], v.c[1], v.c[2]}), hi = std::max({v.c[0], v.c[1], v.c[2]});
    for (float& c : v.c) {
        if (lo < 0.0f)
            c = l + (c - l) * l / (l - lo);
        if (hi > 1.0f)
            c = l + (c - l) * (1.0f - l) / (hi - l);
    }
    return v;
}

Rgb SetLum(Rgb v, float l)
{
    const float d = l - Lum(v);
    for (float& c : v.c)
        c += d;
    return ClipColor(v);
}

// The colour's hue with saturation s: its smallest channel 0, its largest s.
Rgb SetSat(Rgb v, float s)
{
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&v](int a, int b) { return v.c[a] < v.c[b]; });
    float& lo = v.c[order[0]];
    float& mid = v.c[order[1]];
    float& hi = v.c[order[2]];
    if (hi > lo) {
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        mid = hi = 0.0f;
    }
    lo = 0.0f;
    return v;
}

void Store(const Rgb& v, int* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = std::clamp(static_cast<int>(v.c[k] * 255.0f + 0.5f), 0, 255);
}

struct Hue {
    static void Blend(const uint8_t* s, const uint8_t* d, int* out)
    {
        const Rgb b = ToRgb(d);
        Store(SetLum(SetSat(ToRgb(s), Sat(b)), Lum(b)), out);
    }
};
struct Saturation {
    static void Blend(const uint8_t* s, const uint8_t* d, int* out)
    {
        const Rgb b = ToRgb(d);
        Store(SetLum(SetSat(b, Sat(ToRgb(s))), Lum(b)), out);
    }
};
struct Color {
    static void Blend(const uint8_t* s, const uint8_t* d, int* out) { Store(SetLum(ToRgb(s), Lum(ToRgb(d))), out); }
};
struct Luminosity {
    static void Blend(const uint8_t* s, const uint8_t* d, int* out) { Store(SetLum(ToRgb(d), Lum(ToRgb(s))), out); }
};

template <typename Mode>
inline void BlendPixel(const uint8_t* s, uint8_t* d, bool updateAlpha)
{
    const int sa = s[0];
    if (sa == 0)
        return;
    const int da = d[0];
    int blended[3] = {s[1], s[2], s[3]};
    if (da != 0) {
        int m[3];
        Mode::Blend(s, d, m);
        for (int c = 0; c < 3; ++c)
            blended[c] = da == 255 ? m[c] : Mul(da, m[c]) + Mul(255 - da, s[c + 1]);
    }
    for (int c = 0; c < 3; ++c)
        d[c + 1] = static_cast<uint8_t>(sa == 255 ? blended[c] : Mul(sa, blended[c]) + Mul(255 - sa, d[c + 1]));
    if (updateAlpha)
        d[0] = static_cast<uint8_t>(sa == 255 ? 255 : std::min(255, da + Mul(sa, 255 - da)));
}

template <typename Mode>
void BlendSpan(const uint8_t* s, uint8_t* d, int count, bool updateAlpha)
{
    for (int i = 0; i < count; ++i, s += 4, d += 4)
        BlendPixel<Mode>(s, d, updateAlpha);
}

#if defined(__SSE2__)
// BlendPixel for two pixels of a per-channel mode, their channels in 16-bit
// lanes (alpha in lanes 0 and 4): the mode's colour faded back towards the
// source by the destination alpha, then composited by the source alpha as the
// normal blend composites. Table row 0 is all zero and row 255 the identity,
// so the transparent and opaque cases need no branch; over an opaque
// destination the fading leaves the mode's colour as it is and is skipped.
template <typename Mode>
inline __m128i BlendWords(__m128i source, __m128i dest, bool updateAlpha, bool opaqueDest)
{
    const __m128i alphaLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    __m128i colour = Mode::Words(source, dest);
    if (!opaqueDest) {
        const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dest, 0), 0);
        colour = _mm_add_epi16(Div255(_mm_mullo_epi16(colour, da)),
                               Div255(_mm_mullo_epi16(source, _mm_xor_si128(da, _mm_set1_epi16(255)))));
    }
    const __m128i blended = _mm_or_si128(_mm_and_si128(alphaLanes, source), _mm_andnot_si128(alphaLanes, colour));
    return CompositeWords(blended, dest, updateAlpha);
}

// Two opaque pixels over two opaque pixels: the mode's colour, alpha full.
template <typename Mode>
inline __m128i OpaqueWords(__m128i source, __m128i dest)
{
    const __m128i alphaLanes = _mm_set_epi16(0, 0, 0, 255, 0, 0, 0, 255);
    return _mm_or_si128(alphaLanes, Mode::Words(source, dest));
}

// Whether all four alpha bytes of four pixels equal `value` (a byte repeated).
inline bool AlphasAre(__m128i pixels, __m128i value)
{
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, value)) & 0x1111) == 0x1111;
}

// Four pixels at a time; groups of four wholly transparent source pixels are skipped.
template <typename Mode>
void BlendSpanFour(const uint8_t* s, uint8_t* d, int count, bool updateAlpha)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi8(-1);
    int i = 0;
    for (; i + 4 <= count; i += 4, s += 16, d += 16) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (AlphasAre(source, zero))
            continue;
        const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const bool opaqueDest = AlphasAre(dest, full);
        const __m128i sourceLow = _mm_unpacklo_epi8(source, zero), destLow = _mm_unpacklo_epi8(dest, zero);
        const __m128i sourceHigh = _mm_unpackhi_epi8(source, zero), destHigh = _mm_unpackhi_epi8(dest, zero);
        __m128i low, high;
        if (opaqueDest && AlphasAre(source, full)) {
            low = OpaqueWords<Mode>(sourceLow, destLow);
            high = OpaqueWords<Mode>(sourceHigh, destHigh);
        } else {
            low = BlendWords<Mode>(sourceLow, destLow, updateAlpha, opaqueDest);
            high = BlendWords<Mode>(sourceHigh, destHigh, updateAlpha, opaqueDest);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(low, high));
    }
    BlendSpan<ChannelWise<Mode>>(s, d, count - i, updateAlpha);
}
#endif

template <typename Mode, void (*Span)(const uint8_t*, uint8_t*, int, bool) = BlendSpan<Mode>>
void BlendBlit(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlitArea area;
    if (!IsAddressable(src) || !IsAddressable(dst) || !ClipBlit(src, dst, x, y, &area))
        return;
    if (src->fBytesPerPixel == dst->fBytesPerPixel && src->fBytesPerPixel != 4)
        return PF_ImageOps::Blit(src, dst, x, y);
    if (src->fBytesPerPixel != 4 || dst->fBytesPerPixel != 4)
        return;
    for (int row = 0; row < area.height; ++row) {
        Span(Pixel(src, area.srcLeft, area.srcTop + row), Pixel(dst, area.left, area.top + row), area.width,
             updateAlpha);
    }
}

}  // namespace

void PF_ImageOps::BlitMultiply(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<Multiply>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitScreen(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<Screen>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitOverlay(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<Overlay>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitAdd(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
#if defined(__SSE2__)
    BlendBlit<ChannelWise<Add>, BlendSpanFour<Add>>(src, dst, x, y, updateAlpha);
#else
    BlendBlit<ChannelWise<Add>>(src, dst, x, y, updateAlpha);
#endif
}

void PF_ImageOps::BlitDifference(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<Difference>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitHue(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Hue>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitSaturation(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Saturation>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitColor(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Color>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitLuminosity(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Luminosity>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitSoftLight(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<SoftLight>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitColorDodge(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<ColorDodge>>(src, dst, x, y, updateAlpha);
}
