#pragma once

#include "animbool.h"
#include "animstring.h"
#include "zavolayer.h"

#include <memory>
#include <vector>

// A layer that holds child layers. So far the part the layer base needs: the
// owned child list, the settings the base reads, look-ups in the tree and the
// UUID rewriting of duplicates. Drawing and physics of groups come later.
class GroupLayer : public ZavoLayer {
public:
    enum GroupMaskMode { GROUP_MASK_NONE = 0, GROUP_MASK_SHOW_ALL = 1, GROUP_MASK_HIDE_ALL = 2 };

    GroupLayer();
    ~GroupLayer() override;
    static ZavoLayer* newGroupLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_GROUP; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    void SetDoc(ZavoDoc* doc) override;
    bool IsMyChild(ZavoLayer* layer) override { return IsLayerValid(layer); }
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    // The longest of its own and its children's durations.
    int AnimDuration() override;
    bool UpdateExternalDependencies(bool locate) override;

    int CountLayers() const { return static_cast<int>(fLayers.size()); }
    ZavoLayer* Layer(int i) const { return fLayers[i].get(); }
    // Takes ownership; the child gets this group as parent and its document.
    void AddLayer(ZavoLayer* layer);
    // The same; the drawing order is rebuilt when asked.
    void AddLayer(ZavoLayer* layer, bool resort);
    // Gives up ownership of the child at i; null when out of range.
    ZavoLayer* RemoveLayer(int i);
    // Gives up ownership of the child; false when it is none of the children.
    bool RemoveLayer(ZavoLayer* layer, bool unused);

    // True when `layer` is a descendant of this group.
    bool IsLayerValid(const ZavoLayer* layer) const;
    ZavoLayer* LayerByUUID(const char* uuid, bool recursive) const;
    void DepthSort(ZavoDoc*) {}
    void SetDepthSortDoc(ZavoDoc*) {}
    // Resolves the stored layer references of every descendant within `root`.
    void RefUUIDsToPointers(GroupLayer* root);
    // Gives every descendant a new UUID.
    void ResetChildLayerUUIDs();
    // Stores the UUIDs of the layers that descendants point to.
    void RefPointersToUUIDs();
    // A particle layer whose first child is the source of its particles.
    virtual bool UsesBaseAsSource() const { return false; }
    bool UsingBakedPhysics() const { return fUseBakedPhysics; }
    // The switch layer's channel naming its active child; null for other groups.
    virtual AnimString* SwitchKeys() { return nullptr; }

    bool fDepthSort = false;
    bool fAnimatedLayerOrder = false;
    AnimString fLayerOrdering;
    AnimBool fEnablePhysics;
    bool fUseBakedPhysics = false;
    int fGroupMask = GROUP_MASK_NONE;
    // The document's root: its children are top-level layers, which have no parent.
    bool fDocumentRoot = false;
    // While set (in undo snapshots) the JSON object leaves the children out and
    // reading it keeps the children there are.
    bool fUndoWithoutChildren = false;

protected:
    GroupLayer(const GroupLayer& other);  // copies the children too
    // The "layers" array: one complete layer object per child, in order.
    void SaveChildren(ZavoDocWriter& writer);
    // Replaces the children by those of the "layers" array, made by the layer
    // factory; objects of unknown types are skipped.
    void LoadChildren(const ZavoDocReader& reader);

private:
    std::vector<std::unique_ptr<ZavoLayer>> fLayers;  // child 0 first
};
