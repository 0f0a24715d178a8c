#include "commandcontext.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "switchlayer.h"
#include "zavodoc.h"

namespace {

ZavoLayer* DrawingLayerOf(ZavoLayer* layer, int frame)
{
    if (layer->LayerType() != LT_SWITCH)
        return layer;
    auto* switchLayer = static_cast<SwitchLayer*>(layer);
    if (!switchLayer->IsFBFLayer())
        return layer;
    ZavoLayer* child = switchLayer->ActiveChild(frame);
    return child ? child : layer;
}

}  // namespace

M_Mesh* CommandContext::MeshOf(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer)->Mesh() : nullptr;
}

M_Skeleton* CommandContext::SkeletonOf(ZavoLayer* layer)
{
    return layer && layer->IsBoneType() ? static_cast<BoneLayer*>(layer)->Skeleton() : nullptr;
}

CommandContext CommandContext::FromDocument(ZavoDoc* doc)
{
    CommandContext context;
    context.fDoc = doc;
    if (!doc || !doc->SelLayer())
        return context;
    ZavoLayer* layer = doc->SelLayer();
    context.fCurrentLayer = layer;
    context.fDrawingLayer = DrawingLayerOf(layer, doc->CurrentFrame());
    context.fMesh = MeshOf(context.fDrawingLayer);
    context.fLayerSkeleton = SkeletonOf(layer);
    context.fParentSkeletonLayer = FindParentSkeletonLayer(layer);
    context.fParentSkeleton = SkeletonOf(context.fParentSkeletonLayer);
    context.fDrawingSkeletonLayer =
        context.fDrawingLayer == layer ? context.fParentSkeletonLayer : FindParentSkeletonLayer(context.fDrawingLayer);
    return context;
}

// Up the groups: the first skeleton with bones counts when it is the direct
// parent's or its layer lends its bones to grandchildren. A particle group
// passes only its source child through; a group bound to a bone of its own
// parent ends the walk.
GroupLayer* CommandContext::FindParentSkeletonLayer(ZavoLayer* layer)
{
    for (GroupLayer* group = layer->Parent(); group; group = group->Parent()) {
        if (group->LayerType() == LT_PARTICLE &&
            (!group->UsesBaseAsSource() || group->CountLayers() == 0 || group->Layer(0) != layer))
            return nullptr;
        M_Skeleton* skeleton = SkeletonOf(group);
        if (skeleton && skeleton->CountBones() > 0)
            return group == layer->Parent() || static_cast<BoneLayer*>(group)->IsGrandpaBone() ? group : nullptr;
        if (group->LayerParentBone() != -1)
            return nullptr;
    }
    return nullptr;
}
