#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class GroupLayer;
class ZavoLayer;

// The depth-first running ids of the layers below a root group (a group before
// its children, the first child 0).
//
// The document numbers its tree when it sets a frame, a write; lookups only
// read. While the tree's generation (GroupLayer::TreeGeneration) is the one
// numbered, a lookup takes constant time; after a change it walks the tree, as
// slow as before but never wrong, until the next numbering.
class LayerTreeIndex {
public:
    void Renumber(const GroupLayer* root);

    // -1 when the layer is not below the root.
    int IdOf(const GroupLayer* root, const ZavoLayer* layer) const;
    // Null when the id is out of range.
    ZavoLayer* LayerAt(const GroupLayer* root, int id) const;

private:
    bool IsCurrent(const GroupLayer* root) const;
    void Number(const GroupLayer* group);

    uint64_t fGeneration = 0;  // of the tree numbered; 0 before the first
    const GroupLayer* fRoot = nullptr;
    std::vector<ZavoLayer*> fLayers;  // by id
    std::unordered_map<const ZavoLayer*, int> fIds;
};
