#include "deletedlayers.h"

#include "grouplayer.h"
#include "patchlayer.h"
#include "zavolayer.h"

DeletedLayers::DeletedLayers(GroupLayer* root)
{
    for (int i = 0; i < root->CountLayers(); ++i)
        fTopLevel.insert(root->Layer(i));
    CollectPatches(root);
}

// In tree order, the order the patches were refreshed in by a walk of the tree.
void DeletedLayers::CollectPatches(GroupLayer* group)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (layer->LayerType() == LT_PATCH)
            fPatches.push_back(static_cast<PatchLayer*>(layer));
        else if (layer->IsGroupType())
            CollectPatches(static_cast<GroupLayer*>(layer));
    }
}

DeletedLayers::~DeletedLayers() = default;

bool DeletedLayers::StillInTree(const ZavoLayer* layer) const
{
    for (const ZavoLayer* at = layer; at; at = at->Parent()) {
        if (fRemoved.contains(at))
            return false;
        if (!at->Parent())
            return fTopLevel.contains(at);
    }
    return false;
}

void DeletedLayers::Keep(ZavoLayer* layer)
{
    fRemoved.insert(layer);
    fKept.emplace_back(layer);
}

void DeletedLayers::RefreshPatches() const
{
    for (PatchLayer* patch : fPatches)
        if (StillInTree(patch))
            patch->RefreshName();
}

void DeletedLayers::Destroy()
{
    fKept.clear();
}
