/*
 * Adds up the steps and bytes of copying a style's colours, texts and effects, all gathered in
 * AddStyle. The shape constructor adds the thickness channel and then scales the steps. LinkSteps
 * stands apart and prices only a walk over the layers of the style's document.
 */
#include "stylecopycharge.h"

#include "channelkeycharge.h"
#include "layertreecharge.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "zavodoc.h"

namespace {

// Writing a key into the snapshot and reading it back takes far more work
// than copying it from one channel into another.
constexpr long long kSnapshotStepsPerStep = 16;

}  // namespace

StyleCopyCharge::StyleCopyCharge(const M_Style& style)
{
    AddStyle(style);
}

StyleCopyCharge::StyleCopyCharge(const M_Shape* source)
{
    // A null shape keeps the initial 64 steps, unscaled, and no bytes.
    if (!source)
        return;
    AddStyle(source->fMyStyle);
    fSteps += ChannelKeyCharge::CopySteps(source->f3DThickness);
    fBytes += ChannelKeyCharge::CopyBytes(source->f3DThickness);
    // Scaling must come last to cover everything added so far, the initial 64 included: 100 added
    // steps give (64 + 100) * 16 = 2624. Bytes are not scaled.
    fSteps *= kSnapshotStepsPerStep;
}

long long StyleCopyCharge::LinkSteps(const M_Style* style)
{
    long long steps = 16;
    // A null style, or one without a holder, costs just the base 16.
    if (const ZavoDoc* doc = style ? style->Holder() : nullptr)
        for (int i = 0; i < doc->CountLayers(); ++i)
            steps += LayerTreeCharge::VisitSteps(doc->Layer(i));
    return steps;
}

void StyleCopyCharge::AddStyle(const M_Style& style)
{
    for (const AnimColor* colour : {&style.fFillCol, &style.fLineCol}) {
        fSteps += ChannelKeyCharge::CopySteps(*colour);
        fBytes += ChannelKeyCharge::CopyBytes(*colour);
    }
    for (const PF_String* text : {&style.fName, &style.fUUID, &style.fBrushName}) {
        fSteps += text->Length();
        fBytes += static_cast<std::size_t>(text->Length()) + 1;
    }
    for (M_ShapeStyle* effect : {style.fFillStyle, style.fFillStyle2, style.fLineStyle}) {
        if (!effect)
            continue;
        // Charged for each effect present, even one without channels; an empty effect slot costs
        // nothing.
        fSteps += 64;
        for (int i = 0; i < effect->CountChannels(); ++i) {
            if (const AnimChannel* channel = effect->GetChannel(i)) {
                fSteps += ChannelKeyCharge::CopySteps(*channel);
                fBytes += ChannelKeyCharge::CopyBytes(*channel);
            }
        }
    }
}
