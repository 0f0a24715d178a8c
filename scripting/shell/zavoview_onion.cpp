// Onion skins: the document evaluated at each marked frame (as its keys give
// it, without simulation) and its visible
// layers drawn there, red before the current frame and green after it, the
// frames nearest the current one the strongest.
#include "zavoview.h"

#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <cstring>

namespace {

constexpr rgb_color kBeforeColor{255, 0, 0, 255};
constexpr rgb_color kAfterColor{0, 255, 0, 255};
constexpr int kFilledFlags = LDQ_FILLS | LDQ_OUTLINES | LDQ_IMAGES | LDQ_IMAGES_HQ | LDQ_TRANSPARENCY;
constexpr float kFilledOpacity = 0.25f;
constexpr float kOutlineOpacity = 1.0f;

// The opacity of the slot with `k` slots of its side still to come after it,
// among `count` on that side: from strongest next to the current frame down to
// strongest / (2 count) at the far end.
float OnionOpacity(int k, int count, bool before, bool filled)
{
    const float strongest = filled ? kFilledOpacity : kOutlineOpacity;
    if (count == 1)
        return strongest;
    const float faintest = strongest / (2.0f * static_cast<float>(count));
    const float t = static_cast<float>(k) / static_cast<float>(count - 1);
    return before ? t * (faintest - strongest) + strongest : t * (strongest - faintest) + faintest;
}

}  // namespace

void ZavoView::DrawOnionskins()
{
    if (!fDoc->fOnionsEnabled || (sPlaying && sPlaying(*this)))
        return;
    const int current = fDoc->CurrentFrame();
    if (current == 0 && std::strcmp(fDoc->fCurrentTool.Buffer(), "PF_ManipulateBones") == 0)
        return;
    // Relative slots move with every change of the document's frame, so the
    // frames are read once, before the first move.
    const auto slots = fDoc->fOnionFrames;
    int before = 0, after = 0;
    for (const int frame : slots) {
        if (frame >= 0 && frame < current)
            ++before;
        else if (frame > current)
            ++after;
    }
    const int entryFlags = ZavoGlobals::QualityFlags;
    const bool filled = fDoc->fOnionsFilled;
    ZavoGlobals::QualityFlags = filled ? kFilledFlags : LDQ_WIREFRAME;
    int beforeLeft = before, afterLeft = after;
    // Walking the simulation out to a far onion frame and back would take up
    // to a million physics frames per redraw: onions show their keys.
    fDoc->HoldSimulation(true);
    for (const int frame : slots) {
        if (frame < 0 || frame == current)
            continue;
        const bool isBefore = frame < current;
        ZavoGlobals::OnionSkinColor = isBefore ? kBeforeColor : kAfterColor;
        const int k = isBefore ? --beforeLeft : --afterLeft;
        ZavoGlobals::OnionSkinOpacity = OnionOpacity(k, isBefore ? before : after, isBefore, filled);
        // Unannounced: the frame is back before the pass ends, and an announced
        // change would have the windows redraw the canvas again.
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
        const int interaction = fInteraction;
        fInteraction = 0;
        for (int i = 0; i < fDoc->CountLayers(); ++i) {
            ZavoLayer* layer = fDoc->Layer(i);
            if (!layer || !layer->IsFullyVisible(fDoc, false, false, -1, false))
                continue;
            ZavoLayerDrawMode mode = fDoc->fOnionsSelLayer ? 9 : 8;
            layer->DrawMe(fDoc, Graphics(), &fScratchImage, &mode, fDoc->SelLayer(), &fInteraction, nullptr);
        }
        fInteraction = interaction;
    }
    fDoc->HoldSimulation(false);
    if (fDoc->CurrentFrame() != current)
        fDoc->SetCurFrame(current, false, kMuteHonoured);
    // The moves shift relative slots there and back; a slot shifted past the
    // unset mark on the way would not come back, so the slots are put back as read.
    fDoc->fOnionFrames = slots;
    ZavoGlobals::QualityFlags = entryFlags;
}
