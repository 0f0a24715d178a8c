/*
 * Numbers the layers below a root depth first and answers lookups in both directions. Renumber
 * fills a vector and a map, then notes the root and its generation. The const lookups use them
 * only while both still match, and otherwise walk the tree without storing anything.
 */
#include "layertreeindex.h"

#include "grouplayer.h"

void LayerTreeIndex::Renumber(const GroupLayer* root)
{
    if (IsCurrent(root))
        return;
    fLayers.clear();
    fIds.clear();
    if (root)
        Number(root);
    fGeneration = root ? root->TreeGeneration() : 0;
    fRoot = root;
}

int LayerTreeIndex::IdOf(const GroupLayer* root, const ZavoLayer* layer) const
{
    if (!root)
        return -1;
    if (!IsCurrent(root)) {
        int counter = -1;
        return root->LayerAbsoluteID(layer, counter);
    }
    const auto it = fIds.find(layer);
    return it == fIds.end() ? -1 : it->second;
}

ZavoLayer* LayerTreeIndex::LayerAt(const GroupLayer* root, int id) const
{
    if (!root || id < 0)
        return nullptr;
    if (!IsCurrent(root)) {
        int counter = -1;
        return root->LayerByAbsoluteID(id, counter);
    }
    return id < static_cast<int>(fLayers.size()) ? fLayers[static_cast<size_t>(id)] : nullptr;
}

bool LayerTreeIndex::IsCurrent(const GroupLayer* root) const
{
    // A null root is never current, so Renumber with null empties the index.
    return root == fRoot && root && root->TreeGeneration() == fGeneration;
}

void LayerTreeIndex::Number(const GroupLayer* group)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        // The vector's size is the next id, so this precedes the push_back. Group A holding B,
        // followed by C, gives 0, 1, 2.
        fIds.emplace(layer, static_cast<int>(fLayers.size()));
        fLayers.push_back(layer);
        if (layer->IsGroupType())
            Number(static_cast<const GroupLayer*>(layer));
    }
}
