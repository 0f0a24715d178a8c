// ZavoView: the preview of the current particle layer. A window timer at the
// document's frame rate steps the layer's particles on while the document's
// frame stays; everything happens on the main thread, as every frame change
// does, and the layer keeps the particles of the document's frame aside to put
// them back when the preview ends.
#include "zavoview.h"

#include "particlelayer.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "zavodoc.h"

#include <algorithm>

namespace {

constexpr float kLowestRate = 1.0f;  // frames per second, for a document without a sensible one

}  // namespace

ParticleLayer* ZavoView::CurrentParticleLayer() const
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    return layer && layer->LayerType() == LT_PARTICLE ? static_cast<ParticleLayer*>(layer) : nullptr;
}

// Found again by UUID: an undo replaces layers.
ParticleLayer* ZavoView::PreviewedParticleLayer() const
{
    if (!fDoc || fPreviewedParticles.Length() == 0)
        return nullptr;
    ZavoLayer* layer = fDoc->LayerByUUID(fPreviewedParticles.Buffer());
    return layer && layer->LayerType() == LT_PARTICLE ? static_cast<ParticleLayer*>(layer) : nullptr;
}

void ZavoView::StartParticlePreview()
{
    ParticleLayer* layer = CurrentParticleLayer();
    if (!layer)
        return;
    if (PreviewedParticleLayer() != layer)
        ResetParticlePreview();
    if (!layer->InPreview())
        fParticleSteps = 0;
    fPreviewedParticles = layer->UUID();
    PF_Layer* windowLayer = Layer();
    if (fParticleTimer == 0 && windowLayer && windowLayer->Window())
        fParticleTimer = windowLayer->Window()->SetTimer(1.0f / std::max(kLowestRate, fDoc->Fps()), this,
                                                         kParticleTick, nullptr);
}

void ZavoView::StopParticlePreview()
{
    KillParticleTimer();
}

void ZavoView::ResetParticlePreview()
{
    KillParticleTimer();
    ParticleLayer* layer = PreviewedParticleLayer();
    fPreviewedParticles = "";
    fParticleSteps = 0;
    if (layer && layer->InPreview()) {
        layer->EndPreview();
        DrawMe();
    }
}

// A preview that the document ended (its frame changed), whose layer went or
// is no longer the current one stops; otherwise the particles go a frame on.
void ZavoView::StepParticlePreview()
{
    ParticleLayer* layer = PreviewedParticleLayer();
    if (!layer || layer != CurrentParticleLayer() || (fParticleSteps > 0 && !layer->InPreview())) {
        ResetParticlePreview();
        return;
    }
    layer->StepPreview();
    ++fParticleSteps;
    DrawMe();
}

void ZavoView::KillParticleTimer()
{
    PF_Layer* windowLayer = Layer();
    if (fParticleTimer != 0 && windowLayer && windowLayer->Window())
        windowLayer->Window()->KillTimer(fParticleTimer);
    fParticleTimer = 0;
}
