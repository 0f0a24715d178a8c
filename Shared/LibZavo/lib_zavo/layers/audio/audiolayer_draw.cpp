// The audio layer on the editing canvas: while it is the active layer, its
// origin marker and a speaker icon at the origin, in the overlay pass only.
#include "audiolayer.h"

#include "canvasoverlay.h"
#include "pf_image.h"
#include "pf_mainthreadhandoff.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<const PF_image*> gSpeakerIcon{nullptr};
std::atomic<AudioLayer::SpeakerIconSource> gSpeakerIconSource{nullptr};

}  // namespace

void AudioLayer::SetSpeakerIcon(const PF_image* icon)
{
    gSpeakerIcon.store(icon);
}

void AudioLayer::SetSpeakerIconSource(SpeakerIconSource source)
{
    gSpeakerIconSource.store(source);
    gSpeakerIcon.store(nullptr);
}

// The picture is fetched when first drawn, on the main thread, where the
// application's images live; other threads draw none until then.
const PF_image* AudioLayer::SpeakerIcon()
{
    const PF_image* icon = gSpeakerIcon.load();
    if (icon || !PF_MainThreadHandoff::IsMainThread())
        return icon;
    if (SpeakerIconSource source = gSpeakerIconSource.exchange(nullptr)) {
        icon = source();
        gSpeakerIcon.store(icon);
    }
    return icon;
}

void AudioLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* modeArg, ZavoLayer* current,
                        ZavoDrawStatus*, ZavoRenderOptions*)
{
    const int mode = modeArg ? *modeArg : 1;
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    if (!g || mode == 8 || mode == 9)
        return;
    RunLayerScript();
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : CurFrame(), g);
    PF_Matrix own;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &own, doc);
    g->ApplyMatrix(own);
    if (current == this && mode == kOverlayMode) {
        if (CanvasOverlay::Shows(*this))
            CanvasOverlay::DrawOriginMarker(g, fOrigin);
        DrawSpeakerIcon(g);
    }
    g->Pop();
}

// Centred on the origin's pixel, snapped to whole view points; nothing when
// the origin lies behind the viewer.
void AudioLayer::DrawSpeakerIcon(XGraphics* g) const
{
    const PF_image* icon = SpeakerIcon();
    if (!icon || !icon->fPixels)
        return;
    const PF_Matrix transform = g->CurrentTransform();
    const float* m = transform.m;
    const float x = fOrigin.x, y = fOrigin.y;
    const float w = m[3] * x + m[7] * y + m[15];
    if (!(w > 0.0f))
        return;
    const float X = (m[0] * x + m[4] * y + m[12]) / w;
    const float Y = (m[1] * x + m[5] * y + m[13]) / w;
    // An origin far off the view would wrap round the int range onto it.
    constexpr float kFarthest = 1 << 28;
    if (!(std::fabs(X) < kFarthest && std::fabs(Y) < kFarthest))
        return;
    const int scale = std::max(g->ViewPixelScaling(), 1);
    const int px = static_cast<int>(std::lround(X)) / scale * scale;
    const int py = static_cast<int>(std::lround(Y)) / scale * scale;
    g->Push();
    PF_Matrix toPixels = g->CurrentTransform();
    toPixels.Invert();
    g->ApplyMatrix(toPixels);
    g->BlitAlpha(icon, static_cast<float>(px - icon->fWidth * scale / 2),
                 static_cast<float>(py - icon->fHeight * scale / 2), false);
    g->Pop();
}
