// LayerWnd as the layer table's delegate: the look of rows, which clicks
// select or edit, painting visibility over rows, expansion, tool tips and
// column preferences, and the table selection as the document's selection.
#include "layerwnd.h"

#include "grouplayer.h"
#include "layercellcolors.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_scrollbar.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>

namespace {



// A stored false is kept apart from a value that was never stored: the fallback serves only when
// the key is missing or there is no application object to ask.
bool Preference(const char* key, bool fallback)
{
    if (!PF_App::gApp || !PF_App::gApp->fPrefs.HasKey(key))
        return fallback;
    return PF_App::gApp->fPrefs.GetBool(key);
}

PF_String TextPreference(const char* key, const char* fallback)
{
    if (!PF_App::gApp || !PF_App::gApp->fPrefs.HasKey(key))
        return fallback;
    return PF_App::gApp->fPrefs.GetString(key);
}

// A text written elsewhere may end its lines in CR LF: one break, one space.
PF_String OneLine(const char* text)
{
    std::string line;
    // A null text reads as empty. On a CR LF pair the CR is stepped over and the LF becomes the
    // space, so a pair gives one space while two bare LFs give two.
    for (const char* c = text ? text : ""; *c; ++c) {
        if (c[0] == '\r' && c[1] == '\n')
            ++c;
        line += *c == '\n' || *c == '\r' ? ' ' : *c;
    }
    return PF_String(line.c_str());
}

// The column under a point of the table, or null.
PF_TableColumn* ColumnAtPoint(PF_Table* table, PF_Point point)
{
    const PF_Rect& area = table->RowsArea();
    // Points off the rows area belong to no column. CanSelectItem and CanEditItem both take that
    // null as no objection and answer true.
    if (point.x < area.left || point.x > area.right || point.y < area.top || point.y > area.bottom)
        return nullptr;
    // Column starts are counted from the unscrolled left edge, so the scroll offset is added back.
    // With the area at 10, a scroll of 30 and a point at 90, x is 110; with columns 100 and 60
    // wide that is the second column.
    const int scroll = table->HorizontalScrollBar() ? table->HorizontalScrollBar()->Value() : 0;
    const int x = point.x - area.left + scroll;
    int start = 0;
    for (int i = 0; i < table->CountColumns(); ++i) {
        PF_TableColumn* column = table->ColumnAt(i);
        // Both ends count as inside and the walk runs left to right, so a shared border goes to
        // the left column: x = 100 hits the one spanning 0 to 100.
        if (x >= start && x <= start + column->fWidth)
            return column;
        start += column->fWidth;
    }
    return nullptr;
}

}  // namespace

// Only the Name and Kind cells get a special look. The order of the tests is the priority:
// render-only comes before dim and dim before bold, so a current layer that is hidden shows dim,
// not bold. Null asks for no special look.
PF_BaseWidget* LayerWnd::ViewTemplateForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item)
{
    auto* layer = static_cast<ZavoLayer*>(item);
    if (!fDoc || !layer || !column)
        return nullptr;
    const bool name = column->fIdentifier == "Name";
    if (!name && column->fIdentifier != "Kind")
        return nullptr;
    if (layer->IsRenderOnly())
        return name ? fNameDimItalicTemplate.get() : fKindDimItalicTemplate.get();
    if (layer->IsEditOnly() || !layer->IsFullyVisible(fDoc, false, true, -1, false))
        return name ? fNameDimTemplate.get() : fKindDimTemplate.get();
    if (layer == fDoc->SelLayer())
        return name ? fNameBoldTemplate.get() : fKindBoldTemplate.get();
    return nullptr;
}

// The colour passed in stays untouched unless the row has a label and is neither current nor
// secondarily selected, so a label never tints a selected row.
void LayerWnd::RowBackgroundColorForItem(PF_Table*, PF_Object* item, rgb_color& colour)
{
    auto* layer = static_cast<ZavoLayer*>(item);
    if (!fDoc || !layer || layer == fDoc->SelLayer() || layer->SecondarySelection() || layer->LabelColor() == 0)
        return;
    const rgb_color label = LayerCellColors::Label(layer->LabelColor());
    if (label.r == 0 && label.g == 0 && label.b == 0)
        return;
    const rgb_color& back = PF_ColorOps::WindowBackground;
    // Four fifths window background and one fifth label, scaled to the 0 to 1 range: background
    // 200 and label 100 give 160 + 20 = 180, passed on as about 0.71.
    auto mix = [](uint8_t w, uint8_t l) { return (0.8f * w + 0.2f * l) / 255.0f; };
    colour = PF_ColorVector{mix(back.r, label.r), mix(back.g, label.g), mix(back.b, label.b), label.a / 255.0f}
                 .AsColorStruct();
}

// Opens a bracket that DidExpandOrCollapseItem closes. While the depth is above zero
// RefreshLayersTable does not rebuild the rows the table is working on; it only notes in
// fRefreshPending that a rebuild was asked for.
void LayerWnd::WillExpandOrCollapseItem(PF_Table*, PF_Object*, bool)
{
    if (fExpandCollapseDepth == 0)
        fRefreshPending = false;
    ++fExpandCollapseDepth;
}

void LayerWnd::DidExpandOrCollapseItem(PF_Table*, PF_Object* item, bool expanded)
{
    // The depth drops before any message goes out, since a refresh arriving while it is still
    // above zero would be put off again. It is clamped so that an unmatched call cannot take it
    // below zero.
    fExpandCollapseDepth = std::max(0, fExpandCollapseDepth - 1);
    auto* layer = static_cast<ZavoLayer*>(item);
    // The document is changed only when its flag differs from the table's state. When ExpandLayers
    // opens groups that are already marked expanded, nothing is written back and no selection
    // message is sent.
    if (fDoc && layer && layer->IsGroupType() && static_cast<GroupLayer*>(layer)->IsExpanded() != expanded) {
        auto* group = static_cast<GroupLayer*>(layer);
        group->Expand(expanded);
        // Collapsing hides the children's rows, so if any selected layer lies within the group,
        // the group itself becomes the current layer. One hit is enough to end the search.
        if (!expanded) {
            const int count = fDoc->CountSelectedLayers(nullptr);
            for (int i = 0; i < count; ++i) {
                ZavoLayer* selected = count == 1 ? fDoc->SelLayer() : fDoc->GetSelectedLayer(i);
                if (selected && group->IsMyChild(selected)) {
                    fDoc->SetSelLayer(group, false, true);
                    break;
                }
            }
        }
        SendSyncedSelection();
        SendMessage(AppMessage::kRefreshPanels);
    } else if (fRefreshPending) {
        SendMessage(AppMessage::kRefreshPanels);
    }
    fRefreshPending = false;
}

void LayerWnd::DidClickTable(PF_Table* table, PF_Point, int row, int modifiers)
{
    // Ends the visibility stroke: with -1 back in place, the next press in the eye column flips
    // its row afresh instead of continuing the old stroke.
    fVisibilityDragValue = -1;
    if (row < 0) {
        SendMessage(AppMessage::kFocusViewport);
        return;
    }
    PF_TableItem* item = table->VisibleRowAt(row);
    auto* layer = item ? static_cast<ZavoLayer*>(item->fObject) : nullptr;
    GroupLayer* parent = layer ? layer->Parent() : nullptr;
    if (modifiers != 4 || !parent || parent->LayerType() != LT_SWITCH)
        return;
    // The child's index is added to the command number, so the command range covers 200 children;
    // a click on a child past index 199 sends nothing.
    for (int i = 0; i < parent->CountLayers() && i < 200; ++i) {
        if (parent->Layer(i) != layer)
            continue;
        PF_Message message(LayerCommand::kFirstSwitchValue + i);
        message.SetPtr("SwitchLayer", parent);
        HandleMessage(&message);
        return;
    }
}

bool LayerWnd::CanEditItem(PF_Table* table, PF_Point point, PF_Object* item)
{
    auto* layer = static_cast<ZavoLayer*>(item);
    PF_TableColumn* column = ColumnAtPoint(table, point);
    // Only the Name column is restricted here. Notes and patches are refused there because
    // ShownName takes their text from the note or the target, not from a name typed in the row.
    if (!column || column->fIdentifier != "Name" || !layer)
        return true;
    return layer->LayerType() != LT_NOTE && layer->LayerType() != LT_PATCH && ZavoGlobals::InlineLayerNaming;
}

// A press in the eye column paints visibility instead of selecting: the
// first row flips, and rows the mouse then crosses take the same new state.
void LayerWnd::PaintVisibility(ZavoLayer* layer, int row)
{
    // -1 means no stroke is under way. The stored value is the first row's state before the flip:
    // 1 if it was visible, so later rows are hidden, and 0 if it was hidden, so they are shown.
    if (fVisibilityDragValue == -1) {
        fVisibilityDragAnchor = row;
        fVisibilityDragValue = layer->IsVisible() ? 1 : 0;
        layer->SetVisible(!layer->IsVisible());
    } else if (row != fVisibilityDragAnchor) {
        // The whole run from the anchor to the row is set, not just the row, because a fast mouse
        // can skip rows. From anchor 5 to row 2 the step is -1 and rows 4, 3 and 2 are set.
        const int step = row > fVisibilityDragAnchor ? 1 : -1;
        for (int r = fVisibilityDragAnchor + step; r != row + step; r += step)
            if (PF_TableItem* item = fTable->VisibleRowAt(r))
                static_cast<ZavoLayer*>(item->fObject)->SetVisible(fVisibilityDragValue == 0);
    }
    if (fDoc)
        fDoc->SetDirty();  // the visible flag is saved with the layer
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRedrawViews);
    RefreshTimeline();
}

bool LayerWnd::CanSelectItem(PF_Table* table, PF_Point point, unsigned int button, PF_Object* item)
{
    // The point (-1, -1) stands for a selection with no mouse position, which no column may
    // refuse.
    if (point.x == -1 && point.y == -1)
        return true;
    PF_TableColumn* column = ColumnAtPoint(table, point);
    if (!column)
        return true;
    if (column->fIdentifier == "Label" || column->fIdentifier == "TimelineVisibility")
        return false;
    if (column->fIdentifier != "Visibility")
        return true;
    if (button == 2)
        return true;
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    // With this modifier held, a press in the eye column selects the row and leaves visibility
    // alone.
    if (window && (window->LastModifiers() & 4))
        return true;
    if (auto* layer = static_cast<ZavoLayer*>(item))
        PaintVisibility(layer, table->RowForItem(layer));
    return false;
}

void LayerWnd::SendSyncedSelection()
{
    fSyncingSelection = true;
    SendMessage(AppMessage::kCurrentLayerChanged);
    fSyncingSelection = false;
}

void LayerWnd::SelectionChanged(PF_Table* table, bool doubleClick)
{
    if (fRestoringSelection || !fDoc)
        return;
    // Counted before the document's selection is touched, so that the notice below goes out only
    // when the number of selected layers really changes.
    const int before = fDoc->CountSelectedLayers(nullptr);
    PF_TableItem* anchor = table->AnchorItem();
    auto* primary = anchor ? static_cast<ZavoLayer*>(anchor->fObject) : nullptr;
    std::vector<ZavoLayer*> chosen;
    for (PF_TableItem* item : table->Selection())
        chosen.push_back(static_cast<ZavoLayer*>(item->fObject));
    // The table may have no anchor while rows are selected; the last selected row then serves as
    // the primary layer.
    if (!primary && !chosen.empty())
        primary = chosen.back();
    const int n = static_cast<int>(chosen.size());
    if (n == 1) {
        fDoc->SetSelLayer(primary, false, true);
    } else if (n >= 2) {
        // The old secondary marks are cleared first, then each chosen layer is marked, the primary
        // one included. Without the clearing, layers dropped from the selection would stay marked.
        fDoc->ClearSecondarySelection(nullptr);
        fDoc->SetSelLayer(primary, false, true);
        for (ZavoLayer* layer : chosen)
            layer->SetSecondarySelection(true);
    }
    if (n != before) {
        PF_Message changed(AppNotice::kSelectionCountChanged);
        changed.SetPtr("ZavoDoc", fDoc);
        changed.Set("count", n);
        PF_NotificationCenter::DefaultCenter()->PostNotification(changed);
    }
    // The settings dialog may ask first, and the window goes on under the
    // question: the panel may close, or the document.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    SendSyncedSelection();
    if (doubleClick && !self.Gone())
        LayerInfo();
    if (self.Gone())
        return;
    // Read again from fDoc, since the messages and the dialog above may have changed the document
    // or its current layer.
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    // Delete is off without a document, and when the current layer is the only one at the top
    // level. A child inside that single top group can still be deleted.
    fDeleteButton->Enable(fDoc && !(fDoc->CountLayers() == 1 && current && !current->Parent()));
    // Setting the filter again makes the table apply it to the new selection. That can change the
    // selection and call back into this method, so the flag stops a second round.
    if (!fReapplyingFilter) {
        fReapplyingFilter = true;
        if (!table->FilterString().IsEmpty() && FilterKind() == LayerCommand::kTimelineVisibilityIs) {
            const PF_String filter = table->FilterString();
            table->SetFilterString(filter.Buffer());
        }
        fReapplyingFilter = false;
    }
}

// Typing finds a layer by the name its row shows (a note by its text).
const char* LayerWnd::TypeSelectStringForItemInColumn(PF_Table*, PF_TableColumn*, PF_Object* item)
{
    // Kept in a member because the caller receives a bare pointer into it, good until the next
    // call.
    fTypeSelectName = item ? ShownName(static_cast<ZavoLayer*>(item)) : PF_String();
    return fTypeSelectName.Buffer();
}

void LayerWnd::DidResizeColumn(PF_Table*, PF_TableColumn* column)
{
    if (!PF_App::gApp || !column)
        return;
    if (column->fIdentifier == "Name")
        PF_App::gApp->fPrefs.Set("layerwnd_NameColumnWidth", column->fWidth);
    else if (column->fIdentifier == "Kind")
        PF_App::gApp->fPrefs.Set("layerwnd_KindColumnWidth", column->fWidth);
}

void LayerWnd::ColumnWantsAutosize(PF_Table*, PF_TableColumn* column)
{
    _AutosizeColumn(column, true);
}

void LayerWnd::DidReorderColumns(PF_Table* table)
{
    if (!PF_App::gApp || !table)
        return;
    // The identifiers are joined in display order with semicolons between them, as in
    // "Visibility;Name;Kind".
    PF_String order;
    for (int i = 0; i < table->CountColumns(); ++i) {
        if (i > 0)
            order += ";";
        order += table->ColumnAt(i)->fIdentifier;
    }
    PF_App::gApp->fPrefs.Set("layerwnd_ColumnOrder", order.Buffer());
}

// Answers for the table as a whole: true as soon as one column could have a tip. ToolTipForItem
// then decides cell by cell and leaves the text empty where there is none.
bool LayerWnd::DisplaysTooltipsForCells(PF_Table*)
{
    const PF_String shown = TextPreference("LayerNameColumnToolTipDisplay", "Tags");
    if (shown == "Tags" || shown == "Comments")
        return true;
    return Preference("LayerTagsColumnDisplaysTooltip", true) || Preference("LayerCommentsColumnDisplaysTooltip", true);
}

void LayerWnd::ToolTipForItem(PF_Table*, PF_Object* item, PF_TableColumn* column, PF_String& text)
{
    text = "";
    auto* layer = static_cast<ZavoLayer*>(item);
    if (!layer || !column)
        return;
    if (column->fIdentifier == "Name") {
        const PF_String shown = TextPreference("LayerNameColumnToolTipDisplay", "Tags");
        if (shown == "Tags")
            text = OneLine(layer->UserTags());
        else if (shown == "Comments")
            text = OneLine(layer->UserComments());
    } else if (column->fIdentifier == "Tags" && Preference("LayerTagsColumnDisplaysTooltip", true)) {
        text = OneLine(layer->UserTags());
    } else if (column->fIdentifier == "Comments" && Preference("LayerCommentsColumnDisplaysTooltip", true)) {
        text = OneLine(layer->UserComments());
    }
}
