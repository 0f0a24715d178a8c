#include "layertreeindex.h"

#include "grouplayer.h"

int LayerTreeIndex::IdOf(const GroupLayer* root, const ZavoLayer* layer) const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    RenumberIfOutdated(root);
    const auto it = fIds.find(layer);
    return it == fIds.end() ? -1 : it->second;
}

ZavoLayer* LayerTreeIndex::LayerAt(const GroupLayer* root, int id) const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    RenumberIfOutdated(root);
    if (id < 0 || id >= static_cast<int>(fLayers.size()))
        return nullptr;
    return fLayers[static_cast<size_t>(id)];
}

void LayerTreeIndex::RenumberIfOutdated(const GroupLayer* root) const
{
    const uint64_t generation = GroupLayer::ChildListGeneration();
    if (generation == fGeneration && root == fRoot)
        return;
    fLayers.clear();
    fIds.clear();
    if (root)
        Number(root);
    fGeneration = generation;
    fRoot = root;
}

void LayerTreeIndex::Number(const GroupLayer* group) const
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        fIds.emplace(layer, static_cast<int>(fLayers.size()));
        fLayers.push_back(layer);
        if (layer->IsGroupType())
            Number(static_cast<const GroupLayer*>(layer));
    }
}
