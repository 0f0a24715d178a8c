// LayerWnd: reordering and regrouping layers by dragging rows of its own
// table, and MoveLayers, which the drop and the panel's commands share.
#include "layerwnd.h"

#include "bonebindingnames.h"
#include "grouplayer.h"
#include "pf_button.h"
#include "pf_dragiteminfo.h"
#include "pf_notificationcenter.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_wnd.h"
#include "saturatedframe.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"
#include "zavomessageids.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

bool IsContainer(const ZavoLayer* layer)
{
    return layer && layer->IsGroupType();
}

// Particles are rebuilt from the start after their children change.
void Reevaluate(ZavoLayer* layer, int frame)
{
    layer->SetCurFrame(0, false, kMuteHonoured);
    if (frame != 0)
        layer->SetCurFrame(frame, false, kMuteHonoured);
}

bool IsAncestorOf(const ZavoLayer* ancestor, const ZavoLayer* layer)
{
    for (const GroupLayer* parent = layer ? layer->Parent() : nullptr; parent; parent = parent->Parent())
        if (parent == ancestor)
            return true;
    return false;
}

bool HasSelectedAncestor(const ZavoLayer* layer)
{
    for (const GroupLayer* parent = layer->Parent(); parent; parent = parent->Parent())
        if (parent->SecondarySelection())
            return true;
    return false;
}

// The payload holds one item of named data at most: a byte buffer. Its
// picture is the table's, made anew for each drag when none is set.
void ResetPayload(PF_DragData& data)
{
    delete[] static_cast<uint8_t*>(data.fFirst.fData);
    data.fFirst = PFDataDescriptor();
    data.fAllowedOperations = 0;
    data.fDragImage = nullptr;
    data.fDragImageFrame = PF_Rect();
}

// A switch finds its children by name: a newcomer under a sibling's name
// could never be shown.
void KeepSwitchChildNamesUnique(const GroupLayer* container, ZavoLayer* layer)
{
    if (container->LayerType() == LT_SWITCH)
        layer->MakeNameUniqueInGroup();
}

// How far the layer runs ahead of the document; none inside a particle
// layer, whose templates run in the particles' own time.
std::optional<int> DocumentTiming(const ZavoLayer* layer)
{
    for (const GroupLayer* parent = layer->Parent(); parent; parent = parent->Parent())
        if (parent->LayerType() == LT_PARTICLE)
            return std::nullopt;
    return layer->TotalTimingOffset();
}

// A layer moved between groups shifted in time goes on showing its keys at
// the same document frames: its own offset takes up the difference.
void KeepDocumentTiming(ZavoLayer* layer, std::optional<int> before, int frame)
{
    const std::optional<int> after = DocumentTiming(layer);
    if (!before || !after || *before == *after)
        return;
    const long long own = static_cast<long long>(layer->TimingOffset()) + *before - *after;
    layer->SetTimingOffset(static_cast<int>(std::clamp<long long>(own, INT_MIN, INT_MAX)));
    layer->SetCurFrame(frame, false, kMuteHonoured);
}

// Layers sent to the back line up behind the back-most layer that stays: the
// back-most itself may be among them, and selected, which no layer is moved
// next to.
ZavoLayer* BackMostUnmoved(ZavoDoc& doc, const std::vector<ZavoLayer*>& moved)
{
    for (int i = 0; i < doc.CountLayers(); ++i)
        if (ZavoLayer* layer = doc.Layer(i); std::find(moved.begin(), moved.end(), layer) == moved.end())
            return layer;
    return doc.Layer(0);
}

// Whether a layer placed at the target goes among the target's children
// rather than beside it: a collapsed container takes layers dropped onto its
// row, an expanded one also those dropped just below it.
bool GoesIntoTarget(const ZavoLayer* target, InsertLayerLocation location, bool defaulted)
{
    if (!IsContainer(target) || defaulted || location == INSERT_IN_FRONT)
        return false;
    return location == INSERT_INTO || static_cast<const GroupLayer*>(target)->IsExpanded();
}

// The levels the layer's own tree spans: 1 for a layer without children.
size_t TreeHeight(const ZavoLayer* layer)
{
    size_t deepest = 0;
    if (layer->IsGroupType()) {
        const auto* group = static_cast<const GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            deepest = std::max(deepest, TreeHeight(group->Layer(i)));
    }
    return 1 + deepest;
}

}  // namespace

size_t LayerWnd::LevelOf(const ZavoLayer* layer)
{
    size_t level = 1;
    for (const GroupLayer* parent = layer->Parent(); parent; parent = parent->Parent())
        ++level;
    return level;
}

// A document nesting its layers deeper than a document may would no longer
// open once saved.
bool LayerWnd::NestsWithinADocument(const ZavoLayer* layer, size_t level)
{
    return level + TreeHeight(layer) - 1 <= ZavoDocLimits::kMaxLayerDepth;
}

bool LayerWnd::WantsBeginDrag(PF_Table* table, unsigned int, PF_Point point, int button, PF_Object*)
{
    if (button != 1 || fSortButton->Value() || LayerWnd::sHideBoneGroupLayers || !table->FilterString().IsEmpty())
        return false;
    for (int i = 0; i < table->CountColumns(); ++i) {
        if (table->ColumnAt(i)->fIdentifier != "Visibility")
            continue;
        const PF_Rect rect = table->RectForColumnAtIndex(i);
        return !(point.x >= rect.left && point.x <= rect.right);
    }
    return true;
}

bool LayerWnd::BeginDrag(PF_Table*, PF_Point, unsigned int, std::vector<PF_Object*>& items, PF_DragData** data)
{
    fHighlightRow = -1;
    fDragItems.clear();
    ResetPayload(fDragData);
    if (items.empty())
        return false;
    fDragData.fType = PF_DragData::kNamedData;
    fDragData.fTypeName = "LayerWndDragDataType";
    fDragData.fAllowedOperations = 4;
    const int count = static_cast<int>(items.size());
    auto* bytes = new uint8_t[sizeof(int)];
    std::memcpy(bytes, &count, sizeof(int));
    fDragData.AddData(bytes, sizeof(int));
    fDragData.fOwner = this;
    *data = &fDragData;
    for (PF_Object* item : items)
        fDragItems.push_back(item);
    return true;
}

void LayerWnd::EndDrag(PF_Table*, PF_Point, PF_DragData*, int)
{
    fDragItems.clear();
    ResetPayload(fDragData);
    // A drag that left the panel leaves its last row drawn with the tinted
    // icon, whose pixels go now: that row is drawn again as it is.
    const bool tinted = fHighlightRow != -1;
    fHighlightIcon.Free();
    fHighlightRow = -1;
    if (tinted && !fTable->DrawingSuspended())
        fTable->Redraw();
}

// A drag of rows begun but not yet under way when the panel closes would
// leave every window holding the panel's payload, and no drag could start again.
void LayerWnd::ForgetPendingDrag()
{
    if (PF_Wnd::fCurDragData != &fDragData)
        return;
    PF_Wnd::fCurDragData = nullptr;
    PF_Wnd::fCurDragSource = nullptr;
    PF_Wnd::fCurDragSourceWin = nullptr;
}

ZavoLayer* LayerWnd::DraggedLayer(int record) const
{
    // Looked up by the layer itself: rows reloaded during the drag number
    // the layers afresh, and a layer gone since has no row, or a row that
    // still shows it until the panel hears of it.
    PF_Object* object = fDragItems[static_cast<size_t>(record)];
    auto* layer = static_cast<ZavoLayer*>(object);
    return fTable->ItemForObject(object) && fDoc && fDoc->IsLayerValid(layer) ? layer : nullptr;
}

bool LayerWnd::IsDraggedOrInside(ZavoLayer* layer) const
{
    for (size_t i = 0; i < fDragItems.size(); ++i) {
        ZavoLayer* dragged = DraggedLayer(static_cast<int>(i));
        if (dragged && (dragged == layer || IsAncestorOf(dragged, layer)))
            return true;
    }
    return false;
}

// Moves the highlight to the receiving row, or clears it when the drop is refused.
bool LayerWnd::CheckDropTarget(PF_Object* parent, const PFDragItemInfo& info)
{
    fHighlightRow = -1;
    if (info.fSource != fTable && info.fSource != this)
        return false;
    auto* layer = static_cast<ZavoLayer*>(parent);
    if (!layer)
        return true;
    // A script or an undo may have taken the layer out while its row still shows.
    if (!fDoc || !fDoc->IsLayerValid(layer) || IsDraggedOrInside(layer))
        return false;
    fHighlightRow = fTable->RowForItem(layer);
    return true;
}

int LayerWnd::DragOpForItem(PF_Table*, PF_Point, unsigned int, PF_Object** parent, PF_Object**, bool&,
                            const PFDragItemInfo& info)
{
    return CheckDropTarget(*parent, info) ? 4 : 0;
}

int LayerWnd::ValidateDrop(PF_Table*, PF_Point, unsigned int, PF_Object** parent, PF_Object**, bool&,
                           const PFDragItemInfo& info)
{
    return CheckDropTarget(*parent, info) ? 1 : 0;
}

bool LayerWnd::AcceptDrop(PF_Table*, PF_Point, unsigned int, PF_Object* parent, PF_Object* child, bool before,
                          const PFDragItemInfo& info)
{
    fHighlightRow = -1;
    if (!CheckDropTarget(parent, info)) {
        fHighlightRow = -1;
        if (!fTable->DrawingSuspended())
            fTable->Redraw();
        return false;
    }
    fHighlightRow = -1;
    // A script or an undo may have taken layers out while the rows still
    // show them: those are neither moved nor moved next to.
    std::vector<ZavoLayer*> layers;
    for (int i = static_cast<int>(fDragItems.size()) - 1; i >= 0; --i)
        if (ZavoLayer* layer = DraggedLayer(i))
            layers.push_back(layer);
    auto* target = static_cast<ZavoLayer*>(child ? child : parent);
    if (target && (!fDoc || !fDoc->IsLayerValid(target)))
        layers.clear();
    const InsertLayerLocation location =
        !child && parent ? INSERT_INTO : (before ? INSERT_IN_FRONT : INSERT_BEHIND);
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    MoveLayers(layers, target, location, false);
    fTable->SetDrawingSuspended(suspended);
    fTable->InitBackground();
    fTable->Refresh();
    return true;
}

bool LayerWnd::DragItemsAreAllFromContainer(PF_Object* container, PF_Object* item)
{
    if (!container)
        return false;
    bool itemDragged = item == nullptr;
    for (size_t i = 0; i < fDragItems.size(); ++i) {
        ZavoLayer* layer = DraggedLayer(static_cast<int>(i));
        if (!layer || layer->Parent() != container)
            return false;
        if (layer == item)
            itemDragged = true;
    }
    return itemDragged;
}

// The new order is written as a key of the group's animated layer order: the
// UUIDs of its children from the back, the moved layer placed by the target.
bool LayerWnd::KeyLayerOrder(ZavoLayer* layer, ZavoLayer* target, InsertLayerLocation location)
{
    GroupLayer* parent = layer->Parent();
    PF_String order;
    const int count = parent->CountDepthLayers();
    for (int i = 0; i < count; ++i) {
        ZavoLayer* child = parent->LayerByDepth(i);
        if (!child || child == layer)
            continue;
        if (child != target) {
            order += child->UUID();
            order += "|";
        } else if (location == INSERT_BEHIND) {
            order += layer->UUID();
            order += "|";
            order += child->UUID();
            order += "|";
        } else {
            order += child->UUID();
            order += "|";
            order += layer->UUID();
            order += "|";
        }
    }
    if (target == parent)
        order += layer->UUID();
    const int frame = fDoc->CurrentFrame();
    parent->GetLayerOrdering()->SetValue(Saturated(static_cast<long long>(frame) + parent->TotalTimingOffset()),
                                         order.Buffer());
    parent->MarkModified();
    parent->SetCurFrame(frame, false, kMuteHonoured);
    parent->FullDepthSort(fDoc);
    return true;
}

void LayerWnd::DetachLayer(ZavoLayer* layer)
{
    GroupLayer* parent = layer->Parent();
    if (!parent) {
        fDoc->Root()->RemoveLayer(layer, true);
        return;
    }
    parent->RemoveLayer(layer, false);
    if (parent->LayerType() == LT_PARTICLE)
        Reevaluate(parent, fDoc->CurrentFrame());
}

void LayerWnd::InsertNextTo(ZavoLayer* layer, ZavoLayer* target, bool inFront)
{
    if (GroupLayer* container = target->Parent()) {
        container->InsertLayer(layer, target, inFront, false);
        KeepSwitchChildNamesUnique(container, layer);
        if (container->LayerType() == LT_PARTICLE)
            Reevaluate(container, fDoc->CurrentFrame());
        return;
    }
    layer->SetDoc(fDoc);
    fDoc->Root()->InsertLayer(layer, target, inFront, true);
    layer->SetParent(nullptr);
}

void LayerWnd::AttachLayer(ZavoLayer* layer, ZavoLayer* target, InsertLayerLocation location, bool defaulted,
                           ZavoLayer*& previousInto)
{
    if (!GoesIntoTarget(target, location, defaulted)) {
        InsertNextTo(layer, target, location == INSERT_IN_FRONT);
        return;
    }
    auto* container = static_cast<GroupLayer*>(target);
    if (location == INSERT_INTO && !container->IsExpanded()) {
        container->InsertLayer(layer, previousInto, true, true);
        previousInto = layer;
    } else {
        container->AddLayer(layer, false);
    }
    KeepSwitchChildNamesUnique(container, layer);
    if (container->LayerType() == LT_SWITCH && container->CountLayers() == 1) {
        auto* switchLayer = static_cast<SwitchLayer*>(container);
        switchLayer->fActiveChildIndex = -1;
        switchLayer->SetValue(0, layer->Name());
        switchLayer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    }
    if (container->LayerType() == LT_PARTICLE)
        Reevaluate(container, fDoc->CurrentFrame());
}

void LayerWnd::MoveLayers(std::vector<ZavoLayer*>& layers, ZavoLayer* target, InsertLayerLocation location,
                          bool undoPrepared)
{
    if (!fDoc) {
        RefreshLayersTable();
        return;
    }
    bool defaulted = false;
    if (!target) {
        target = BackMostUnmoved(*fDoc, layers);
        location = INSERT_BEHIND;
        defaulted = true;
    }
    bool done = false;
    ZavoLayer* previousInto = nullptr;
    const int count = static_cast<int>(layers.size());
    for (int k = 0; k < count; ++k) {
        ZavoLayer* layer = layers[static_cast<size_t>(location == INSERT_IN_FRONT ? count - 1 - k : k)];
        if (!target || !layer || target == layer || IsAncestorOf(layer, target) || target->SecondarySelection() ||
            HasSelectedAncestor(layer))
            continue;
        GroupLayer* parent = layer->Parent();
        const bool keysOrder =
            location != INSERT_INTO && parent && parent->IsLayerOrdered() && fDoc->CurrentFrame() > 0;
        if (!keysOrder &&
            !NestsWithinADocument(layer, LevelOf(target) + (GoesIntoTarget(target, location, defaulted) ? 1 : 0)))
            continue;
        if (!done && !undoPrepared)
            fDoc->PrepUndo(nullptr, nullptr, false);
        done = true;
        if (keysOrder) {
            KeyLayerOrder(layer, target, location);
            continue;
        }
        const std::optional<int> timing = DocumentTiming(layer);
        const BoneBindingNames bindings(*layer);
        DetachLayer(layer);
        AttachLayer(layer, target, location, defaulted, previousInto);
        KeepDocumentTiming(layer, timing, fDoc->CurrentFrame());
        bindings.Rebind(*layer);
    }
    if (done) {
        fDoc->FullDepthSortAllGroups(nullptr);
        fDoc->SetDirty();
        SendSyncedSelection();
        SendMessage(AppMessage::kRefreshMainLayer);
        PF_Message changed(ZavoMessageId::kLayerChanged);
        changed.SetPtr("ZavoDoc", fDoc);
        PF_NotificationCenter::DefaultCenter()->PostNotification(changed);
    }
    RefreshLayersTable();
}
