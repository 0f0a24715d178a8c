// The canvas's preview of a particle layer: its particles run on from the
// document's frame, a frame at a time, while the document stays there. The
// records as the document's frame left them are kept aside, and put back when
// the preview ends, so that the document's own evaluation goes on from them as
// if there had been no preview.
#include "particlelayer.h"

#include "saturatedframe.h"
#include "zavodoc.h"

#include <algorithm>
#include <climits>

int ParticleLayer::PreviewFrame() const
{
    return fPreview ? fPreview->frame : CurDocFrame();
}

void ParticleLayer::StepPreview()
{
    const EvaluationLock lock(*this);
    if (!fPreview) {
        auto preview = std::make_unique<Preview>();
        preview->frame = CurDocFrame();
        preview->keptFrame = CurFrame();
        preview->keptShown = fNumShownParticles;
        preview->kept.resize(fParticles.size());
        for (size_t i = 0; i < fParticles.size(); ++i)
            preview->kept[i].CopyWithDynamicsFrom(fParticles[i]);
        fPreview = std::move(preview);
    }
    fPreview->stepping = true;
    if (fPreview->frame < INT_MAX)  // the preview holds at the last frame
        ++fPreview->frame;
    SetCurFrame(fPreview->frame, Doc() && Doc()->fRenderMutedChannels, kMuteHonoured);
    fPreview->stepping = false;
}

// Never from inside the preview's own step (a template's script applying
// settings), which goes on with the preview it runs.
void ParticleLayer::EndPreview()
{
    const EvaluationLock lock(*this);
    if (!fPreview || fPreview->stepping)
        return;
    const std::unique_ptr<Preview> preview = std::move(fPreview);
    const auto isChild = [this](const ZavoLayer* t) {
        for (int i = 0; i < CountLayers(); ++i)
            if (Layer(i) == t)
                return true;
        return false;
    };
    const size_t count = std::min(preview->kept.size(), fParticles.size());
    for (size_t i = 0; i < count; ++i) {
        Particle& p = fParticles[i];
        p.CopyWithDynamicsFrom(preview->kept[i]);
        if (!isChild(p.fTemplate))
            p.fTemplate = nullptr;  // a child removed meanwhile
    }
    fNumShownParticles = preview->keptShown;
    // The layer and its templates stand at the document's frame again.
    EvaluateChildren(Saturated(static_cast<long long>(preview->keptFrame) - TotalTimingOffset()),
                     Doc() && Doc()->fRenderMutedChannels, kMuteHonoured);
}
