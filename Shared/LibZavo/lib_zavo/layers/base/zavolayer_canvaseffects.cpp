// Layer effects on the editing canvas: a layer whose render has layer effects
// is drawn on the canvas into an image of its own, given the effects the
// renderer gives it and blended into the canvas with its blend mode, so that
// the canvas shows what the render shows.
#include "zavolayer.h"

#include "grouplayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_raster3d.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <algorithm>

namespace {

// The canvas's draw modes that show the layer's picture: behind, current and
// in front of the current layer. Editing marks, reference images and onion
// skins stay plain.
bool IsPictureMode(int mode)
{
    return mode == 0 || mode == 1 || mode == 3;
}

// Quality bits under which the canvas draws the layers' pictures at all; a
// wireframe view draws only their paths, which take no effects.
constexpr int kPictureFlags = LDQ_FILLS | LDQ_OUTLINES | LDQ_IMAGES;

// Points the context at another image of its target's size for a scope:
// transform, masks and drawing state stay as they are, so the layer draws
// into the image exactly what it would have drawn on the canvas.
class DrawingRedirect {
public:
    DrawingRedirect(XGraphics* g, const PF_image& image) : fG(g), fImage(g->fImage), fClipImage(g->fClipImage)
    {
        Point(image);
    }
    ~DrawingRedirect() { Point(fImage, fClipImage); }
    DrawingRedirect(const DrawingRedirect&) = delete;
    DrawingRedirect& operator=(const DrawingRedirect&) = delete;

private:
    void Point(const PF_image& image)
    {
        PF_image clip = image;
        const PF_Rect& r = fG->fClipRect;
        clip.fPixels = image.PixelAddress(r.left, r.top);
        clip.fWidth = r.right - r.left + 1;
        clip.fHeight = r.bottom - r.top + 1;
        Point(image, clip);
    }
    void Point(const PF_image& image, const PF_image& clip)
    {
        fG->fImage = image;
        fG->fClipImage = clip;
        if (fG->fRaster)
            fG->fRaster->SetDest(&fG->fImage, nullptr);
        if (fG->fDepthRaster)
            fG->fDepthRaster->SetDest(&fG->fImage, nullptr);
    }

    XGraphics* fG;
    PF_image fImage;
    PF_image fClipImage;
};

// A value changed for a scope and put back after.
template <typename T>
class Override {
public:
    Override(T& place, T value) : fPlace(place), fSaved(place) { fPlace = value; }
    ~Override() { fPlace = fSaved; }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    T& fPlace;
    T fSaved;
};

}  // namespace

bool ZavoLayer::HasLayerEffects(ZavoDoc* doc)
{
    bool clippedChildShadow = false;
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = 0; i < group->CountLayers(); ++i)
            clippedChildShadow |= group->Layer(i)->fLayerShadow.value && group->Layer(i)->fShadowClipToGroup;
    }
    return fLayerOutline.value || fLayerShadow.value || fLayerShading.value || fPerspectiveShadow.value ||
           fLayerColorOn.value || fPixelation.value >= 1.5f || fNoise.value > 0.5f ||
           fThreshold.value * 255.0f > 1e-6f || fAmbientOcclusionRadius.value >= 1e-6f ||
           fBlur.value + DepthOfFieldBlur(doc) >= 1e-6f || !fHsvImagePath.IsEmpty() || clippedChildShadow;
}

void ZavoLayer::DrawOnCanvas(ZavoDoc* doc, XGraphics* g, const PF_image* scratch, ZavoLayerDrawMode* mode,
                             ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    const bool wanted = doc && g && mode && IsPictureMode(*mode) && (ZavoGlobals::DrawingQuality() & kPictureFlags) &&
                        HasLayerEffects(doc);
    if (!wanted) {
        DrawMe(doc, g, scratch, mode, current, status, options);
        return;
    }
    // The effects work on pixels: through OpenGL this frame draws plainly and
    // the next ones are drawn in software, where they show.
    ZavoGlobals::OpenGLDrawingFailed = true;
    PF_BaseImage picture;
    if (g->OpenGLMode() || !g->fImage.fPixels || !scratch || scratch->fWidth != g->fImage.fWidth ||
        scratch->fHeight != g->fImage.fHeight ||
        picture.Initialize(g->fImage.fWidth, g->fImage.fHeight, 32) != PF_BaseImage::kOK || !picture.fPixels) {
        DrawMe(doc, g, scratch, mode, current, status, options);
        return;
    }
    DrawEffectsPicture(doc, g, scratch, &picture, mode, current, status, options);
}

void ZavoLayer::DrawEffectsPicture(ZavoDoc* doc, XGraphics* g, const PF_image* scratch, PF_BaseImage* picture,
                                   ZavoLayerDrawMode* mode, ZavoLayer* current, ZavoDrawStatus* status,
                                   ZavoRenderOptions* options)
{
    PF_ImageOps::Clear(picture, rgb_color{0, 0, 0, 0});
    SetCurFrameFromDoc(doc);
    LoadHsvImage();
    // The layer's opacity is applied once, to the whole picture, as in a
    // render; without transparency on the canvas there is none to apply.
    const float opacity = (ZavoGlobals::DrawingQuality() & LDQ_TRANSPARENCY) ? fAlpha.value : 1.0f;
    {
        const Override<float> opaque(fAlpha.value, 1.0f);
        const ZavoGlobals::DrawingQualityScope noPaths(ZavoGlobals::DrawingQuality() & ~LDQ_WIREFRAME);
        const DrawingRedirect into(g, *picture);
        DrawMe(doc, g, scratch, mode, current, status, options);
    }
    ZavoRenderOptions effects;  // layer effects on, smoothed, no render style
    {
        const Override<float> layerOpacity(fAlpha.value, opacity);
        PostRender(doc, g, &g->fImage, picture, scratch, &effects);
    }
    BlendInto(fBlendMode, picture, &g->fImage, 0, 0);
}
