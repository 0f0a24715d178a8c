// Whether a vector layer can be shown as plain animated vector shapes: flat,
// unbent, uniformly scaled, not bound to bones, nothing of its drawing keyed
// and no more than a thousand points. The answer is cached; the drawing layer
// is always asked afresh.
#include "meshlayer.h"

#include "animvec3.h"
#include "grouplayer.h"
#include "m_point.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavolayerchannel.h"

#include <cmath>

namespace {

constexpr int kMaxPoints = 1000;
constexpr int kLastTestedRow = 22;
constexpr int kAllChannelsRow = 10026;
constexpr float kUniform = 0.000001f;

// A scale channel with two keys or more whose x and y differ at one of them;
// the keys are those of the action the channel follows, if any.
bool ScalesUnevenly(AnimVec3& scale)
{
    const int keys = scale.CountKeys();
    if (keys < 2)
        return false;
    for (int i = 0; i < keys; ++i) {
        const PF_Vector3 v = scale.GetValue(scale.GetKeyWhen(i));
        if (std::fabs(v.x - v.y) > kUniform)
            return true;
    }
    return false;
}

}  // namespace

bool MeshLayer::OptimizedForSWF()
{
    if (f3DLayer)
        return false;
    const bool drawingLayer = fDoc && fDoc->SelLayer() == this;
    if ((fOptimizedForSWFCache == 0 || fOptimizedForSWFCache == 1) && fDoc && !drawingLayer)
        return fOptimizedForSWFCache == 1;
    fOptimizedForSWFCache = 0;
    if (!ZavoLayer::OptimizedForSWF() || f3DMode != 0)
        return false;
    if (fFollowingLayer && fFollowingCurve && fFollowBending)
        return false;
    for (ZavoLayer* layer = this; layer; layer = layer->Parent())
        if (ScalesUnevenly(layer->fScale))
            return false;
    if (fParent && fParent->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(fParent)->fInterpMode)
        return false;
    if (fParentBone == -1 && ControllingSkeleton())
        for (int i = 0; i < fMesh.CountPoints(); ++i)
            if (fMesh.fPoints[i]->fParent != -1)
                return false;
    if (fMesh.CountPoints() > kMaxPoints)
        return false;
    for (int row = 0; row <= kLastTestedRow; ++row) {
        ZavoLayerChannel info;
        InitChannelInfo(&info);
        GetChannelInfo(row, &info, false);
        if (info.selectionBased || info.channelID == kAllChannelsRow)
            continue;
        for (int sub = 0; sub < info.subChannelCount; ++sub) {
            AnimChannel* channel = Channel(row, sub, nullptr, false);
            if (channel && channel->CountKeys() > 1)
                return false;
        }
    }
    fOptimizedForSWFCache = 1;
    return true;
}
