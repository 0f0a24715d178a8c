// The patch layer's three render passes: the mask of the target's coverage
// (pass 0), less its outlines (pass 1), then its fills through that mask
// (pass 2), all within a small rectangle around the patch.
#include "patchlayer.h"

#include "grouplayer.h"
#include "patchlayer_p.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_saturate_p.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCircleSamples = 64;
constexpr float kTwoPi = 6.2831855f;

uint8_t* PixelAt(const PF_image* image, int x, int y)
{
    return image->fPixels + static_cast<size_t>(y) * image->fRowBytes + static_cast<size_t>(x) * image->fBytesPerPixel;
}

// The part of an image inside r (clipped), as an image of its own.
PF_image View(const PF_image* image, PF_Rect r, int dx, int dy)
{
    PF_image view = *image;
    r.left = std::max(r.left + dx, 0);
    r.top = std::max(r.top + dy, 0);
    r.right = std::min(r.right + dx, image->fWidth - 1);
    r.bottom = std::min(r.bottom + dy, image->fHeight - 1);
    if (r.right < r.left || r.bottom < r.top) {
        view.fWidth = view.fHeight = 0;
        return view;
    }
    view.fPixels = PixelAt(image, r.left, r.top);
    view.fWidth = r.right - r.left + 1;
    view.fHeight = r.bottom - r.top + 1;
    return view;
}

bool EnsureImage(std::unique_ptr<PF_BaseImage>& image, int width, int height, int depth)
{
    if (!image)
        image = std::make_unique<PF_BaseImage>();
    if (image->fPixels && image->fWidth == width && image->fHeight == height && image->fDepth == depth)
        return true;
    return image->Initialize(width, height, depth) == 0 && image->fPixels;
}

void ClearInside(const PF_image* image, const PF_Rect& r)
{
    const PF_image view = View(image, r, 0, 0);
    for (int y = 0; y < view.fHeight; ++y)
        std::fill_n(PixelAt(&view, 0, y), static_cast<size_t>(view.fWidth) * view.fBytesPerPixel, 0);
}

}  // namespace

// The circle's pixel box in the drawing context's target, 4 pixels wider.
void PatchLayer::MeasurePatch(ZavoDoc* doc, const XGraphics* g, const PF_image* drawn)
{
    PF_Matrix own;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &own, doc);  // the camera moves a top-level patch too
    PF_Matrix m = g->CurrentTransform();
    m.Multiply(own);
    float lo[2] = {1000000.0f, 1000000.0f}, hi[2] = {-1000000.0f, -1000000.0f};
    for (int i = 0; i < kCircleSamples; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / kCircleSamples;
        PF_Vector2 p(kRadius * std::cos(a), kRadius * std::sin(a));
        m.Transform(p);
        lo[0] = std::min(lo[0], p.x - 0.5f);
        lo[1] = std::min(lo[1], p.y - 0.5f);
        hi[0] = std::max(hi[0], p.x + 0.5f);
        hi[1] = std::max(hi[1], p.y + 0.5f);
    }
    using pf_saturate::SaturateToInt;  // a document's scale or move can put the circle past the int range
    fPatchRect = PF_Rect(SaturateToInt(lo[0] - kRenderMargin), SaturateToInt(lo[1] - kRenderMargin),
                         SaturateToInt(hi[0] + kRenderMargin), SaturateToInt(hi[1] + kRenderMargin));
    const int w = drawn->fWidth, h = drawn->fHeight;
    fOffscreen = !(fPatchRect.left < w && fPatchRect.right >= 0 && fPatchRect.bottom >= 0 && fPatchRect.top < h);
    fPatchRect.left = std::clamp(fPatchRect.left, 0, std::max(w - 1, 0));
    fPatchRect.right = std::clamp(fPatchRect.right, 0, std::max(w - 1, 0));
    fPatchRect.top = std::clamp(fPatchRect.top, 0, std::max(h - 1, 0));
    fPatchRect.bottom = std::clamp(fPatchRect.bottom, 0, std::max(h - 1, 0));
}

void PatchLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                          ZavoRenderOptions* options)
{
    if (options->excludePatchLayers || !Doc())
        return;
    UpdateTargetLayer();
    if (!fTarget || !TargetInDocument() || fTarget->LayerType() != LT_VECTOR)
        return;
    if (options->renderStyle && options->renderStyle->fFillStyle == ZavoRenderStyle::RS_FILL_BACKGROUND_SHOWTHROUGH)
        return;
    PatchBorrowedBone bone(*this, *fTarget);
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    const PF_image* drawn = &g->fImage;
    const bool sameSize = drawn->fWidth == target->fWidth && drawn->fHeight == target->fHeight;
    const int margin = sameSize ? 0 : options->bufferPadding;
    if (pass == 0)
        MeasurePatch(doc, g, drawn);
    if (fOffscreen)
        return;
    const PF_Rect r(fPatchRect.left - margin, fPatchRect.top - margin, fPatchRect.right - margin,
                    fPatchRect.bottom - margin);
    if (pass == 0 && EnsureImage(options->layerWorkImage, target->fWidth, target->fHeight, 8))
        ClearInside(options->layerWorkImage.get(), r);
    if (!fTarget->IsFullyVisible(doc, true, false, -1, false))
        return;
    RenderTarget(doc, g, target, scratch, pass, options, r);
}

void PatchLayer::RenderTarget(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                              ZavoRenderOptions* options, const PF_Rect& r)
{
    ZavoLayer& t = *fTarget;
    auto& colour = options->layerWorkImage2;
    if (!colour)
        colour = std::make_unique<PF_BaseImage>();
    const bool dofImmune = t.fDofImmune;
    t.fDofImmune = true;
    // The target's motion blur would draw its moments, outlines and all,
    // straight onto the frame: the patch mends with the target at the frame.
    const bool motionBlur = t.fMotionBlur.value;
    t.fMotionBlur.value = false;
    const bool effects = t.PreRender(doc, g, target, scratch, colour.get(), options);
    t.fMotionBlur.value = motionBlur;
    t.fDofImmune = dofImmune;
    if (!effects && EnsureImage(colour, target->fWidth, target->fHeight, 32))
        ClearInside(colour.get(), r);

    // The target renders plainly: no secondary context, no layer effects
    // around it, only its outlines (pass 1) or its fills (pass 2), and never
    // what the render leaves out.
    XGraphics* secondary = options->secondaryGraphics;
    const bool shadow = t.fLayerShadow.value, perspective = t.fPerspectiveShadow.value, outline = t.fLayerOutline.value;
    const bool excludeFills = options->excludeFills, excludeLines = options->excludeLines;
    options->secondaryGraphics = nullptr;
    t.fLayerShadow.value = t.fPerspectiveShadow.value = t.fLayerOutline.value = false;
    options->excludeFills = excludeFills || pass == 1;
    options->excludeLines = excludeLines || pass == 2;
    if (colour->fPixels)
        for (int p = 0; p < t.CountRenderPasses(); ++p)
            t.RenderMe(doc, g, colour.get(), scratch, p, options);
    options->excludeFills = excludeFills;
    options->excludeLines = excludeLines;
    t.fLayerShadow.value = shadow;
    t.fPerspectiveShadow.value = perspective;
    t.fLayerOutline.value = outline;

    if (colour->fPixels) {
        if (effects) {
            t.fDofImmune = true;
            t.PostRender(doc, g, target, colour.get(), scratch, options);
            t.fDofImmune = dofImmune;
        } else {
            const PF_image inside = View(colour.get(), r, 0, 0);
            if (inside.fWidth > 0)
                UnpremultiplyImage(&inside);
        }
        // A colour image larger than the frame holds the frame in its middle.
        const int dx = (colour->fWidth - target->fWidth) / 2, dy = (colour->fHeight - target->fHeight) / 2;
        const PF_image* mask = options->layerWorkImage ? options->layerWorkImage.get() : nullptr;
        const bool masked = mask && mask->fPixels;
        if (masked && CombineWithMask(*mask, *colour, r, dx, dy, pass) && pass != 2) {
            options->secondaryGraphics = secondary;
            return;
        }
        const PF_image inside = View(colour.get(), r, dx, dy);
        if (inside.fWidth > 0)
            GroupLayer::BlitByBlendMode(t.fBlendMode, &inside, target, std::max(r.left + dx, 0) - dx,
                                        std::max(r.top + dy, 0) - dy, true);
    }
    options->secondaryGraphics = secondary;
}

// Pass 0 adds the target's coverage to the mask, pass 1 takes its outlines
// away, pass 2 weighs the fills by the mask. True when the mask was used.
bool PatchLayer::CombineWithMask(const PF_image& mask, const PF_image& colour, const PF_Rect& r, int dx, int dy,
                                 int pass)
{
    const PF_image m = View(&mask, r, 0, 0);
    const PF_image c = View(&colour, r, dx, dy);
    const int w = std::min(m.fWidth, c.fWidth), h = std::min(m.fHeight, c.fHeight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t& k = *PixelAt(&m, x, y);
            uint8_t& a = *PixelAt(&c, x, y);
            if (pass == 0)
                k = static_cast<uint8_t>(std::min(255, k + a));
            else if (pass == 1)
                k = static_cast<uint8_t>(std::max(0, k - a));
            else if (k != 255 && a != 0)
                a = static_cast<uint8_t>(std::clamp(std::lround(k / 255.0 * (a / 255.0) * 255.0), 0L, 255L));
        }
    return true;
}
