/*
 * Owns an ordered list of child layers and passes saving, loading, document and frame changes down
 * the tree. Copying and loading both hand new children to AddLayer, which sets their parent and
 * document. References between layers exist twice, as pointers and as stored UUIDs. After
 * ResetChildLayerUUIDs, RefPointersToUUIDs has to run while the pointers still hold and before
 * RefUUIDsToPointers; otherwise the look-up searches for the former UUIDs.
 */
#include "grouplayer.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayerfactory.h"

#include <algorithm>

GroupLayer::GroupLayer() = default;

ZavoLayer* GroupLayer::newGroupLayer()
{
    return new GroupLayer();
}

GroupLayer::~GroupLayer() = default;

// fDocumentRoot is not copied and stays false, so the children of a copied root get the copy as
// their parent.
GroupLayer::GroupLayer(const GroupLayer& other)
    : ZavoLayer(other)
{
    fDepthSort = other.fDepthSort;
    fAnimatedLayerOrder = other.fAnimatedLayerOrder;
    fLayerOrdering = other.fLayerOrdering;
    fEnablePhysics = other.fEnablePhysics;
    fUseBakedPhysics = other.fUseBakedPhysics;
    fGroupMask = other.fGroupMask;
    fUndoWithoutChildren = other.fUndoWithoutChildren;
    for (const auto& child : other.fLayers)
        AddLayer(child->Clone());
}

ZavoLayer* GroupLayer::Clone() const
{
    return new GroupLayer(*this);
}

void GroupLayer::SaveSelf(ZavoDocWriter& writer)
{
    // When this group is itself a child, LoadChildren of its parent hands this value to the layer
    // factory to choose the class.
    writer.writeValue("type", "GroupLayer");
    SaveChildren(writer);
}

bool GroupLayer::LoadSelf(const ZavoDocReader& reader)
{
    LoadChildren(reader);
    return true;
}

void GroupLayer::SaveChildren(ZavoDocWriter& writer)
{
    if (fUndoWithoutChildren)
        return;
    writer.writeKey("layers");
    writer.startArray();
    for (auto& child : fLayers)
        child->Save(writer, nullptr);
    writer.endArray();
}

void GroupLayer::LoadChildren(const ZavoDocReader& reader)
{
    if (!fUndoWithoutChildren)
        fLayers.clear();
    reader.readArray("layers", false, [&](unsigned int) {
        reader.readObject(false, [&] {
            const char* type = nullptr;
            reader.readValue("type", type, false);
            std::unique_ptr<ZavoLayer> child(ZavoLayerFactory::createObject(type));
            if (!child)
                return;
            // Document and parent are set before Load so that the child can reach them while
            // reading. AddLayer sets both again, with a null parent under the document's root. A
            // child whose Load fails is deleted with `child`.
            child->SetDoc(Doc());
            child->SetParent(this);
            if (child->Load(reader))
                AddLayer(child.release(), true);
        });
    });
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
    // With keepValues, neither the group's channels nor its children are touched; the loop below
    // therefore passes on false.
    if (keepValues)
        return;
    fLayerOrdering.SetCurFrame(fCurFrame, muted);
    fEnablePhysics.SetCurFrame(fCurFrame, muted);
    for (auto& child : fLayers)
        child->SetCurFrame(frame, keepValues, muted);
}

int GroupLayer::AnimDuration()
{
    int last = ZavoLayer::AnimDuration();
    for (auto& child : fLayers)
        last = std::max(last, child->AnimDuration());
    return last;
}

bool GroupLayer::UpdateExternalDependencies(bool locate)
{
    bool changed = false;
    for (auto& child : fLayers) {
        if (child->IsReferenceExternal()) {
            ZavoLayerRefSyncOptions options;
            // `|=` does not short-circuit: a change found in one child does not keep the later
            // ones from being updated.
            changed |= child->UpdateReferencedLayer(&options);
        }
        if (child->IsGroupType())
            changed |= child->UpdateExternalDependencies(locate);
    }
    return changed;
}

// `layer` must not be null or have another owner, since the list deletes it unless RemoveLayer
// releases it first.
void GroupLayer::AddLayer(ZavoLayer* layer)
{
    fLayers.emplace_back(layer);
    layer->SetParent(fDocumentRoot ? nullptr : this);
    layer->SetDoc(Doc());
}

void GroupLayer::AddLayer(ZavoLayer* layer, bool resort)
{
    AddLayer(layer);
    if (resort)
        DepthSort(Doc());
}

bool GroupLayer::RemoveLayer(ZavoLayer* layer, bool)
{
    for (int i = 0; i < CountLayers(); ++i)
        if (fLayers[i].get() == layer)
            return RemoveLayer(i) != nullptr;
    return false;
}

ZavoLayer* GroupLayer::RemoveLayer(int i)
{
    if (i < 0 || i >= CountLayers())
        return nullptr;
    // Released before the erase, which would otherwise delete the layer. Later children move down
    // by one: with child 1 of four removed, the old child 2 becomes child 1.
    ZavoLayer* layer = fLayers[i].release();
    fLayers.erase(fLayers.begin() + i);
    layer->SetParent(nullptr);
    return layer;
}

bool GroupLayer::IsLayerValid(const ZavoLayer* layer) const
{
    for (const auto& child : fLayers) {
        // Only the address is compared and `layer` is not dereferenced, so the question can also
        // be asked about a layer that may already be deleted.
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
    // Depth first: a child is tested before its own descendants, and those before the next
    // sibling. With duplicate UUIDs the first in this order wins.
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
        // `root` stays the same through the recursion, so a reference may lead into another
        // branch. An empty UUID leaves the pointer alone, while one that is not found sets it to
        // null.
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
        child->fUUID = NewUUID();
        if (child->IsGroupType())
            static_cast<GroupLayer*>(child.get())->ResetChildLayerUUIDs();
    }
}

void GroupLayer::RefPointersToUUIDs()
{
    for (auto& child : fLayers) {
        // Reads the UUID through the pointer, so the target must still exist. A null pointer
        // leaves the stored UUID, which keeps an unresolved reference for a later look-up.
        if (child->fFollowingLayer)
            child->fFollowLayerUUID = child->fFollowingLayer->fUUID;
        if (child->fDistortionMeshLayer)
            child->fDistortionLayerUUID = child->fDistortionMeshLayer->fUUID;
        if (child->IsGroupType())
            static_cast<GroupLayer*>(child.get())->RefPointersToUUIDs();
    }
}
