#include "layertreecharge.h"

#include "animchannel.h"
#include "grouplayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_vector3.h"
#include "textlayer.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>

namespace {

constexpr std::size_t kKeyBytes = sizeof(InterpSetting) + 2 * sizeof(PF_Vector3);
// A curve position keeps a curvature, two weights and two offsets.
constexpr std::size_t kCurvePositionBytes = 5 * sizeof(AnimVal);
// Rebuilding an element costs this many times reading it: it is parsed or
// copied, and evaluated again.
constexpr long long kRebuildFactor = 64;

}  // namespace

LayerTreeCharge::LayerTreeCharge(const ZavoLayer* layer)
{
    // Only read: the walk over a layer's channels is offered on a mutable one.
    if (layer)
        Add(const_cast<ZavoLayer*>(layer));
}

LayerTreeCharge::LayerTreeCharge(const ZavoDoc* doc)
    : LayerTreeCharge(doc ? doc->Root() : nullptr)
{
}

LayerTreeCharge::LayerTreeCharge(const ZavoDoc* doc, ZavoLayer* layer)
    : LayerTreeCharge(layer ? layer : (doc ? doc->Root() : nullptr))
{
}

void LayerTreeCharge::Add(ZavoLayer* layer)
{
    ++fLayers;
    layer->ForEachChannel(layer->Doc(), false, [&](AnimChannel* channel, const ZavoLayerChannel&, int) {
        ++fChannels;
        fKeys += channel->CountKeys();
    });
    if (auto* vector = dynamic_cast<MeshLayer*>(layer)) {
        const M_Mesh* mesh = vector->Mesh();
        fPoints += mesh->CountPoints();
        fShapes += mesh->CountShapes();
        fStyledShapes += mesh->CountShapes();
        for (int i = 0; i < mesh->CountCurves(); ++i)
            fCurvePositions += mesh->Curve(i)->CountPoints();
    }
    if (layer->LayerType() == LT_TEXT)
        fStyledShapes += static_cast<TextLayer*>(layer)->InnerLayer()->Mesh()->CountShapes();
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        Add(group->Layer(i));
}

long long LayerTreeCharge::VisitSteps(const ZavoLayer* layer)
{
    long long steps = 16;
    if (layer && layer->IsGroupType()) {
        const auto* group = static_cast<const GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            steps += VisitSteps(group->Layer(i));
    }
    return steps;
}

long long LayerTreeCharge::WalkSteps() const
{
    // A point holds its own channels, a curve position its handle channels.
    return 16 + 16 * fLayers + fChannels + fKeys / 4 + 32 * fPoints + 8 * fCurvePositions + 16 * fShapes;
}

long long LayerTreeCharge::RelinkSteps(int styles) const
{
    // Two references a shape, each compared with every style twice at most.
    return WalkSteps() + 4 * fStyledShapes * std::max(styles, 0);
}

long long LayerTreeCharge::RebuildSteps() const
{
    return kRebuildFactor * (16 * fLayers + fChannels + fKeys + 4 * fPoints + 5 * fCurvePositions + 4 * fShapes);
}

std::size_t LayerTreeCharge::CopyBytes() const
{
    return static_cast<std::size_t>(fLayers) * sizeof(ZavoLayer) +
           static_cast<std::size_t>(fChannels) * sizeof(AnimVal) + static_cast<std::size_t>(fKeys) * kKeyBytes +
           static_cast<std::size_t>(fPoints) * sizeof(M_Point) +
           static_cast<std::size_t>(fCurvePositions) * kCurvePositionBytes +
           static_cast<std::size_t>(fShapes) * sizeof(M_Shape);
}

std::size_t LayerTreeCharge::ListBytes() const
{
    return static_cast<std::size_t>(fLayers) * sizeof(ZavoLayer*);
}
