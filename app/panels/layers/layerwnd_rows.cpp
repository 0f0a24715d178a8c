// LayerWnd as the layer table's data source: the rows are the document's
// layers, front-most first; cell values, cell edits, and rebuilding the table
// from the document.
#include "layerwnd.h"

#include "grouplayer.h"
#include "imagelayer.h"
#include "layercompsview.h"
#include "layermediafacts.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "patchlayer.h"
#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_button.h"
#include "pf_layer.h"
#include "pf_picturebadge.h"
#include "pf_scrollbar.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "pf_imageops.h"
#include "pf_colorops.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayerref.h"
#include "m_mesh.h"
#include "m_shape.h"

#include <string>

namespace {

// One guard for every panel: a refresh never nests.
bool gRefreshing = false;

// Faint-icon slots, in the order of the constructor's type icons.
enum IconSlot : int {
    // RowIcon uses these values as indexes into both fTypeIcons and fFaintTypeIcons, so a slot
    // inserted in the middle shifts the later icons. kNoIcon is -1 and has to be caught before any
    // indexing.
    kVector, kVector3D, kVectorWarp, kGroup, kGroupMasked, kBone, kBoneMasked, kSwitch, kFrameByFrame,
    kParticle, kNote, k3D, kAudio, kPatch, kText, kVideo, kImage, kImageSequence, kNoIcon = -1,
};

// Searches the group and its nested groups for a layer other than the mesh that names it as its
// distortion mesh, and stops at the first one found.
bool DistortsAnother(ZavoLayer* mesh, GroupLayer* group)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (layer != mesh && layer->GetDistortionMeshLayer() == mesh)
            return true;
        if (layer->IsGroupType() && DistortsAnother(mesh, static_cast<GroupLayer*>(layer)))
            return true;
    }
    return false;
}

// A warp mesh distorts another layer and fills only triangles and quadrilaterals.
bool IsWarpMesh(MeshLayer* layer, ZavoDoc* doc)
{
    M_Mesh* mesh = layer->Mesh();
    int filled = 0;
    for (int i = 0; i < mesh->CountShapes(); ++i) {
        M_Shape* shape = mesh->Shape(i);
        // Shapes without a fill do not count either way: an unfilled shape with many points does
        // not stop the mesh from being a warp mesh.
        if (!shape || !shape->fHasFill)
            continue;
        ++filled;
        const int points = shape->GetNumPoints();
        if (points != 3 && points != 4)
            return false;
    }
    // A mesh with nothing filled is no warp mesh. The walk through the whole document comes last,
    // so it runs only for meshes that have passed the shape test.
    return filled > 0 && doc && DistortsAnother(layer, doc->Root());
}

IconSlot IconSlotOf(ZavoLayer* layer, ZavoDoc* doc, LayerMediaFacts& facts)
{
    switch (layer->LayerType()) {
    case LT_VECTOR:
        // The 3D mode is tested first, so a 3D vector layer keeps its own icon even if its mesh
        // also distorts another layer.
        if (static_cast<MeshLayer*>(layer)->f3DMode != 0)
            return kVector3D;
        return IsWarpMesh(static_cast<MeshLayer*>(layer), doc) ? kVectorWarp : kVector;
    case LT_IMAGE: {
        auto* image = static_cast<ImageLayer*>(layer);
        // A movie source wins over the image sequence flag. Whether the source is a movie is asked
        // of the shared media facts, not worked out here.
        return facts.IsMovie(image->SourceImage()) ? kVideo : (image->IsImageSequenceLayer() ? kImageSequence : kImage);
    }
    case LT_GROUP:
        return static_cast<GroupLayer*>(layer)->GetGroupMask() != 0 ? kGroupMasked : kGroup;
    case LT_BONE:
        return static_cast<GroupLayer*>(layer)->GetGroupMask() != 0 ? kBoneMasked : kBone;
    case LT_SWITCH:
        return static_cast<SwitchLayer*>(layer)->IsFBFLayer() ? kFrameByFrame : kSwitch;
    case LT_PARTICLE:
        return kParticle;
    case LT_NOTE:
        return kNote;
    case LT_3D:
        return k3D;
    case LT_AUDIO:
        return kAudio;
    case LT_PATCH:
        return kPatch;
    case LT_TEXT:
        return kText;
    default:
        return kNoIcon;
    }
}

// The children of a container, front-most first. The depth list runs from the
// back; while it is out of step with the child list the child list serves.
ZavoLayer* FrontChild(const GroupLayer* group, int index)
{
    const int count = group->CountLayers();
    if (index < 0 || index >= count)
        return group->LayerByDepth(-1);  // reports the bad index
    // Row 0 is the front, the last entry of a list that runs from the back: with 3 children, index
    // 0 reads depth 2 and index 2 reads depth 0.
    if (group->CountDepthLayers() == count)
        return group->LayerByDepth(count - 1 - index);
    return group->Layer(count - 1 - index);
}

PF_PictureBadge* NewBadge(PF_image* image, int x, int y)
{
    auto* badge = new PF_PictureBadge;
    badge->fImage = image;
    badge->fOffset = PF_Point(x, y);
    badge->fVisible = true;
    return badge;
}

// A mode that is not listed gives null, and AddBadges then leaves the mask badge out.
PF_image* MaskBadgeImage(int mode, PF_image* plus, PF_image* minus, PF_image* masked)
{
    switch (mode) {
    case MM_ADD_MASK:
    case MM_ADD_MASK_INVIS:
    case MM_CLEAR_ADD_MASK:
    case MM_CLEAR_ADD_MASK_INVIS:
        return plus;
    case MM_SUB_MASK:
    case MM_SUB_MASK_INVIS:
        return minus;
    case MM_MASKED:
        return masked;
    default:
        return nullptr;
    }
}

}  // namespace

int LayerWnd::NumChildrenOfItem(PF_Table*, PF_Object* item)
{
    if (!fDoc)
        return 0;
    // A null item stands for the document's top level here and in ChildOfItem. The two must agree,
    // since the count given here bounds the indexes asked for there.
    if (!item)
        return fDoc->CountLayers();
    auto* layer = static_cast<ZavoLayer*>(item);
    return layer->IsGroupType() ? static_cast<GroupLayer*>(layer)->CountLayers() : 0;
}

PF_Object* LayerWnd::ChildOfItem(PF_Table*, int index, PF_Object* item)
{
    if (!fDoc)
        return nullptr;
    auto* layer = static_cast<ZavoLayer*>(item);
    if (layer && layer->IsGroupType())
        return FrontChild(static_cast<GroupLayer*>(layer), index);
    return FrontChild(fDoc->Root(), index);
}

bool LayerWnd::IsItemExpandable(PF_Table*, PF_Object* item)
{
    return item && static_cast<ZavoLayer*>(item)->IsGroupType();
}

// The pointer returned belongs to the panel, not the caller. A highlighted row gets the shared
// fHighlightIcon, which is redrawn on each call, so its pixels last only until the next
// highlighted icon is made.
const PF_image* LayerWnd::RowIcon(ZavoLayer* layer)
{
    const IconSlot slot = IconSlotOf(layer, fDoc, *fMediaFacts);
    // Leaves before the arrays are indexed with -1.
    if (slot == kNoIcon)
        return &fBlankIcon;
    const bool shown = layer->IsFullyVisible(fDoc, false, true, -1, false);
    const PF_image* icon = shown ? fTypeIcons[slot] : &fFaintTypeIcons[slot];
    if (fHighlightRow == -1 || fTable->RowForItem(layer) != fHighlightRow)
        return icon;
    // With no pixels to copy, or no memory for the tinted copy, the highlighted row gets an
    // emptied icon instead of stale pixels from an earlier row.
    if (!icon || !icon->fPixels || fHighlightIcon.Initialize(icon->fWidth, icon->fHeight, 32) != 0) {
        fHighlightIcon.Free();
        return &fHighlightIcon;
    }
    PF_ImageOps::Blit(icon, &fHighlightIcon, 0, 0);
    PF_ImageOps::ColorMultiply(&fHighlightIcon, PF_ColorOps::HighlightColor);
    return &fHighlightIcon;
}

bool LayerWnd::LookingUpMedia() const
{
    return fMediaFacts->Busy();
}

// Collects the small pictures laid over a row's icon, placed relative to the icon's size; without
// an icon that size is 0 by 0. The caller must have checked fDoc, which is used here without a
// test.
void LayerWnd::AddBadges(ZavoLayer* layer, const PF_image* icon, PF_Message& badges)
{
    const int w = icon ? icon->fWidth : 0;
    const int h = icon ? icon->fHeight : 0;
    int count = 0;
    // Badges are keyed "0", "1", "2" in the order they are added. A null image uses up no number,
    // so the keys have no gaps.
    auto add = [&](PF_image* image, int x, int y) {
        if (image)
            badges.SetPtr(std::to_string(count++).c_str(), NewBadge(image, x, y));
    };
    if (GroupLayer* parent = layer->Parent(); parent && parent->GetGroupMask() != 0) {
        PF_image* mask = MaskBadgeImage(layer->MaskingMode(), fMaskPlusIcon, fMaskMinusIcon, fMaskMaskedIcon);
        // Bottom right corner, one pixel in from both edges: an 8 pixel badge on a 24 pixel icon
        // lands at 24 - 8 - 1 = 15.
        if (mask)
            add(mask, w - mask->fWidth - 1, h - mask->fHeight - 1);
    }
    // Brings fFollowingCurve up to date before the next line reads it.
    layer->UpdateFollowingCurve();
    // Three quarters of the badge lie on the icon and a quarter hangs over its right edge: for an
    // 8 pixel badge on a 24 pixel icon, x is 24 - 4 - 2 = 18.
    if (layer->fFollowingCurve)
        add(fFollowPathIcon, w - fFollowPathIcon->fWidth / 2 - fFollowPathIcon->fWidth / 4, 0);
    if (layer->HasMissingMedia([this](const PF_Path& path) { return fMediaFacts->IsMissing(path); }))
        add(fMissingMediaBadge, 0, 0);
    if (layer->IsReferencedLayer()) {
        // Outdated outranks external, so an external reference whose source has changed shows the
        // outdated badge.
        PF_image* badge = IsReferenceOutdated(layer)
                              ? fRefBadgeOutdated
                              : (layer->IsReferenceExternal() ? fRefBadgeExternal : fRefBadge);
        add(badge, w - badge->fWidth / 2 - badge->fWidth / 4, h - badge->fHeight);
    } else if (ZavoLayer* current = fDoc->SelLayer();
               current && current != layer && !layer->SecondarySelection() && current->IsReferencedLayer()) {
        // Here the current layer is a reference and this row is not: the row is marked if it is
        // the layer referred to. The identifier is compared only for a reference within the same
        // document.
        ZavoLayerRef info;
        current->GetLayerRefInfo(info);
        if (info.fSameDoc && info.fLayerUUID == layer->UUID())
            add(fOriginalLayerBadge, 0, 0);
    }
    const bool ordered = layer->IsGroupType() && static_cast<GroupLayer*>(layer)->IsLayerOrderingEnabled();
    const bool shapeOrder = layer->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(layer)->Mesh()->AnimatedShapeOrder();
    if (ordered || shapeOrder)
        add(fOrderingBadge, 0, 0);
}

// As the layer would answer, with the source document's file as last looked up
// off the main thread: a share that has gone quiet never holds up a layout. A
// reference within the document reads no file.
bool LayerWnd::IsReferenceOutdated(ZavoLayer* layer)
{
    if (!layer->IsReferenceExternal())
        return layer->IsReferenceOutdated();
    const ZavoLayerRef& ref = layer->LayerRef();
    if (ref.fDocPath.IsEmpty())
        return false;
    // A source file that is gone counts as outdated, as does one changed after the time the
    // reference recorded: recorded 100 and file 120 is outdated, 100 and 100 is not.
    return fMediaFacts->IsMissing(ref.fDocPath) || fMediaFacts->ModificationTime(ref.fDocPath) > ref.fModDate;
}

PF_String LayerWnd::ShownName(ZavoLayer* layer)
{
    switch (layer->LayerType()) {
    case LT_NOTE: return static_cast<NoteLayer*>(layer)->NoteText();
    case LT_IMAGE: return static_cast<ImageLayer*>(layer)->DisplayName();
    case LT_PATCH: return static_cast<PatchLayer*>(layer)->RefreshName();  // its target's name as it is now
    default: return layer->Name();
    }
}

void LayerWnd::FillNameCell(ZavoLayer* layer)
{
    const PF_image* icon = RowIcon(layer);
    // The message stores a plain non-const pointer, hence the cast. The icon stays the panel's
    // own.
    fCellValue.SetPtr(PF_StaticPicture::ImageKey.Buffer(), const_cast<PF_image*>(icon));
    fCellValue.Set(PF_StaticPicture::LabelKey.Buffer(), ShownName(layer).Buffer());
    auto badges = std::make_unique<PF_Message>();
    AddBadges(layer, icon, *badges);
    // The badge key is set only when there is at least one badge. The release gives up the
    // unique_ptr's hold, as the cell value carries the message from here on.
    if (badges->CountKeys() > 0)
        fCellValue.Set(PF_StaticPicture::BadgesKey.Buffer(), badges.release());
}

PF_Object* LayerWnd::ObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item)
{
    if (!fDoc)
        return nullptr;
    // One message serves all cells, so it is emptied first, or a cell would carry keys of the one
    // asked for before it. The pointer returned is good only until the next call.
    fCellValue.ClearKeys();
    auto* layer = static_cast<ZavoLayer*>(item);
    if (!layer || !column)
        return &fCellValue;
    const PF_String& id = column->fIdentifier;
    if (id == "Label" || id == "Visibility" || id == "QuickSettings") {
        // These columns receive the layer itself rather than a finished value, so their cells read
        // its state directly.
        fCellValue.SetPtr("layer", layer);
    } else if (id == "Name") {
        FillNameCell(layer);
    } else if (id == "Kind") {
        PF_String kind;
        GetLayerTypeName(layer, kind);
        fCellValue.Set(PF_BaseWidget::WidgetValueKey.Buffer(), kind.Buffer());
    } else if (id == "Tags") {
        fCellValue.SetPtr(PF_Button::ImageKey.Buffer(), *layer->UserTags() ? fWithTagsIcon : fTagsIcon);
    } else if (id == "Comments") {
        fCellValue.SetPtr(PF_Button::ImageKey.Buffer(), *layer->UserComments() ? fWithCommentsIcon : fCommentsIcon);
    } else if (id == "TimelineVisibility") {
        fCellValue.Set(PF_BaseWidget::WidgetValueKey.Buffer(), layer->IsShownOnTimeline());
    }
    return &fCellValue;
}

void LayerWnd::SetObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item, PF_Object* value)
{
    auto* layer = static_cast<ZavoLayer*>(item);
    if (!fDoc || !layer || !column || !value || !value->IsSubClassOf("PF_Message"))
        return;
    // A script or an undo may have taken the row's layer away while its cell was edited.
    if (!fDoc->IsLayerValid(layer))
        return;
    auto* message = static_cast<PF_Message*>(value);
    if (column->fIdentifier == "Name") {
        // An edit that carries no label leaves the name as it is.
        if (!message->HasKey(PF_StaticPicture::LabelKey.Buffer()))
            return;
        // A text that loses everything to the cleaning would leave the layer nameless.
        PF_String name = ZavoLayer::CleanedName(message->GetString(PF_StaticPicture::LabelKey.Buffer()).Buffer());
        // A switch shows its children by name: under a sibling's name the
        // layer could never be shown, and its keys would become the sibling's.
        // The rename rekeys the switch, so the undo step holds the switch.
        GroupLayer* parent = layer->Parent();
        // Null unless the direct parent is a switch. It decides both whether the name must be
        // unique among siblings and which layer the undo step covers.
        GroupLayer* switchLayer = parent && parent->LayerType() == LT_SWITCH ? parent : nullptr;
        if (switchLayer)
            name = layer->NameUniqueInGroup(name.Buffer());
        // Tested after the cleaning and the uniqueness step, so typing the old name again, or
        // nothing usable, makes no undo step and does not mark the document as changed.
        if (name.IsEmpty() || name == layer->Name())
            return;
        // The undo step has to be taken before SetName, while the old name and the switch's old
        // keys are still there.
        fDoc->PrepUndo(nullptr, switchLayer ? switchLayer : layer, false);
        layer->SetName(name.Buffer());
        fDoc->SetDirty();
        // The follow-up to a rename waits on a timer rather than running inside the table's own
        // edit call.
        StartRenameTimer();
    } else if (column->fIdentifier == "TimelineVisibility") {
        bool shown = false;
        // Without a readable value in the message nothing is changed, so the initial false is
        // never taken for an answer.
        if (message->Get(PF_BaseWidget::WidgetValueKey.Buffer(), &shown))
            EditTimelineVisibility(layer, shown);
    }
}

// The layers the timeline shows: those listed for it, or, while fewer than
// two are, the selected layers (the current layer alone when one is).
std::vector<ZavoLayer*> LayerWnd::TimelineLayers() const
{
    const int n = fDoc->CountTimelineLayers(nullptr);
    const bool fromList = fDoc->fTimelineLayers.size() >= 2;
    std::vector<ZavoLayer*> layers;
    for (int i = 0; i < n; ++i) {
        ZavoLayer* layer = fromList ? fDoc->fTimelineLayers[static_cast<size_t>(i)] : fDoc->GetSelectedLayer(i);
        if (layer)
            layers.push_back(layer);
    }
    return layers;
}

// An Option-edit solos the layer on the timeline: a container keeps its
// children listed unless two or more of them were listed already.
void LayerWnd::EditTimelineVisibility(ZavoLayer* layer, bool shown)
{
    // The flag is saved with the layer: a change leaves the document changed.
    bool changed = false;
    const auto show = [&changed](ZavoLayer* target, bool on) {
        changed = changed || target->IsShownOnTimeline() != on;
        target->SetShownOnTimeline(on);
    };
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    // The modifiers must equal 4 exactly: with another modifier held as well, the click is a plain
    // switch on or off.
    if (window && window->LastModifiers() == 4) {
        // The list is taken before any flag changes. It decides how many children were listed and
        // which layers to hide, and the edits below could alter it.
        const std::vector<ZavoLayer*> listed = TimelineLayers();
        if (layer->IsGroupType()) {
            auto* group = static_cast<GroupLayer*>(layer);
            int k = 0;
            for (ZavoLayer* other : listed)
                if (other->Parent() == group)
                    ++k;
            // For a group with three children, one listed gives k = 1 and all three are switched
            // on; two listed gives k = 2 and all three go off, which leaves the group alone.
            for (int i = 0; i < group->CountLayers(); ++i)
                show(group->Layer(i), k < 2);
        }
        // Direct children were settled above and are passed over here. Deeper descendants are not,
        // so those that were listed go off.
        for (ZavoLayer* other : listed)
            if (other != layer && other->Parent() != layer)
                show(other, false);
        // A solo always ends with the layer itself shown, whatever value the click carried.
        show(layer, true);
    } else {
        show(layer, shown);
    }
    if (changed)
        fDoc->SetDirty();
    PostWindowRefresh();
}

// The window's refresh rebuilds the rows, the cell being clicked among them:
// it waits for the next turn of the main loop.
void LayerWnd::PostWindowRefresh()
{
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    // Without a window there is no timer to wait on, so the message goes out at once.
    if (!window) {
        SendToWindow(AppMessage::kRefreshPanels);
        return;
    }
    // A nonzero id means a refresh is already waiting, and further requests before the next turn
    // join it.
    if (fWindowRefreshTimer == 0)
        fWindowRefreshTimer = window->SetTimer(0.0f, this, 0, WindowRefreshTick);
}

void LayerWnd::WindowRefreshTick(PF_Handler* panel, unsigned int)
{
    auto* self = static_cast<LayerWnd*>(panel);
    // The timer is stopped and its id zeroed before the refresh goes out, so it fires only once
    // and a request made during the refresh can set a new one.
    self->KillWindowTimer(self->fWindowRefreshTimer);
    self->SendToWindow(AppMessage::kRefreshPanels);
}

void LayerWnd::StartRenameTimer()
{
    // Stopping the old timer first restarts the wait: several renames within a tenth of a second
    // lead to one firing, a tenth after the last.
    KillRenameTimer();
    if (PF_Wnd* window = Layer() ? Layer()->Window() : nullptr)
        fRenameTimer = window->SetTimer(0.1f, this, LayerCommand::kRenameTimer, nullptr);
}

void LayerWnd::KillRenameTimer()
{
    KillWindowTimer(fRenameTimer);
}

// Takes the id by reference so that it can be zeroed, even when there is no window left to stop
// the timer in. Zero means no timer, and a second call does nothing.
void LayerWnd::KillWindowTimer(unsigned int& timer)
{
    if (timer == 0)
        return;
    if (PF_Wnd* window = Layer() ? Layer()->Window() : nullptr)
        window->KillTimer(timer);
    timer = 0;
}

void LayerWnd::EndNameEditing()
{
    PF_TextControl* field = gFocusedTextControl;
    if (!field)
        return;
    // Climbs from the focused field through its parents to learn whether it sits in this table. A
    // text field elsewhere in the program keeps its focus.
    for (PF_View* view = field->Parent(); view; view = view->Parent()) {
        if (view != fTable)
            continue;
        PF_View::LoseFocus(field);
        return;
    }
}

void LayerWnd::ClearTableSelectionQuietly()
{
    // The old values are put back rather than false, so the method can be called while either flag
    // is already up. fRestoringSelection makes SelectionChanged return early, which leaves the
    // document's selection as it was.
    const bool syncing = fSyncingSelection, restoring = fRestoringSelection;
    fSyncingSelection = fRestoringSelection = true;
    fTable->SelectItem(nullptr, false, false);
    fSyncingSelection = syncing;
    fRestoringSelection = restoring;
}

void LayerWnd::RefreshLayersTable(bool)
{
    if (gRefreshing)
        return;
    // Reloading would pull the rows from under the table in the middle of an expansion. The
    // request is remembered, and DidExpandOrCollapseItem passes it on afterwards.
    if (fExpandCollapseDepth > 0) {
        fRefreshPending = true;
        return;
    }
    if (!fTable)
        return;
    gRefreshing = true;
    fMediaFacts->Renew();
    int vertical = 0, horizontal = 0;
    if (fDoc) {
        // Both scroll positions are read before the reload and set again once the rows are back,
        // so the view does not jump.
        vertical = fTable->VerticalScrollBar() ? fTable->VerticalScrollBar()->Value() : 0;
        horizontal = fTable->HorizontalScrollBar() ? fTable->HorizontalScrollBar()->Value() : 0;
    }
    // Drawing may already be suspended by a caller. The earlier state is put back at the end, and
    // the redraw here is done only if drawing was on.
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    // A missing preference counts as on, and is then stored as on just below.
    const bool autosize = !PF_App::gApp || !PF_App::gApp->fPrefs.HasKey("NameColumnAutosizes") ||
                          PF_App::gApp->fPrefs.GetBool("NameColumnAutosizes");
    if (PF_App::gApp && !PF_App::gApp->fPrefs.HasKey("NameColumnAutosizes"))
        PF_App::gApp->fPrefs.Set("NameColumnAutosizes", true);
    if (autosize)
        _AutosizeColumn(fTable->ColumnWithID("Name"), false);
    // If a name field inside this table has the focus, the anchor row's layer is remembered. The
    // edit ends before the reload replaces the rows, and is opened again at the end.
    ZavoLayer* editing = nullptr;
    if (gFocusedTextControl && fTable->AnchorItem()) {
        for (PF_View* view = gFocusedTextControl->Parent(); view; view = view->Parent())
            if (view == fTable)
                editing = static_cast<ZavoLayer*>(fTable->AnchorItem()->fObject);
        if (editing)
            EndNameEditing();
    }
    ClearTableSelectionQuietly();
    fTable->ReloadData();
    if (fDoc) {
        ExpandLayers(nullptr);
        // The scroll range depends on the rows just expanded, so the geometry is brought up to
        // date before the old positions are set.
        fTable->_UpdateDisplayGeometry();
        if (fTable->VerticalScrollBar())
            fTable->VerticalScrollBar()->SetValue(vertical, true, true);
        if (fTable->HorizontalScrollBar())
            fTable->HorizontalScrollBar()->SetValue(horizontal, true, true);
        RestoreTableSelections();
    }
    if (fLayerCompsView)
        fLayerCompsView->RefreshLayerList();
    fTable->SetDrawingSuspended(suspended);
    if (!suspended)
        fTable->Redraw();
    // Ending the edit or the reload may have removed the layer or its row, so the pointer is
    // checked with the document before it is used again.
    if (editing && fDoc && fDoc->IsLayerValid(editing) && fTable->RowForItem(editing) >= 0)
        EditLayerName(editing);
    gRefreshing = false;
}

void LayerWnd::ExpandLayers(GroupLayer* group)
{
    if (!fDoc)
        return;
    std::vector<PF_Object*> expanded;
    GatherExpandedGroups(group, expanded);
    fTable->ExpandItems(expanded);
}

// The expanded groups below `group` (the document's top when null) whose
// ancestors are all expanded, each before its children.
void LayerWnd::GatherExpandedGroups(GroupLayer* group, std::vector<PF_Object*>& expanded) const
{
    const int count = group ? group->CountLayers() : fDoc->CountLayers();
    for (int i = 0; i < count; ++i) {
        ZavoLayer* child = group ? group->Layer(i) : fDoc->Layer(i);
        // A collapsed group ends the descent. If A is expanded and holds an expanded B, while C is
        // collapsed and holds an expanded D, the list is A, B; D keeps its flag but is not opened.
        if (!child || !child->IsGroupType() || !static_cast<GroupLayer*>(child)->IsExpanded())
            continue;
        expanded.push_back(child);
        GatherExpandedGroups(static_cast<GroupLayer*>(child), expanded);
    }
}

void LayerWnd::RestoreTableSelections()
{
    if (!fTable || !fDoc)
        return;
    // Saved and put back so that the method also works inside another restore. While it is up, the
    // rows selected below do not come back through SelectionChanged as new choices.
    const bool restoring = fRestoringSelection;
    fRestoringSelection = true;
    // One redraw for the whole selection, not one per row.
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    ClearTableSelectionQuietly();
    fRestoringSelection = true;
    ZavoLayer* current = fDoc->SelLayer();
    const int count = fDoc->CountSelectedLayers(nullptr);
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = fDoc->GetSelectedLayer(i);
        // The current layer is left out of the loop and added after it, so it is the last row the
        // table is told to select.
        if (layer && layer != current)
            fTable->SelectItem(layer, true, true);
    }
    if (current)
        fTable->SelectItem(current, true, true);
    fTable->SetDrawingSuspended(suspended);
    fTable->Redraw();
    fRestoringSelection = restoring;
}

void LayerWnd::EditLayerName(ZavoLayer* layer)
{
    // Any edit still open in the table is ended before the row is looked up, since ending it may
    // change the rows.
    EndNameEditing();
    const int row = layer ? fTable->RowForItem(layer) : -1;
    if (row < 0)
        return;
    // Only prepared rows have widgets to edit, so the row is brought into view before the search
    // below.
    fTable->_ScrollRowIntoView(row, false);
    PF_TableColumn* column = fTable->ColumnWithID("Name");
    if (!column)
        return;
    // Widgets are numbered by prepared slot, not by table row: if slot 0 holds row 40, row 43 is
    // found at j = 3, and that is the number WidgetAt needs.
    for (int j = 0; j < fTable->PreparedRowCount(); ++j) {
        if (fTable->PreparedRowIndex(j) != row)
            continue;
        // A cell that is no static picture, or has no text field, gives null here and the request
        // ends without an edit.
        auto* picture = dynamic_cast<PF_StaticPicture*>(column->WidgetAt(j));
        PF_TextControl* field = picture ? picture->TextField() : nullptr;
        if (field && field->AcceptsFocus())
            PF_View::GainFocus(field);
        return;
    }
}
