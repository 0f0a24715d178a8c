#include "grouplayer.h"

GroupLayer::GroupLayer() = default;

GroupLayer::~GroupLayer() = default;

GroupLayer::GroupLayer(const GroupLayer& other)
    : ZavoLayer(other)
{
    fDepthSort = other.fDepthSort;
    fAnimatedLayerOrder = other.fAnimatedLayerOrder;
    fLayerOrdering = other.fLayerOrdering;
    fEnablePhysics = other.fEnablePhysics;
    fUseBakedPhysics = other.fUseBakedPhysics;
    fGroupMask = other.fGroupMask;
    for (const auto& child : other.fLayers)
        AddLayer(child->Clone());
}

ZavoLayer* GroupLayer::Clone() const
{
    return new GroupLayer(*this);
}

bool GroupLayer::LoadSelf(const ZavoDocReader&)
{
    return true;
}

void GroupLayer::SetDoc(ZavoDoc* doc)
{
    ZavoLayer::SetDoc(doc);
    SetDepthSortDoc(doc);
    for (auto& child : fLayers)
        child->SetDoc(doc);
}

void GroupLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    ZavoLayer::SetCurFrame(frame, keepValues, muted);
    if (keepValues)
        return;
    fLayerOrdering.SetCurFrame(fCurFrame, muted);
    fEnablePhysics.SetCurFrame(fCurFrame, muted);
    for (auto& child : fLayers)
        child->SetCurFrame(frame, keepValues, muted);
}

bool GroupLayer::UpdateExternalDependencies(bool locate)
{
    bool changed = false;
    for (auto& child : fLayers) {
        if (child->IsReferenceExternal()) {
            ZavoLayerRefSyncOptions options;
            changed |= child->UpdateReferencedLayer(&options);
        }
        if (child->IsGroupType())
            changed |= child->UpdateExternalDependencies(locate);
    }
    return changed;
}

void GroupLayer::AddLayer(ZavoLayer* layer)
{
    fLayers.emplace_back(layer);
    layer->SetParent(fDocumentRoot ? nullptr : this);
    layer->SetDoc(Doc());
}

ZavoLayer* GroupLayer::RemoveLayer(int i)
{
    if (i < 0 || i >= CountLayers())
        return nullptr;
    ZavoLayer* layer = fLayers[i].release();
    fLayers.erase(fLayers.begin() + i);
    layer->SetParent(nullptr);
    return layer;
}

bool GroupLayer::IsLayerValid(const ZavoLayer* layer) const
{
    for (const auto& child : fLayers) {
        if (child.get() == layer)
            return true;
        if (child->IsGroupType() && static_cast<const GroupLayer*>(child.get())->IsLayerValid(layer))
            return true;
    }
    return false;
}

ZavoLayer* GroupLayer::LayerByUUID(const char* uuid, bool recursive) const
{
    if (!uuid || !*uuid)
        return nullptr;
    for (const auto& child : fLayers) {
        if (child->fUUID == uuid)
            return child.get();
        if (recursive && child->IsGroupType())
            if (ZavoLayer* found = static_cast<const GroupLayer*>(child.get())->LayerByUUID(uuid, true))
                return found;
    }
    return nullptr;
}

void GroupLayer::RefUUIDsToPointers(GroupLayer* root)
{
    for (auto& child : fLayers) {
        if (!child->fFollowLayerUUID.IsEmpty())
            child->fFollowingLayer = root->LayerByUUID(child->fFollowLayerUUID.Buffer(), true);
        if (!child->fDistortionLayerUUID.IsEmpty())
            child->fDistortionMeshLayer = root->LayerByUUID(child->fDistortionLayerUUID.Buffer(), true);
        if (child->IsGroupType())
            static_cast<GroupLayer*>(child.get())->RefUUIDsToPointers(root);
    }
}

void GroupLayer::ResetChildLayerUUIDs()
{
    for (auto& child : fLayers) {
        PF_String uuid = PF_Path::UniqueFileName();
        child->fUUID = uuid;
        if (child->IsGroupType())
            static_cast<GroupLayer*>(child.get())->ResetChildLayerUUIDs();
    }
}

void GroupLayer::RefPointersToUUIDs()
{
    for (auto& child : fLayers) {
        if (child->fFollowingLayer)
            child->fFollowLayerUUID = child->fFollowingLayer->fUUID;
        if (child->fDistortionMeshLayer)
            child->fDistortionLayerUUID = child->fDistortionMeshLayer->fUUID;
        if (child->IsGroupType())
            static_cast<GroupLayer*>(child.get())->RefPointersToUUIDs();
    }
}
