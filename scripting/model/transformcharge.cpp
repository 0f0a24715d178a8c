/*
 * Sums 16 steps per layer plus five bone passes for each one moved by a rig, following Parent()
 * upwards when ancestors are wanted.
 */
#include "transformcharge.h"

#include "grouplayer.h"
#include "m_skeleton.h"
#include "skeletoncharge.h"
#include "zavolayer.h"

namespace {

// Two passes of marks and the flexible binding's three samples.
constexpr long long kPassesPerTransform = 5;

}  // namespace

TransformCharge::TransformCharge(const ZavoLayer* layer, bool withAncestors)
{
    if (!layer)
        return;
    Add(*layer);
    for (const GroupLayer* a = withAncestors ? layer->Parent() : nullptr; a; a = a->Parent())
        Add(*a);
}

void TransformCharge::Add(const ZavoLayer& layer)
{
    fSteps += 16;
    // A 100-bone rig adds 5 * (16 + 100) = 580 steps, again for each layer it controls.
    if (const M_Skeleton* rig = layer.ControllingSkeleton())
        fSteps += kPassesPerTransform * SkeletonCharge(*rig).Pass();
}
