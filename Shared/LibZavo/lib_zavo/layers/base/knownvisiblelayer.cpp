/*
 * Keeps a per-thread chain of layers already found visible, linked through objects that push
 * themselves when built and pop when destroyed. Lifetimes must nest, because the destructor simply
 * puts the outer one back.
 */
#include "knownvisiblelayer.h"

#include "zavodoc.h"

namespace {

thread_local const KnownVisibleLayer* tInnermost = nullptr;

}  // namespace

KnownVisibleLayer::KnownVisibleLayer(const ZavoLayer* layer, const ZavoDoc* doc)
    : fLayer(layer), fDoc(doc), fDocFrame(doc ? doc->CurrentFrame() : 0), fOuter(tInnermost)
{
    tInnermost = this;
}

KnownVisibleLayer::~KnownVisibleLayer()
{
    tInnermost = fOuter;
}

bool KnownVisibleLayer::Covers(const ZavoLayer* layer, const ZavoDoc* doc, bool render, bool strictSwitch,
                               int docFrame, bool noSmartBones)
{
    // Entries vouch for one kind of check only; false means "not known here", not "hidden".
    if (!render || strictSwitch || noSmartBones)
        return false;
    for (const KnownVisibleLayer* known = tInnermost; known; known = known->fOuter)
        if (known->fLayer == layer && known->fDoc == doc && known->fDocFrame == docFrame)
            return true;
    return false;
}
