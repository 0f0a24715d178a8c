// LayerDlog: the Masking, Depth Sort and Bones tabs.
#include "layerdlog.h"

#include "apptext.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_radiobutton.h"
#include "zavodoc.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// Ties a radio button to the mode number it stands for. A mode is not the button's position: in
// kLayerMasks the entry at index 3 has mode 4, so code must go through the table to turn one into
// the other.
struct RadioEntry {
    const char* label;
    int mode;
};

// BuildMaskingTab makes the buttons in table order, and SelectedMode and SelectMode pair button i
// with entry i. Entries may be reordered freely, but the buttons must come from the same table
// that is later passed with them.
constexpr RadioEntry kGroupMasks[] = {
    {"/Dialogs/LayerSettings/MaskingTab/NoMasking=No masking in this group", 0},
    {"/Dialogs/LayerSettings/MaskingTab/RevealAll=Reveal all", 1},
    {"/Dialogs/LayerSettings/MaskingTab/HideAll=Hide all", 2},
};

// Mode 3 has no button.
constexpr RadioEntry kLayerMasks[] = {
    {"/Dialogs/LayerSettings/MaskingTab/MaskThisLayer=Mask this layer", 0},
    {"/Dialogs/LayerSettings/MaskingTab/DontMaskThisLayer=Don't mask this layer", 1},
    {"/Dialogs/LayerSettings/MaskingTab/AddToMask=+ Add to mask", 2},
    {"/Dialogs/LayerSettings/MaskingTab/AddInvisiblyToMask=+ Add to mask, but keep invisible", 4},
    {"/Dialogs/LayerSettings/MaskingTab/SubtractInvisiblyFromMask=- Subtract from mask (this layer will be "
     "invisible)",
     5},
    {"/Dialogs/LayerSettings/MaskingTab/ClearThenAddToMask=+ Clear the mask, then add this layer to it", 6},
    {"/Dialogs/LayerSettings/MaskingTab/ClearThenAddInvisiblyToMask=+ Clear the mask, then add this layer "
     "invisibly to it",
     7},
};

// Null gives false. Code below casts a layer to GroupLayer on the strength of this test, so a type
// added here must derive from GroupLayer.
bool IsGroupOrBone(const ZavoLayer* layer)
{
    return layer && (layer->LayerType() == LT_GROUP || layer->LayerType() == LT_BONE);
}

// The mask setting of the direct parent alone counts, not that of groups further up. A layer
// without a parent gives false; the layer itself must not be null.
bool InMaskingGroup(const ZavoLayer* layer)
{
    return layer->Parent() && layer->Parent()->GetGroupMask() != 0;
}

BoneLayer* AsBones(ZavoLayer* layer)
{
    return layer && layer->IsBoneType() ? static_cast<BoneLayer*>(layer) : nullptr;
}

// The column returned is already inside its titled box on the page, so callers just add their
// controls to it.
PF_LayoutView* BoxedColumn(PF_LayoutView* page, const char* title)
{
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    auto* box = new PF_Box(AppText(title), kFollow);
    box->AddChild(column);
    page->AddChild(box);
    return column;
}

// The mode of the selected radio button of a set; `none` when none is.
int SelectedMode(const std::vector<PF_RadioButton*>& radios, const RadioEntry* entries, int none)
{
    for (size_t i = 0; i < radios.size(); ++i)
        if (radios[i]->Value())
            return entries[i].mode;
    return none;
}

// Selects the button for `mode`, or the one for `fallback` when no entry has that mode. With
// kLayerMasks, mode 4 selects index 3, while mode 3 matches nothing and falls back to mode 0 at
// index 0.
void SelectMode(const std::vector<PF_RadioButton*>& radios, const RadioEntry* entries, int mode, int fallback)
{
    // One past the last index means "nothing found yet"; the second loop tests for it, so the
    // fallback never replaces a real match.
    size_t chosen = radios.size();
    for (size_t i = 0; i < radios.size(); ++i)
        if (entries[i].mode == mode)
            chosen = i;
    for (size_t i = 0; i < radios.size(); ++i)
        if (entries[i].mode == fallback && chosen == radios.size())
            chosen = i;
    for (size_t i = 0; i < radios.size(); ++i)
        radios[i]->SetValue(i == chosen, false, false);
}

}  // namespace

// Groups and bone layers get the tab wherever they are, since they have a group mask of their own.
// Other layers need a masking parent, and audio layers are left out even then. Null is not
// accepted: the second half reads the layer's type.
bool LayerDlog::WantsMaskingTab(ZavoLayer* layer) const
{
    return IsGroupOrBone(layer) || (layer->LayerType() != LT_AUDIO && InMaskingGroup(layer));
}

// The controls depend on the layer the tab is built for: the group buttons exist for groups and
// bone layers, the strokes box for vector layers. Update_MaskingTab tests for their presence
// before using them.
void LayerDlog::BuildMaskingTab(ZavoLayer* layer)
{
    PF_LayoutView* page = NewPage(kMaskingTab);
    auto& c = fMasking;
    c.page = page;
    if (IsGroupOrBone(layer)) {
        PF_LayoutView* group = BoxedColumn(page, "/Dialogs/LayerSettings/MaskingTab/GroupMask=Group Mask");
        for (const RadioEntry& entry : kGroupMasks) {
            auto* radio = new PF_RadioButton(AppText(entry.label), 0, kFollow);
            group->AddChild(radio);
            Remember(entry.label, radio);
            c.groupMask.push_back(radio);
        }
    }
    PF_LayoutView* masking = BoxedColumn(page, "/Dialogs/LayerSettings/MaskingTab/LayerMasking=Layer Masking");
    for (const RadioEntry& entry : kLayerMasks) {
        auto* radio = new PF_RadioButton(AppText(entry.label), kMaskingMode, kFollow);
        masking->AddChild(radio);
        Remember(entry.label, radio);
        c.layerMask.push_back(radio);
    }
    c.expand = AddCheckBox(page, "/Dialogs/LayerSettings/MaskingTab/ExpandMaskByAPixel=Expand mask by a pixel");
    if (layer->LayerType() == LT_VECTOR)
        c.excludeStrokes = AddCheckBox(page, "/Dialogs/LayerSettings/MaskingTab/ExcludeStrokes=Exclude strokes");
    AddCopyAllBox(page);
}

// Without `save` the controls are filled from `layer`. With it, a setting is written to `layer`
// where the controls differ from `other`, or regardless when the copy-all box is on; `other` must
// then not be null.
void LayerDlog::Update_MaskingTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fMasking;
    if (!c.page || !layer)
        return;
    if (!save) {
        if (IsGroupOrBone(layer)) {
            SelectMode(c.groupMask, kGroupMasks, static_cast<GroupLayer*>(layer)->GetGroupMask(), 0);
            // Remembers what the buttons show, which may not be the layer's own mode. Saving
            // compares against this to tell a user's pick from a fallback.
            c.shownGroupMask = SelectedMode(c.groupMask, kGroupMasks, 0);
        }
        SelectMode(c.layerMask, kLayerMasks, layer->MaskingMode(), 0);
        c.shownLayerMask = SelectedMode(c.layerMask, kLayerMasks, 0);
        c.expand->SetValue(layer->MaskExpansion(), false, false);
        if (c.excludeStrokes)
            c.excludeStrokes->SetValue(static_cast<MeshLayer*>(layer)->fExcludeLinesFromMask, false, false);
        // A group outside any masking group still has this tab for its group mask, but its layer
        // masking buttons are greyed out.
        const bool masked = InMaskingGroup(layer);
        for (PF_RadioButton* radio : c.layerMask)
            radio->Enable(masked);
        c.expand->Enable(masked);
        if (c.excludeStrokes)
            c.excludeStrokes->Enable(masked);
        EnableMasking();
        return;
    }
    if (!WantsMaskingTab(layer))
        return;
    const bool copyAll = CopyAll(fCopyAll[kMaskingTab]);
    // So does a group mask without a button.
    if (IsGroupOrBone(layer) && IsGroupOrBone(other) && !c.groupMask.empty()) {
        const int picked = SelectedMode(c.groupMask, kGroupMasks, 0);
        const int otherMode = static_cast<GroupLayer*>(other)->GetGroupMask();
        // If the buttons are as they were filled, the reference's real mode is taken, even one no
        // button shows; copy-all then passes that mode on unchanged.
        const int mode = picked != c.shownGroupMask ? picked : otherMode;
        if (copyAll || mode != otherMode)
            static_cast<GroupLayer*>(layer)->SetGroupMask(mode);
    }
    // A mode without a button (3) stays as it is unless the user picked another.
    const int picked = SelectedMode(c.layerMask, kLayerMasks, 0);
    // With a reference in mode 3 the buttons show 0. Left alone, this yields 3 and nothing is
    // written without copy-all; picking mode 1 yields 1, which differs from 3 and is written.
    const int mode = picked != c.shownLayerMask ? picked : other->MaskingMode();
    if (copyAll || mode != other->MaskingMode())
        layer->SetMaskingMode(mode);
    // Both layers must be vector layers, as the flag is read from each through a cast to
    // MeshLayer.
    if (c.excludeStrokes && layer->LayerType() == LT_VECTOR && other->LayerType() == LT_VECTOR) {
        auto* mesh = static_cast<MeshLayer*>(layer);
        if (copyAll || c.excludeStrokes->Value() != static_cast<MeshLayer*>(other)->fExcludeLinesFromMask)
            mesh->fExcludeLinesFromMask = c.excludeStrokes->Value();
    }
    if (copyAll || c.expand->Value() != other->MaskExpansion())
        layer->SetMaskExpansion(c.expand->Value());
}

void LayerDlog::EnableMasking()
{
    auto& c = fMasking;
    if (!c.page || c.layerMask.empty())
        return;
    const int mode = SelectedMode(c.layerMask, kLayerMasks, 0);
    // Strokes matter for the modes that add the layer to the mask, visibly or not; modes 0, 1 and
    // 5 grey the box out.
    if (c.excludeStrokes)
        c.excludeStrokes->Enable(mode == 2 || mode == 4 || mode == 6 || mode == 7);
    // Narrower than the strokes box: in the invisible adding modes, 4 and 7, strokes can be
    // excluded but the mask cannot be expanded.
    c.expand->Enable(mode == 2 || mode == 6);
}

void LayerDlog::BuildDepthSortTab()
{
    PF_LayoutView* page = NewPage(kDepthSortTab);
    auto& c = fDepthSort;
    PF_LayoutView* column = BoxedColumn(page, "/Dialogs/LayerSettings/GroupTab/DepthSorting=Depth Sorting");
    c.depth = AddCheckBox(column, "/Dialogs/LayerSettings/GroupTab/SortLayersByDepth=Sort layers by depth",
                          kDepthSortOn);
    c.distance =
        AddCheckBox(column, "/Dialogs/LayerSettings/GroupTab/SortLayersByTrueDistance=Sort by true distance");
    c.ordered = AddCheckBox(
        column, "/Dialogs/LayerSettings/GroupTab/EnableAnimatedLayerOrder=Enable animated layer order");
    AddCopyAllBox(page);
}

// Fills or saves the depth sort boxes; does nothing if that tab was not built or the layer is no
// group or bone layer.
void LayerDlog::Update_GroupTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fDepthSort;
    if (!c.depth || !IsGroupOrBone(layer))
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    if (!save) {
        c.depth->SetValue(group->IsDepthSorted(), false, false);
        c.distance->SetValue(group->IsDistanceSorted(), false, false);
        c.ordered->SetValue(group->IsLayerOrderingEnabled(), false, false);
        EnableDepthSort();
        return;
    }
    if (!IsGroupOrBone(other))
        return;
    auto* reference = static_cast<GroupLayer*>(other);
    // The three boxes are compared as one set. Changing just one of them writes all three to the
    // layer, so its other two settings also take the values shown.
    if (!CopyAll(fCopyAll[kDepthSortTab]) && c.depth->Value() == reference->IsDepthSorted() &&
        c.distance->Value() == reference->IsDistanceSorted() &&
        c.ordered->Value() == reference->IsLayerOrderingEnabled())
        return;
    group->SetDepthSorted(c.depth->Value());
    group->DepthSort(fDoc);
    group->SetDistanceSorted(c.distance->Value());
    group->EnableLayerOrdering(c.ordered->Value());  // off: the order channel keeps one key
}

// Sorting by depth and animated layer order exclude each other here, and true distance needs depth
// sorting. A greyed box keeps its value, and saving still reads it.
void LayerDlog::EnableDepthSort()
{
    auto& c = fDepthSort;
    if (!c.depth)
        return;
    c.distance->Enable(c.depth->Value());
    c.ordered->Enable(!c.depth->Value());
}

void LayerDlog::BuildBonesTab()
{
    PF_LayoutView* page = NewPage(kBonesTab);
    auto& c = fBones;
    PF_LayoutView* column = BoxedColumn(page, "/Dialogs/LayerSettings/BoneTab/BindingMode=Binding Mode");
    const char* flexible = "/Dialogs/LayerSettings/BoneTab/FlexibleBinding=Flexible binding";
    const char* region = "/Dialogs/LayerSettings/BoneTab/RegionBinding=Region binding";
    c.flexible = new PF_RadioButton(AppText(flexible), 0, kFollow);
    c.region = new PF_RadioButton(AppText(region), 0, kFollow);
    column->AddChild(c.flexible);
    column->AddChild(c.region);
    Remember(flexible, c.flexible);
    Remember(region, c.region);
    c.nested = AddCheckBox(page, "/Dialogs/LayerSettings/BoneTab/AllowNestedLayerControl=Allow nested layer control");
    AddCopyAllBox(page);
}

void LayerDlog::Update_BonesTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fBones;
    BoneLayer* bones = AsBones(layer);
    if (!c.flexible || !bones)
        return;
    if (!save) {
        // A binding mode that is neither of the two leaves both buttons off, and saving then
        // leaves the mode as it is.
        const int mode = bones->Skeleton()->fBindingMode;
        c.flexible->SetValue(mode == M_Skeleton::kFlexibleBinding, false, false);
        c.region->SetValue(mode == M_Skeleton::kRegionBinding, false, false);
        c.nested->SetValue(bones->IsGrandpaBone(), false, false);
        return;
    }
    BoneLayer* reference = AsBones(other);
    if (!reference)
        return;
    const bool copyAll = CopyAll(fCopyAll[kBonesTab]);
    // Read before the writes below, so that both tests see the mode from before saving even if
    // `layer` and `other` are the same layer.
    const int referenceMode = reference->Skeleton()->fBindingMode;
    // If the reference is already flexible and copy-all is off, nothing is written, so another
    // layer with region binding keeps it.
    if (c.flexible->Value() && (copyAll || referenceMode != M_Skeleton::kFlexibleBinding))
        bones->Skeleton()->fBindingMode = M_Skeleton::kFlexibleBinding;
    if (c.region->Value() && (copyAll || referenceMode != M_Skeleton::kRegionBinding))
        bones->Skeleton()->fBindingMode = M_Skeleton::kRegionBinding;
    if (copyAll || c.nested->Value() != reference->IsGrandpaBone())
        bones->SetGrandpaBone(c.nested->Value());
}
