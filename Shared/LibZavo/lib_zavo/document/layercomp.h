#pragma once

#include "pf_object.h"
#include "pf_string.h"

#include <atomic>
#include <vector>

class GroupLayer;
class ZavoDoc;
class ZavoDocReader;
class ZavoDocWriter;
class ZavoLayer;

// A named set of layers of one document that can be shown together, kept by
// layer UUID. With its auto-add flags set, children added to a member switch or
// group layer join the comp too.
class LayerComp : public PF_Object {
public:
    LayerComp();  // a fresh UUID, no name, no layers
    LayerComp(const LayerComp& other) = default;
    ~LayerComp() override;
    LayerComp& operator=(const LayerComp&) = delete;

    const char* ClassName() const override { return "LayerComp"; }
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    const PF_String& Name() const { return fName; }
    void SetName(const char* name) { fName = name; }
    void AddLayer(const ZavoLayer& layer);
    void RemoveLayer(const ZavoLayer& layer);
    void RemoveAllLayers() { fLayerUUIDs.clear(); }
    // The members as a file lists them: any order, each kept once.
    void SetLayerUUIDs(std::vector<PF_String> uuids);
    bool ContainsLayer(const ZavoLayer& layer) const;
    int CountLayers() const { return static_cast<int>(fLayerUUIDs.size()); }
    const std::vector<PF_String>& LayerUUIDs() const { return fLayerUUIDs; }  // sorted byte-wise
    bool AutoAddsSwitchLayerChildren() const { return fAutoAddSwitchChildren; }
    void SetAutoAddsSwitchLayerChildren(bool on) { fAutoAddSwitchChildren = on; }
    bool AutoAddsGroupLayerChildren() const { return fAutoAddGroupChildren; }
    void SetAutoAddsGroupLayerChildren(bool on) { fAutoAddGroupChildren = on; }
    // Adds the children of member groups as the flags say; a null group starts
    // at the document's top-level groups. True when a UUID was added.
    bool AutoAddChildLayers(ZavoDoc* doc, GroupLayer* group);

    void Load(const ZavoDocReader& reader);
    void Save(ZavoDocWriter& writer) const;

    // Notes that scripts were handed this comp; such a comp cuts them loose
    // when it dies. Copies start unmarked.
    void MarkHandedToScripts() { fHandedToScripts.on.store(true, std::memory_order_release); }

    PF_String fUUID;
    bool fHasStoredUUID = false;
    PF_String fName;
    std::vector<PF_String> fLayerUUIDs;  // sorted byte-wise, no duplicates
    bool fAutoAddSwitchChildren = false;
    bool fAutoAddGroupChildren = false;

private:
    struct HandedMark {
        HandedMark() = default;
        HandedMark(const HandedMark&) {}
        HandedMark& operator=(const HandedMark&) { return *this; }
        std::atomic<bool> on{false};
    };
    HandedMark fHandedToScripts;

    bool Contains(const char* uuid) const;
    bool Add(const char* uuid);  // false when already there
    bool AddChildrenOf(ZavoDoc* doc, GroupLayer* group);
};
