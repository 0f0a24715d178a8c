#pragma once
#include "pf_image.h"    // the records every operation takes
#include "pf_palette.h"  // the palettes 8-bit dithering reduces to
#include "pf_rect.h"     // rectangles are passed and returned by value

#include <cstdint>

class PF_RandomNumberGenerator;

// A convolution kernel: (2 fRadius + 1) squared weights centred on the output pixel.
struct PF_filterKernel {
    static constexpr int kMaxRadius = 31;
    int32_t fRadius;            // at most kMaxRadius
    int32_t fTotal;             // divisor of the weighted sum, normally the sum of the weights; not 0
    int32_t fWeights[64][64];   // [ky][kx] weighs source (x - r + kx, y - r + ky); may be negative
};

// Static operations on image records: copies, compositing, blend modes, filters,
// blurs and dithering.
//
// 32-bit pixels are bytes a, r, g, b with straight colour. Compositing writes
// colour = source x alpha + destination x (1 - alpha) and, when asked, alpha =
// da + sa x (1 - da), without dividing the colour by the new alpha.
//
// Threads: the alpha tables are shared and read without locks. InitAlphaTables
// builds them once per process, whichever thread calls it first, and nothing
// writes them afterwards; every thread calls it before its first use (the
// drawing contexts and rasterisers do). Every operation may run on any thread,
// on images no other thread touches.
// Operations that take x and y place the source's top-left pixel at (x, y) in the
// destination; both may be negative and the destination is clipped.
// Combinations of depths an operation cannot handle leave the destination
// unchanged; no operation reads or writes outside the records it is given.
class PF_ImageOps {
public:
    PF_ImageOps() = delete;

    // [a][v] = v x a / 255 rounded.
    static uint8_t gAlphaMask[256][256];
    // [a][v] = v / a on the 0..255 scale (limited to 255); rows 0 and 255 are the
    // identity. Turns colour multiplied by coverage back into straight colour.
    static uint8_t gAlphaBlack[256][256];
    static uint8_t gPremultiplyTable[256][256];  // the same values as gAlphaBlack
    static bool gAlphaInit;  // set once the tables are built
    static bool gSSEAvailable;  // selects the floating-point path of BlurFloat

    static void InitAlphaTables();

    // Makes view describe the rectangle (edges inclusive, either order) of src,
    // sharing its pixels; with clip the edges are first limited to the image.
    // 0, or -3 when the rectangle lies outside src (view then describes all of src).
    static int FillImage(const PF_image* src, PF_Rect rect, PF_image* view, bool clip);

    // --- Whole-image changes ---
    static void Clear(const PF_image* img, const rgb_color& color);
    // Mixes the tint into every pixel by the tint's alpha (32, 16 and 15 bits).
    static void TintImage(const PF_image* img, rgb_color tint);
    // r, g, b multiplied by the colour's (32-bit only).
    static void ColorMultiply(const PF_image* img, rgb_color color);
    // Each alpha a becomes (a - lo) / (hi - lo) x top, limited to 0..top.
    static void RescaleAlpha(const PF_image* img, int lo, int hi, int top);
    // Transparent pixels next to visible ones take their neighbours' mean colour.
    static void Defringe(const PF_image* img);
    // Grey pixels of img and of its chain of fHiRes records get colours between
    // c2 (black) and c1 (white), or c1 alone unless PF_ColorOps::ColorizeIcons.
    static void RecolorResourceImage(const PF_image* img, rgb_color c1, rgb_color c2);

    // Whether the bounding box of a triangle (coordinates 0..1 span the image) is
    // fully transparent in a 32-bit image; false for anything else.
    static bool IsTriangleTransparent(const PF_image* img, const float* xs, const float* ys);

    // --- Copies and compositing ---
    // Copies pixels between images of the same bytes per pixel (not 3).
    static void Blit(const PF_image* src, const PF_image* dst, int x, int y);
    // Copies src scaled to w x h; smoothing (bilinear) applies to 32-bit images.
    static void StretchBlit(const PF_image* src, const PF_image* dst, int x, int y, int w, int h, bool smooth);
    // Composites src over dst by the source alpha; equal depths other than 32 copy.
    static void BlitAlpha(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void StretchBlitAlpha(const PF_image* src, const PF_image* dst, int x, int y, int w, int h, bool smooth,
                                 bool updateAlpha);
    // BlitAlpha repeated across the whole of dst, aligned on x; the rows start at 0.
    static void TileImageAlpha(const PF_image* src, const PF_image* dst, int x, int y);
    // Composites with the source alpha shifted by offset; dst alpha is kept.
    static void BlitAlphaMod(const PF_image* src, const PF_image* dst, int x, int y, int offset, bool unused = false);
    static void StretchBlitAlphaMod(const PF_image* src, const PF_image* dst, int x, int y, int w, int h, int offset,
                                    bool unused1 = false, bool unused2 = false);
    // dst takes src's colour and the smaller of the two alphas.
    static void BlitAlphaMin(const PF_image* src, const PF_image* dst, int x, int y);
    static void StretchBlitAlphaMin(const PF_image* src, const PF_image* dst, int x, int y, int w, int h,
                                    bool unused = false);
    // Scales the alpha of a 32-bit dst by an 8-bit src.
    static void BlitAlphaScale(const PF_image* src, const PF_image* dst, int x, int y);
    static void TileImageAlphaScale(const PF_image* src, const PF_image* dst, int x, int y);
    // BlitAlpha without alpha update that leaves transparent dst pixels alone.
    static void BlitAlphaMask(const PF_image* src, const PF_image* dst, int x, int y);
    // dst alpha bytes = src alpha bytes over the common top-left area.
    static void CopyAlpha(const PF_image* src, const PF_image* dst, int x, int y);
    // Bilinear sample of a 32-bit image at a real position (pixel centres at
    // integers) as a 32-bit pixel word; transparent neighbours lend no colour.
    // 0 for an image without pixels.
    static uint32_t SampleImage(const PF_image* img, float x, float y, bool wrap);

    // --- Blend modes ---
    // Composite src over dst with the mode's colour M(s, d) in place of the source
    // colour: where dst is transparent M is the source colour, where it is partly
    // transparent M fades towards it. Equal depths other than 32 copy.
    static void BlitMultiply(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitScreen(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    // Decided by the destination: multiply below 128, screen above.
    static void BlitOverlay(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitAdd(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitDifference(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    // The whole-colour modes: hue (the source's hue with the destination's
    // saturation and luminosity), saturation (the source's), colour (the
    // source's hue and saturation) and luminosity (the source's).
    static void BlitHue(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitSaturation(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitColor(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitLuminosity(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitSoftLight(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);
    static void BlitColorDodge(const PF_image* src, const PF_image* dst, int x, int y, bool updateAlpha);

    // --- Filters and blurs of 32-bit images ---
    // Operations with a separate dst read only src and write only dst, which must
    // be another image at least as large.
    // Convolves src into dst: all channels, colour only or alpha only (the other
    // channels are copied). Near the borders the weights of taps outside the image
    // leave the divisor.
    static void FilterImage(const PF_image* src, const PF_image* dst, PF_filterKernel* kernel, bool color, bool alpha);
    // Adds the convolved colour of src (negative sums count as 0) to dst's colour.
    static void FilterAddImage(const PF_image* src, const PF_image* dst, PF_filterKernel* kernel);
    // dst alpha = minimum (maximum) of src alpha over a disc of the radius; dst colour kept.
    static void AlphaMinFilter(const PF_image* src, const PF_image* dst, int radius);
    static void AlphaMaxFilter(const PF_image* src, const PF_image* dst, int radius);
    // Smooth separable blur of alpha, in place; radius at least 1.
    static void AlphaBlur(const PF_image* img, int radius);
    // Two box passes per direction (about a tent), in place; all channels or alpha only.
    static void BlurQuick(const PF_image* img, int radius);
    static void AlphaBlurQuick(const PF_image* img, int radius);
    // Gaussian blur of standard deviation sigma pixels, in place; all channels or alpha only.
    static void BlurFloat(const PF_image* img, float sigma);
    static void AlphaBlurFloat(const PF_image* img, float sigma);
    // Per-channel median of colour over a (2 radius + 1) square window; src alpha kept.
    static void MedianFilter(const PF_image* src, const PF_image* dst, int radius);
    // Tone curve on r, g, b: amount 1 keeps the mid tones, more brightens, less darkens.
    static void Brighten(const PF_image* img, float amount);
    // The same random offset in -amount/2 .. amount/2 added to r, g and b of each
    // pixel; from rng when given, else from the standard generator.
    static void AddNoise(const PF_image* img, int amount, bool unused, PF_RandomNumberGenerator* rng);
    // The box of the visible pixels (alpha not 0, edges inclusive) of a 32-bit
    // image; false when none is visible or img is not 32-bit.
    static bool VisibleBounds(const PF_image* img, PF_Rect* box);
    // The box of the visible pixels widened by 8 on every side and limited to the
    // image; the whole image when nothing is visible or img is not 32-bit.
    static PF_Rect FindNonTransparentBounds(const PF_image* img, int unused = 0);
    // Whether every pixel of a 32-bit image is fully opaque; false for anything else.
    static bool IsOpaque(const PF_image* img);
    // Displaces pixels by turbulence; each call uses the next seed.
    static void Turbulate(const PF_image* img, float amount, float scale, float unused1 = 0, float unused2 = 0,
                          float unused3 = 0, float unused4 = 0);

    // --- Dithering of 32-bit images to fewer bits ---
    static void Dither32To16(const PF_image* src, const PF_image* dst, bool unused = true);
    // 5-5-5 with the top bit set where the source alpha is 128 or more.
    static void Dither32To15(const PF_image* src, const PF_image* dst, bool unused = true);
    // palette null: the system palette. transparentIndex < 0: no transparency;
    // otherwise pixels with alpha below 128 get it and no other pixel does.
    static void Dither32To8(const PF_image* src, const PF_image* dst, bool dither, const PF_palette* palette,
                            int transparentIndex);
    // Into a target of 8, 15 or 16 bits a pixel, by its depth (dithered, the
    // system palette without transparency at 8 bits).
    static void Dither32ToDepth(const PF_image* src, const PF_image* dst);
};
