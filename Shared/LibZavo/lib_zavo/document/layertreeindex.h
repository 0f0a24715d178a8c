#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class GroupLayer;
class ZavoLayer;

// The depth-first running ids of the layers below a root group (a group before
// its children, the first child 0), looked up in constant time.
//
// The numbering is redone in one walk at the first lookup after any group's
// child list changed (GroupLayer::ChildListGeneration). Lookups are reads of the
// document that render threads and workers make at the same time, so the
// rebuild is guarded by a mutex; the tree itself must not change meanwhile,
// as for every other read.
class LayerTreeIndex {
public:
    // -1 when the layer is not below the root.
    int IdOf(const GroupLayer* root, const ZavoLayer* layer) const;
    // Null when the id is out of range.
    ZavoLayer* LayerAt(const GroupLayer* root, int id) const;

private:
    void RenumberIfOutdated(const GroupLayer* root) const;
    void Number(const GroupLayer* group) const;

    mutable std::mutex fMutex;
    mutable uint64_t fGeneration = 0;  // the child-list generation numbered; 0 before the first
    mutable const GroupLayer* fRoot = nullptr;
    mutable std::vector<ZavoLayer*> fLayers;  // by id
    mutable std::unordered_map<const ZavoLayer*, int> fIds;
};
