// PF_Table's columns: the column list, width distribution, row height, the
// cells of the rows on screen and the edits that come back from them.
#include "pf_table.h"

#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_columnheaderbar.h"
#include "pf_disclosure.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_sortdescriptor.h"
#include "pf_staticpicture.h"
#include "pf_tabbar.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableitem.h"
#include "pf_tableuidelegate.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// Keeps three things in step: the ordered column list, the optional header bar, and a pool of
// prepared rows holding one cell per column. Each column stores its cells under the same index j
// that the table uses in fPrepared, so code that changes the list first empties the pool or drops
// the row views afterwards. Width changes go through _HandleResizeColumns, which alters the
// columns and then refreshes header and geometry. _PrepareRowViews reuses, trims or extends the
// pool for a range of visible rows. Notices from header, scroll bars and cell widgets all arrive
// in _KVONotificationProc, which sorts them by sender.
PF_TableColumn* PF_Table::ColumnAt(int index) const
{
    return index < 0 || index >= CountColumns() ? nullptr : fColumns[static_cast<size_t>(index)];
}

// The prepared rows are emptied before the list grows: a new column has no cells yet, so index j
// would exist in the old columns but not in this one. A null column is ignored.
void PF_Table::AddColumn(PF_TableColumn* column)
{
    if (!column)
        return;
    if (IsInWindow())
        _PrepareRowViews(-1, 0);
    column->fTable = this;
    fColumns.push_back(column);
    if (fHeaderBar)
        fHeaderBar->AddColumn(column);
    if (IsInWindow())
        _UpdateDisplayGeometry();
}

// An index at or past the end becomes an append, and a negative one is raised to 0. With three
// columns, 3 appends and -1 inserts in front.
void PF_Table::InsertColumn(PF_TableColumn* column, int index)
{
    if (!column)
        return;
    column->fTable = this;
    if (index >= CountColumns()) {
        AddColumn(column);
        return;
    }
    if (IsInWindow())
        _PrepareRowViews(-1, 0);
    fColumns.insert(fColumns.begin() + std::max(index, 0), column);
    if (fHeaderBar)
        fHeaderBar->InsertColumn(column, std::max(index, 0));
    if (IsInWindow())
        _UpdateDisplayGeometry();
}

// Deletes the column, so the caller's pointer is dead afterwards. A null column or one not in this
// table is left alone.
void PF_Table::RemoveColumn(PF_TableColumn* column, bool)
{
    const auto found = std::find(fColumns.begin(), fColumns.end(), column);
    if (!column || found == fColumns.end())
        return;
    // This has to run while the column is still listed, because DeletePreparedRow reaches cells by
    // walking fColumns.
    if (IsInWindow())
        _PrepareRowViews(-1, 0);
    // Sort keys are separate heap copies, so the column's key is found by comparing values, not
    // addresses, and is freed by hand. The loop must stop after erase, which invalidates the
    // iterator.
    for (auto it = fSortDescriptors.begin(); it != fSortDescriptors.end(); ++it) {
        if (**it == column->fSortDescriptor) {
            delete *it;
            fSortDescriptors.erase(it);
            break;
        }
    }
    if (fHeaderBar) {
        for (int i = 0; i < fHeaderBar->CountTabs(); ++i) {
            if (fHeaderBar->ColumnAt(i) == column) {
                fHeaderBar->RemoveColumn(i);
                break;
            }
        }
    }
    if (fActiveColumn == column)
        fActiveColumn = nullptr;
    fColumns.erase(std::find(fColumns.begin(), fColumns.end(), column));
    delete column;
    if (IsInWindow())
        _UpdateDisplayGeometry();
}

// A null id finds nothing; if two columns share an identifier, the one further left is returned.
PF_TableColumn* PF_Table::ColumnWithID(const char* id) const
{
    for (PF_TableColumn* column : fColumns) {
        if (id && column->fIdentifier == id)
            return column;
    }
    return nullptr;
}

int PF_Table::SumOfColumnWidths() const
{
    int sum = 0;
    for (const PF_TableColumn* column : fColumns)
        sum += column->fWidth;
    return sum;
}

// --- Width distribution ---

void PF_Table::FitColumnsToRowsArea(bool redraw)
{
    // Both edges belong to the area, hence the + 1: left 0 and right 299 give 300 pixels. Columns
    // adding up to 260 then leave a difference of +40 to hand out.
    const int area = fRowsArea.right - fRowsArea.left + 1;
    if (area <= 0 || fColumns.empty())
        return;
    const int difference = area - SumOfColumnWidths();
    if (difference != 0)
        _HandleResizeColumns(difference, redraw);
}

void PF_Table::SetAutoSizeBehavior(int behavior, const char* columnID)
{
    // Behavior and column ID are stored before the fit, since _HandleResizeColumns reads both. A
    // null ID is kept as an empty string, and behavior 0 leaves the present widths alone.
    fAutoSizeBehavior = behavior;
    fAutoSizeColumnID = columnID ? columnID : "";
    if (behavior != 0)
        FitColumnsToRowsArea(true);
}

void PF_Table::SizeToFit(bool)
{
    FitColumnsToRowsArea(true);
}

namespace {

// Tells whether a column has room left in the given direction. SpreadEvenly and GiveInTurn count
// on it: for a column that passes, limit minus width has the same sign as the delta.
bool CanMove(const PF_TableColumn* column, bool grow)
{
    return grow ? column->fWidth < column->fMaxWidth : column->fWidth > column->fMinWidth;
}

int Limit(const PF_TableColumn* column, bool grow)
{
    return grow ? column->fMaxWidth : column->fMinWidth;
}

}  // namespace

// Shares of remaining / candidates (at least one pixel); a candidate that
// reaches its limit takes only what it can and drops out.
void PF_Table::SpreadEvenly(std::vector<PF_TableColumn*>& candidates, int delta)
{
    const bool grow = delta > 0;
    int remaining = delta;
    // Ends because each pass either uses up pixels or drops columns. For +10 over three roomy
    // columns the share is 3, leaving 1; the next share rounds to 0, becomes 1, and goes to the
    // first candidate alone.
    while (remaining != 0 && !candidates.empty()) {
        int share = remaining / static_cast<int>(candidates.size());
        if (share == 0)
            share = grow ? 1 : -1;
        for (auto it = candidates.begin(); it != candidates.end() && remaining != 0;) {
            PF_TableColumn* column = *it;
            const int target = column->fWidth + share;
            const int limit = Limit(column, grow);
            if (grow ? target >= limit : target <= limit) {
                // Only the distance really covered is subtracted, so what this column could not
                // take is shared among the others in the next pass.
                remaining -= limit - column->fWidth;
                column->fWidth = limit;
                it = candidates.erase(it);
            } else {
                column->fWidth = target;
                remaining -= share;
                ++it;
            }
        }
    }
}

// Fills one column to its limit before touching the next: +30 over columns with room for 20 and 50
// gives 20 and 10. _HandleResizeColumns gathers from the last column backwards, so fromEnd starts
// with the leftmost one gathered.
void PF_Table::GiveInTurn(std::vector<PF_TableColumn*>& candidates, int delta, bool fromEnd)
{
    const bool grow = delta > 0;
    int remaining = delta;
    if (fromEnd)
        std::reverse(candidates.begin(), candidates.end());
    for (PF_TableColumn* column : candidates) {
        if (remaining == 0)
            break;
        const int room = Limit(column, grow) - column->fWidth;
        // When shrinking, both values are negative, so std::max picks the smaller step and the
        // column stops at its minimum.
        const int take = grow ? std::min(remaining, room) : std::max(remaining, room);
        column->fWidth += take;
        remaining -= take;
    }
}

// Behaviors 4, 5 and 6 put the whole delta on the first, last or named column; 2 and 3 fill
// columns in turn; others spread it evenly. Behavior 6 with an empty or unknown ID picks nothing
// and so also spreads evenly.
void PF_Table::_HandleResizeColumns(int delta, bool redraw)
{
    if (fColumns.empty() || delta == 0)
        return;
    const bool grow = delta > 0;
    PF_TableColumn* picked = nullptr;
    if (fAutoSizeBehavior == 4)
        picked = fColumns.front();
    else if (fAutoSizeBehavior == 5)
        picked = fColumns.back();
    else if (fAutoSizeBehavior == 6 && !fAutoSizeColumnID.IsEmpty())
        picked = ColumnWithID(fAutoSizeColumnID.Buffer());
    if (picked) {
        if (!(picked->fResizeFlags & PF_TableColumn::kAutoResizes))
            return;
        const int width = picked->fWidth + delta;
        // What does not fit within the limit is not passed to other columns: width 100 with
        // maximum 120 and a delta of 50 ends at 120, and 30 pixels stay undistributed.
        picked->fWidth = grow ? std::min(width, picked->fMaxWidth) : std::max(width, picked->fMinWidth);
    } else {
        std::vector<PF_TableColumn*> candidates;
        // A share is at least one pixel, so no more than |delta| columns can take part. A delta of
        // 2 gathers at most the last two columns that may still move.
        const size_t wanted = static_cast<size_t>(std::abs(delta));
        for (auto it = fColumns.rbegin(); it != fColumns.rend() && candidates.size() < wanted; ++it) {
            if (((*it)->fResizeFlags & PF_TableColumn::kAutoResizes) && CanMove(*it, grow))
                candidates.push_back(*it);
        }
        if (candidates.empty())
            return;
        if (fAutoSizeBehavior == 2)
            GiveInTurn(candidates, delta, false);
        else if (fAutoSizeBehavior == 3)
            GiveInTurn(candidates, delta, true);
        else
            SpreadEvenly(candidates, delta);
    }
    // The widths were written straight into the columns, so the header has to be brought up to
    // date before the geometry is worked out and drawn.
    SyncHeaderWidths();
    _UpdateDisplayGeometry();
    if (redraw)
        Redraw();
}

// --- The header bar ---

void PF_Table::SyncHeaderWidths()
{
    if (!fHeaderBar)
        return;
    fHeaderBar->ClampScrollOffset();
    fHeaderBar->UpdateTabs();
}

// The header follows the horizontal bar, within what its columns allow.
void PF_Table::SyncHeaderOffset()
{
    if (!fHeaderBar)
        return;
    fHeaderBar->SetScrollOffset(fHScroll ? fHScroll->Value() : 0);
    fHeaderBar->UpdateTabs();
}

// One key list serves both adding and removing, so the two cannot drift apart. The header bar must
// exist when this is called.
void PF_Table::ObserveHeaderBar(bool observe)
{
    for (const PF_String* key : {&PF_ColumnHeaderBar::ColumnResizedKey, &PF_ColumnHeaderBar::SortDirectionChangedKey,
                                 &PF_TabBar::ActiveTabKey, &PF_TabBar::TabOrderChangedKey,
                                 &PF_ColumnHeaderBar::AutosizeColumnKey}) {
        if (observe)
            fHeaderBar->AddKeyValueObserver(_KVONotificationProc, PFKeyValueObservingOptionNew, key->Buffer(), this);
        else
            fHeaderBar->RemoveKeyValueObserver(_KVONotificationProc, key->Buffer(), this);
    }
}

// Builds the bar from settings the table holds itself, so hiding and showing the headers again
// does not lose them. The columns are added in their present order.
void PF_Table::MakeHeaderBar()
{
    fHeaderBar = new PF_ColumnHeaderBar(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
    fHeaderBar->MoveTo(0, 0);
    fHeaderBar->SetShape(Width() - 1, fHeaderHeight);
    fHeaderBar->fKeepWidths = fKeepWidths;
    fHeaderBar->fReorderTabs = fHeaderReorder;
    fHeaderBar->fClickMessage = fHeaderClickMessage;
    fHeaderBar->fHighlightActiveTab = fHighlightActiveHeader;
    fHeaderBar->fContextTarget = fHeaderContextTarget;
    fHeaderBar->fContextMessage = fHeaderContextMessage;
    for (PF_TableColumn* column : fColumns)
        fHeaderBar->AddColumn(column);
    // The bar's active tab leads the sort: the column the owner chose, else
    // the first; a bar made again adds no second copy of its key.
    const auto active = std::find(fColumns.begin(), fColumns.end(), fActiveColumn);
    if (active != fColumns.end())
        fHeaderBar->SetActiveTab(static_cast<int>(active - fColumns.begin()));
    if (!fColumns.empty()) {
        const PFSortDescriptor& lead = (active != fColumns.end() ? *active : fColumns.front())->fSortDescriptor;
        if (fSortDescriptors.empty() || !(*fSortDescriptors.front() == lead))
            AddSortDescriptor(lead.Buffer(), lead.fAscending);
    }
    // Keeps the strip above the vertical scroll bar out of the tabs' space; without such a bar the
    // inset is 0.
    fHeaderBar->fRightInset = fVScroll ? fVScroll->Width() : 0;
    AddChild(fHeaderBar);
    SyncHeaderOffset();
    // Observing starts last, so the tab and offset changes made during setup do not come back
    // through HandleHeaderChange and trigger sorting.
    ObserveHeaderBar(true);
    _UpdateDisplayGeometry();
}

void PF_Table::SetHeaderContextMessage(PF_Handler* target, int message)
{
    fHeaderContextTarget = target;
    fHeaderContextMessage = message;
    if (fHeaderBar) {
        fHeaderBar->fContextTarget = target;
        fHeaderBar->fContextMessage = message;
    }
}

// Hiding tears the bar down at once; showing only records the wish and redraws when in a window.
void PF_Table::SetDisplaysColumnHeaders(bool show)
{
    if (show == fDisplaysHeaders)
        return;
    fDisplaysHeaders = show;
    if (!show && fHeaderBar) {
        // The observer goes first, so nothing during the teardown calls back into the table. The
        // columns are then taken out of the bar before it is deleted, as fColumns still uses them.
        ObserveHeaderBar(false);
        RemoveChild(fHeaderBar);
        fHeaderBar->ClearColumns();
        delete fHeaderBar;
        fHeaderBar = nullptr;
        _UpdateDisplayGeometry();
    }
    if (IsInWindow())
        Redraw();
}

// Makes the active column the leading sort key and keeps the earlier keys behind it as
// tie-breakers. With keys name, size, activating size gives size, name.
void PF_Table::_HandleActiveColumnChanged()
{
    PF_TableColumn* column = fHeaderBar ? fHeaderBar->ColumnAt(fHeaderBar->ActiveTab()) : fActiveColumn;
    if (!column || std::find(fColumns.begin(), fColumns.end(), column) == fColumns.end())
        return;
    fActiveColumn = column;
    // The old copy of the key is removed before the new one goes in front, so the same key does
    // not stand in the list twice.
    for (auto it = fSortDescriptors.begin(); it != fSortDescriptors.end(); ++it) {
        if (**it == column->fSortDescriptor) {
            delete *it;
            fSortDescriptors.erase(it);
            break;
        }
    }
    fSortDescriptors.insert(fSortDescriptors.begin(),
                            new PFSortDescriptor(column->fSortDescriptor.Buffer(), column->fSortDescriptor.fAscending));
    Sort();
    Redraw();
}

void PF_Table::SetActiveColumn(PF_TableColumn* column)
{
    const auto found = std::find(fColumns.begin(), fColumns.end(), column);
    if (found == fColumns.end())
        return;
    // Set before the handler runs, because without a header bar the handler takes the column from
    // here.
    fActiveColumn = column;
    if (fHeaderBar)
        fHeaderBar->SetActiveTab(static_cast<int>(found - fColumns.begin()));
    _HandleActiveColumnChanged();
}

// The caller has already matched the sender to fHeaderBar, so the bar is used here without a null
// check.
void PF_Table::HandleHeaderChange(const char* key)
{
    if (PF_TabBar::TabOrderChangedKey == key) {
        // The bar's tab order is the new truth and is copied over the list. Null entries must go
        // before the row views are removed, since DeletePreparedRow calls through every entry.
        for (int i = 0; i < CountColumns(); ++i)
            fColumns[static_cast<size_t>(i)] = fHeaderBar->ColumnAt(i);
        fColumns.erase(std::remove(fColumns.begin(), fColumns.end(), nullptr), fColumns.end());
        // Cells depend on column position: for an item that spans columns, only the first one
        // carries a widget. After a reorder they are therefore built afresh.
        _RemoveAllRowViews();
        Redraw();
        if (fDelegate)
            fDelegate->DidReorderColumns(this);
    } else if (PF_TabBar::ActiveTabKey == key) {
        _HandleActiveColumnChanged();
    } else if (PF_ColumnHeaderBar::ColumnResizedKey == key) {
        _UpdateDisplayGeometry();
        const int resized = fHeaderBar->ResizedColumn();
        if (fHScroll && resized >= 0) {
            // If the resized column now ends beyond the visible area, the table scrolls by the
            // excess: a right edge of 640 in an area ending at 600 scrolls 40 further.
            const int overshoot = RectForColumnAtIndex(resized).right - fRowsArea.right;
            if (overshoot > 0) {
                fHScroll->SetValue(fHScroll->Value() + overshoot, true, true);
                SyncHeaderOffset();
            }
        }
        Redraw();
        if (fDelegate && resized >= 0)
            fDelegate->DidResizeColumn(this, ColumnAt(resized));
    } else if (PF_ColumnHeaderBar::SortDirectionChangedKey == key) {
        if (fSortDescriptors.empty())
            return;
        // Only the leading key is turned round; the tie-breaking keys keep their direction.
        fSortDescriptors.front()->fAscending = !fSortDescriptors.front()->fAscending;
        Sort();
        Redraw();
    } else if (PF_ColumnHeaderBar::AutosizeColumnKey == key && fDelegate) {
        PF_TableColumn* column = fHeaderBar->ColumnAt(fHeaderBar->AutosizeColumn());
        // A column with neither resize flag is skipped; otherwise the delegate decides on the
        // width.
        if (column && (column->fResizeFlags & (PF_TableColumn::kAutoResizes | PF_TableColumn::kUserResizes)))
            fDelegate->ColumnWantsAutosize(this, column);
    }
}

// --- Row height ---

int PF_Table::StandardWidgetSize() const
{
    return PF_BaseWidget::StandardHeight();
}

// Leaves 5 pixels of the row free, within 0 and the standard widget size: height 21 asks for 16,
// and heights of 5 or less give 0.
int PF_Table::TriangleSide() const
{
    return std::clamp(fRowHeight - 5, 0, StandardWidgetSize());
}

void PF_Table::SetRowHeight(int height)
{
    fRowHeight = BoundedRowLength(height);
    fRowPitch = PitchFor(fRowHeight, fRowSpacing);
    if (fOutline) {
        const int side = TriangleSide();
        // This size only ever grows here, while the prepared disclosures take the current side
        // even when it is smaller.
        fDisclosureSize = std::max(fDisclosureSize, side);
        for (const auto& prepared : fPrepared) {
            if (prepared->fDisclosure)
                prepared->fDisclosure->SetShape(side, side);
        }
    }
    fCustomHeights.clear();
    for (const auto& row : fRows) {
        // -1 means the row has no height of its own, and other negative answers are folded into
        // it. An answer of 0 counts as a custom height.
        row->fRowHeight = fDelegate ? std::max(-1, fDelegate->RowHeightForItem(this, row->fObject)) : -1;
        // These are plain pointers into rows owned by fRows, which is why the list is cleared and
        // refilled as a whole.
        if (row->fRowHeight != -1)
            fCustomHeights.push_back(row.get());
    }
    if (!RebuildVisibleRows())
        return;
    _UpdateDisplayGeometry();
    _RemoveAllRowViews();
    Redraw();
}

// --- Cells of the rows on screen ---

int PF_Table::PreparedRowIndex(int j) const
{
    // Translates a position in the prepared pool into a visible row index; -1 means there is no
    // such prepared row.
    return j < 0 || j >= PreparedRowCount() ? -1 : fPrepared[static_cast<size_t>(j)]->fRow;
}

PF_Disclosure* PF_Table::PreparedDisclosure(int j) const
{
    return j < 0 || j >= PreparedRowCount() ? nullptr : fPrepared[static_cast<size_t>(j)]->fDisclosure;
}

void PF_Table::NewPreparedRow(int row)
{
    auto prepared = std::make_unique<PreparedRow>();
    prepared->fRow = row;
    if (fOutline) {
        const int side = StandardWidgetSize();
        auto* disclosure = new PF_Disclosure(FOLLOW_LEFT | FOLLOW_TOP);
        disclosure->SetShape(side, side);
        // Parked far away so that the new disclosure does not appear over the rows before it is
        // given its place.
        disclosure->MoveTo(20000, 20000);
        fRowViewContainer->AddChild(disclosure);
        disclosure->SetShape(TriangleSide(), TriangleSide());
        prepared->fDisclosure = disclosure;
    }
    // Added before the cells, so that PreparedRowCount() - 1 below is already this row's index.
    fPrepared.push_back(std::move(prepared));
    PF_TableItem* item = VisibleRowAt(row);
    PF_Object* object = item ? item->fObject : nullptr;
    const bool spans = item && fDelegate && fDelegate->ItemSpansColumns(this, object);
    bool firstCustom = false;
    for (size_t k = 0; k < fColumns.size(); ++k) {
        PF_TableColumn* column = fColumns[k];
        if (spans && k > 0) {
            // Columns covered by a spanning item still get an empty row view. Without it their
            // later cells would slip one index below those of the first column.
            column->AddRowView(nullptr, firstCustom);
            continue;
        }
        // The delegate's template wins over the column's own, and with neither the cell has no
        // widget. Templates are cloned, so one template can serve many rows.
        PF_BaseWidget* custom = item && fDelegate ? fDelegate->ViewTemplateForColumnItem(this, column, object) : nullptr;
        if (custom)
            column->AddRowView(custom->Clone(), true);
        else if (column->fItemViewTemplate)
            column->AddRowView(column->fItemViewTemplate->Clone(), false);
        else
            column->AddRowView(nullptr, false);
        if (k == 0)
            firstCustom = custom != nullptr;
        column->RowViewAt(PreparedRowCount() - 1)->fShownObject = object;
    }
}

// Plain cells keep their widget across scrolling and only receive new values;
// a delegate's template is cloned afresh every time.
void PF_Table::FillPreparedRow(int j, PF_TableItem* item)
{
    PF_Object* object = item ? item->fObject : nullptr;
    const bool spans = item && fDelegate && fDelegate->ItemSpansColumns(this, object);
    for (size_t k = 0; k < fColumns.size(); ++k) {
        PF_TableColumn* column = fColumns[k];
        PFTableRowView* view = column->RowViewAt(j);
        // A name being typed keeps its cell, whatever template the row asks
        // for now, until the edit ends; a widget pressed keeps it until the
        // release has reached it.
        if (!view || IsBeingEdited(column->WidgetAt(j)) || IsPressed(view))
            continue;
        // The covered columns lose their widgets but keep their row view, so index j stays valid
        // in each column.
        if (spans && k > 0) {
            column->ReplaceView(j, nullptr, false);
            continue;
        }
        PF_BaseWidget* custom = item && fDelegate ? fDelegate->ViewTemplateForColumnItem(this, column, object) : nullptr;
        if (custom)
            column->ReplaceView(j, custom->Clone(), true);
        else if (column->fItemViewTemplate && (view->fCustom || !column->WidgetAt(j)))
            column->ReplaceView(j, column->fItemViewTemplate->Clone(), false);
        else if (!column->fItemViewTemplate)
            column->ReplaceView(j, nullptr, false);
        // A cell skipped above keeps its earlier object too, so an edit in progress still reaches
        // the item it began on, even if the prepared row now stands for another.
        view->fShownObject = object;
    }
}

// Both conditions count: the button must be down, and the container's mouse capture must lie with
// exactly this cell.
bool PF_Table::IsPressed(const PFTableRowView* view) const
{
    return fRowViewContainer->IsMouseButtonHeld() && fRowViewContainer->MouseCaptureChild() == view->fCellView;
}

// Removes index j from each column and from fPrepared together; later prepared rows move down by
// one in both. j must be a valid index.
void PF_Table::DeletePreparedRow(int j)
{
    for (PF_TableColumn* column : fColumns)
        column->RemoveRowView(j);
    PreparedRow& prepared = *fPrepared[static_cast<size_t>(j)];
    if (prepared.fDisclosure) {
        // The disclosure is detached before it is deleted, so its parent is not left holding a
        // dead child.
        if (PF_View* parent = prepared.fDisclosure->Parent())
            parent->RemoveChild(prepared.fDisclosure);
        delete prepared.fDisclosure;
    }
    fPrepared.erase(fPrepared.begin() + j);
}

// Makes the pool stand for visible rows first to first + count - 1. With 10 prepared rows, a count
// of 8 drops two and refills eight, while 12 refills ten and adds two. A count of 0 empties the
// pool, which is what the column methods use (-1, 0) for.
void PF_Table::_PrepareRowViews(int first, int count)
{
    if (fColumns.empty()) {
        _RemoveAllRowViews();
        ForgetPendingEditIfGone();
        return;
    }
    count = std::max(count, 0);
    if (fPrepared.empty()) {
        for (int i = 0; i < count; ++i)
            NewPreparedRow(first + i);
        return;
    }
    // Deleting at index count again and again trims the tail, since the next row moves into that
    // place each time.
    while (PreparedRowCount() > count)
        DeletePreparedRow(count);
    for (int j = 0; j < PreparedRowCount(); ++j) {
        FillPreparedRow(j, VisibleRowAt(first + j));
        fPrepared[static_cast<size_t>(j)]->fRow = first + j;
    }
    for (int i = PreparedRowCount(); i < count; ++i)
        NewPreparedRow(first + i);
    // Has to follow the loops above, because the check reads the new fRow values to learn which
    // item each cell now shows.
    ForgetPendingEditIfGone();
}

// The text cell waiting for the delayed focus may have gone with a row view
// that the drawing dropped or rebuilt; the timer must not reach it then. A
// row view kept for another row (the list scrolled or reloaded under the
// pointer) would start editing a row that was never pressed.
void PF_Table::ForgetPendingEditIfGone()
{
    if (!fPendingEdit)
        return;
    for (PF_TableColumn* column : fColumns) {
        for (int j = 0; j < PreparedRowCount(); ++j) {
            PF_BaseWidget* widget = column->WidgetAt(j);
            auto* picture = dynamic_cast<PF_StaticPicture*>(widget);
            // The waiting text control may be the cell's widget itself or the text field inside a
            // picture cell, so both are compared.
            if (widget != fPendingEdit && !(picture && picture->TextField() == fPendingEdit))
                continue;
            // Finding the control is not enough: the edit stays pending only if its row still
            // shows the object that was pressed.
            const PF_TableItem* shown = VisibleRowAt(PreparedRowIndex(j));
            if (!shown || shown->fObject != fPendingEditObject)
                fPendingEdit = nullptr;
            return;
        }
    }
    fPendingEdit = nullptr;
}

void PF_Table::_RemoveAllRowViews()
{
    while (!fPrepared.empty())
        DeletePreparedRow(0);
}

// --- Notifications from cells and bars ---

void PF_Table::_KVONotificationProc(PF_Object* object, const char* key, void* context, PF_Message* change)
{
    auto* table = static_cast<PF_Table*>(context);
    int kind = 0;
    if (!object || !table)
        return;
    // A notice without a readable kind is handled like the destruction of the sender: the table
    // stops observing it and does nothing more.
    if (!change || !change->Get(PFKeyValueChangeKindKey, &kind) || kind == PFKeyValueChangeDestruction) {
        object->RemoveKeyValueObserver(_KVONotificationProc, key, table);
        return;
    }
    // The header takes the new horizontal offset before the redraw below, so tabs and cells move
    // together.
    if (object == table->fHScroll)
        table->SyncHeaderOffset();
    if (table->IsObservedScrollBar(object)) {
        table->Redraw();
        return;
    }
    if (object == table->fHeaderBar) {
        table->HandleHeaderChange(key);
        return;
    }
    table->HandleCellEdit(object, key);
}

bool PF_Table::IsObservedScrollBar(PF_Object* object) const
{
    // The null check matters: a missing scroll bar is a null pointer too and would otherwise match
    // a null object.
    return object && (object == fVScroll || object == fHScroll);
}

// Accepts only widgets whose parent is a cell lying directly in the row container; other senders
// are ignored. The column is the one that recognises the cell.
void PF_Table::HandleCellEdit(PF_Object* object, const char* key)
{
    if (!object->IsSubClassOf("PF_BaseWidget"))
        return;
    auto* widget = static_cast<PF_BaseWidget*>(object);
    PF_View* cell = widget->Parent();
    if (!cell || cell->Parent() != fRowViewContainer || fPrepared.empty())
        return;
    for (PF_TableColumn* column : fColumns) {
        const int j = column->IndexOfCell(cell);
        if (j < 0)
            continue;
        // The edit belongs to the row the cell showed: rows put in above it
        // while a name was typed must not take it, and a row gone takes none.
        PF_Object* shown = column->RowViewAt(j)->fShownObject;
        // Looked up through the object, not the row number. If the object no longer has an item,
        // the value is dropped.
        PF_TableItem* item = shown ? ItemForObject(shown) : nullptr;
        // The value is released when this method returns, so a data source that needs it for
        // longer must keep its own copy.
        std::unique_ptr<PF_Message> value(widget->ValueForKey(key));
        if (item && fDataSource)
            fDataSource->SetObjectValueForColumnItem(this, column, item->fObject, value.get());
        return;
    }
}
