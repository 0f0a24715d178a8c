// PF_Table's interactive side: the selection and its rules, presses on rows,
// cells and disclosure triangles, delayed in-place editing, keys, type-select
// and the wheel.
#include "pf_table.h"

#include "pf_basewidget.h"
#include "pf_columnheaderbar.h"
#include "pf_convertutf.h"
#include "pf_deletionwatch.h"
#include "pf_disclosure.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_staticpicture.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableitem.h"
#include "pf_tableuidelegate.h"
#include "pf_textcontrol.h"
#include "pf_tooltip.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr float kTypeSelectPause = 1.0f;
constexpr float kDelayedFocusSeconds = 0.5f;
constexpr int kMinimumVisibleEditWidth = 16;
const PF_Point kNoPoint(-1, -1);

bool ByVisibleIndex(const PF_TableItem* a, const PF_TableItem* b)
{
    return a->fVisibleRowIndex < b->fVisibleRowIndex;
}

bool IsCharacter(int key)
{
    return key > 0 && key <= 0x10ffff && (key < 0xd800 || key > 0xdfff);
}

// Only ASCII letters change: the bytes of other characters stay whole.
void LowerAscii(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

}  // namespace

// --- The selection ---

bool PF_Table::IsSelected(const PF_TableItem* item) const
{
    if (!item)
        return false;
    const auto range = std::equal_range(fSelection.begin(), fSelection.end(), item, ByVisibleIndex);
    return std::find(range.first, range.second, item) != range.second;
}

void PF_Table::AddToSelection(PF_TableItem* item)
{
    if (!item || IsSelected(item))
        return;
    fSelection.insert(std::upper_bound(fSelection.begin(), fSelection.end(), item, ByVisibleIndex), item);
}

void PF_Table::RemoveFromSelection(PF_TableItem* item)
{
    fSelection.erase(std::remove(fSelection.begin(), fSelection.end(), item), fSelection.end());
}

void PF_Table::ClearSelection()
{
    fSelection.clear();
}

bool PF_Table::CanSelect(PF_TableItem* item, PF_Point where, int button)
{
    return item && (!fDelegate || fDelegate->CanSelectItem(this, where, static_cast<unsigned int>(button), item->fObject));
}

int PF_Table::AnchorRow() const
{
    return fAnchor ? fAnchor->fVisibleRowIndex : -1;
}

void PF_Table::SelectItem(PF_Object* object, bool extend, bool redraw)
{
    if (!fSelectionEnabled)
        return;
    const int anchorRow = AnchorRow();
    int row = RowForItem(object);
    // The owner's handlers of the change may delete the table.
    const PF_DeletionWatch self(this);
    if (!NotifyMayChange()) {
        if (self.Gone())
            return;
        row = RowForItem(object);  // the rows were rebuilt: the object's row is found afresh
    }
    if (!extend) {
        ClearSelection();
        fAnchor = nullptr;
    }
    if (row >= 0) {
        PF_TableItem* item = VisibleRowAt(row);
        if (CanSelect(item, kNoPoint, 0)) {
            AddToSelection(item);
            fAnchor = item;
        }
        // A refused object still closes the bracket the table opened.
        NotifyChanged(false);
    } else if (!_ForceSelection(anchorRow) && !self.Gone()) {
        NotifyChanged(false);
    }
    if (redraw && !self.Gone())
        Redraw();
}

void PF_Table::SetAllowsMultipleSelection(bool allow)
{
    fMultipleSelection = allow;
    if (!allow && fSelection.size() > 1) {
        // A delegate that reloaded the rows on the notice may have emptied the selection.
        const PF_DeletionWatch self(this);
        NotifyMayChange();
        if (self.Gone())
            return;
        if (!fSelection.empty()) {
            PF_TableItem* top = fSelection.front();
            fSelection.assign(1, top);
            fAnchor = top;
        }
        if (!NotifyChanged(false))
            return;  // the delegate's owner closed what holds the table
    }
    if (!allow)
        Redraw();
}

bool PF_Table::_ForceSelection(int row)
{
    if (!fSelectionEnabled || fVisible.empty() || fAllowsEmptySelection || !fSelection.empty())
        return false;
    PF_TableItem* chosen = nullptr;
    if (row >= 0) {
        PF_TableItem* item = VisibleRowAt(std::min(row, CountVisibleRows() - 1));
        if (CanSelect(item, kNoPoint, 0))
            chosen = item;
    }
    for (int i = 0; !chosen && i < CountVisibleRows(); ++i) {
        if (CanSelect(VisibleRowAt(i), kNoPoint, 0))
            chosen = VisibleRowAt(i);
    }
    if (!chosen)
        return false;
    const PF_DeletionWatch self(this);
    if (!NotifyMayChange()) {
        if (!self.Gone())
            NotifyChanged(false);
        return false;
    }
    AddToSelection(chosen);
    fAnchor = chosen;
    NotifyChanged(false);
    return true;
}

void PF_Table::_PurgeInvalidSelections()
{
    if (fSelection.empty())
        return;
    const int anchorRow = AnchorRow();
    std::stable_sort(fSelection.begin(), fSelection.end(), ByVisibleIndex);
    const auto isGone = [](const PF_TableItem* item) { return item->fVisibleRowIndex < 0 || !item->fObject; };
    if (std::none_of(fSelection.begin(), fSelection.end(), isGone))
        return;
    if (fAnchor && isGone(fAnchor) && std::find(fSelection.begin(), fSelection.end(), fAnchor) != fSelection.end())
        fAnchor = nullptr;
    const PF_DeletionWatch self(this);
    NotifyMayChange();
    if (self.Gone())
        return;
    // One pass: a collapse that hides thousands of selected rows drops them at once.
    std::erase_if(fSelection, isGone);
    if (!fSelection.empty())
        NotifyChanged(false);
    else if (!_ForceSelection(anchorRow) && !self.Gone())
        NotifyChanged(false);
}

// When the delegate freed rows as it heard the selection may change, the row
// the change was for is no longer safe to hold: the change is dropped and only
// the bracket closed, and the rows it purged from the selection are redrawn.
bool PF_Table::MayChangeOrDrop(const PF_DeletionWatch& self)
{
    if (NotifyMayChange())
        return true;
    if (!self.Gone() && NotifyChanged(false))
        Redraw();
    return false;
}

// --- The click rule ---

bool PF_Table::_UpdateSelection(int row, PF_Point where, unsigned int modifiers, bool doubleClick, int button)
{
    if (!fSelectionEnabled)
        return true;
    PF_TableItem* item = VisibleRowAt(row);
    const bool withModifier =
        fMultipleSelection && (modifiers & (PF_Modifier::Shift | PF_Modifier::Command)) && !fSelection.empty();
    // The delegate's handlers of the change may delete the table.
    const PF_DeletionWatch self(this);
    if (withModifier && (modifiers & PF_Modifier::Command)) {
        if (!IsSelected(item)) {
            if (!CanSelect(item, where, button))
                return true;
            if (!MayChangeOrDrop(self))
                return !self.Gone();
            AddToSelection(item);
            fAnchor = item;
            return NotifyChangedAndRedraw(doubleClick);
        }
        const int anchorRow = AnchorRow();
        const auto place = std::find(fSelection.begin(), fSelection.end(), item) - fSelection.begin();
        if (!MayChangeOrDrop(self))
            return !self.Gone();
        RemoveFromSelection(item);
        if (fAnchor == item) {
            if (fSelection.empty())
                fAnchor = nullptr;
            else
                fAnchor = fSelection[std::min(static_cast<size_t>(place), fSelection.size() - 1)];
        }
        if (!NotifyChanged(false))
            return false;
        _ForceSelection(anchorRow);
        if (self.Gone())
            return false;
        Redraw();
        return true;
    }
    if (withModifier) {
        if (!CanSelect(item, where, button))
            return true;
        int other = fSelection.front()->fVisibleRowIndex;
        if (other >= row && fSelection.size() >= 2)
            other = fSelection.back()->fVisibleRowIndex;
        // Rows freed meanwhile leave both ends of the range unknown.
        if (!MayChangeOrDrop(self))
            return !self.Gone();
        fAnchor = item;
        ClearSelection();
        for (int r = std::min(row, other); r <= std::max(row, other); ++r) {
            if (CanSelect(VisibleRowAt(r), where, button))
                AddToSelection(VisibleRowAt(r));
        }
        return NotifyChangedAndRedraw(doubleClick);
    }
    if (!item || !CanSelect(item, where, button))
        return true;
    if (!MayChangeOrDrop(self))
        return !self.Gone();
    ClearSelection();
    AddToSelection(item);
    fAnchor = item;
    return NotifyChangedAndRedraw(doubleClick);
}

bool PF_Table::NotifyChangedAndRedraw(bool doubleClick)
{
    if (!NotifyChanged(doubleClick))
        return false;
    Redraw();
    return true;
}

// --- Cells and disclosure triangles ---

// The column whose span holds x (table coordinates); its start through `start`.
int PF_Table::ColumnAtX(int x, int* start) const
{
    const int position = x - fRowsArea.left + (fHScroll ? fHScroll->Value() : 0);
    if (position < 0 || position > fContentWidth)
        return -1;
    int left = 0;
    for (int i = 0; i < CountColumns(); ++i) {
        const int right = left + fColumns[static_cast<size_t>(i)]->fWidth;
        if (position >= left && position <= right) {
            if (start)
                *start = left + fRowsArea.left - (fHScroll ? fHScroll->Value() : 0);
            return i;
        }
        left = right;
    }
    return -1;
}

PF_Rect PF_Table::CellRect(int columnStart, int columnIndex, const PF_Rect& rowRect) const
{
    const int width = fColumns[static_cast<size_t>(columnIndex)]->fWidth;
    return PF_Rect(columnStart + fCellSpacing + 1, rowRect.top + 1, columnStart + width - fCellSpacing - 1,
                   rowRect.bottom - fRowSpacing - 1);
}

bool PF_Table::_PointInDisclosureRect(PF_Point where, int row, int columnIndex, PF_Rect cell, PF_TableItem* item)
{
    if (!item || cell.right < cell.left || cell.bottom < cell.top)
        return false;
    if (columnIndex != OutlineColumnIndex(item) || !item->fExpandable || !item->fShowsDisclosure)
        return false;
    if (!fDataSource || fDataSource->NumChildrenOfItem(this, item->fObject) <= 0)
        return false;
    PF_Disclosure* disclosure = nullptr;
    for (int j = 0; j < PreparedRowCount() && !disclosure; ++j) {
        if (PreparedRowIndex(j) == row)
            disclosure = PreparedDisclosure(j);
    }
    // A triangle left out of sight takes no click either.
    const int left = cell.left + OutlineIndent(item);
    if (!disclosure || !TriangleFitsCell(disclosure, left, cell))
        return false;
    const int top = cell.top + (cell.bottom - cell.top + 1 - disclosure->Height()) / 2;
    return where.x >= left && where.x <= left + disclosure->Width() && where.y >= top &&
           where.y <= top + disclosure->Height();
}

// --- Mouse ---

bool PF_Table::AcceptsPointerEvents(PF_Point)
{
    return false;
}

void PF_Table::_OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (PF_ToolTip* tip = ToolTipLayer())
        tip->RemoveMe();
    fPendingEdit = nullptr;
    fDeferredRow = -1;
    fDisclosurePressed = false;
    if (fDropOperation != kNoDrop)
        fDropOperation = kNoDrop;
    fPressedRow = -1;
    fDragSelectedRow = -1;
    fReleasedRow = -2;
    // A disabled table shows its rows but takes no press: no selection, no
    // drag, no menu, no edit.
    if (!IsEnabled())
        return;
    if (!fRowsArea.Contains(where)) {
        PF_View::_OnMouseDown(where, button, modifiers, details);
        return;
    }
    if (!IsMouseButtonHeld())
        SetMouseCaptureChild(nullptr);
    SetButtonHeld(button, true);
    PF_Rect rowRect;
    const int row = RowAtPoint(where, rowRect);
    fPressedRow = row;
    SetMouseCaptureChild(this);
    // The delegate's handlers of the click may close what holds the table.
    const PF_DeletionWatch self(this);
    if (row < 0) {
        if (fDelegate)
            fDelegate->DidClickTable(this, where, row, static_cast<int>(modifiers));
        if (self.Gone())
            return;
        if (fAllowsEmptySelection && fEmptyClickDeselects) {
            NotifyMayChange();
            if (self.Gone())
                return;
            fAnchor = nullptr;
            ClearSelection();
            if (!NotifyChanged(false))
                return;
            Redraw();
        }
        // Also after the click deselected: a table whose empty area clears the
        // selection still offers its menu for no selection there.
        if (button == 2 && fDelegate && IsInWindow()) {
            if (PF_Menu* menu = fDelegate->ContextMenuForEmptySelection(this)) {
                fDeferredRow = -1;
                PF_Rect point(where.x, where.y, where.x, where.y);
                ViewToWnd(point);
                menu->Go(Layer()->Window(), PF_Point(point.left, point.top), 0);
            }
        }
        return;
    }
    fExtensionDirection = 0;
    fMouseDownInRow = true;
    fPressedRowRect = rowRect;
    PF_TableItem* item = VisibleRowAt(row);
    bool wasSelected = IsSelected(item);
    int columnStart = 0;
    const int columnIndex = ColumnAtX(where.x, &columnStart);
    if (columnIndex >= 0 &&
        _PointInDisclosureRect(where, row, columnIndex, CellRect(columnStart, columnIndex, rowRect), item)) {
        fDisclosurePressed = true;
        // The press only opens or closes the row: moved on, it neither drags
        // the selection away nor selects the rows it passes.
        fMouseDownInRow = false;
        return;
    }
    fRowsReloaded = false;
    if (fDelegate)
        fDelegate->DidClickTable(this, where, row, static_cast<int>(modifiers));
    if (self.Gone())
        return;
    // A delegate that reloaded the rows on the click freed the pressed item:
    // the press goes on with the row now shown there.
    if (fRowsReloaded) {
        item = VisibleRowAt(row);
        if (!item)
            return;
        wasSelected = IsSelected(item);
    }
    bool doubleClick = false;
    if (details)
        details->Get("doubleclick", &doubleClick);
    if (doubleClick || !wasSelected) {
        fRowsReloaded = false;
        if (!_UpdateSelection(row, where, modifiers, doubleClick, button) || fRowsReloaded || !VisibleRowAt(row))
            return;
        item = VisibleRowAt(row);
    } else {
        fAnchor = item;
        DeferClick(row, where);
    }
    if (!doubleClick)
        PressCell(row, where, button, modifiers, details, wasSelected);
}

// Hands a single press on to the cell under it; a text cell may become the
// control that takes the focus after a pause.
bool PF_Table::PressCell(int row, PF_Point where, int button, unsigned int modifiers, PF_Message* details,
                         bool wasSelected)
{
    int j = -1;
    for (int k = 0; k < PreparedRowCount(); ++k) {
        if (PreparedRowIndex(k) == row)
            j = k;
    }
    if (j < 0)
        return false;
    const PF_Point inContainer(where.x - fRowsArea.left, where.y - fRowsArea.top);
    PF_TableColumn* column = nullptr;
    PFTableRowView* view = nullptr;
    for (PF_TableColumn* candidate : fColumns) {
        PFTableRowView* v = candidate->RowViewAt(j);
        if (v && v->fCellView->Frame().Contains(inContainer)) {
            column = candidate;
            view = v;
            break;
        }
    }
    if (!view)
        return false;
    PF_TableItem* item = VisibleRowAt(row);
    if (button == 2 && fDelegate && IsInWindow()) {
        if (PF_Menu* menu = fDelegate->ContextMenuForItem(this, item->fObject, column)) {
            fDeferredRow = -1;
            // The menu takes the rest of the press, which must not drag or
            // select behind it.
            fMouseDownInRow = false;
            PF_Rect point(where.x, where.y, where.x, where.y);
            ViewToWnd(point);
            menu->Go(Layer()->Window(), PF_Point(point.left, point.top), 0);
            return true;
        }
    }
    SetMouseCaptureChild(fRowViewContainer);
    fRowViewContainer->SetMouseCaptureChild(view->fCellView);
    fRowViewContainer->SetButtonHeld(button, true);
    PF_View* widget = view->fCellView->Children().empty() ? nullptr : view->fCellView->Children().front();
    if (auto* picture = dynamic_cast<PF_StaticPicture*>(widget)) {
        // Only the picture's label edits; a press elsewhere goes to the cell.
        PF_TextControl* label = picture->TextField();
        PF_Point inLabel(where.x, where.y);
        if (label) {
            const PF_Rect mine = LayerFrame(), its = label->LayerFrame();
            inLabel = PF_Point(where.x + mine.left - its.left, where.y + mine.top - its.top);
        }
        const bool onLabel = label && inLabel.x >= 0 && inLabel.y >= 0 && inLabel.x < label->Width() &&
                             inLabel.y < label->Height();
        widget = onLabel ? label : nullptr;
    }
    auto* text = dynamic_cast<PF_TextControl*>(widget);
    if (text && !text->HasFocus()) {
        bool qualifies = wasSelected;
        if (!fEditOnlySelected) {
            fAnchor = item;
            DeferClick(row, where);
            qualifies = true;
        }
        if (qualifies && fSelection.size() == 1 && (!fDelegate || fDelegate->CanEditItem(this, where, item->fObject))) {
            fPendingEdit = text;
            fPendingEditObject = item->fObject;
        }
        return true;
    }
    // A field being edited takes the press to select its text: the rows
    // neither drag nor select under it.
    if (text)
        fMouseDownInRow = false;
    const PF_Point inCell(inContainer.x - view->fCellView->Frame().left, inContainer.y - view->fCellView->Frame().top);
    view->fCellView->_OnMouseDown(inCell, button, modifiers, details);
    return true;
}

void PF_Table::_OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    fCellToolTip = "";
    const bool held = IsMouseButtonHeld();
    if (!held && !(fDelegate && fDelegate->DisplaysTooltipsForCells(this))) {
        SetToolTip("");
        PF_View::_OnMouseMove(where, modifiers, details);
        return;
    }
    if (fMouseDownInRow && fAnchor && !fAnchor->fObject)
        fAnchor = nullptr;
    int button = 0;
    if (details)
        details->Get("button", &button);
    const bool leftRow = where.y < fPressedRowRect.top || where.y > fPressedRowRect.bottom || where.x < 0 ||
                         where.x > Width() + 1;
    // The data source may close what holds the table as the drag is asked
    // for or begins: nothing of the table is touched after it went.
    const PF_DeletionWatch self(this);
    if (fMouseDownInRow && fAnchor && fDataSource && leftRow && !PF_Wnd::fCurDragData && button != 0) {
        const bool wanted = fDataSource->WantsBeginDrag(this, modifiers, where, button, fAnchor->fObject);
        if (self.Gone())
            return;
        if (wanted && IsInWindow()) {
            PF_Rect point(where.x, where.y, where.x, where.y);
            ViewToWnd(point);
            Layer()->Window()->HandleBeginDrag(this, PF_Point(point.left, point.top), modifiers, details);
            if (self.Gone())
                return;
            PF_View::_OnMouseMove(where, modifiers, details);
            return;
        }
    }
    PF_Rect rowRect;
    const int row = RowAtPoint(where, rowRect);
    if (row < 0) {
        if (fCellToolTip.IsEmpty() && !ToolTip().IsEmpty())
            SetToolTip("");
    } else if (fMouseDownInRow) {
        const bool outsideBand = where.y < fPressedRowRect.top || where.y > fPressedRowRect.bottom;
        // Once per row entered: with Command held the rule toggles the row,
        // and every small move within it would toggle it again.
        if (!PF_Wnd::fCurDragData && outsideBand && row != fDragSelectedRow) {
            fDragSelectedRow = row;
            const int deferred = TakeDeferredRow();
            if (deferred >= 0 && !_UpdateSelection(deferred, fDeferredPoint, modifiers, false, button))
                return;
            if (!_UpdateSelection(row, where, modifiers, false, button))
                return;
        }
        if (AutoScrollStep(where.y)) {
            Redraw();
            if (fAutoScrollTimer == 0 && IsInWindow()) {
                fTimerWindow = Layer()->Window();
                fAutoScrollTimer = fTimerWindow->SetTimer(fAutoScrollPeriod, this, 0, _OnAutoScrollTimer);
            }
        }
    } else if (!held) {
        ShowCellToolTip(row, where);
    }
    PF_View::_OnMouseMove(where, modifiers, details);
}

void PF_Table::ShowCellToolTip(int row, PF_Point where)
{
    if (gFocusedTextControl && gFocusedTextControl->Layer() == Layer()) {
        PF_Rect field = gFocusedTextControl->LayerFrame();
        const PF_Rect mine = LayerFrame();
        if (field.Contains(PF_Point(where.x + mine.left, where.y + mine.top)))
            return;
    }
    int start = 0;
    const int columnIndex = ColumnAtX(where.x, &start);
    PF_TableColumn* column = ColumnAt(columnIndex);
    int j = -1;
    for (int k = 0; k < PreparedRowCount(); ++k) {
        if (PreparedRowIndex(k) == row)
            j = k;
    }
    PF_BaseWidget* widget = column ? column->WidgetAt(j) : nullptr;
    if (widget) {
        const PF_Rect cell = column->RowViewAt(j)->fCellView->Frame();
        const PF_Point inCell(where.x - fRowsArea.left - cell.left, where.y - fRowsArea.top - cell.top);
        if (widget->Frame().Contains(inCell)) {
            fCellToolTip = "";
            fDelegate->ToolTipForItem(this, VisibleRowAt(row)->fObject, column, fCellToolTip);
            if (!fCellToolTip.IsEmpty()) {
                SetToolTip(fCellToolTip.Buffer());
                _DisplayToolTipIfNeeded(where);
                return;
            }
        }
    }
    SetToolTip("");
}

void PF_Table::DeferClick(int row, PF_Point where)
{
    fDeferredRow = row;
    fDeferredObject = VisibleRowAt(row)->fObject;
    fDeferredPoint = where;
}

// Rows reloaded or sorted while the button was down moved the pressed row:
// it is found again by its object, and the click dropped when it went.
int PF_Table::TakeDeferredRow()
{
    const int row = std::exchange(fDeferredRow, -1);
    if (row < 0)
        return -1;
    const PF_TableItem* item = VisibleRowAt(row);
    return item && item->fObject == fDeferredObject ? row : RowForItem(fDeferredObject);
}

void PF_Table::KillTimer(unsigned int& id)
{
    if (id != 0 && fTimerWindow)
        fTimerWindow->KillTimer(id);
    id = 0;
}

bool PF_Table::QualifiesForDelayedEdit(PF_Point where) const
{
    PF_TextControl* edit = fPendingEdit;
    const PF_Rect mine = LayerFrame();
    PF_Rect r = edit->LayerFrame();
    r = PF_Rect(r.left - mine.left, r.top - mine.top, r.right - mine.left, r.bottom - mine.top);
    const PF_Point inEdit(where.x - r.left, where.y - r.top);
    if (inEdit.x < 0 || inEdit.y < 0 || inEdit.x > edit->Width() || inEdit.y > edit->Height())
        return false;
    const int w = Frame().right - Frame().left, h = Frame().bottom - Frame().top;
    if (r.left >= 0 && r.right <= w && r.top >= 0 && r.bottom <= h)
        return true;
    if (r.top <= 0 || r.bottom >= h)
        return false;
    const int left = r.left <= 1 ? 2 : r.left;
    const int right = r.right > w - 2 ? w - 2 : r.right;
    return left < right && right - left + 1 >= kMinimumVisibleEditWidth;
}

void PF_Table::_OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    fMouseDownInRow = false;
    fReleasedRow = -1;
    KillTimer(fAutoScrollTimer);
    if (!fRowsArea.Contains(where)) {
        fPendingEdit = nullptr;
        PF_View::_OnMouseUp(where, button, modifiers, details);
        return;
    }
    PF_Rect rowRect;
    const int row = RowAtPoint(where, rowRect);
    fReleasedRow = row;
    if (button == 1 && modifiers == 0 && fPendingEdit) {
        if (QualifiesForDelayedEdit(where) && IsInWindow()) {
            fTimerWindow = Layer()->Window();
            KillTimer(fDelayedFocusTimer);
            fDelayedFocusTimer = fTimerWindow->SetTimer(kDelayedFocusSeconds, this, 0, _OnDelayedTextFocusTimer);
            fDeferredRow = -1;
            EndPress(button);
            return;
        }
        fPendingEdit = nullptr;
    }
    const int deferred = TakeDeferredRow();
    if (deferred >= 0 && !_UpdateSelection(deferred, fDeferredPoint, modifiers, false, button))
        return;
    if (fOutline && fFilter.IsEmpty() && row >= 0 && fDisclosurePressed) {
        fDisclosurePressed = false;
        int start = 0;
        const int columnIndex = ColumnAtX(where.x, &start);
        PF_TableItem* item = VisibleRowAt(row);
        if (columnIndex >= 0 && _PointInDisclosureRect(where, row, columnIndex, CellRect(start, columnIndex, rowRect), item)) {
            const PF_DeletionWatch self(this);
            ExpandItem(item->fObject, !item->fExpanded, modifiers == PF_Modifier::Option);
            if (self.Gone())
                return;
            EndPress(button);
            fPendingEdit = nullptr;
            return;
        }
    }
    fDisclosurePressed = false;
    fPendingEdit = nullptr;
    PF_View::_OnMouseUp(where, button, modifiers, details);
}

// A release the table takes itself: the press routing of the table and its
// row-view container is reset as the base release would.
void PF_Table::EndPress(int button)
{
    for (PF_View* view : {static_cast<PF_View*>(this), fRowViewContainer}) {
        view->SetButtonHeld(button, false);
        if (!view->IsMouseButtonHeld())
            view->SetMouseCaptureChild(nullptr);
    }
}

void PF_Table::_OnDelayedTextFocusTimer(PF_Handler* handler, unsigned int id)
{
    auto* table = static_cast<PF_Table*>(handler);
    if (!table || id != table->fDelayedFocusTimer)
        return;
    table->KillTimer(table->fDelayedFocusTimer);
    PF_TextControl* edit = table->fPendingEdit;
    table->fPendingEdit = nullptr;
    // Only the row pressed, still selected alone, edits: a key or a script
    // that moved the selection meanwhile would have the typing rename it.
    const auto& selection = table->fSelection;
    if (!edit || !table->fTimerWindow || selection.size() != 1 ||
        selection.front()->fObject != table->fPendingEditObject)
        return;
    PF_Rect pointer(table->fTimerWindow->LastMousePoint().x, table->fTimerWindow->LastMousePoint().y, 0, 0);
    edit->WndToView(pointer);
    const bool inside = pointer.left >= 0 && pointer.top >= 0 && pointer.left <= edit->Width() &&
                        pointer.top <= edit->Height();
    if (inside && edit->AcceptsFocus() && edit->Layer())
        edit->Layer()->SetFocus(edit);
}

// The focus may wait for the widget itself or for a field inside it (the
// label of a picture cell), which goes with it.
void PF_Table::_CellWidgetGoes(const PF_BaseWidget* widget)
{
    const PF_View* waiting = fPendingEdit;
    while (waiting && waiting != widget)
        waiting = waiting->Parent();
    if (!widget || !waiting)
        return;
    fPendingEdit = nullptr;
    KillTimer(fDelayedFocusTimer);
}

// --- Keys ---

bool PF_Table::TextControlFocused() const
{
    return gFocusedTextControl != nullptr;
}

void PF_Table::OnKeyUp(int, unsigned int, int) {}

void PF_Table::MoveSelectionTo(PF_TableItem* item, int direction)
{
    const PF_DeletionWatch self(this);
    if (!MayChangeOrDrop(self))
        return;
    ClearSelection();
    AddToSelection(item);
    fAnchor = item;
    fExtensionDirection = direction;
    _ScrollRowIntoView(item->fVisibleRowIndex, false);
    if (NotifyChanged(false))
        Redraw();
}

void PF_Table::HandleArrow(bool down, unsigned int modifiers)
{
    if (fSelection.empty())
        return;
    const int step = down ? 1 : -1;
    PF_TableItem* edge = down ? fSelection.back() : fSelection.front();
    const int edgeRow = edge->fVisibleRowIndex;
    auto nextAcceptable = [&](int from) -> PF_TableItem* {
        for (int r = from + step; r >= 0 && r < CountVisibleRows(); r += step) {
            if (CanSelect(VisibleRowAt(r), kNoPoint, 0))
                return VisibleRowAt(r);
        }
        return nullptr;
    };
    const int shrinking = down ? 1 : -1;  // the direction the last Shift+arrow grew towards
    const PF_DeletionWatch self(this);
    if ((modifiers & PF_Modifier::Shift) && fMultipleSelection) {
        if (fExtensionDirection == shrinking && fSelection.size() >= 2) {
            if (!MayChangeOrDrop(self))
                return;
            PF_TableItem* dropped = down ? fSelection.front() : fSelection.back();
            RemoveFromSelection(dropped);
            _ScrollRowIntoView(down ? edgeRow : dropped->fVisibleRowIndex, false);
            fAnchor = fSelection.empty() ? nullptr : (down ? fSelection.front() : fSelection.back());
            if (NotifyChanged(false))
                Redraw();
            return;
        }
        PF_TableItem* next = nextAcceptable(edgeRow);
        if (!next)
            return;
        if (!MayChangeOrDrop(self))
            return;
        AddToSelection(next);
        fAnchor = next;
        fExtensionDirection = -shrinking;
        _ScrollRowIntoView(next->fVisibleRowIndex, false);
        if (NotifyChanged(false))
            Redraw();
        return;
    }
    const bool atEnd = down ? edgeRow == CountVisibleRows() - 1 : edgeRow == 0;
    PF_TableItem* target = atEnd ? edge : nextAcceptable(edgeRow);
    if (!target)
        return;
    MoveSelectionTo(target, -shrinking);
}

void PF_Table::ScrollBy(int value)
{
    if (!fVScroll || TextControlFocused())
        return;
    fVScroll->SetValue(value, true, true);
    Redraw();
}

void PF_Table::DeleteSelectedRows()
{
    if (!fDataSource || TextControlFocused() || fSelection.empty())
        return;
    const bool wasSuspended = fDrawingSuspended;
    fDrawingSuspended = true;
    const int anchorRow = AnchorRow();
    bool deleted = false;
    // Walked by object: a data source that removes or reloads rows itself
    // while deleting frees the rows, and only rows still shown and selected
    // are deleted further.
    std::vector<PF_Object*> chosen;
    for (PF_TableItem* item : fSelection)
        chosen.push_back(item->fObject);
    // Deleting what the table shows may close the panel that holds it.
    const PF_DeletionWatch self(this);
    for (PF_Object* object : chosen) {
        PF_TableItem* item = ItemForObject(object);
        if (!item || !IsSelected(item) || !fDataSource->IsItemDeletable(this, object))
            continue;
        NotifyMayChange();
        if (self.Gone())
            return;
        fDataSource->DeleteItem(this, object);
        if (self.Gone())
            return;
        deleted = true;
        if (PF_TableItem* still = ItemForObject(object))
            RemoveTableItemAt(still->fRowIndex);
    }
    if (deleted) {
        // The selection's notices may close what holds the table, and the table with it.
        const PF_DeletionWatch self(this);
        if (!RebuildVisibleRows())
            return;
        _UpdateDisplayGeometry();
        const bool forced = _ForceSelection(anchorRow);
        if (self.Gone() || (!forced && !NotifyChanged(false)))
            return;
    }
    GuardedRedraw(wasSuspended);
}

void PF_Table::ExpandSelectedRows(bool expand)
{
    if (!fOutline || TextControlFocused() || !fFilter.IsEmpty())
        return;
    std::vector<PF_Object*> announced;
    // Walked by object: a delegate that reloads the rows when it hears of one
    // expansion frees the rows of the others.
    std::vector<PF_Object*> selected;
    for (PF_TableItem* item : fSelection)
        selected.push_back(item->fObject);
    // The owner may close what holds the table as it hears of an expansion.
    const PF_DeletionWatch self(this);
    for (PF_Object* object : selected) {
        PF_TableItem* item = ItemForObject(object);
        if (!item || !item->fExpandable)
            continue;
        if (fDelegate)
            fDelegate->WillExpandOrCollapseItem(this, object, expand);
        if (self.Gone())
            return;
        // Every announcement is answered, even for a row gone meanwhile.
        announced.push_back(object);
        item = ItemForObject(object);
        if (!item)
            continue;
        item->fExpanded = expand;
        // Loading renumbers the rows below, so the row index already counts
        // the children loaded above it.
        if (expand)
            LoadChildren(item, item->fRowIndex + 1);
    }
    if (!RebuildVisibleRows(&announced, expand))
        return;
    _UpdateDisplayGeometry();
    Redraw();
}

void PF_Table::TypeSelect(int key)
{
    if (fTypeSelectWatch.IsRunning() && fTypeSelectWatch.ElapsedTime() > kTypeSelectPause) {
        fTypeSelectText = "";
        fTypeSelectRow = -1;
    }
    // The typed character as the UTF-8 the names are written in.
    std::string typed = UTF8OfCodePoint(static_cast<UTF32>(static_cast<unsigned>(key)));
    LowerAscii(typed);
    fTypeSelectText += typed.c_str();
    PF_TableColumn* column = fHeaderBar ? fHeaderBar->ColumnAt(fHeaderBar->ActiveTab()) : ColumnAt(0);
    const std::string wanted = fTypeSelectText.Buffer();
    const int start = fTypeSelectRow >= 0 && fTypeSelectRow < CountVisibleRows() ? fTypeSelectRow : 0;
    for (int r = start; r < CountVisibleRows(); ++r) {
        const char* text = fDelegate->TypeSelectStringForItemInColumn(this, column, VisibleRowAt(r)->fObject);
        std::string candidate = text ? std::string(text).substr(0, wanted.size()) : std::string();
        LowerAscii(candidate);
        if (candidate == wanted) {
            const PF_DeletionWatch self(this);
            SelectItem(VisibleRowAt(r)->fObject, false, true);
            if (self.Gone())
                return;
            _ScrollRowIntoView(r, false);
            fTypeSelectRow = r;
            break;
        }
    }
    fTypeSelectWatch.Start();
}

void PF_Table::SelectAll()
{
    if (TextControlFocused() || !fSelectionEnabled)
        return;
    const PF_DeletionWatch self(this);
    NotifyMayChange();
    if (self.Gone())
        return;
    ClearSelection();
    fAnchor = nullptr;
    for (PF_TableItem* item : fVisible) {
        if (CanSelect(item, kNoPoint, 0)) {
            fSelection.push_back(item);
            fAnchor = item;
        }
    }
    Redraw();
    NotifyChanged(false);
}

void PF_Table::OnKeyDown(int key, unsigned int modifiers, int)
{
    switch (key) {
    case PF_Key::Down:
    case PF_Key::Up:
        HandleArrow(key == PF_Key::Down, modifiers);
        return;
    case PF_Key::PageDown:
        if (fVScroll)
            ScrollBy(fVScroll->Value() + fVScroll->PageStep());
        return;
    case PF_Key::PageUp:
        if (fVScroll)
            ScrollBy(fVScroll->Value() - fVScroll->PageStep());
        return;
    case PF_Key::End:
        if (fVScroll)
            ScrollBy(fVScroll->GetRange().y);
        return;
    case PF_Key::Home:
        ScrollBy(0);
        return;
    case PF_Key::Delete:
    case PF_Key::Backspace:
        DeleteSelectedRows();
        return;
    case PF_Key::Right:
    case PF_Key::Left:
        ExpandSelectedRows(key == PF_Key::Right);
        return;
    default:
        break;
    }
    if ((modifiers & PF_Modifier::Command) && key == 'a') {
        SelectAll();
        return;
    }
    if (fTypeSelect && !(modifiers & PF_Modifier::Command) && fDelegate && !TextControlFocused() && IsCharacter(key))
        TypeSelect(key);
}

// --- Wheel ---

void PF_Table::OnMouseWheel(float distance, PF_Point, unsigned int, PF_Message* details)
{
    if (TextControlFocused() || (!fVScroll && !fHScroll))
        return;
    if (fVScroll && distance != 0 && !std::isnan(distance)) {
        const int step = fVScroll->LineStep();
        fVScroll->SetValueWithMessage(fVScroll->Value() + (distance > 0 ? -step : step), true, true);
    }
    if (fHScroll && details) {
        float horizontal = 0;
        details->Get("wheelHorizontalDistance", &horizontal);
        bool trackpad = false;
        details->Get("trackpadEvent", &trackpad);
        if (!trackpad)
            horizontal = -horizontal;
        if (horizontal != 0 && !std::isnan(horizontal)) {
            const int step = 2 * fHScroll->LineStep();
            fHScroll->SetValueWithMessage(fHScroll->Value() + (horizontal > 0 ? -step : step), true, true);
        }
    }
}
