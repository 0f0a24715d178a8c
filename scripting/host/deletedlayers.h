#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

class GroupLayer;
class PatchLayer;
class ZavoLayer;

// The layers a batch deletion has taken out of a document, kept alive until the
// batch ends so that a layer selected inside one of them can still be asked
// for its parents. Whether a layer is still in the tree costs its depth, not a
// walk of the document.
class DeletedLayers {
public:
    explicit DeletedLayers(GroupLayer* root);
    ~DeletedLayers();

    bool StillInTree(const ZavoLayer* layer) const;
    // Takes ownership of a layer just removed from its group.
    void Keep(ZavoLayer* layer);
    // The patches left in the tree let go of targets that have gone.
    void RefreshPatches() const;
    void Destroy();

private:
    void CollectPatches(GroupLayer* group);

    std::unordered_set<const ZavoLayer*> fTopLevel;
    std::unordered_set<const ZavoLayer*> fRemoved;
    std::vector<std::unique_ptr<ZavoLayer>> fKept;
    std::vector<PatchLayer*> fPatches;
};
