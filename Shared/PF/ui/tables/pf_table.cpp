#include "pf_table.h"

#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_columnheaderbar.h"
#include "pf_deletionwatch.h"
#include "pf_disclosure.h"
#include "pf_scrollbar.h"
#include "pf_sortdescriptor.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableitem.h"
#include "pf_tableuidelegate.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

namespace {

bool ByObjectAddress(const PF_TableItem* a, const PF_TableItem* b)
{
    return reinterpret_cast<uintptr_t>(a->fObject) < reinterpret_cast<uintptr_t>(b->fObject);
}

bool ByVisibleIndex(const PF_TableItem* a, const PF_TableItem* b)
{
    return a->fVisibleRowIndex < b->fVisibleRowIndex;
}

void Erase(std::vector<PF_TableItem*>& list, const PF_TableItem* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

PF_Table::PF_Table(bool outline, unsigned int followFlags) : PF_Table(PF_Point(32, 32), outline, false, followFlags) {}

PF_Table::PF_Table(PF_Point size, bool outline, bool columnsKeepWidths, unsigned int followFlags)
    : PF_View(followFlags), fOutline(outline), fKeepWidths(columnsKeepWidths), fRowBackground(&PF_ColorOps::WindowBackground)
{
    fRowViewContainer = new PF_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    AddChild(fRowViewContainer);
    SetShape(size.x, size.y);
    fHeaderHeight = StandardWidgetSize() + 2;
    SetRowHeight(StandardWidgetSize() + 2);
}

PF_Table::~PF_Table()
{
    // Timers still running, or a drag still under way, would call into this
    // table after it is gone.
    KillTimer(fAutoScrollTimer);
    KillTimer(fDelayedFocusTimer);
    // A drag begun but not yet under way would otherwise keep the payload set,
    // and no window would start a drag again; the payload is the data source's.
    if (PF_Wnd::fCurDragSource == this) {
        PF_Wnd::fCurDragSource = nullptr;
        PF_Wnd::fCurDragData = nullptr;
        PF_Wnd::fCurDragSourceWin = nullptr;
    }
    if (fVScroll)
        fVScroll->RemoveKeyValueObserver(_KVONotificationProc, PF_BaseWidget::WidgetValueKey.Buffer(), this);
    if (fHScroll)
        fHScroll->RemoveKeyValueObserver(_KVONotificationProc, PF_BaseWidget::WidgetValueKey.Buffer(), this);
    if (fHeaderBar) {
        ObserveHeaderBar(false);
        fHeaderBar->ClearColumns();
    }
    DeleteAllRows();
    for (PFSortDescriptor* descriptor : fSortDescriptors)
        delete descriptor;
    _RemoveAllRowViews();
    for (PF_TableColumn* column : fColumns)
        delete column;
    fColumns.clear();
}

const char* PF_Table::ClassName() const { return "PF_Table"; }

bool PF_Table::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "PF_Table") == 0 || strcmp(name, "PF_Object") == 0);
}

const char* PF_Table::Description()
{
    PF_String text = PF_String::StringWithFormat("%s (%p) {\n", ClassName(), static_cast<void*>(this));
    for (size_t i = 0; i < fRows.size(); ++i) {
        const PF_TableItem& row = *fRows[i];
        text += PF_String::StringWithFormat("[ (Item level:%i, Child index:%i) ", row.fLevel, row.fChildIndex);
        text += row.fObject ? PF_String(row.fObject->Description()) + " ]" : PF_String("<Null> ]");
        if (i + 1 < fRows.size())
            text += ",\n";
    }
    text += "\n}";
    DescriptionString() = text;
    return DescriptionString().Buffer();
}

// --- Lookup ---

PF_TableItem* PF_Table::ItemForObject(PF_Object* object) const
{
    const PF_TableItem probe(object, 0, 0, nullptr);
    const auto found = std::lower_bound(fLookup.begin(), fLookup.end(), &probe, ByObjectAddress);
    return found != fLookup.end() && (*found)->fObject == object ? *found : nullptr;
}

int PF_Table::RowForItem(PF_Object* object) const
{
    const PF_TableItem* item = ItemForObject(object);
    return item ? item->fVisibleRowIndex : -1;
}

PF_TableItem* PF_Table::RowAt(int rowIndex) const
{
    return rowIndex < 0 || rowIndex >= CountRows() ? nullptr : fRows[static_cast<size_t>(rowIndex)].get();
}

PF_TableItem* PF_Table::VisibleRowAt(int visibleIndex) const
{
    return visibleIndex < 0 || visibleIndex >= CountVisibleRows() ? nullptr : fVisible[static_cast<size_t>(visibleIndex)];
}

// --- Loading ---

void PF_Table::AskRowState(PF_TableItem* item)
{
    item->fExpandable = fOutline && fDataSource && fDataSource->IsItemExpandable(this, item->fObject);
    item->fIndented = true;
    item->fShowsDisclosure = item->fExpandable;
    if (item->fExpandable && fDelegate)
        item->fShowsDisclosure = fDelegate->ItemShowsDisclosure(this, item->fObject, item->fIndented);
    item->fRowHeight = fDelegate ? std::max(-1, fDelegate->RowHeightForItem(this, item->fObject)) : -1;
}

// Makes the row (and, with eager loading, its descendants) into `out`, in
// tree order, and lists them in the lookup's unsorted tail.
int PF_Table::CollectItem(PF_Object* object, int childIndex, PF_TableItem* parent, int level, RowBlock& out)
{
    auto owned = std::make_unique<PF_TableItem>(object, childIndex, level, parent);
    PF_TableItem* item = owned.get();
    AskRowState(item);
    if (item->fRowHeight != -1)
        fCustomHeights.push_back(item);
    out.push_back(std::move(owned));
    fLookup.push_back(item);
    int made = 1;
    if (fEagerLoading)
        made += CollectChildren(item, out);
    return made;
}

int PF_Table::CollectChildren(PF_TableItem* item, RowBlock& out)
{
    if (!fDataSource || !item->fExpandable || item->fChildrenLoaded)
        return 0;
    if (fDelegate)
        fDelegate->WillLoadItemChildren(this, item->fObject);
    const int count = fDataSource->NumChildrenOfItem(this, item->fObject);
    int made = 0;
    for (int i = 0; i < count; ++i)
        made += CollectItem(fDataSource->ChildOfItem(this, i, item->fObject), i, item, item->fLevel + 1, out);
    if (count > 0)
        item->fChildrenLoaded = true;  // a row without children is asked again next time
    return made;
}

// Puts a block of new rows in at one place; SettleRows then renumbers and
// merges their lookup entries, which the collection appended, into the sorted
// lookup (once for many blocks).
void PF_Table::InsertRows(int at, RowBlock& block)
{
    fRows.insert(fRows.begin() + at, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
}

void PF_Table::SettleRows(int from, size_t lookupBefore)
{
    RenumberRows(from);
    const auto tail = fLookup.begin() + static_cast<std::ptrdiff_t>(lookupBefore);
    std::sort(tail, fLookup.end(), ByObjectAddress);
    std::inplace_merge(fLookup.begin(), tail, fLookup.end(), ByObjectAddress);
}

int PF_Table::LoadChildren(PF_TableItem* item, int insertAt)
{
    const size_t lookupBefore = fLookup.size();
    RowBlock block;
    const int added = CollectChildren(item, block);
    InsertRows(insertAt, block);
    SettleRows(insertAt, lookupBefore);
    return added;
}

void PF_Table::RenumberRows(int from)
{
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < fRows.size(); ++i)
        fRows[i]->fRowIndex = static_cast<int>(i);
}

// --- Shown rows ---

int PF_Table::PitchFor(int height, int spacing)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t {height} + spacing, 1, kMaxContentHeight));
}

void PF_Table::AddToContentHeight(const PF_TableItem* item)
{
    fContentHeight = static_cast<int>(std::min<int64_t>(int64_t {fContentHeight} + PitchOf(item), kMaxContentHeight));
}

bool PF_Table::RebuildVisibleRows(const std::vector<PF_Object*>* expansions, bool expanding)
{
    // The notices of the rows that left the selection, and of the rows
    // opened or closed, may delete the table.
    const PF_DeletionWatch self(this);
    fVisible.clear();
    fContentHeight = 0;
    bool scratch = false;
    const bool filtering = IsFiltering() && fDelegate;
    if (filtering)
        fDelegate->WillFilterItems(this);
    FilterLevel(0, true, 0, CountRows(), scratch);
    if (filtering)
        fDelegate->DidFilterItems(this);
    // Ancestors put in above their matches moved the rows after them down:
    // the owner told of the purged selection must find every row in its place.
    NumberVisibleRows();
    SortCustomHeights();
    _PurgeInvalidSelections();
    if (self.Gone())
        return false;
    if (expansions && fDelegate) {
        for (PF_Object* object : *expansions) {
            fDelegate->DidExpandOrCollapseItem(this, object, expanding);
            if (self.Gone())
                return false;
        }
    }
    SortVisible();
    NumberVisibleRows();
    SortCustomHeights();
    std::stable_sort(fSelection.begin(), fSelection.end(), ByVisibleIndex);
    return true;
}

void PF_Table::NumberVisibleRows()
{
    for (size_t i = 0; i < fVisible.size(); ++i)
        fVisible[i]->fVisibleRowIndex = static_cast<int>(i);
}

// Walks the rows of one level from `first`; deeper runs recurse. Ancestors of
// shown rows are put in above them when the filter hid them.
int PF_Table::FilterLevel(int level, bool open, int first, int end, bool& shownBelow)
{
    const bool filtering = IsFiltering();
    int i = first;
    while (i < end) {
        PF_TableItem* row = fRows[static_cast<size_t>(i)].get();
        if (row->fLevel < level)
            break;
        row->fShownForMatch = false;
        if (row->fLevel == level) {
            row->fRowIndex = i;
            bool shown = false;
            if (open || (filtering && fFilterCollapsed))
                shown = !(filtering && fDelegate && fDelegate->ShouldFilterItem(this, row->fObject, fFilter));
            if (shown) {
                row->fVisibleRowIndex = static_cast<int>(fVisible.size());
                fVisible.push_back(row);
                AddToContentHeight(row);
                if (level > 0)
                    shownBelow = true;
            } else {
                row->fVisibleRowIndex = -1;
            }
            ++i;
            continue;
        }
        const bool childOpen = open && (!row->fParent || row->fParent->fExpanded);
        const size_t before = fVisible.size();
        bool below = false;
        i += FilterLevel(row->fLevel, childOpen, i, end, below);
        if (!below)
            continue;
        shownBelow = true;
        PF_TableItem* parent = row->fParent;
        if (!filtering || !parent)
            continue;
        if (parent->fVisibleRowIndex < 0 && fShowAncestors) {
            fVisible.insert(fVisible.begin() + static_cast<std::ptrdiff_t>(before), parent);
            parent->fVisibleRowIndex = static_cast<int>(before);
            AddToContentHeight(parent);
        }
        if (parent->fVisibleRowIndex >= 0)
            parent->fShownForMatch = true;
    }
    return i - first;
}

void PF_Table::SortCustomHeights()
{
    std::stable_sort(fCustomHeights.begin(), fCustomHeights.end(), ByVisibleIndex);
}

// --- Sorting ---

// Keeps the tree whole: siblings by the delegate, a row after its ancestors,
// other pairs by their ancestors that are siblings.
int PF_Table::CompareRows(const PF_TableItem* a, const PF_TableItem* b)
{
    if (a == b)
        return 0;
    if (a->fParent == b->fParent)
        return fDelegate->CompareItems(this, a->fObject, b->fObject, fSortDescriptors);
    if (a->fParent == b)
        return 1;
    if (b->fParent == a)
        return -1;
    while (a->fLevel > b->fLevel) {
        a = a->fParent;
        if (a == b)
            return 1;
    }
    while (b->fLevel > a->fLevel) {
        b = b->fParent;
        if (b == a)
            return -1;
    }
    while (a->fParent != b->fParent) {
        a = a->fParent;
        b = b->fParent;
    }
    return CompareRows(a, b);
}

void PF_Table::SortVisible()
{
    if (!fSortEnabled || !fDataSource || !fDelegate)
        return;
    fDelegate->WillSortItems(this);
    // Stable: rows the delegate calls equal keep their tree order.
    std::stable_sort(fVisible.begin(), fVisible.end(),
                     [this](const PF_TableItem* a, const PF_TableItem* b) { return CompareRows(a, b) < 0; });
    fDelegate->DidSortItems(this);
}

void PF_Table::Sort()
{
    SortVisible();
    NumberVisibleRows();
    SortCustomHeights();
    std::stable_sort(fSelection.begin(), fSelection.end(), ByVisibleIndex);
}

// The rows sort again by the sort column alone: the keys of columns clicked
// before it are forgotten.
void PF_Table::SetSortEnabled(bool enabled)
{
    fSortEnabled = enabled;
    PF_TableColumn* column = fHeaderBar ? fHeaderBar->ColumnAt(fHeaderBar->ActiveTab()) : fActiveColumn;
    if (column) {
        for (PFSortDescriptor* descriptor : fSortDescriptors)
            delete descriptor;
        fSortDescriptors.clear();
        AddSortDescriptor(column->fSortDescriptor.Buffer(), column->fSortDescriptor.fAscending);
    }
    RebuildVisibleRows();
}

void PF_Table::AddSortDescriptor(const char* key, bool ascending)
{
    fSortDescriptors.insert(fSortDescriptors.begin(), new PFSortDescriptor(key, ascending));
}

void PF_Table::ReplaceSortDescriptors(const char* key, bool ascending)
{
    for (PFSortDescriptor* descriptor : fSortDescriptors)
        delete descriptor;
    fSortDescriptors.clear();
    AddSortDescriptor(key, ascending);
}

void PF_Table::SetFilterString(const char* text)
{
    fFilter = text ? text : "";
    if (!RebuildVisibleRows())
        return;
    _UpdateDisplayGeometry();
    Redraw();
}

// --- Changes ---

void PF_Table::DeleteAllRows()
{
    fAnchor = nullptr;
    fSelection.clear();
    fDropItem = fDropParent = nullptr;
    fVisible.clear();
    fLookup.clear();
    fCustomHeights.clear();
    fRows.clear();
    fContentHeight = 0;
}

bool PF_Table::NotifyMayChange()
{
    if (!fDelegate)
        return true;
    const bool reloadedBefore = fRowsReloaded;
    fRowsReloaded = false;
    // The owner may close what holds the table as it hears of the change:
    // callers watch the table themselves and stop.
    const PF_DeletionWatch self(this);
    fDelegate->SelectionMayChange(this);
    if (self.Gone())
        return false;
    const bool kept = !fRowsReloaded;
    fRowsReloaded = reloadedBefore || !kept;
    return kept;
}

bool PF_Table::NotifyChanged(bool doubleClick)
{
    if (!fDelegate)
        return true;
    const PF_DeletionWatch self(this);
    fDelegate->SelectionChanged(this, doubleClick);
    return !self.Gone();
}

void PF_Table::Redraw()
{
    if (fDrawingSuspended)
        return;
    InitBackground();
    Refresh();
}

// Ends an operation that suspended drawing itself.
void PF_Table::GuardedRedraw(bool wasSuspended)
{
    if (wasSuspended)
        return;
    SetDrawingSuspended(false);
    Redraw();
}

void PF_Table::SetDrawingSuspended(bool suspended)
{
    fDrawingSuspended = suspended;
    if (suspended || !fGeometryPending)
        return;
    fGeometryPending = false;
    _UpdateDisplayGeometry();
}

void PF_Table::ReloadData()
{
    const bool wasSuspended = fDrawingSuspended;
    fDrawingSuspended = true;
    _PrepareRowViews(-1, 0);
    fPendingEdit = nullptr;
    fRowsReloaded = true;
    DeleteAllRows();
    fContentWidth = 0;
    fRowPitch = PitchFor(fRowHeight, fRowSpacing);
    if (fDataSource && !fColumns.empty()) {
        const int count = fDataSource->NumChildrenOfItem(this, nullptr);
        RowBlock block;
        for (int i = 0; i < count; ++i)
            CollectItem(fDataSource->ChildOfItem(this, i, nullptr), i, nullptr, 0, block);
        InsertRows(0, block);
        SettleRows(0, 0);
        // The selection's notice may close what holds the table, and the table with it.
        const PF_DeletionWatch self(this);
        if (!RebuildVisibleRows())
            return;
        _ForceSelection(0);
        if (self.Gone())
            return;
    }
    _UpdateDisplayGeometry();
    GuardedRedraw(wasSuspended);
}

void PF_Table::ExpandItem(PF_Object* object, bool expand, bool recursively)
{
    PF_TableItem* item = fOutline ? ItemForObject(object) : nullptr;
    if (!item || !item->fExpandable || item->fExpanded == expand || !fDataSource)
        return;
    const int anchorRow = AnchorRow();
    const size_t selectedBefore = fSelection.size();
    // The owner may close what holds the table as it hears of the change.
    const PF_DeletionWatch self(this);
    if (!expand && !fSelection.empty())
        NotifyMayChange();
    if (self.Gone())
        return;
    if (fDelegate)
        fDelegate->WillExpandOrCollapseItem(this, object, expand);
    if (self.Gone())
        return;
    // The notices may have reloaded the table and with it this row; the
    // announcement is answered all the same, after the selection the reload
    // emptied is told of.
    item = ItemForObject(object);
    if (!item || !item->fExpandable || item->fExpanded == expand) {
        if (fSelection.size() != selectedBefore && !NotifyChanged(false))
            return;
        if (fDelegate)
            fDelegate->DidExpandOrCollapseItem(this, object, expand);
        return;
    }
    item->fExpanded = expand;
    if (expand)
        LoadChildren(item, item->fRowIndex + 1);
    std::vector<PF_Object*> changed {object};
    if (recursively && !ExpandDescendants(item, expand, changed))
        return;
    ShowExpansion(anchorRow, selectedBefore, changed, expand);
}

// The rows' indexes and the lookup settle once, after the whole walk. A
// delegate that changes the rows when it hears of one descendant ends the
// walk: the rows it held may be gone, and all of them settle afresh. False
// when it deleted the table.
bool PF_Table::ExpandDescendants(PF_TableItem* item, bool expand, std::vector<PF_Object*>& changed)
{
    const PF_DeletionWatch self(this);
    const size_t lookupBefore = fLookup.size();
    const int from = item->fRowIndex + 1;
    const int level = item->fLevel;
    for (int i = from; i < CountRows() && fRows[static_cast<size_t>(i)]->fLevel > level; ++i) {
        PF_TableItem* row = fRows[static_cast<size_t>(i)].get();
        if (!row->fExpandable || row->fExpanded == expand)
            continue;
        changed.push_back(row->fObject);  // every announcement is answered
        if (fDelegate && AnnouncementChangedRows(row, i, expand)) {
            if (self.Gone())
                return false;
            RenumberRows(0);
            std::sort(fLookup.begin(), fLookup.end(), ByObjectAddress);
            return true;
        }
        row->fExpanded = expand;
        if (expand) {
            RowBlock block;
            CollectChildren(row, block);
            InsertRows(i + 1, block);
        }
    }
    SettleRows(from, lookupBefore);
    return true;
}

// Tells the delegate that the row at `rowIndex` opens or closes; answers
// whether it reloaded, removed or added rows meanwhile, or deleted the table.
bool PF_Table::AnnouncementChangedRows(PF_TableItem* row, int rowIndex, bool expand)
{
    const bool reloadedBefore = fRowsReloaded;
    const int rowsBefore = CountRows();
    fRowsReloaded = false;
    const PF_DeletionWatch self(this);
    fDelegate->WillExpandOrCollapseItem(this, row->fObject, expand);
    if (self.Gone())
        return true;
    const bool changed =
        fRowsReloaded || CountRows() != rowsBefore || fRows[static_cast<size_t>(rowIndex)].get() != row;
    fRowsReloaded = reloadedBefore || fRowsReloaded;
    return changed;
}

void PF_Table::ExpandItems(const std::vector<PF_Object*>& objects)
{
    if (!fOutline || !fDataSource)
        return;
    const int anchorRow = AnchorRow();
    const size_t selectedBefore = fSelection.size();
    std::vector<PF_Object*> changed;
    const PF_DeletionWatch self(this);
    for (PF_Object* object : objects) {
        PF_TableItem* item = ItemForObject(object);
        if (!item || !item->fExpandable || item->fExpanded)
            continue;
        if (fDelegate) {
            fDelegate->WillExpandOrCollapseItem(this, object, true);
            if (self.Gone())  // the owner closed what holds the table
                return;
            item = ItemForObject(object);  // the notice may have reloaded the table
            if (!item || !item->fExpandable || item->fExpanded) {
                fDelegate->DidExpandOrCollapseItem(this, object, true);  // answered all the same
                continue;
            }
        }
        item->fExpanded = true;
        // Rows loaded already (eagerly) need no renumbering.
        const size_t lookupBefore = fLookup.size();
        RowBlock block;
        if (CollectChildren(item, block) > 0) {
            InsertRows(item->fRowIndex + 1, block);
            SettleRows(item->fRowIndex + 1, lookupBefore);
        }
        changed.push_back(object);
    }
    if (!changed.empty())
        ShowExpansion(anchorRow, selectedBefore, changed, true);
}

// After rows were expanded or collapsed: the visible rows, the selection kept
// at its anchor, the geometry and the delegate told of each changed row.
void PF_Table::ShowExpansion(int anchorRow, size_t selectedBefore, const std::vector<PF_Object*>& changed,
                             bool expand)
{
    // The selection's notices may close what holds the table, and the table with it.
    const PF_DeletionWatch self(this);
    if (!RebuildVisibleRows())
        return;
    const bool forced = _ForceSelection(anchorRow);
    if (self.Gone() || (!forced && fSelection.size() != selectedBefore && !NotifyChanged(false)))
        return;
    if (fDrawingSuspended)
        fGeometryPending = true;
    else
        _UpdateDisplayGeometry();
    Redraw();
    if (!fDelegate)
        return;
    // Told by object: a delegate that reloads the table on the first notice
    // deletes the rows of the others. One that deletes the table hears no more.
    for (PF_Object* object : changed) {
        fDelegate->DidExpandOrCollapseItem(this, object, expand);
        if (self.Gone())
            return;
    }
}

void PF_Table::ForgetRow(PF_TableItem* item)
{
    std::vector<PF_TableItem*> gone {item};
    ForgetRows(gone);
}

// One pass over each list for the whole run: a folder of many thousand rows
// goes in linear time, not once per row.
void PF_Table::ForgetRows(std::vector<PF_TableItem*>& gone)
{
    // Callers holding rows across a call out learn that some may be freed.
    fRowsReloaded = true;
    std::sort(gone.begin(), gone.end());
    const auto isGone = [&gone](const PF_TableItem* item) { return std::binary_search(gone.begin(), gone.end(), item); };
    if (isGone(fAnchor))
        fAnchor = nullptr;
    if (isGone(fDropItem))
        fDropItem = nullptr;
    if (isGone(fDropParent))
        fDropParent = nullptr;
    for (std::vector<PF_TableItem*>* list : {&fLookup, &fCustomHeights, &fVisible, &fSelection})
        std::erase_if(*list, isGone);
}

void PF_Table::RemoveChildrenOfItem(int rowIndex)
{
    PF_TableItem* item = RowAt(rowIndex);
    if (!item || !item->fExpandable)
        return;
    std::vector<PF_TableItem*> gone;
    int end = rowIndex + 1;
    while (end < CountRows() && fRows[static_cast<size_t>(end)]->fLevel > item->fLevel)
        gone.push_back(fRows[static_cast<size_t>(end++)].get());
    if (gone.empty())
        return;
    ForgetRows(gone);
    fRows.erase(fRows.begin() + rowIndex + 1, fRows.begin() + end);
    RenumberRows(rowIndex + 1);
}

void PF_Table::RemoveTableItemAt(int rowIndex)
{
    PF_TableItem* item = RowAt(rowIndex);
    if (!item)
        return;
    const int level = item->fLevel;
    RemoveChildrenOfItem(rowIndex);
    ForgetRow(item);
    fRows.erase(fRows.begin() + rowIndex);
    RenumberRows(rowIndex);
    for (int i = rowIndex; i < CountRows() && fRows[static_cast<size_t>(i)]->fLevel >= level; ++i) {
        if (fRows[static_cast<size_t>(i)]->fLevel == level)
            --fRows[static_cast<size_t>(i)]->fChildIndex;
    }
}

void PF_Table::RemoveItem(PF_Object* object)
{
    PF_TableItem* item = ItemForObject(object);
    if (!item)
        return;
    const int removedRow = item->fVisibleRowIndex;
    const int anchorRow = AnchorRow();
    PF_Object* anchorObject = fAnchor && anchorRow >= 0 ? fAnchor->fObject : nullptr;
    // The owner may close what holds the table as it hears of the change.
    const PF_DeletionWatch self(this);
    NotifyMayChange();
    if (self.Gone())
        return;
    if (fAnchor && fAnchor->fObject == object)
        fAnchor = nullptr;
    if (anchorObject == object)
        anchorObject = nullptr;
    // The notice may have reloaded the table and with it this row.
    item = ItemForObject(object);
    if (item)
        RemoveTableItemAt(item->fRowIndex);
    if (!RebuildVisibleRows())
        return;
    int keep = anchorRow;
    if (anchorObject) {
        keep = RowForItem(anchorObject);
        if (keep < 0 && removedRow >= 0)
            keep = removedRow;
    }
    const bool forced = _ForceSelection(keep);
    if (self.Gone())
        return;
    _UpdateDisplayGeometry();
    Redraw();
    // The bracket opened above is closed even when the selection kept its size.
    if (!forced)
        NotifyChanged(false);
}

void PF_Table::ReloadItem(PF_Object* object)
{
    PF_TableItem* item = ItemForObject(object);
    if (!item || !fDataSource)
        return;
    fRowsReloaded = true;
    fPendingEdit = nullptr;
    const bool wasSuspended = fDrawingSuspended;
    fDrawingSuspended = true;
    PF_Object* fresh = fDataSource->ChildOfItem(this, item->fChildIndex, item->fParent ? item->fParent->fObject : nullptr);
    if (!fresh) {
        item = ItemAfterMayChange(object, wasSuspended);
        if (!item)
            return;
        const int rowIndex = item->fRowIndex;
        RemoveChildrenOfItem(rowIndex);
        ForgetRow(item);
        fRows.erase(fRows.begin() + rowIndex);
        RenumberRows(rowIndex);
        if (!RebuildVisibleRows())
            return;
        _UpdateDisplayGeometry();
        GuardedRedraw(wasSuspended);
        NotifyChanged(false);
        return;
    }
    // Selected rows below it go with its old children: the owner hears of it.
    const bool dropsSelection = SelectsBelow(item);
    if (dropsSelection) {
        item = ItemAfterMayChange(object, wasSuspended);
        if (!item)
            return;
    }
    RemoveChildrenOfItem(item->fRowIndex);
    Erase(fLookup, item);
    item->fObject = fresh;
    fLookup.insert(std::upper_bound(fLookup.begin(), fLookup.end(), item, ByObjectAddress), item);
    Erase(fCustomHeights, item);
    AskRowState(item);
    if (item->fRowHeight != -1)
        fCustomHeights.push_back(item);
    item->fExpanded = false;
    item->fChildrenLoaded = false;
    if (!RebuildVisibleRows())
        return;
    _UpdateDisplayGeometry();
    GuardedRedraw(wasSuspended);
    if (dropsSelection)
        NotifyChanged(false);
}

// Null when the notice deleted the table or reloaded it without the row; the
// owner then hears that the selection changed, as the reload emptied it.
PF_TableItem* PF_Table::ItemAfterMayChange(PF_Object* object, bool wasSuspended)
{
    const PF_DeletionWatch self(this);
    NotifyMayChange();
    if (self.Gone())
        return nullptr;
    PF_TableItem* item = ItemForObject(object);
    if (!item) {  // the notice reloaded the table without the row
        GuardedRedraw(wasSuspended);
        NotifyChanged(false);
    }
    return item;
}

bool PF_Table::SelectsBelow(const PF_TableItem* item) const
{
    return std::any_of(fSelection.begin(), fSelection.end(), [item](const PF_TableItem* selected) {
        for (const PF_TableItem* above = selected->fParent; above; above = above->fParent) {
            if (above == item)
                return true;
        }
        return false;
    });
}

void PF_Table::ReloadItemChildren(PF_Object* object)
{
    PF_TableItem* item = ItemForObject(object);
    if (!item || !fDataSource)
        return;
    const int anchorRow = AnchorRow();
    // The selection's notices may close what holds the table, and the table with it.
    const PF_DeletionWatch self(this);
    item = ItemAfterMayChange(object, fDrawingSuspended);
    if (!item)
        return;
    fRowsReloaded = true;
    fPendingEdit = nullptr;
    const bool wasSuspended = fDrawingSuspended;
    fDrawingSuspended = true;
    RemoveChildrenOfItem(item->fRowIndex);
    item->fChildrenLoaded = false;
    LoadChildren(item, item->fRowIndex + 1);
    if (!RebuildVisibleRows())
        return;
    _UpdateDisplayGeometry();
    // The selected children went with the old rows: the bracket opened above
    // is closed, so that the owner shows the selection as it is now.
    const bool forced = _ForceSelection(anchorRow);
    if (self.Gone() || (!forced && !NotifyChanged(false)))
        return;
    GuardedRedraw(wasSuspended);
}

void PF_Table::NoteNumberOfRowsChanged(PF_Object* parent, bool)
{
    if (!fDataSource)
        return;
    PF_TableItem* row = nullptr;
    if (parent) {
        row = ItemForObject(parent);
        // A closed row that loaded its children before keeps them: the new
        // ones join them, hidden until it opens, which loads none again.
        if (!row || !row->fExpandable || !(row->fExpanded || row->fChildrenLoaded))
            return;
    }
    const bool wasSuspended = fDrawingSuspended;
    fDrawingSuspended = true;
    MergeNewChildren(row, row ? row->fRowIndex : -1);
    if (!RebuildVisibleRows())
        return;
    _UpdateDisplayGeometry();
    GuardedRedraw(wasSuspended);
}

// Keeps the rows of children that are still in their place and loads the
// others in before them. The new rows go in with one pass over the row list,
// however many children came.
void PF_Table::MergeNewChildren(PF_TableItem* parent, int parentRow)
{
    PF_Object* parentObject = parent ? parent->fObject : nullptr;
    const int level = parent ? parent->fLevel + 1 : 0;
    const int count = fDataSource->NumChildrenOfItem(this, parentObject);
    const size_t lookupBefore = fLookup.size();
    std::vector<std::pair<int, RowBlock>> pending;  // by place in the rows as they are now
    int at = parentRow + 1;
    for (int j = 0; j < count; ++j) {
        while (at < CountRows() && fRows[static_cast<size_t>(at)]->fLevel > level)
            ++at;
        PF_Object* child = fDataSource->ChildOfItem(this, j, parentObject);
        PF_TableItem* existing = at < CountRows() ? fRows[static_cast<size_t>(at)].get() : nullptr;
        if (existing && existing->fLevel == level && existing->fObject == child) {
            existing->fChildIndex = j;
            ++at;
            continue;
        }
        if (pending.empty() || pending.back().first != at)
            pending.emplace_back(at, RowBlock {});
        CollectItem(child, j, parent, level, pending.back().second);
    }
    if (!pending.empty()) {
        RowBlock rows;
        rows.reserve(fRows.size() + fLookup.size() - lookupBefore);
        size_t from = 0;
        for (auto& [place, block] : pending) {
            std::move(fRows.begin() + static_cast<std::ptrdiff_t>(from), fRows.begin() + place, std::back_inserter(rows));
            std::move(block.begin(), block.end(), std::back_inserter(rows));
            from = static_cast<size_t>(place);
        }
        std::move(fRows.begin() + static_cast<std::ptrdiff_t>(from), fRows.end(), std::back_inserter(rows));
        fRows.swap(rows);
        SettleRows(parentRow + 1, lookupBefore);
    }
    // Every child has its row now; an expansion must not load them a second time.
    if (parent && count > 0)
        parent->fChildrenLoaded = true;
}

int PF_Table::_ResetItemIndexesLevel(int first, int end, int& skipped)
{
    first = std::max(first, 0);
    end = std::min(end, CountRows());
    int level = -1, next = 0, i = first;
    while (i < end) {
        PF_TableItem* row = fRows[static_cast<size_t>(i)].get();
        if (!row->fObject) {
            ++skipped;
            ++i;
            continue;
        }
        if (level < 0)
            level = row->fLevel;
        if (row->fLevel < level)
            break;
        if (row->fLevel == level) {
            row->fChildIndex = next++;
            ++i;
            continue;
        }
        i += _ResetItemIndexesLevel(i, end, skipped);
    }
    return i - first;
}
