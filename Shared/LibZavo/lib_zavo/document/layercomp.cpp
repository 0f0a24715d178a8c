/*
 * Keeps a comp's member layers as a sorted vector of UUIDs, stores and loads it, and extends it
 * through groups. Contains, Add and RemoveLayer find their place by binary search in the byte
 * order that SetLayerUUIDs establishes and Add preserves. AutoAddChildLayers checks the flags and
 * picks the groups to start from, and AddChildrenOf recurses below them. Load collects the stored
 * ids first and hands them to SetLayerUUIDs as one list.
 */
#include "layercomp.h"

#include "zavoscripthost.h"

#include "grouplayer.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool ByBytes(const PF_String& a, const PF_String& b)
{
    return std::strcmp(a.Buffer(), b.Buffer()) < 0;
}

// Must order exactly as ByBytes does, or lower_bound would miss members in the sorted vector.
// Taking the key as a char pointer spares a temporary PF_String for each search.
struct ByBytesKey {
    bool operator()(const PF_String& a, const char* b) const { return std::strcmp(a.Buffer(), b) < 0; }
};

}  // namespace

LayerComp::LayerComp()
    : fUUID(ZavoLayer::NewUUID())
{
}

LayerComp::~LayerComp()
{
    // The acquire load pairs with the release store in MarkHandedToScripts. An unmarked comp skips
    // the host altogether.
    if (fHandedToScripts.on.load(std::memory_order_acquire))
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseObject(this, sizeof(LayerComp));
}

bool LayerComp::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "LayerComp") == 0 || PF_Object::IsSubClassOf(name));
}

const char* LayerComp::Description()
{
    char text[512];
    // A long name is cut so that the text and its terminator fit the 512 bytes.
    std::snprintf(text, sizeof text, "%s (%p) \"%s\"", ClassName(), static_cast<void*>(this), fName.Buffer());
    PF_String& stored = DescriptionString();
    stored = text;
    return stored.Buffer();
}

bool LayerComp::Contains(const char* uuid) const
{
    const auto place = std::lower_bound(fLayerUUIDs.begin(), fLayerUUIDs.end(), uuid, ByBytesKey());
    return place != fLayerUUIDs.end() && std::strcmp(place->Buffer(), uuid) == 0;
}

bool LayerComp::Add(const char* uuid)
{
    const auto place = std::lower_bound(fLayerUUIDs.begin(), fLayerUUIDs.end(), uuid, ByBytesKey());
    if (place != fLayerUUIDs.end() && std::strcmp(place->Buffer(), uuid) == 0)
        return false;
    // lower_bound gave the first member not below uuid, so inserting there keeps the order: adding
    // b to a, c puts it before c.
    fLayerUUIDs.insert(place, PF_String(uuid));
    return true;
}

void LayerComp::AddLayer(const ZavoLayer& layer)
{
    (void)Add(layer.UUID());
}

void LayerComp::RemoveLayer(const ZavoLayer& layer)
{
    const auto place = std::lower_bound(fLayerUUIDs.begin(), fLayerUUIDs.end(), layer.UUID(), ByBytesKey());
    if (place != fLayerUUIDs.end() && std::strcmp(place->Buffer(), layer.UUID()) == 0)
        fLayerUUIDs.erase(place);
}

bool LayerComp::ContainsLayer(const ZavoLayer& layer) const
{
    return Contains(layer.UUID());
}

bool LayerComp::AutoAddChildLayers(ZavoDoc* doc, GroupLayer* group)
{
    if (!doc || (!fAutoAddSwitchChildren && !fAutoAddGroupChildren))
        return false;
    if (group)
        return AddChildrenOf(doc, group);
    // The |= below does not short-circuit, so later groups are still walked after one has reported
    // an addition.
    bool added = false;
    for (int i = 0; i < doc->CountLayers(); ++i)
        if (ZavoLayer* top = doc->Layer(i); top->IsGroupType())
            added |= AddChildrenOf(doc, static_cast<GroupLayer*>(top));
    return added;
}

bool LayerComp::AddChildrenOf(ZavoDoc* doc, GroupLayer* group)
{
    const bool member = Contains(group->UUID());
    bool added = false;
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* child = group->Layer(i);
        // A switch needs no further flag here, because AutoAddChildLayers has returned already
        // when both are off; a plain group needs fAutoAddGroupChildren.
        if (member && (group->LayerType() == LT_SWITCH || fAutoAddGroupChildren))
            added |= Add(child->UUID());
        // Recursion comes after the Add, so a nested group that has just joined counts as a member
        // in the same pass. Groups that are not members are walked too, since a member may lie
        // deeper.
        if (child->IsGroupType())
            added |= AddChildrenOf(doc, static_cast<GroupLayer*>(child));
    }
    return added;
}

void LayerComp::Load(const ZavoDocReader& reader)
{
    fLayerUUIDs.clear();
    fName = "";
    fHasStoredUUID = false;
    fAutoAddSwitchChildren = false;
    fAutoAddGroupChildren = false;
    (void)reader.readValue("name", fName, false);
    // fUUID is not cleared with the other fields above; the flag records whether this read
    // succeeded.
    fHasStoredUUID = reader.readValue("uuid", fUUID, false);
    (void)reader.readValue("layercomp_autoaddswitchchildren", fAutoAddSwitchChildren, false);
    (void)reader.readValue("layercomp_autoaddsgroupchildren", fAutoAddGroupChildren, false);
    std::vector<PF_String> ids;
    (void)reader.readArray("layer_ids", false, [&](unsigned int) {
        PF_String id;
        if (reader.readValue(id, false))
            ids.push_back(id);
    });
    SetLayerUUIDs(std::move(ids));
}

// Sorted once: a file may list a comp's members in any order, and many.
void LayerComp::SetLayerUUIDs(std::vector<PF_String> uuids)
{
    // unique drops only equal neighbours, so the sort has to come first.
    std::sort(uuids.begin(), uuids.end(), ByBytes);
    uuids.erase(std::unique(uuids.begin(), uuids.end()), uuids.end());
    fLayerUUIDs = std::move(uuids);
}

void LayerComp::Save(ZavoDocWriter& writer) const
{
    writer.startObject();
    writer.writeValue("name", fName.Buffer());
    writer.writeValue("uuid", fUUID.Buffer());
    writer.writeValue("layercomp_autoaddswitchchildren", fAutoAddSwitchChildren);
    writer.writeValue("layercomp_autoaddsgroupchildren", fAutoAddGroupChildren);
    writer.writeKey("layer_ids");
    writer.startArray();
    for (const PF_String& id : fLayerUUIDs)
        writer.write(id.Buffer());
    writer.endArray();
    writer.endObject();
}
