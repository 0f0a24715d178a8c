// Compositing with blend modes: the mode's colour replaces the source colour,
// faded back towards the source where the destination is partly transparent.
#include "pf_imageops.h"

#include "pf_colorops.h"
#include "pf_imageops_p.h"

#include <algorithm>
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
    static int Channel(int s, int d) { return d <= 127 ? (d * s) >> 7 : 255 - (((255 - d) * (255 - s)) >> 7); }
};
struct Add {
    static int Channel(int s, int d) { return std::min(255, s + d); }
};
struct Difference {
    static int Channel(int s, int d) { return std::abs(s - d); }
};
struct SoftLight {
    static int Channel(int s, int d)
    {
        const int p = (s * d) >> 8;
        const int q = 255 - (((255 - s) * (255 - d)) >> 8);
        return p + (((q - p) * d) >> 8);
    }
};
struct ColorDodge {
    static int Channel(int s, int d) { return s == 255 ? 255 : std::min(255, (d * 256) / (255 - s)); }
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

// Whole-colour modes on hue, chroma and luma: each component comes from the
// source or the destination.
struct Hcl {
    uint8_t h, c, l;
};

Hcl ToHcl(const uint8_t* p)
{
    Hcl v;
    PF_ColorOps::Rgb2Hcl(p[1], p[2], p[3], &v.h, &v.c, &v.l);
    return v;
}

template <bool HueFromSource, bool ChromaFromSource, bool LumaFromSource>
struct Components {
    static void Blend(const uint8_t* s, const uint8_t* d, int* out)
    {
        const Hcl hs = ToHcl(s);
        const Hcl hd = ToHcl(d);
        uint8_t r, g, b;
        PF_ColorOps::Hcl2Rgb(HueFromSource ? hs.h : hd.h, ChromaFromSource ? hs.c : hd.c,
                             LumaFromSource ? hs.l : hd.l, &r, &g, &b);
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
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
        const uint8_t* s = Pixel(src, area.srcLeft, area.srcTop + row);
        uint8_t* d = Pixel(dst, area.left, area.top + row);
        for (int i = 0; i < area.width; ++i, s += 4, d += 4)
            BlendPixel<Mode>(s, d, updateAlpha);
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
    BlendBlit<ChannelWise<Add>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitDifference(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<Difference>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitHue(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Components<true, false, false>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitSaturation(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Components<false, true, false>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitColor(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Components<true, true, false>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitLuminosity(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<Components<false, false, true>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitSoftLight(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<SoftLight>>(src, dst, x, y, updateAlpha);
}

void PF_ImageOps::BlitColorDodge(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha)
{
    BlendBlit<ChannelWise<ColorDodge>>(src, dst, x, y, updateAlpha);
}
