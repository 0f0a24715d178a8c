// PostRender: the layer effects applied to the offscreen image a layer was just
// drawn into, leaving it in straight colour with the opacity in its alpha.
// Ambient occlusion, threshold, layer colour, HSV image, shading, outline,
// shadow, blur, perspective shadow, pixelation, noise and opacity, in order.
#include "zavolayer.h"

#include "grouplayer.h"
#include "pf_colorops.h"
#include "pf_imageops.h"
#include "pf_randomnumbergenerator.h"
#include "pf_rect.h"
#include "saturatedframe.h"
#include "xgraphics.h"
#include "zavodiscfilter.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The cutout angle is in radians, as std::cos takes it, and the lengths are fractions of the
// document height. At a height of 1080 the offset is 4.44 pixels, which Shadow turns into a shift
// of 3 right and 3 down.
constexpr float kCutoutShadowAngle = 5.497787f;
constexpr float kCutoutShadowOffset = 0.004115226f;
constexpr float kCutoutShadowBlur = 0.008230452f;
constexpr float kCutoutShadowExpansion = 0.002057613f;
constexpr float kStyleOutlineWidth = 0.008230452f;
// Caps the dilation in Outline, not the growth of the box: a width of 50 grows the box by 51 but
// thickens the shape by 30.
constexpr int kMaxOutlineRadius = 30;

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

// Scales colour c by alpha a through a table. Alpha is the first index, and both must lie in 0 to
// 255, which is why callers clamp a sum before passing it on.
uint8_t M(int a, int c)
{
    return PF_ImageOps::gAlphaMask[a][c];
}

// The way back from M: Shading uses it to get the straight colour of a premultiplied byte before
// mixing.
uint8_t U(int a, int c)
{
    return PF_ImageOps::gAlphaBlack[a][c];
}

// Pixels are four bytes, alpha first and then red, green and blue. Rows are fRowBytes apart, which
// need not be four times the width, and x and y must lie inside the image.
uint8_t* Pixel(const PF_image* image, int x, int y)
{
    return image->fPixels + static_cast<size_t>(y) * image->fRowBytes + 4 * static_cast<size_t>(x);
}

template <typename Visit>
void ForEachPixel(const PF_image* image, Visit visit)
{
    for (int y = 0; y < image->fHeight; ++y) {
        uint8_t* p = Pixel(image, 0, y);
        for (int x = 0; x < image->fWidth; ++x, p += 4)
            visit(p);
    }
}

// The box of pixels with alpha not 0 (edges inclusive); false when none.
bool ContentBox(const PF_image* image, PF_Rect* box)
{
    // With no content the box is turned inside out: an image of 100 by 50 gives left 110, top 60,
    // right -10 and bottom -10. The effects must therefore be guarded by the returned flag.
    if (PF_ImageOps::VisibleBounds(image, box))
        return true;
    *box = PF_Rect(image->fWidth + 10, image->fHeight + 10, -10, -10);
    return false;
}

void Grow(PF_Rect* box, int n)
{
    box->left -= n;
    box->top -= n;
    box->right += n;
    box->bottom += n;
}

// How far a blur of radius r spreads the content, no further than across the
// image: a radius a document asks for may lie past the int range.
int BlurReach(float r, const PF_image* image)
{
    const float across = static_cast<float>(image->fWidth) + static_cast<float>(image->fHeight);
    // The fraction is dropped before doubling and the 3 makes up for it: a radius of 4.7 gives 2 *
    // 4 + 3 = 11, which covers twice the radius, 9.4.
    return 2 * static_cast<int>(std::min(r, across)) + 3;
}

// The view shares the pixels of the image, so filtering a view changes the image in place; callers
// rely on this and copy nothing back. It must not outlive the image.
PF_image View(const PF_image* image, const PF_Rect& box)
{
    PF_image view;
    PF_ImageOps::FillImage(image, box, &view, true);
    return view;
}

// The hard edge of the threshold switches: 0 below 120, 255 above 136, a ramp between.
void HardEdge(const PF_image* image)
{
    // An alpha of 128 is halfway up the ramp, 8 / 16 * 255 = 127.5, and becomes 128. Colour bytes
    // are not touched, so callers set the colour afterwards.
    ForEachPixel(image, [](uint8_t* p) {
        const int a = p[0];
        p[0] = a < 120 ? 0 : a > 136 ? 255 : static_cast<uint8_t>(std::clamp(Round((a - 120) / 16.0 * 255.0), 0, 255));
    });
}

// Writes the colour premultiplied by the alpha found now, so every step that reshapes the alpha,
// such as dilation, blur or hard edge, has to come first.
void ColourFill(const PF_image* image, rgb_color c)
{
    ForEachPixel(image, [c](uint8_t* p) {
        p[1] = M(p[0], c.r);
        p[2] = M(p[0], c.g);
        p[3] = M(p[0], c.b);
    });
}

void ClearView(const PF_image* image)
{
    PF_ImageOps::Clear(image, rgb_color{0, 0, 0, 0});
}

// A 32-bit image of the view's size to filter into; false when it cannot be made.
bool Temporary(const PF_image& like, PF_BaseImage* temp)
{
    return temp->Initialize(like.fWidth, like.fHeight, 32) == 0 && temp->fPixels;
}

// A shift or a reach in pixels that a document asks for; past twice across the
// image it moves everything off the image, so it is held there, in the int range.
int Pixels(float length, const PF_image* image)
{
    // For an image of 100 by 50 the limit is 300 pixels either way. Clamping happens in float,
    // before the conversion to int could overflow.
    const float across = 2.0f * (static_cast<float>(image->fWidth) + static_cast<float>(image->fHeight));
    return Round(std::clamp(length, -across, across));
}

// From every pixel a disc as wide as the image's diagonal covers the whole
// image: a wider one, which a document may ask for, changes nothing.
int DiscRadius(float pixels, const PF_image& image)
{
    const float diagonal = std::ceil(std::hypot(static_cast<float>(image.fWidth), static_cast<float>(image.fHeight)));
    return Round(std::clamp(pixels, -diagonal, diagonal));
}

// A positive amount widens the shape and a negative one shrinks it. The filter reads one image and
// writes another, hence the temporary; if that cannot be made the shape stays as it was. Callers
// recolour the result, so only its alpha matters to them.
void DilateOrErode(const PF_image& w, float pixels)
{
    PF_BaseImage temp;
    const int amount = DiscRadius(pixels, w);
    if (amount == 0 || !Temporary(w, &temp))
        return;
    if (amount > 0)
        ZavoDiscFilter::AlphaMax(&w, &temp, amount);
    else
        ZavoDiscFilter::AlphaMin(&w, &temp, -amount);
    PF_ImageOps::Blit(&temp, &w, 0, 0);
}

rgb_color CutoutOutlineColour(const ZavoRenderStyle& style, const ZavoDoc* doc, int randomNum)
{
    rgb_color back = doc ? doc->fBackCol : rgb_color{255, 255, 255, 255};
    if (style.fFillStyle == ZavoRenderStyle::RS_FILL_BACKGROUND_SHOWTHROUGH) {
        back.a = 220;
        return back;
    }
    if (style.fFillStyle == ZavoRenderStyle::RS_FILL_BACKGROUND)
        return back;
    // The lightness of the paper colour varies by layer: a random number of 0 gives -24 and 47
    // gives +23. It depends on nothing but that number, so the outline does not flicker between
    // frames.
    hsv_color hsv = PF_ColorOps::Rgb2Hsv(rgb_color{237, 237, 225, 255});
    hsv.v = static_cast<uint8_t>(std::clamp(hsv.v + (randomNum % 48) - 24, 0, 255));
    rgb_color c = PF_ColorOps::Hsv2Rgb(hsv);
    c.a = 255;
    return c;
}

}  // namespace

// The effect values after the render style's overrides, with lengths in pixels.
struct ZavoLayer::EffectParameters {
    bool shadow, outline;
    float shadowAngle, shadowOffset, shadowBlur, shadowExpansion, outlineWidth;
    rgb_color shadowColor, outlineColor;
};

ZavoLayer::EffectParameters ZavoLayer::EffectsAt(float s, float hd, bool content, const ZavoDoc* doc,
                                                 const ZavoRenderOptions* options) const
{
    // A stored length is a fraction. With s at 0.5 and a height of 1080, an offset of 0.01 becomes
    // 5.4 pixels.
    auto pixels = [s, hd](float v) { return v * s * hd; };
    EffectParameters e{fLayerShadow.value,
                       fLayerOutline.value,
                       fShadowAngle.value,
                       pixels(fShadowOffset.value),
                       pixels(fShadowBlur.value),
                       pixels(fShadowExpansion.value),
                       pixels(fOutlineWidth.value),
                       fShadowColor.value,
                       fOutlineColor.value};
    // The layer's own values stand when there is no style, when the style does not apply to this
    // layer, or when nothing was drawn.
    if (!content || !options->renderStyle || !IsRenderStyleSubject())
        return e;
    const ZavoRenderStyle& style = *options->renderStyle;
    if (style.fLayerStyle == ZavoRenderStyle::RS_LAYER_CUTOUT) {
        e.shadow = true;
        e.shadowAngle = kCutoutShadowAngle;
        // Style lengths are multiplied by hd alone, unlike the layer's own lengths, which also
        // carry s.
        e.shadowOffset = kCutoutShadowOffset * hd;
        e.shadowBlur = kCutoutShadowBlur * hd;
        e.shadowExpansion = kCutoutShadowExpansion * hd;
        e.shadowColor = rgb_color{0, 0, 0, 128};
        e.outline = true;
        e.outlineWidth = kStyleOutlineWidth * hd;
        e.outlineColor = CutoutOutlineColour(style, doc, fRandomNum);
    } else if (style.fLayerStyle == ZavoRenderStyle::RS_LAYER_HEAVY_OUTLINE) {
        e.outline = true;
        e.outlineWidth = kStyleOutlineWidth * hd;
        e.outlineColor = rgb_color{0, 0, 0, 255};
    }
    return e;
}

// Effect lengths are fractions of the frame's height as the context shows
// it: the base transform's image of the frame, not the image the layer is
// drawn into, which a render pads on every side and a canvas view fills
// at any zoom.
float ZavoLayer::EffectScale(ZavoDoc* doc, XGraphics* g)
{
    const float hd = static_cast<float>(doc->Height());
    const float hi = static_cast<float>(g->fImage.fHeight);
    // The layer's transform is stacked on the context just to measure its scale, and the matching
    // Pop hands the context back unchanged.
    g->Push();
    ApplyCameraImmuneParentTransform(doc->CurrentFrame(), g);
    PF_Matrix m;
    // The subtraction is done in long long, so an extreme timing offset cannot overflow an int
    // before the result is saturated.
    GetLayerTransform(Saturated(static_cast<long long>(fCurFrame) - TotalTimingOffset()), &m, doc);
    g->ApplyMatrix(m);
    const float* base = g->fMatrices[0].m;
    const float framePixels = 2.0f * std::hypot(base[4], base[5]);
    // Without scale compensation hi cancels out of the result, leaving framePixels / hd: a frame
    // shown 540 pixels high for a document of 1080 gives 0.5. An image of no height gives 0, which
    // switches off the effects that test a scaled length.
    const float k = fScaleCompensation ? fScaleNormalization * g->CurrentScale(false, PF_Vector2(0.0f, 0.0f))
                                       : (hi > 0.0f ? framePixels / hi : 0.0f);
    g->Pop();
    return hi / hd * k;
}

void ZavoLayer::PostRender(ZavoDoc* doc, XGraphics* g, const PF_image* target, PF_BaseImage* offscreen,
                           const PF_image* scratch, ZavoRenderOptions* options)
{
    // From here until UnpremultiplyImage the offscreen holds premultiplied colour. The box travels
    // in the run, and each effect that spreads pixels grows it before taking its views, so later
    // effects work on the larger area.
    PF_Rect box;
    const bool content = ContentBox(offscreen, &box);
    const float hd = static_cast<float>(doc->Height());
    const float s = EffectScale(doc, g);
    EffectRun run{doc, g, target, offscreen, scratch, options, box, content, s, hd};

    if (content && fAmbientOcclusionRadius.value * s >= 1e-6f)
        AmbientOcclusion(run);
    // The layer's own blur and the depth of field are summed so that one pass does both. No
    // content means no blur, which keeps the blur below from running on an inverted box.
    run.blur = content ? fBlur.value * s + DepthOfFieldBlur(doc) : 0.0f;
    const EffectParameters effects = EffectsAt(s, hd, content, doc, options);
    const int opacity = Round(std::clamp(fAlpha.value * 255.0f, 0.0f, 255.0f));
    if (content && std::clamp(fThreshold.value * 255.0f, 0.0f, 255.0f) > 1e-6f)
        Threshold(run);
    if (content && fLayerColorOn.value)
        LayerColour(run);
    if (content && fHsvImage.fPixels)
        HsvImage(run);
    if (content && fLayerShading.value)
        Shading(run);
    if (content && effects.outline)
        Outline(run, effects);
    if (content && effects.shadow)
        Shadow(run, effects);
    if (run.blur > 1e-6f) {
        const float r = run.blur * hd;
        if (r > 0.5f)
            Grow(&run.box, BlurReach(r, offscreen));
        const PF_image v = View(offscreen, run.box);
        PF_ImageOps::BlurFloat(&v, r);
    }
    if (content && fPerspectiveShadow.value)
        PerspectiveShadow(run);
    // The effects only ever grow the box, so it is measured afresh here, and an image left fully
    // transparent needs no more work.
    if (!ContentBox(offscreen, &run.box))
        return;
    Pixelate(run);
    AddLayerNoise(run);
    const PF_image v = View(offscreen, run.box);
    UnpremultiplyImage(&v);
    // When a PSD is being written, a layer without a parent keeps its alpha unscaled by the
    // opacity. An opacity that rounds to 255 needs no scaling at all.
    if (opacity <= 254 && (fParent || !options->psdWriter))
        ScaleAlpha(&v, opacity);
}

void ZavoLayer::AmbientOcclusion(EffectRun& run)
{
    const PF_image v = View(run.offscreen, run.box);
    const PF_image w = View(run.scratch, run.box);
    PF_ImageOps::Blit(&v, &w, 0, 0);
    PF_ImageOps::BlurFloat(&w, fAmbientOcclusionRadius.value * run.s * run.hd);
    // What remains is the difference between the layer and its blurred copy, strong near edges and
    // zero in flat areas.
    PF_ImageOps::BlitDifference(&v, &w, 0, 0, false);
    PF_ImageOps::BlurQuick(&w, 1);
    // Inverting makes flat areas white, so the multiply below leaves them alone, while a
    // difference of 30 in all channels becomes a grey of 225 that darkens.
    ForEachPixel(&w, [](uint8_t* p) {
        for (int c = 1; c < 4; ++c)
            p[c] = static_cast<uint8_t>(255 - p[c]);
        const int grey = std::min(255, (40 * p[1] + 40 * p[2] + 20 * p[3]) / 100);
        p[1] = p[2] = p[3] = static_cast<uint8_t>(grey);
    });
    PF_ImageOps::Brighten(&w, 0.1f);
    PF_ImageOps::BlitMultiply(&w, &v, 0, 0, false);
}

void ZavoLayer::Threshold(EffectRun& run)
{
    // The layer's own blur must come before the threshold, which sharpens the softened edge again.
    // It is then taken off run.blur, so that PostRender applies only the depth of field: 0.03 less
    // an own 0.02 leaves 0.01.
    const float own = fBlur.value * run.s;
    if (own > 1e-6f) {
        const float r = own * run.hd;
        if (r > 0.5f)
            Grow(&run.box, BlurReach(r, run.offscreen));
        const PF_image v = View(run.offscreen, run.box);
        PF_ImageOps::BlurFloat(&v, r);
        run.blur -= own;
    }
    const int n = Round(std::clamp(fThreshold.value * 255.0f, 0.0f, 255.0f));
    // A threshold of 0.5 gives n = 128 and a ramp from 120 to 136, so 124 maps to 4 / 16 * 255,
    // rounded to 64.
    const int lo = n - 8;
    const int hi = n + 8;
    uint8_t table[256];
    for (int value = 0; value < 256; ++value)
        table[value] = value < lo ? 0
                       : value > hi
                           ? 255
                           : static_cast<uint8_t>(std::clamp(Round((value - lo) / 16.0 * 255.0), 0, 255));
    const PF_image v = View(run.offscreen, run.box);
    // Alpha and colour go through the same table. As it never decreases, a colour byte no greater
    // than its alpha remains so, and the pixels stay validly premultiplied.
    ForEachPixel(&v, [&table](uint8_t* p) {
        for (int c = 0; c < 4; ++c)
            p[c] = table[p[c]];
    });
}

void ZavoLayer::LayerColour(EffectRun& run)
{
    const rgb_color c = fLayerColor.value;
    const PF_image v = View(run.offscreen, run.box);
    UnpremultiplyImage(&v);
    ForEachPixel(&v, [c](uint8_t* p) {
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
    });
    if (c.a != 255)
        ScaleAlpha(&v, c.a);
    // The later effects expect premultiplied pixels, so the flat colour is multiplied back in: 200
    // at alpha 128 becomes 100. Transparent pixels are zeroed, or the colour would linger in them.
    ForEachPixel(&v, [](uint8_t* p) {
        const int a = p[0];
        if (a == 0) {
            p[1] = p[2] = p[3] = 0;
        } else if (a < 255) {
            for (int k = 1; k < 4; ++k)
                p[k] = static_cast<uint8_t>((p[k] * a + 127) / 255);
        }
    });
}

void ZavoLayer::HsvImage(EffectRun& run)
{
    const PF_image* o = run.offscreen;
    const PF_BaseImage& h = fHsvImage;
    for (int y = 0; y < o->fHeight; ++y)
        for (int x = 0; x < o->fWidth; ++x) {
            uint8_t* p = Pixel(o, x, y);
            // The HSV image is tiled from the top left corner of the offscreen, so it may be
            // smaller than the layer.
            const uint8_t* q = Pixel(&h, x % h.fWidth, y % h.fHeight);
            hsv_color hsv = PF_ColorOps::Rgb2Hsv(rgb_color{p[1], p[2], p[3], p[0]});
            // A byte of 128 in the HSV image means no change. Hue 200 with 178 gives 378 - 128 =
            // 250; sums past either end stop at 0 or 255, and hue does not wrap round.
            hsv.h = static_cast<uint8_t>(std::clamp(hsv.h + q[1], 128, 383) - 128);
            hsv.s = static_cast<uint8_t>(std::clamp(hsv.s + q[2], 128, 383) - 128);
            hsv.v = static_cast<uint8_t>(std::clamp(hsv.v + q[3], 128, 383) - 128);
            const rgb_color c = PF_ColorOps::Hsv2Rgb(hsv);
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
}

void ZavoLayer::Shading(EffectRun& run)
{
    const float o = fShadingOffset.value * run.s;
    const float bl = fShadingBlur.value * run.s * run.hd;
    float c = fShadingContraction.value * run.s * run.hd;
    // For either sign of the offset the copy moves against the angle: a positive offset is turned
    // by half a circle, and a negative one reverses the shift by itself.
    const float a = o > -1e-6f ? fShadingAngle.value + 3.14159265f : fShadingAngle.value;
    const int dx = Pixels(std::cos(a) * o * run.hd, run.offscreen);
    const int dy = Pixels(-std::sin(a) * o * run.hd, run.offscreen);
    const float shift = static_cast<float>(std::max(std::abs(dx), std::abs(dy)));
    // The growth covers the blur, shift and contraction together: a blur of 4, a shift of 3 and a
    // contraction of 1 give 8 + 3 + 1 + 1, plus 1, so 14 pixels a side.
    Grow(&run.box, Pixels(2.0f * bl + shift + c + 1.0f, run.offscreen) + 1);
    const PF_image v = View(run.offscreen, run.box);
    const PF_image w = View(run.scratch, run.box);
    // The shifted copy leaves strips uncovered, and these must be transparent rather than hold
    // what an earlier effect left in the scratch image.
    ClearView(&w);
    PF_ImageOps::Blit(&v, &w, dx, dy);
    // A negative offset shades where the shifted copy lies instead of where it is missing.
    // Shrinking a shape widens its inverse, so the contraction changes sign too.
    if (o < -1e-6f) {
        ForEachPixel(&w, [](uint8_t* p) { p[0] = static_cast<uint8_t>(255 - p[0]); });
        c = -c;
    }
    if (std::fabs(c) >= 0.5f)
        DilateOrErode(w, -c);
    if (bl >= 1e-6f) {
        PF_ImageOps::AlphaBlurFloat(&w, bl);
        if (fShadingThreshold.value)
            HardEdge(&w);
    }
    const rgb_color colour = fShadingColor.value;
    const int sa = colour.a;
    // The shade is strongest where the mask is empty: with a colour alpha of 128, a mask of 0
    // gives 128, 127 gives 64 and 255 gives 0.
    ForEachPixel(&w, [colour, sa](uint8_t* p) {
        p[0] = static_cast<uint8_t>(std::clamp(Round((255 - p[0]) / 255.0 * sa), 0, sa));
        p[1] = colour.r;
        p[2] = colour.g;
        p[3] = colour.b;
    });
    // The test also keeps a zero run.s out of the division.
    if (fShadingNoiseAmp.value * run.s > 1e-6f)
        PF_ImageOps::Turbulate(&w, fShadingNoiseAmp.value * run.s, fShadingNoiseScale.value / run.s);
    for (int y = 0; y < v.fHeight; ++y)
        for (int x = 0; x < v.fWidth; ++x) {
            const uint8_t* sp = Pixel(&w, x, y);
            uint8_t* vp = Pixel(&v, x, y);
            if (sp[0] == 0)
                continue;
            // The mix is made in straight colour and then multiplied by the layer's alpha, which
            // itself never changes, so the shading cannot spill outside the layer.
            for (int k = 1; k < 4; ++k) {
                const int m = M(255 - sp[0], U(vp[0], vp[k])) + M(sp[0], sp[k]);
                vp[k] = M(vp[0], std::min(m, 255));
            }
        }
}

void ZavoLayer::Outline(EffectRun& run, const EffectParameters& e)
{
    const float w = e.outlineWidth;
    // A negative width paints no outline: it wears the layer's own edge away by that many pixels.
    if (w < -0.1f) {
        const PF_image v = View(run.offscreen, run.box);
        const PF_image s = View(run.scratch, run.box);
        PF_ImageOps::Blit(&v, &s, 0, 0);
        ZavoDiscFilter::AlphaMin(&s, &v, DiscRadius(-w, v));
        return;
    }
    if (w > 0.5f)
        Grow(&run.box, Round(w) + 1);
    const PF_image v = View(run.offscreen, run.box);
    const PF_image s = View(run.scratch, run.box);
    ClearView(&s);
    PF_ImageOps::Blit(&v, &s, 0, 0);
    if (w >= 0.5f)
        DilateOrErode(s, std::min(static_cast<float>(kMaxOutlineRadius), w));
    // The dilated silhouette becomes a plate of outline colour. The layer is then drawn over it
    // and the pair is copied back, so the colour also shows through the layer's half-transparent
    // pixels.
    ColourFill(&s, e.outlineColor);
    ScaleAlpha(&s, e.outlineColor.a);
    UnpremultiplyImage(&v);
    PF_ImageOps::BlitAlpha(&v, &s, 0, 0, true);
    PF_ImageOps::Blit(&s, &v, 0, 0);
}

void ZavoLayer::Shadow(EffectRun& run, const EffectParameters& e)
{
    const float o = e.shadowOffset;
    const float bl = e.shadowBlur;
    const float ex = e.shadowExpansion;
    const int dx = Pixels(std::cos(e.shadowAngle) * o, run.offscreen);
    const int dy = Pixels(-std::sin(e.shadowAngle) * o, run.offscreen);
    const float shift = static_cast<float>(std::max(std::abs(dx), std::abs(dy)));
    Grow(&run.box, Pixels(2.0f * bl + shift + ex + 1.0f, run.offscreen) + 1);
    const PF_image v = View(run.offscreen, run.box);
    const PF_image w = View(run.scratch, run.box);
    ClearView(&w);
    PF_ImageOps::Blit(&v, &w, dx, dy);
    if (std::fabs(ex) >= 0.5f)
        DilateOrErode(w, ex);
    if (bl >= 1e-6f) {
        PF_ImageOps::AlphaBlurFloat(&w, bl);
        if (fShadowThreshold.value)
            HardEdge(&w);
    }
    // From here the scratch image holds the coloured shadow. Noise and clipping must act on it
    // before the layer is blended on top, or they would alter the layer as well.
    ColourFill(&w, e.shadowColor);
    ScaleAlpha(&w, e.shadowColor.a);
    if (fShadowNoiseAmp.value * run.s > 1e-6f)
        PF_ImageOps::Turbulate(&w, fShadowNoiseAmp.value * run.s, fShadowNoiseScale.value / run.s);
    if (fShadowClipToGroup)
        ClipShadowToGroup(run);
    UnpremultiplyImage(&v);
    PF_ImageOps::BlitAlpha(&v, &w, 0, 0, true);
    PF_ImageOps::Blit(&w, &v, 0, 0);
}

// The shadow falls only on what the enclosing group has drawn so far.
void ZavoLayer::ClipShadowToGroup(EffectRun& run)
{
    const PF_image* scratch = run.scratch;
    const PF_image* target = run.target;
    // Both images share a centre: a scratch 1200 wide over a target 1000 wide gives 100, so
    // scratch column 100 is target column 0. The loop bounds keep to the overlap, also when the
    // scratch is the smaller.
    const int ox = (scratch->fWidth - target->fWidth) / 2;
    const int oy = (scratch->fHeight - target->fHeight) / 2;
    for (int y = std::max(0, oy); y < std::min(scratch->fHeight, oy + target->fHeight); ++y)
        for (int x = std::max(0, ox); x < std::min(scratch->fWidth, ox + target->fWidth); ++x) {
            const uint8_t t = Pixel(target, x - ox, y - oy)[0];
            uint8_t* p = Pixel(scratch, x, y);
            if (t == 255)
                continue;
            p[0] = t == 0 ? 0 : M(t, p[0]);
        }
}

void ZavoLayer::PerspectiveShadow(EffectRun& run)
{
    PF_BaseImage q;
    if (!Temporary(*run.target, &q))
        return;
    ClearView(&q);
    // The options are shared with the rest of the render, so the two fields changed here are saved
    // and put back. The early return above comes before any change.
    const bool excluded = run.options->excludePatchLayers;
    run.options->excludePatchLayers = true;
    {
        std::unique_ptr<XGraphics> context = std::make_unique<XGraphics>();
        (void)context->AttachToImage(&run.g->fImage);
        context->SetViewMode(run.g->ViewMode());
        context->SetViewPixelScaling(run.g->ViewPixelScaling());
        context->SetSmoothing(run.options->antialiasing);
        context->EnableExternalRaster(run.options->antialiasing && !run.options->useDrawMode);
        context->BeginDraw();
        context->Push();
        context->fMatrices[context->fMatrixIndex] = run.g->CurrentTransform();
        context->ApplyMatrix(fPlacementMatrix);
        XGraphics* secondary = run.options->secondaryGraphics;
        run.options->secondaryGraphics = nullptr;
        // The layer is drawn again, pass by pass, into an image of its own, with the flag up only
        // while RenderMe runs. Nothing after this in PostRender reads the scratch image, so it can
        // be lent out.
        for (int pass = 0; pass < CountRenderPasses(); ++pass) {
            fPerspectiveShadowPass = true;
            RenderMe(run.doc, context.get(), &q, run.scratch, pass, run.options);
            fPerspectiveShadowPass = false;
        }
        run.options->secondaryGraphics = secondary;
        context->Pop();
        context->EndDraw();
    }
    PF_Rect qBox;
    if (ContentBox(&q, &qBox)) {
        const float bl = fPerspectiveBlur.value * run.hd;
        if (bl > 1e-6f) {
            Grow(&qBox, BlurReach(bl, &q));
            const PF_image view = View(&q, qBox);
            PF_ImageOps::AlphaBlurFloat(&view, bl);
            if (fPerspectiveThreshold.value)
                HardEdge(&view);
        }
        ColourFill(&q, fPerspectiveColor.value);
        ScaleAlpha(&q, fPerspectiveColor.value.a);
        PutUnder(&q, run.offscreen);
    }
    run.options->excludePatchLayers = excluded;
}

// The shadow image goes behind the premultiplied layer.
void ZavoLayer::PutUnder(const PF_image* shadow, const PF_image* layer)
{
    const int ox = (layer->fWidth - shadow->fWidth) / 2;
    const int oy = (layer->fHeight - shadow->fHeight) / 2;
    for (int y = std::max(0, -oy); y < std::min(shadow->fHeight, layer->fHeight - oy); ++y)
        for (int x = std::max(0, -ox); x < std::min(shadow->fWidth, layer->fWidth - ox); ++x) {
            const uint8_t* s = Pixel(shadow, x, y);
            uint8_t* d = Pixel(layer, x + ox, y + oy);
            // An opaque layer pixel hides the shadow entirely and an empty shadow pixel adds
            // nothing.
            if (s[0] == 0 || d[0] == 255)
                continue;
            if (d[0] == 0) {
                std::copy(s, s + 4, d);
                continue;
            }
            // The shadow fills only the coverage the layer leaves free: layer alpha 200 over
            // shadow alpha 100 gives 200 plus 55/255 of 100, about 222.
            const int i = 255 - d[0];
            for (int k = 0; k < 4; ++k)
                d[k] = static_cast<uint8_t>(std::min(255, d[k] + M(i, s[k])));
        }
}

// The reduced copy goes through a temporary image of the reduced size: the
// scratch image may be smaller than a padded offscreen.
void ZavoLayer::Pixelate(EffectRun& run)
{
    // Sub-frames between infinite values make NaN, which fmax takes as none.
    const float p = std::fmin(std::fmax(fPixelation.value, 0.0f), 1024.0f);
    if (p < 1.5f)
        return;
    // At least 2 after the test above. A value of 8 reduces 1920 by 1080 to 240 by 135, and
    // stretching that back gives the blocks.
    const int n = Round(p);
    PF_BaseImage* o = run.offscreen;
    const int w = o->fWidth / n;
    const int h = o->fHeight / n;
    if (w < 2 || h < 2)
        return;
    PF_BaseImage reduced;
    if (reduced.Initialize(w, h, 32) != 0 || !reduced.fPixels)
        return;
    PF_ImageOps::StretchBlit(o, &reduced, 0, 0, w, h, false);
    PF_ImageOps::StretchBlit(&reduced, o, 0, 0, o->fWidth, o->fHeight, false);
}

void ZavoLayer::AddLayerNoise(EffectRun& run)
{
    // The clamp turns NaN into 0, which means no noise, and infinity into 255.
    const float q = std::fmin(std::fmax(fNoise.value, 0.0f), 255.0f);
    if (q <= 1e-6f)
        return;
    // The same layer gets the same noise in every frame, and renders of it on
    // several threads each draw from a generator of their own.
    PF_RandomNumberGenerator noise;
    noise.Seed(static_cast<unsigned int>(fRandomNum));
    PF_ImageOps::AddNoise(run.offscreen, Round(q), false, &noise);
}
