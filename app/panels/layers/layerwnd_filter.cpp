// LayerWnd: narrowing the layer table to matching rows, and sorting the rows
// of each level by a column. Both only change what the table shows.
#include "layerwnd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_sortdescriptor.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstring>

namespace {

// The position in this table is the layer's label number, so Red is 1 and Coral is 11. Reordering
// entries changes which name a stored label gets, and LabelName's bound of 12 must grow with the
// table.
constexpr const char* kLabelNames[] = {
    "/Menus/LayerColor/Plain=Plain",         "/Menus/LayerColor/Red=Red",
    "/Menus/LayerColor/Orange=Orange",       "/Menus/LayerColor/Yellow=Yellow",
    "/Menus/LayerColor/Green=Green",         "/Menus/LayerColor/Blue=Blue",
    "/Menus/LayerColor/Purple=Purple",       "/Menus/LayerColor/Tan=Tan",
    "/Menus/LayerColor/Pink=Pink",           "/Menus/LayerColor/Turquoise=Turquoise",
    "/Menus/LayerColor/CadetBlue=Cadet Blue", "/Menus/LayerColor/Coral=Coral",
};

// The first test is a range, so whatever constant lies between kNameContains and kKindContains
// counts as text too. UpdateFilter and ArrangeFilterControls use this to decide whether the search
// field supplies the filter.
bool IsTextKind(int kind)
{
    return (kind >= LayerCommand::kNameContains && kind <= LayerCommand::kKindContains) ||
        kind == LayerCommand::kTagsContain || kind == LayerCommand::kCommentsContain;
}

int CheckedCommand(const PF_PopupMenu* popup)
{
    return popup && popup->Menu() ? popup->Menu()->FirstCheckedMsg() : -1;
}

// A label outside 0 to 11 falls back to entry 0. Sorting by this text rather than by number puts
// Blue (5) ahead of Red (1) with the names listed above.
PF_String LabelName(int label)
{
    const bool known = label >= 0 && label < 12;
    return LayerFilterTerms::Lowered(AppText(kLabelNames[known ? label : 0]));
}

// -1 when a decides first, 1 when b does, 0 when they tie.
int Order(bool aFirst, bool bFirst)
{
    return aFirst == bFirst ? 0 : (aFirst ? -1 : 1);
}

// strcmp promises only the sign of its result. Reducing it to -1, 0 or 1 lets CompareItems negate
// it for a descending sort without overflow.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The keys are the column ids that EnableLayerSorting puts into the sort descriptors, and the two
// lists must stay in step. An unknown key answers 0, which passes the decision to the next
// descriptor.
int CompareByKey(const PF_String& key, ZavoLayer* a, ZavoLayer* b)
{
    if (key == "Name")
        return Sign(std::strcmp(LayerFilterTerms::Lowered(LayerWnd::ShownName(a).Buffer()).Buffer(),
                                LayerFilterTerms::Lowered(LayerWnd::ShownName(b).Buffer()).Buffer()));
    if (key == "Kind") {
        PF_String kindA, kindB;
        LayerWnd::GetLayerTypeName(a, kindA);
        LayerWnd::GetLayerTypeName(b, kindB);
        return Sign(std::strcmp(LayerFilterTerms::Lowered(kindA.Buffer()).Buffer(),
                                LayerFilterTerms::Lowered(kindB.Buffer()).Buffer()));
    }
    if (key == "Visibility") {
        // Visible layers come first; a tie gives 0, which fails the condition and falls through to
        // the label name.
        if (const int order = Order(a->IsVisible(), b->IsVisible()))
            return order;
        return Sign(std::strcmp(LabelName(a->LabelColor()).Buffer(), LabelName(b->LabelColor()).Buffer()));
    }
    if (key == "Label")
        return Sign(std::strcmp(LabelName(a->LabelColor()).Buffer(), LabelName(b->LabelColor()).Buffer()));
    // Tags and comments sort by presence, not by their text: layers that have some come first. The
    // first character is read directly, so the strings must not be null.
    if (key == "Tags")
        return Order(*a->UserTags() != 0, *b->UserTags() != 0);
    if (key == "Comments")
        return Order(*a->UserComments() != 0, *b->UserComments() != 0);
    // This reads the layer's own flag, while the timeline filter also counts the current layer as
    // shown. Selecting another layer therefore does not change the sort order.
    if (key == "TimelineVisibility")
        return Order(a->IsShownOnTimeline(), b->IsShownOnTimeline());
    return 0;
}

}  // namespace

bool LayerWnd::IsLayerShownOnTimeline(ZavoLayer* layer) const
{
    return (fDoc && fDoc->SelLayer() == layer) || layer->IsShownOnTimeline();
}

// Name, kind, tags and comments: the text of the layer itself.
bool LayerWnd::MatchesLayerText(ZavoLayer* layer, int kind) const
{
    PF_String made;  // holds the text where it is made here
    const char* text = nullptr;
    if (kind == LayerCommand::kNameContains) {
        made = ShownName(layer);
        text = made.Buffer();
    } else if (kind == LayerCommand::kKindContains) {
        GetLayerTypeName(layer, made);
        text = made.Buffer();
    } else {
        // Whatever kind is not name, kind or tags is read as comments, so ShouldFilterItem must
        // deal with group and comp names before calling here.
        text = kind == LayerCommand::kTagsContain ? layer->UserTags() : layer->UserComments();
    }
    return fFilterTerms.Matches(text, LayerFilterTerms::Rule::kText);
}

// A group name is looked for in the layer's own name when it is a container,
// and then up its enclosing groups. Within one pass each group is judged
// once: the rows of a deep tree would each walk it up again.
bool LayerWnd::MatchesGroupName(ZavoLayer* layer)
{
    std::vector<ZavoLayer*> unjudged;
    // A plain layer at the top level has no group to start from, so the walk is skipped and the
    // answer is false.
    ZavoLayer* group = layer->IsGroupType() ? layer : layer->Parent();
    bool matched = false;
    for (; group; group = group->Parent()) {
        // A stored answer already takes in the groups above it, so the walk can stop at the first
        // one found.
        if (const auto known = fGroupNameMatches.find(group); known != fGroupNameMatches.end()) {
            matched = known->second;
            break;
        }
        unjudged.push_back(group);
    }
    // From the outermost down: a group matches by its own name or by an enclosing one's.
    for (auto inner = unjudged.rbegin(); inner != unjudged.rend(); ++inner) {
        // With A holding B holding C and only A matching, the list is C, B, A. The reversed loop
        // finds A true and hands that down to B and C, so the next layer inside C is answered by
        // one lookup.
        matched = matched || fFilterTerms.Matches(ShownName(*inner).Buffer(), LayerFilterTerms::Rule::kText);
        if (fFilterPassOpen)
            fGroupNameMatches.emplace(*inner, matched);
    }
    return matched;
}

// The layers of every comp whose name matches, gathered once per pass.
void LayerWnd::CollectCompLayers()
{
    fCompLayerUUIDs.clear();
    for (int i = 0; fDoc && i < fDoc->CountLayerComps(); ++i) {
        const LayerComp* comp = fDoc->Comp(i);
        if (fFilterTerms.Matches(comp->Name().Buffer(), LayerFilterTerms::Rule::kCompName))
            for (const PF_String& uuid : comp->LayerUUIDs())
                fCompLayerUUIDs.emplace(uuid.Buffer(), static_cast<size_t>(uuid.Length()));
    }
}

bool LayerWnd::MatchesComp(ZavoLayer* layer)
{
    // Outside a pass the set has been emptied by DidFilterItems, so it is gathered anew for this
    // single question.
    if (!fFilterPassOpen)
        CollectCompLayers();
    return fCompLayerUUIDs.count(std::string_view(layer->UUID())) > 0;
}

// Opens the pass that DidFilterItems closes. The search terms must be parsed by now, because the
// comps are matched against them here.
void LayerWnd::WillFilterItems(PF_Table*)
{
    fGroupNameMatches.clear();
    if (FilterKind() == LayerCommand::kCompNameContains)
        CollectCompLayers();
    fFilterPassOpen = true;
}

// The stored answers are keyed by layer pointer and depend on names and terms, so they are dropped
// before layers can be renamed or deleted between passes.
void LayerWnd::DidFilterItems(PF_Table*)
{
    fFilterPassOpen = false;
    fGroupNameMatches.clear();
    fCompLayerUUIDs.clear();
}

// True means the row is hidden. The filter string merely tells whether a filter is on; what to
// compare with comes from the popups and the parsed terms.
bool LayerWnd::ShouldFilterItem(PF_Table*, PF_Object* item, const PF_String& filter)
{
    auto* layer = static_cast<ZavoLayer*>(item);
    if (!layer)
        return false;
    const int kind = FilterKind();
    // With no filter set, the bone group setting alone can hide a row. Once a filter is set, that
    // setting is no longer consulted.
    if (filter.IsEmpty())
        return LayerWnd::sHideBoneGroupLayers && layer->IsHiddenByBoneGroups();
    // Group names are tested ahead of the general text kinds, so they never reach
    // MatchesLayerText. Text that yields no terms hides nothing.
    if (kind == LayerCommand::kGroupNameContains)
        return !fFilterTerms.IsEmpty() && !MatchesGroupName(layer);
    if (IsTextKind(kind) && kind != LayerCommand::kCompNameContains)
        return !fFilterTerms.IsEmpty() && !MatchesLayerText(layer, kind);
    switch (kind) {
    case LayerCommand::kCompNameContains:
        return !fFilterTerms.IsEmpty() && !MatchesComp(layer);
    case LayerCommand::kLabelColorIs: {
        const int value = CheckedCommand(fLabelFilterPopup);
        // The menu commands run in label order: the command at kFirstLabelFilterColor + 2 keeps
        // layers with label 2 and hides the others. A value outside the range hides nothing.
        return value >= LayerCommand::kFirstLabelFilterColor && value <= LayerCommand::kLastLabelFilterColor &&
            layer->LabelColor() != value - LayerCommand::kFirstLabelFilterColor;
    }
    case LayerCommand::kVisibilityIs: {
        const int value = CheckedCommand(fVisibilityFilterPopup);
        return (value == LayerCommand::kIsVisible && !layer->IsVisible()) ||
            (value == LayerCommand::kIsNotVisible && layer->IsVisible());
    }
    case LayerCommand::kTimelineVisibilityIs: {
        const int value = CheckedCommand(fTimelineVisibilityFilterPopup);
        const bool listed = IsLayerShownOnTimeline(layer);
        return (value == LayerCommand::kTimelineIsVisible && !listed) ||
            (value == LayerCommand::kTimelineIsNotVisible && listed);
    }
    default:
        return false;
    }
}

int LayerWnd::CompareItems(PF_Table*, PF_Object* a, PF_Object* b, const std::vector<PFSortDescriptor*>& descriptors)
{
    if (a == b)
        return 0;
    // A null item sorts ahead of a layer, whatever the direction of the descriptors.
    if (!a || !b)
        return a ? 1 : -1;
    // Layers no key tells apart answer equal: the table's stable sort keeps
    // them in stacking order, where their addresses would shuffle them anew at
    // each opening of the document.
    for (const PFSortDescriptor* descriptor : descriptors) {
        if (!descriptor || descriptor->IsEmpty())
            continue;
        // The first key that tells the layers apart decides. With Kind descending and then Name,
        // two layers of the same kind are ordered by name alone.
        if (const int result = CompareByKey(*descriptor, static_cast<ZavoLayer*>(a), static_cast<ZavoLayer*>(b)))
            return descriptor->fAscending ? result : -result;
    }
    return 0;
}

void LayerWnd::RebuildTermGroups()
{
    fFilterTerms.Parse(fSearchField->Value());
}

// The kind passed in should equal FilterKind(), since ShouldFilterItem asks FilterKind() again for
// each row.
void LayerWnd::UpdateFilter(int kind)
{
    // The earlier state is put back at the end, so a caller that had already suspended drawing
    // stays suspended.
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    fTable->SetFilterWithoutText(LayerWnd::sHideBoneGroupLayers);
    PF_String filter;
    if (kind == LayerCommand::kLabelColorIs) {
        const int value = CheckedCommand(fLabelFilterPopup);
        // The command number is added just to make the string non-empty. Without a valid choice it
        // stays empty, which ShouldFilterItem takes as no filter.
        if (value >= LayerCommand::kFirstLabelFilterColor && value <= LayerCommand::kLastLabelFilterColor)
            filter += value;
    } else if (kind == LayerCommand::kVisibilityIs) {
        const int value = CheckedCommand(fVisibilityFilterPopup);
        if (value == LayerCommand::kIsVisible || value == LayerCommand::kIsNotVisible)
            filter += value;
    } else if (kind == LayerCommand::kTimelineVisibilityIs) {
        const int value = CheckedCommand(fTimelineVisibilityFilterPopup);
        if (value == LayerCommand::kTimelineIsVisible || value == LayerCommand::kTimelineIsNotVisible)
            filter += value;
    } else if (IsTextKind(kind)) {
        // The terms are parsed before the string goes to the table, because rows are matched
        // against fFilterTerms and not against the string.
        RebuildTermGroups();
        filter = fSearchField->Value();
    }
    fTable->SetFilterString(filter.Buffer());
    fTable->SetDrawingSuspended(suspended);
    RestoreTableSelections();
}

void LayerWnd::ArrangeFilterControls(bool quiet)
{
    const int kind = FilterKind();
    const int width = Width();
    const int top = fFilterPopup->Frame().top;
    // The two cases meet at 202, where 202 - 132 is 70. At a width of 300 the popup gets 168, or
    // fFilterPopupWidth if that is smaller.
    const int popupWidth = width < 202 ? 70 : std::min(width - 132, fFilterPopupWidth);
    fFilterPopup->SetShape(popupWidth, fFilterPopup->Height());
    // Read after SetShape, since the value control is placed 4 to the right of the popup's new
    // edge.
    const int right = fFilterPopup->Frame().right;
    // All four value controls are first parked left of the panel and disabled; the branch for the
    // current kind then brings one back.
    fSearchField->MoveTo(-3000, top);
    fLabelFilterPopup->MoveTo(-2000, top);
    fVisibilityFilterPopup->MoveTo(-1000, top);
    fTimelineVisibilityFilterPopup->MoveTo(-1000, top);
    for (PF_View* control : {static_cast<PF_View*>(fSearchField), static_cast<PF_View*>(fLabelFilterPopup),
                             static_cast<PF_View*>(fVisibilityFilterPopup),
                             static_cast<PF_View*>(fTimelineVisibilityFilterPopup)})
        control->Enable(false);
    if (IsTextKind(kind)) {
        fSearchField->MoveTo(right + 4, top);
        // At width 300 with the popup ending at 175, the field gets 299 - 175 - 8 = 116. The floor
        // of 1 keeps the width positive in a narrow panel.
        fSearchField->SetShape(std::max(1, (width - 1) - right - 8), fSearchField->Height());
        fSearchField->Enable(true);
    } else if (kind == LayerCommand::kLabelColorIs) {
        fLabelFilterPopup->MoveTo(right + 4, top);
        fLabelFilterPopup->Enable(true);
    } else if (kind == LayerCommand::kVisibilityIs || kind == LayerCommand::kTimelineVisibilityIs) {
        PF_PopupMenu* popup =
            kind == LayerCommand::kVisibilityIs ? fVisibilityFilterPopup : fTimelineVisibilityFilterPopup;
        popup->MoveTo(right + 4, top);
        // A panel 340 wide with a popup of 180 gives 144; results below 120 or above 150 are held
        // to those limits.
        popup->SetShape(std::clamp(width - popupWidth - 16, 120, 150), popup->Height());
        popup->Enable(true);
    }
    if (quiet)
        return;
    if (PF_Layer* layer = Layer(); layer && layer->Window()) {
        layer->InitBackground();
        layer->Refresh(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    }
    SendMessage(AppMessage::kRefreshPanels);
}

void LayerWnd::EnableLayerSorting(bool on)
{
    // Turning sorting off leaves empty descriptors, which CompareItems skips. Each call also
    // resets the direction to ascending, and ids without a column are passed over.
    for (const char* id : {"Label", "Visibility", "Name", "Kind", "Tags", "Comments", "TimelineVisibility"})
        if (PF_TableColumn* column = fTable->ColumnWithID(id))
            column->fSortDescriptor = PFSortDescriptor(on ? id : "", true);
    fTable->SetSortEnabled(on);
    // While drawing is suspended, the repaint is left to the code that suspended it.
    if (!fTable->DrawingSuspended()) {
        fTable->InitBackground();
        fTable->Refresh();
    }
}

PF_Menu* LayerWnd::SearchContextMenu()
{
    // Null when the filter popup does not exist, so callers must check.
    return fFilterPopup ? fFilterPopup->Menu() : nullptr;
}

PF_String LayerWnd::SearchContextIndexValue()
{
    PF_String value;
    GetSearchContextValue(value, true);
    return value;
}

// Passes the same true flag as SearchContextIndexValue, so a value read there can be handed back
// here in the same form.
void LayerWnd::SetSearchContextIndexValue(const char* value)
{
    SetSearchContextValue(value, true);
}
