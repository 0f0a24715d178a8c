// PF_Table's drag and drop: the selection dragged out with a picture of the
// pressed row, drop positions between and onto rows, the drop highlight,
// auto-scroll near the edges and moving rows after a drop.
#include "pf_table.h"

#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_drag.h"
#include "pf_dragdata.h"
#include "pf_dragiteminfo.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_scrollbar.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableitem.h"
#include "pf_tableuidelegate.h"
#include "pf_wnd.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Depth in pixels of the strips at the top and bottom of the rows area. With the area running from
// y 20 to 219, y below 24 steps up and y above 215 steps down.
constexpr int kAutoScrollZone = 4;
constexpr int kDragImageOffset = 16;  // the picture starts this far right of the pointer

// Compares the addresses as integers, since a plain < on pointers to unrelated objects has no
// specified order. MoveItems restores this order in fLookup after adding rows to it.
bool ByObjectAddress(const PF_TableItem* a, const PF_TableItem* b)
{
    return reinterpret_cast<uintptr_t>(a->fObject) < reinterpret_cast<uintptr_t>(b->fObject);
}

// The walk starts at the parent, so a selected row does not count as its own ancestor.
bool DescendsFromAny(const PF_TableItem* item, const std::vector<PF_TableItem*>& selected)
{
    for (const PF_TableItem* up = item->fParent; up; up = up->fParent) {
        if (std::find(selected.begin(), selected.end(), up) != selected.end())
            return true;
    }
    return false;
}

}  // namespace

// Takes off the layer's origin in the window and then lets LayerToView do the rest. Without a
// layer the point stays as it came.
void PF_Table::ConvertFromWindow(PF_Point& where) const
{
    const PF_Layer* layer = Layer();
    if (!layer)
        return;
    where = PF_Point(where.x - layer->Frame().left, where.y - layer->Frame().top);
    LayerToView(where);
}

// --- Dragging rows out ---

bool PF_Table::DragSourceBeginDrag(PF_Point where, unsigned flags, PF_DragData** outData)
{
    if (!outData)
        return false;
    *outData = nullptr;
    // An empty selection means there is nothing to drag; past this point rows holds at least one
    // entry.
    if (!IsInWindow() || !fDataSource || fSelection.empty())
        return false;
    // A copy is sorted, so the order of fSelection itself stays untouched.
    std::vector<PF_TableItem*> rows = fSelection;
    std::sort(rows.begin(), rows.end(), [](const PF_TableItem* a, const PF_TableItem* b) { return a->fRowIndex < b->fRowIndex; });
    std::vector<PF_Object*> objects;
    // A row with a selected ancestor is left out, because the ancestor stands for its whole
    // subtree. With A, its child A1 and B selected, the source gets A and B.
    for (PF_TableItem* row : rows) {
        if (rows.size() == 1 || !DescendsFromAny(row, rows))
            objects.push_back(row->fObject);
    }
    PF_Point local = where;
    ConvertFromWindow(local);
    // A source may close the panel that holds this table from any of its
    // calls: nothing of the table is touched after it went.
    const PF_DeletionWatch self(this);
    const bool begun = fDataSource->BeginDrag(this, local, flags, objects, outData);
    if (self.Gone()) {
        *outData = nullptr;
        return false;
    }
    if (!begun || !*outData)
        return false;
    // A picture supplied by the source wins. Otherwise the anchor row must be a shown one, since
    // the picture is cut from its place on screen. The count passed on is that of the dragged
    // objects, not of the selected rows.
    if (!(*outData)->fDragImage && fAnchor && fAnchor->fVisibleRowIndex >= 0)
        MakeDragImage(*outData, where, static_cast<int>(objects.size()));
    (*outData)->fOwner = this;
    fPendingEdit = nullptr;
    return true;
}

// The data gets a pointer to the table's own fDragImage, not a copy: the table must outlive the
// use of it, and the next drag picture overwrites it. When a step fails the method returns early
// and the drag goes on without a picture.
void PF_Table::MakeDragImage(PF_DragData* data, PF_Point where, int count)
{
    const int row = fAnchor->fVisibleRowIndex;
    PF_Rect r = RectForRow(row);
    // The picture comes from what the container currently shows, so a row that is partly out of
    // view is scrolled in first. Scrolling moves the row, hence its rectangle is taken again.
    if (r.top < fRowsArea.top || r.bottom > fRowsArea.bottom) {
        _ScrollRowIntoView(row, false);
        r = RectForRow(row);
    }
    // Trims the row's edges and the strip a vertical bar may cover. A row from (0, 40) to (200,
    // 60) with a bar 15 wide gives (1, 42) to (182, 58).
    PF_Rect picture(r.left + 1, r.top + 2, r.right - 3 - (fVScroll ? fVScroll->Width() : 0), r.bottom - 2);
    PF_image* source = fRowViewContainer->ViewImage();
    if (!source || picture.right < picture.left || picture.bottom < picture.top)
        return;
    const int scale = std::max(1, PixelScale());
    // The container's image starts at the rows area's corner, so that corner is subtracted before
    // cutting.
    const PF_Rect inContainer(picture.left - fRowsArea.left, picture.top - fRowsArea.top, picture.right - fRowsArea.left,
                              picture.bottom - fRowsArea.top);
    // Right and bottom edges are inclusive: one is added before scaling and taken off after it. At
    // scale 2, pixels 10 to 19 become 20 to 39, so 10 pixels turn into 20.
    const PF_Rect scaled(inContainer.left * scale, inContainer.top * scale, (inContainer.right + 1) * scale - 1,
                         (inContainer.bottom + 1) * scale - 1);
    PF_image part;
    if (PF_ImageOps::FillImage(source, scaled, &part, true) != 0)
        return;
    if (fDragImage.Initialize(part.fWidth, part.fHeight, 32) != PF_BaseImage::kOK)
        return;
    PF_ImageOps::Blit(&part, &fDragImage, 0, 0);
    // A drag of files gets its count from the window, which counts the files.
    if (count > 1 && data->fBadge && data->fType != PF_DragData::kFileNames) {
        PF_BaseImage* badged = nullptr;
        PF_Drag::AddItemCountBadgeToDragImage(count, &fDragImage, scale, &badged);
        // Takes ownership of whatever the badge call handed back, so it is freed on leaving the
        // block. If nothing came back, the picture stays without a badge.
        std::unique_ptr<PF_BaseImage> owned(badged);
        if (owned) {
            if (owned->fPixels)
                fDragImage = *owned;
            else
                fDragImage.Free();
        }
    }
    data->fDragImage = &fDragImage;
    const int width = picture.right - picture.left, height = picture.bottom - picture.top;
    // Uses the point as it was passed in, in window coordinates, not the converted one.
    data->fDragImageFrame = PF_Rect(where.x + kDragImageOffset, where.y, where.x + kDragImageOffset + width,
                                    where.y + height);
}

// One line step up or down when y lies in a zone at the rows area's edge.
bool PF_Table::AutoScrollStep(int y)
{
    if (!fAutoScroll || !fVScroll)
        return false;
    // At value 0 there is nothing left to scroll up to, so no step is reported and the timer
    // callback ends its timer.
    if (y < fRowsArea.top + kAutoScrollZone && fVScroll->Value() != 0) {
        fVScroll->SetValue(fVScroll->Value() - fVScroll->LineStep(), true, true);
        return true;
    }
    if (y > fRowsArea.bottom - kAutoScrollZone) {
        fVScroll->SetValue(fVScroll->Value() + fVScroll->LineStep(), true, true);
        return true;
    }
    return false;
}

void PF_Table::DragSourceDragMoved(PF_Point where, PF_DragData* data)
{
    if (!fDataSource)
        return;
    PF_Point local = where;
    ConvertFromWindow(local);
    // The source may delete the table from DragMoved, so the watch is set up before the call and
    // asked before any member is read again.
    const PF_DeletionWatch self(this);
    fDataSource->DragMoved(this, local, data);
    if (self.Gone())
        return;
    // Contains is tested first, so a pointer outside the rows area causes no step from here. Once
    // the timer runs, its callback takes over and has no such test.
    if (!fRowsArea.Contains(local) || !AutoScrollStep(local.y))
        return;
    Redraw();
    // A running timer is left alone, so repeated moves inside the zone do not stack timers. The
    // window is remembered because the callback asks it for the pointer position.
    if (fAutoScrollTimer == 0 && IsInWindow()) {
        fTimerWindow = Layer()->Window();
        fAutoScrollTimer = fTimerWindow->SetTimer(fAutoScrollPeriod, this, 0, _OnAutoScrollTimer);
    }
}

void PF_Table::DragSourceEndDrag(PF_Point where, PF_DragData* data, int result)
{
    // The timer and the deferred row are dealt with before the source is called, even if there is
    // no source. EndDrag comes last, so nothing of the table is touched after it.
    KillTimer(fAutoScrollTimer);
    fDeferredRow = -1;
    if (!fDataSource)
        return;
    PF_Point local = where;
    ConvertFromWindow(local);
    fDataSource->EndDrag(this, local, data, result);
}

void PF_Table::_OnAutoScrollTimer(PF_Handler* handler, unsigned int id)
{
    auto* table = static_cast<PF_Table*>(handler);
    // The id must be that of the current auto-scroll timer, so a call for another timer does
    // nothing.
    if (!table || id != table->fAutoScrollTimer || !table->fTimerWindow)
        return;
    PF_Point pointer = table->fTimerWindow->LastMousePoint();
    table->ConvertFromWindow(pointer);
    // The pointer may lie beyond the rows area here: above the top edge also counts as the top
    // zone, so scrolling goes on while the pointer is held outside. When no step is possible the
    // timer ends.
    if (table->AutoScrollStep(pointer.y)) {
        table->Redraw();
        return;
    }
    table->KillTimer(table->fAutoScrollTimer);
}

// --- Where a drop lands ---

bool PF_Table::_GetDropOperationAndItem(PF_Point where, PF_TableItem** next, PF_TableItem** previous, int& operation)
{
    *next = *previous = nullptr;
    PF_Rect r;
    const int row = RowAtPoint(where, r);
    // Inside the rows area but on no row: next and previous both stay null, which
    // _GetDropTargetInfo passes on as no reference and no parent.
    if (row < 0) {
        if (!fRowsArea.Contains(where))
            return false;
        operation = kDropBetween;  // the end of the table
        return true;
    }
    const int height = r.bottom - r.top + 1;
    PF_TableItem* item = VisibleRowAt(row);
    PF_TableItem* above = VisibleRowAt(row - 1);
    PF_TableItem* below = VisibleRowAt(row + 1);
    operation = kDropBetween;
    // An expandable row has three zones. With top 100 and bottom 120 the height is 21 and a
    // quarter is 5: up to 105 drops above the row, from 115 below it, and 106 to 114 onto it.
    if (item->fExpandable) {
        const int quarter = height / 4;
        if (where.y <= r.top + quarter) {
            *previous = above;
            *next = item;
        } else if (where.y >= r.bottom - quarter) {
            *previous = item;
            *next = below;
        } else {
            // For a drop onto a row, next is the row itself; _GetDropTargetInfo makes it the
            // parent.
            operation = kDropOnto;
            *previous = above;
            *next = item;
        }
        return true;
    }
    // Other rows have no zone for dropping onto them and split in half. With top 100 and height
    // 21, y up to 110 means above and the rest below.
    if (where.y <= r.top + height / 2) {
        *previous = above;
        *next = item;
    } else {
        *previous = item;
        *next = below;
    }
    return true;
}

// Turns the neighbours of a drop position into what the data source is asked: a parent, a
// reference row and whether the drop goes before that row. A parent without a reference means into
// the parent; neither of them means the table as a whole.
void PF_Table::_GetDropTargetInfo(int operation, PF_Point where, PF_TableItem* next, PF_TableItem* previous,
                                  PF_TableItem** reference, PF_TableItem** parent, bool& before)
{
    *reference = *parent = nullptr;
    before = false;
    // Tells whether the source says that the dragged items all come from the given container.
    // Without a source the answer is no.
    auto fromContainer = [this](PF_TableItem* container, PF_TableItem* item) {
        return fDataSource && fDataSource->DragItemsAreAllFromContainer(container->fObject, item->fObject);
    };
    if (operation == kDropOnto) {
        if (next) {
            *parent = next;
        } else if (previous && !previous->fParent) {
            *reference = previous;
        } else if (previous) {
            PF_TableItem* q = previous->fParent;
            if (fromContainer(q, previous)) {
                *reference = q;
                *parent = q->fParent;
            } else {
                *reference = previous;
                *parent = q;
            }
        }
        return;
    }
    // The gap lies between two levels, for example the last child of A above and the top-level row
    // B below. If B starts at y 120, y 119 drops after the child inside A and y 120 drops before
    // B.
    if (next && previous && next->fParent != previous->fParent) {
        if (next->fVisibleRowIndex < 0)
            return;
        const PF_Rect r = RectForRow(next->fVisibleRowIndex);
        if (where.y < r.top) {
            *reference = previous;
        } else {
            *reference = next;
            before = true;
        }
        *parent = (*reference)->fParent;
        return;
    }
    // Nothing above means the top of the table, so the drop goes before the first row. With no row
    // on either side all results stay empty.
    if (!previous) {
        if (next) {
            *reference = next;
            *parent = next->fParent;
            before = true;
        }
        return;
    }
    if (!next) {
        PF_TableItem* q = previous->fParent;
        // Items that already belong to the last row's parent are offered a place outside it:
        // reference and parent both stay null.
        if (q && fromContainer(q, previous)) {
            before = true;
            return;
        }
        // The last few pixels of the last row mean the end of the table instead of a place after
        // the row in its parent. With the bottom at 120, y up to 114 names the row, and 115 and
        // below leave reference and parent null.
        if (previous->fVisibleRowIndex < 0 || where.y <= RectForRow(previous->fVisibleRowIndex).bottom - 6) {
            *reference = previous;
            *parent = q;
        }
        return;
    }
    *reference = next;
    *parent = next->fParent;
    // Both neighbours share a parent here, so the gap is named by the lower one.
    before = true;
}

void PF_Table::SetDropHighlight(int operation, PF_TableItem* item, PF_TableItem* parent)
{
    // Asked for each move of a drag, so an unchanged highlight must not cause another redraw.
    if (operation == fDropOperation && item == fDropItem && parent == fDropParent)
        return;
    fDropOperation = operation;
    fDropItem = item;
    fDropParent = parent;
    Redraw();
}

void PF_Table::ClearDropHighlight()
{
    // The row pointers are dropped even if no highlight was showing, but the table is redrawn just
    // when one was.
    fDropItem = fDropParent = nullptr;
    if (fDropOperation != kNoDrop) {
        fDropOperation = kNoDrop;
        Redraw();
    }
}

// The data source's answer for the drop position under the point (0: none);
// the highlight follows it. A drag that allows no operation is refused: the
// window asks so once more when the drag leaves it.
int PF_Table::AskDropPosition(const PFDragItemInfo& info, PF_Point where, unsigned modifiers, bool validate)
{
    // Noted before the checks below, so that a position they refuse still counts as asked and
    // DropTargetDoDrop does not work it out anew at the same point.
    if (validate)
        fValidatedDrop = ValidatedDrop {true, where};
    PF_TableItem *next = nullptr, *previous = nullptr;
    int operation = kNoDrop;
    // While a filter is set no position is offered. The position is worked out last, once the
    // cheaper tests have passed.
    if (!fDataSource || info.fOperations == 0 || !fFilter.IsEmpty() || !fRowsArea.Contains(where) ||
        !_GetDropOperationAndItem(where, &next, &previous, operation)) {
        ClearDropHighlight();
        return 0;
    }
    PF_TableItem *reference = nullptr, *parent = nullptr;
    bool before = false;
    _GetDropTargetInfo(operation, where, next, previous, &reference, &parent, before);
    PF_Object* parentObject = parent ? parent->fObject : nullptr;
    PF_Object* referenceObject = reference ? reference->fObject : nullptr;
    // The source may replace the parent, the reference and the side; these copies show afterwards
    // whether it did.
    const bool beforeAsked = before;
    PF_Object* const parentAsked = parentObject;
    PF_Object* const referenceAsked = referenceObject;
    // Cleared right before the call, so that a set flag afterwards means the rows were reloaded
    // during it. The row pointers found above may then be stale.
    fRowsReloaded = false;
    const PF_DeletionWatch self(this);
    const int answer = validate ? fDataSource->ValidateDrop(this, where, modifiers, &parentObject, &referenceObject, before, info)
                                : fDataSource->DragOpForItem(this, where, modifiers, &parentObject, &referenceObject, before, info);
    if (self.Gone())
        return answer;
    // Stores the source's final answer and target. DropTargetDoDrop hands exactly these to
    // AcceptDrop if the drop comes at the same point.
    if (validate)
        fValidatedDrop = ValidatedDrop {true, where, answer, parentObject, referenceObject, before};
    if (answer <= 0) {
        ClearDropHighlight();
        return answer;
    }
    // Rows the data source reloaded, removed or moved meanwhile are gone: its
    // objects are looked up afresh.
    const bool changed =
        fRowsReloaded || parentObject != parentAsked || referenceObject != referenceAsked || before != beforeAsked;
    if (!changed) {
        // A place after the last shown row but inside a parent has no row below to draw a line on,
        // so the parent is framed instead.
        if (reference && reference->fParent && !before && !next)
            SetDropHighlight(kDropOnto, nullptr, parent);
        else
            SetDropHighlight(operation, next, parent);
        return answer;
    }
    PF_TableItem* newReference = referenceObject ? ItemForObject(referenceObject) : nullptr;
    PF_TableItem* newParent = parentObject ? ItemForObject(parentObject) : nullptr;
    if (newReference && before) {
        SetDropHighlight(kDropBetween, newReference, newParent);
    } else if (newReference) {
        // A place after a row is drawn as a line on top of the next shown row. If there is none,
        // the parent is marked.
        PF_TableItem* after = VisibleRowAt(newReference->fVisibleRowIndex + 1);
        if (after && newReference->fVisibleRowIndex >= 0)
            SetDropHighlight(kDropBetween, after, newParent);
        else
            SetDropHighlight(kDropOnto, nullptr, newParent);
    } else if (newParent) {
        SetDropHighlight(kDropOnto, newParent, newParent);
    } else {
        // With neither item nor parent, _DrawDragHighlight draws the line under the last row.
        SetDropHighlight(kDropOnto, nullptr, nullptr);
    }
    return answer;
}

int PF_Table::DropTargetDragOpForPoint(const PFDragItemInfo& item, PF_Point where, unsigned flags)
{
    ConvertFromWindow(where);
    return AskDropPosition(item, where, flags, false);
}

bool PF_Table::DropTargetValidateDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags)
{
    ConvertFromWindow(where);
    return AskDropPosition(item, where, flags, true) != 0;
}

bool PF_Table::DropTargetDoDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags)
{
    ConvertFromWindow(where);
    fDropItem = nullptr;
    // Taking the stored validation also resets it, so it serves one drop at most. If the point
    // differs from the validated one, the position is worked out again below.
    const ValidatedDrop validated = std::exchange(fValidatedDrop, ValidatedDrop {});
    if (validated.fAsked && validated.fWhere.x == where.x && validated.fWhere.y == where.y)
        return DropWhereValidated(validated, item, flags);
    PF_TableItem *next = nullptr, *previous = nullptr;
    int operation = kNoDrop;
    if (!fDataSource || !fFilter.IsEmpty() || !fRowsArea.Contains(where) ||
        !_GetDropOperationAndItem(where, &next, &previous, operation)) {
        ClearDropHighlight();
        return false;
    }
    PF_TableItem *reference = nullptr, *parent = nullptr;
    bool before = false;
    _GetDropTargetInfo(operation, where, next, previous, &reference, &parent, before);
    // AcceptDrop may lead to the table's deletion; the result is kept in a local and the highlight
    // is cleared only if the table is still there.
    const PF_DeletionWatch self(this);
    const bool accepted = fDataSource->AcceptDrop(this, where, flags, parent ? parent->fObject : nullptr,
                                                  reference ? reference->fObject : nullptr, before, item);
    if (!self.Gone())
        ClearDropHighlight();
    return accepted;
}

// A refused drop is not taken; an accepted one lands where the data source
// left it, unless its rows went away meanwhile. The data source's owner may
// delete the table as it hears of the drop.
bool PF_Table::DropWhereValidated(const ValidatedDrop& validated, const PFDragItemInfo& item, unsigned flags)
{
    // A null parent or reference is a valid answer and counts as present. An object that no longer
    // has a row makes the whole drop refused.
    const bool live = (!validated.fParent || ItemForObject(validated.fParent)) &&
                      (!validated.fReference || ItemForObject(validated.fReference));
    const PF_DeletionWatch self(this);
    const bool accepted = fDataSource && validated.fAnswer > 0 && live &&
                          fDataSource->AcceptDrop(this, validated.fWhere, flags, validated.fParent,
                                                  validated.fReference, validated.fBefore, item);
    if (!self.Gone())
        ClearDropHighlight();
    return accepted;
}

void PF_Table::_DrawDragHighlight(PF_Graphics* graphics, PF_Rect rowRect, PF_TableItem* item, bool lastRow)
{
    if (!graphics)
        return;
    graphics->Push();
    graphics->SetPenWidth(2);
    graphics->SetColor(PF_ColorOps::HighlightColor);
    // The item has priority. The parent is marked when there is no item, as for a drop at the end
    // of a parent's rows.
    const PF_TableItem* marked = fDropItem ? fDropItem : fDropParent;
    const float left = float(rowRect.left), right = float(rowRect.right);
    const float top = float(rowRect.top), bottom = float(rowRect.bottom);
    if (marked && item == marked) {
        if (fDropOperation == kDropBetween) {
            graphics->DrawLine(left, top, right, top);
        } else {
            // The frame takes its sides from the rows area, so both stay in view when the row is
            // wider than the area or scrolled sideways.
            const float l = float(fRowsArea.left), r = float(fRowsArea.right);
            graphics->DrawLine(l, top, r, top);
            graphics->DrawLine(l, bottom, r, bottom);
            graphics->DrawLine(l, top, l, bottom);
            graphics->DrawLine(r, top, r, bottom);
        }
    } else if (!fDropItem && lastRow && item != fDropParent &&
               (!fVScroll || fVScroll->Value() == fVScroll->GetRange().y)) {
        // Drawn under the last painted row for a drop at the end. With a vertical bar it must be
        // scrolled fully down, or that row would not be the table's last one.
        graphics->DrawLine(left, bottom, right, bottom);
    }
    graphics->SetPenWidth(1);
    graphics->Pop();
}

// --- Moving rows after a drop ---

void PF_Table::MoveItems(const std::vector<PF_Object*>& objects, PF_Object*, bool before, PF_Object* reference)
{
    if (objects.empty())
        return;
    const PF_DeletionWatch self(this);
    // Observers may delete the table in here, so the watch is asked before anything else is read.
    NotifyMayChange();
    if (self.Gone())
        return;
    PF_TableItem* referenceRow = reference ? ItemForObject(reference) : nullptr;
    // A reference inside the moved rows has no place left to move them to.
    bool insideMoved = false;
    // The walk starts at the reference row itself, so a reference that is one of the moved rows is
    // caught as well as one below them.
    for (const PF_TableItem* up = referenceRow; up && !insideMoved; up = up->fParent)
        insideMoved = std::find(objects.begin(), objects.end(), up->fObject) != objects.end();
    if ((reference && !referenceRow) || insideMoved) {
        // The bracket opened above is closed even when nothing moves.
        NotifyChanged(false);
        return;
    }
    const bool wasSuspended = fDrawingSuspended;
    fDrawingSuspended = true;
    // Kept as an object, because the anchor's row may be replaced by a copy further down.
    PF_Object* anchorObject = fAnchor ? fAnchor->fObject : nullptr;
    const int newLevel = referenceRow ? referenceRow->fLevel : 0;
    // The moved rows become siblings of the reference and take over its level and parent. Without
    // a reference they become top-level rows.
    PF_TableItem* newParent = referenceRow ? referenceRow->fParent : nullptr;

    // Copies of the moved rows and their loaded descendants, in order.
    RowBlock copies;
    std::vector<PF_TableItem*> oldRows;
    bool anySelected = false;
    auto movedWithAncestor = [&objects](const PF_TableItem* row) {
        for (const PF_TableItem* up = row->fParent; up; up = up->fParent) {
            if (std::find(objects.begin(), objects.end(), up->fObject) != objects.end())
                return true;
        }
        return false;
    };
    for (PF_Object* object : objects) {
        PF_TableItem* row = ItemForObject(object);
        // A row whose ancestor moves too goes along with it, wherever it is listed.
        if (!row || movedWithAncestor(row) || std::find(oldRows.begin(), oldRows.end(), row) != oldRows.end())
            continue;
        // Applied to the whole subtree. A row of level 2 moved beside one of level 0 gets shift
        // -2, so its child of level 3 ends up at level 1.
        const int shift = newLevel - row->fLevel;
        std::vector<std::pair<PF_TableItem*, PF_TableItem*>> map;  // old row, its copy
        // In fRows a row's descendants follow it directly with deeper levels. From a row of level
        // 1, the levels 1, 2, 3, 1 give three rows to copy; the second 1 ends the run.
        for (int i = row->fRowIndex; i < CountRows() && (i == row->fRowIndex || fRows[static_cast<size_t>(i)]->fLevel > row->fLevel); ++i) {
            PF_TableItem* old = fRows[static_cast<size_t>(i)].get();
            PF_TableItem* copyParent = newParent;
            if (i != row->fRowIndex) {
                // Parents come before their children, so the copy of an old parent is already in
                // the map. The moved row itself keeps newParent.
                for (auto& pair : map) {
                    if (pair.first == old->fParent)
                        copyParent = pair.second;
                }
            }
            auto copy = std::make_unique<PF_TableItem>(old->fObject, old->fChildIndex, old->fLevel + shift, copyParent);
            copy->fExpandable = old->fExpandable;
            copy->fExpanded = old->fExpanded;
            copy->fChildrenLoaded = old->fChildrenLoaded;
            copy->fShowsDisclosure = old->fShowsDisclosure;
            copy->fIndented = old->fIndented;
            copy->fRowHeight = old->fRowHeight;
            anySelected = anySelected || IsSelected(old);
            map.emplace_back(old, copy.get());
            oldRows.push_back(old);
            copies.push_back(std::move(copy));
        }
    }
    std::vector<PF_TableItem*> selectedCopies;
    // oldRows and copies run in step, so index k names a row and its copy. The selection must be
    // read before ForgetRow is called on the old rows.
    for (size_t k = 0; k < oldRows.size(); ++k) {
        if (IsSelected(oldRows[k]))
            selectedCopies.push_back(copies[k].get());
    }
    // Out with the old rows, in with the copies at the reference's place.
    for (PF_TableItem* old : oldRows) {
        ForgetRow(old);
        // A null object marks the row for the erase below, which also deletes it. From then on the
        // pointers in oldRows must not be used.
        old->fObject = nullptr;
    }
    fRows.erase(std::remove_if(fRows.begin(), fRows.end(), [](const std::unique_ptr<PF_TableItem>& row) { return !row->fObject; }),
                fRows.end());
    int at = CountRows();
    if (referenceRow) {
        // Looked up after the erase, since removed rows above the reference have shifted its
        // index.
        const auto found = std::find_if(fRows.begin(), fRows.end(),
                                        [referenceRow](const std::unique_ptr<PF_TableItem>& row) { return row.get() == referenceRow; });
        at = static_cast<int>(found - fRows.begin());
        if (!before) {
            ++at;
            // A place after the reference lies behind its whole subtree. With the reference at 3,
            // children at 4 and 5 and a sibling at 6, the copies go in at 6.
            while (at < CountRows() && fRows[static_cast<size_t>(at)]->fLevel > referenceRow->fLevel)
                ++at;
        }
    }
    // Raw pointers are noted while copies still holds the rows. Moving a unique_ptr later does not
    // change the address of the row it owns.
    for (const auto& copy : copies) {
        fLookup.push_back(copy.get());
        if (copy->fRowHeight != -1)
            fCustomHeights.push_back(copy.get());
    }
    InsertRows(at, copies);
    std::sort(fLookup.begin(), fLookup.end(), ByObjectAddress);
    // Inserting has shifted the rows, so their numbers are set anew from the first one, and the
    // child indexes after them.
    RenumberRows(0);
    int skipped = 0;
    _ResetItemIndexesLevel(0, CountRows(), skipped);
    // The old anchor may point to a row that was just deleted. It is cleared first and found again
    // through its object once the rows are rebuilt.
    fAnchor = nullptr;
    for (PF_TableItem* copy : selectedCopies)
        fSelection.push_back(copy);
    if (!RebuildVisibleRows())
        return;
    if (anySelected && anchorObject)
        fAnchor = ItemForObject(anchorObject);
    if (!NotifyChanged(false))
        return;
    _UpdateDisplayGeometry();
    GuardedRedraw(wasSuspended);
}
