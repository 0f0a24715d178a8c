/*
 * Shows a flat list of pictures with labels through an inner table, for which the list serves as
 * both data source and delegate. The items live in fItems, which the list owns and deletes; the
 * table's rows point at them through fObject. Additions, removals and drops change fItems first
 * and then tell the table, so that a table asking back finds the new state. Methods that take a
 * row ask the table for its visible rows, while insertion indexes count places in fItems, and the
 * two agree only while nothing is sorted or filtered. A drag runs from WantsBeginDrag and
 * BeginDrag through the position checks to AcceptDrop and EndDrag, sharing fDraggedItems and
 * fDragFirstRow.
 */
#include "pf_imagetextlist.h"

#include "imagetextinfo.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_dragiteminfo.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_sortdescriptor.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "pf_textcontrolconfig.h"
#include "pf_textlist.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// strcmp fixes only the sign of its result, not its size. Cutting it to -1, 0 or 1 gives
// CompareItems a value it can negate without overflow.
int Clamped(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

// The last argument is ignored. fTable is set here and used without a null test by the rest of the
// class.
PF_ImageTextList::PF_ImageTextList(PF_Point imageSize, int message, unsigned int followFlags, bool)
    : PF_BaseWidget(followFlags, false), fMessage(message)
{
    // With a zero or negative size, or when Initialize fails, fPixels is tested before the
    // placeholder is used, here and in ObjectValueForColumnItem.
    if (imageSize.x > 0 && fPlaceholderImage.Initialize(imageSize.x, imageSize.y, 32) == PF_BaseImage::kOK)
        PF_ImageOps::Clear(&fPlaceholderImage, PF_ColorOps::Clear);
    PF_TextControlConfig config = PF_TextList::LabelConfig("", true);
    auto* cell = new PF_StaticPicture(fPlaceholderImage.fPixels ? &fPlaceholderImage : nullptr, nullptr,
                                      FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, &config);
    fTable = PF_TextList::MakeInnerTable(this, "ImageTextList", true, cell, this, this);
    // The 2 added here is taken off again below, so the lower bound is the table's own height.
    // With a table height of 18, an image 32 high gives rows of 36, and one 10 high keeps 18,
    // since 14 would be less.
    const int rowHeight = fTable->RowHeight() + 2;  // before the lists' common narrowing
    if (imageSize.y > 0)
        fTable->SetRowHeight(std::max(imageSize.y + 4, rowHeight - 2));
}

PF_ImageTextList::~PF_ImageTextList()
{
    // The table is cut off before the items go, since its rows still point at them and it could
    // otherwise call back for data that has been deleted.
    fTable->SetDataSource(nullptr);
    fTable->SetDelegate(nullptr);
    DisposeImageTextInfos();
    // Normally EndDrag has freed this already and left null, on which delete[] does nothing; it
    // matters when the list goes away in the middle of a drag.
    delete[] static_cast<uint8_t*>(fDragData.fFirst.fData);
    fDragData.fFirst.fData = nullptr;
}

const char* PF_ImageTextList::ClassName() const { return "PF_ImageTextList"; }

bool PF_ImageTextList::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_ImageTextList") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

// The inner table is told as well, so it loads its rows and stops its timers
// with the list.
void PF_ImageTextList::AttachedToWindow()
{
    // The table is the drop target, not the list. Its drags come back to the list through
    // DragOpForItem, ValidateDrop and AcceptDrop.
    if (PF_Wnd* window = Window())
        window->RegisterDropTarget(fTable, {PFDragItem {PFDragItem::kNamed, PF_String(kDragType)}});
    PF_BaseWidget::AttachedToWindow();
}

void PF_ImageTextList::DetachedFromWindow()
{
    if (PF_Wnd* window = Window())
        window->UnregisterDropTarget(fTable);
    PF_BaseWidget::DetachedFromWindow();
}

void PF_ImageTextList::DoLayout()
{
    fTable->SetShapeForced(Width(), Height());
}

void PF_ImageTextList::RedrawMe(PF_Graphics*)
{
    fTable->InitBackground();
}

void PF_ImageTextList::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    fTable->OnKeyDown(key, modifiers, plainKey);
}

void PF_ImageTextList::OnKeyUp(int key, unsigned int modifiers, int plainKey)
{
    fTable->OnKeyUp(key, modifiers, plainKey);
}

// Taking the focus needs a table that accepts it. Giving it up is also let through when the table
// holds the focus but no longer accepts it. Without a layer, taking does nothing.
void PF_ImageTextList::Focus(bool take)
{
    if (!(fTable->AcceptsFocus() || (fTable->HasFocus() && !take)))
        return;
    if (take) {
        if (PF_Layer* layer = fTable->Layer())
            layer->SetFocus(fTable);
        return;
    }
    PF_View::LoseFocus(fTable);
}

// --- Items ---

void PF_ImageTextList::DisposeImageTextInfos()
{
    // The table is not told here. Its rows keep pointing at the deleted items until the caller
    // detaches it, as the destructor does, or has it load its rows again.
    for (ImageTextInfo* item : fItems)
        delete item;
    fItems.clear();
    // Rows rebuilt while they are dragged: the drop carries nothing.
    ForgetDraggedItems();
}

// With no dragged items AcceptDrop refuses the drop; -1 means that there is no unbroken run of
// dragged rows.
void PF_ImageTextList::ForgetDraggedItems()
{
    fDraggedItems.clear();
    fDragFirstRow = -1;
}

// Items must come from plain new, because the list disposes of them with delete.
ImageTextInfo* PF_ImageTextList::NewImageTextInfo()
{
    return new ImageTextInfo;
}

ImageTextInfo* PF_ImageTextList::AddItem(const char* text, bool flag)
{
    return AddItem(text, nullptr, flag);
}

ImageTextInfo* PF_ImageTextList::AddItemAlphabetically(const char* text, bool flag)
{
    return AddItemAlphabetically(text, nullptr, flag);
}

ImageTextInfo* PF_ImageTextList::InsertItem(const char* text, int index, bool flag)
{
    return InsertItem(text, nullptr, index, flag);
}

// Null text becomes an empty label, and the last argument is ignored. While fHoldingRows is set
// the table is not told of the new item, so whoever ends the holding has to notify it.
ImageTextInfo* PF_ImageTextList::AddItem(const char* text, const PF_image* image, bool)
{
    ImageTextInfo* item = NewImageTextInfo();
    item->fText = text ? text : "";
    item->fImage = image;
    fItems.push_back(item);
    if (!fHoldingRows)
        fTable->NoteNumberOfRowsChanged(nullptr);
    return item;
}

ImageTextInfo* PF_ImageTextList::InsertItem(const char* text, const PF_image* image, int index, bool)
{
    ImageTextInfo* item = NewImageTextInfo();
    item->fText = text ? text : "";
    item->fImage = image;
    // An index outside the present items appends instead of failing: with three items, both -1 and
    // 3 put the new one last.
    if (index < 0 || index >= static_cast<int>(fItems.size()))
        fItems.push_back(item);
    else
        fItems.insert(fItems.begin() + index, item);
    if (!fHoldingRows)
        PF_TextList::LoadRowInBetween(fTable);
    return item;
}

ImageTextInfo* PF_ImageTextList::AddItemAlphabetically(const char* text, const PF_image* image, bool)
{
    ImageTextInfo* item = NewImageTextInfo();
    item->fText = text ? text : "";
    item->fImage = image;
    // Finds the first item whose text is greater, so equal texts keep their order of arrival: "b"
    // added to a, b, d lands before d. The comparison is by bytes, which puts "Zoo" before
    // "apple", and the place is right only if the items are already in that order.
    const auto place = std::find_if(fItems.begin(), fItems.end(), [item](const ImageTextInfo* existing) {
        return strcmp(existing->fText.Buffer(), item->fText.Buffer()) > 0;
    });
    if (place == fItems.end()) {
        fItems.push_back(item);
        fTable->NoteNumberOfRowsChanged(nullptr);
        return item;
    }
    fItems.insert(place, item);
    PF_TextList::LoadRowInBetween(fTable);
    return item;
}

// The row counts what the table shows, not places in fItems. Null when the table has no such row.
ImageTextInfo* PF_ImageTextList::ItemAtRow(int row) const
{
    PF_TableItem* item = fTable->VisibleRowAt(row);
    return item ? static_cast<ImageTextInfo*>(item->fObject) : nullptr;
}

int PF_ImageTextList::RowOf(PF_Object* item) const
{
    return item ? fTable->RowForItem(item) : -1;
}

// Selects the first visible row with exactly this text, so an item hidden by the filter is not
// found. Null text matches nothing. The two flags come in the opposite order from the overload
// that takes a row.
bool PF_ImageTextList::SetSelItem(const char* text, bool redraw, bool extend)
{
    for (int row = 0; row < CountItems(); ++row) {
        if (text && strcmp(ItemAtRow(row)->fText.Buffer(), text) == 0) {
            SelectionMayChange();
            fTable->SelectItem(ItemAtRow(row), extend, redraw);
            return true;
        }
    }
    return false;
}

void PF_ImageTextList::SetSelItem(int row, bool extend, bool redraw)
{
    SelectionMayChange();
    fTable->SelectItem(ItemAtRow(row), extend, redraw);
}

int PF_ImageTextList::CountItems() const
{
    return fTable->CountVisibleRows();
}

// The pointer belongs to the item's own text, so it must not be kept past a change of the label or
// the removal of the item.
const char* PF_ImageTextList::GetItem(int row) const
{
    const ImageTextInfo* item = ItemAtRow(row);
    return item ? item->fText.Buffer() : "";
}

void PF_ImageTextList::RemoveItem(int row)
{
    ImageTextInfo* item = ItemAtRow(row);
    if (!item)
        return;
    // Out of fItems first, so that if the list is deleted during the table's call below, its
    // destructor does not delete this item a second time. The local owner keeps the item alive
    // through that call and then frees it without touching the list.
    fItems.erase(std::find(fItems.begin(), fItems.end(), item));
    if (std::find(fDraggedItems.begin(), fDraggedItems.end(), item) != fDraggedItems.end())
        ForgetDraggedItems();
    // Last: the owner's handler of the new selection may delete the list.
    const std::unique_ptr<ImageTextInfo> gone(item);
    fTable->RemoveItem(item);
}

int PF_ImageTextList::SelItem() const
{
    return fTable->AnchorItem() ? fTable->AnchorItem()->fVisibleRowIndex : -1;
}

const char* PF_ImageTextList::SelItemLabel() const
{
    PF_TableItem* anchor = fTable->AnchorItem();
    return anchor ? static_cast<ImageTextInfo*>(anchor->fObject)->fText.Buffer() : "";
}

void PF_ImageTextList::SetItemLabel(int row, const char* text)
{
    if (ImageTextInfo* item = ItemAtRow(row)) {
        item->fText = text ? text : "";
        fTable->Redraw();
    }
}

// Looks through fItems rather than the table's rows, so it also finds items that the filter hides.
bool PF_ImageTextList::ContainsItem(const char* text) const
{
    return text && std::any_of(fItems.begin(), fItems.end(),
                               [text](const ImageTextInfo* item) { return strcmp(item->fText.Buffer(), text) == 0; });
}

void PF_ImageTextList::Enable(bool enabled)
{
    PF_View::Enable(enabled);
    fTable->SetRowBackgroundColor(enabled ? &PF_ColorOps::WindowBackground : &PF_ColorOps::DisabledTextBackground);
    // The table keeps its drawn rows until told: show the new background now.
    fTable->Redraw();
}

bool PF_ImageTextList::AllowsMultipleSelection() const
{
    return fTable->AllowsMultipleSelection();
}

void PF_ImageTextList::SetAllowsMultipleSelection(bool allow)
{
    // Ending a multiple selection reaches the owner, who may delete the list.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    fTable->SetAllowsMultipleSelection(allow);
    if (!self.Gone())
        fTable->Redraw();
}

bool PF_ImageTextList::DrawsPrimarySelection() const
{
    return fTable->FullSelectionForAnchorOnly();
}

void PF_ImageTextList::SetDrawsPrimarySelection(bool draws)
{
    fTable->SetFullSelectionForAnchorOnly(draws);
    fTable->Redraw();
}

void PF_ImageTextList::ScrollItemIntoView(int row, bool toTop)
{
    const ImageTextInfo* item = ItemAtRow(row);
    if (item && fTable->RowForItem(const_cast<ImageTextInfo*>(item)) >= 0)
        fTable->_ScrollRowIntoView(row, toTop);
}

int PF_ImageTextList::NumSelectedItems() const
{
    return static_cast<int>(fTable->Selection().size());
}

// Here n is a place in the table's selection, not a row. Out of range gives an empty string.
const char* PF_ImageTextList::GetSelItem(int n) const
{
    if (n < 0 || n >= NumSelectedItems())
        return "";
    return static_cast<ImageTextInfo*>(fTable->Selection()[static_cast<size_t>(n)]->fObject)->fText.Buffer();
}

bool PF_ImageTextList::IsItemSelected(int row) const
{
    const ImageTextInfo* item = ItemAtRow(row);
    return item && fTable->IsSelected(fTable->ItemForObject(const_cast<ImageTextInfo*>(item)));
}

// --- Data source and delegate ---

int PF_ImageTextList::NumChildrenOfItem(PF_Table*, PF_Object* item)
{
    // A null item stands for the root, whose children are the whole list; the items themselves
    // have none.
    return item ? 0 : static_cast<int>(fItems.size());
}

PF_Object* PF_ImageTextList::ChildOfItem(PF_Table*, int index, PF_Object* item)
{
    if (item || index < 0 || index >= static_cast<int>(fItems.size()))
        return nullptr;
    return fItems[static_cast<size_t>(index)];
}

// The cells are pictures with a label; items without an image show the placeholder.
PF_Object* PF_ImageTextList::ObjectValueForColumnItem(PF_Table*, PF_TableColumn*, PF_Object* item)
{
    if (!item)
        return nullptr;
    auto* info = static_cast<ImageTextInfo*>(item);
    PF_Message* value = info->ValueMessage();
    // The placeholder goes into the value only. The item's fImage stays null, so an image set
    // later takes over.
    if (!info->fImage && fPlaceholderImage.fPixels)
        value->SetPtr(PF_StaticPicture::ImageKey.Buffer(), static_cast<PF_image*>(&fPlaceholderImage));
    return value;
}

// Of the sort keys only the first one's direction counts; the comparison is by label whatever the
// key. Ascending, a missing item comes before a present one.
int PF_ImageTextList::CompareItems(PF_Table*, PF_Object* a, PF_Object* b, const std::vector<PFSortDescriptor*>& keys)
{
    if (keys.empty())
        return 0;
    int result = 0;
    if (!a || !b)
        result = !a && b ? -1 : (a && !b ? 1 : 0);
    else
        result = Clamped(strcmp(static_cast<ImageTextInfo*>(a)->fText.Buffer(), static_cast<ImageTextInfo*>(b)->fText.Buffer()));
    return keys.front()->fAscending ? result : -result;
}

void PF_ImageTextList::RowBackgroundColorForItem(PF_Table*, PF_Object* item, rgb_color& color)
{
    // A colour with all four parts zero counts as unset and leaves the table's choice alone.
    // Opaque black, with only the alpha set, is a colour of its own.
    const rgb_color own = static_cast<ImageTextInfo*>(item)->fBackgroundColor;
    if (own.r || own.g || own.b || own.a)
        color = own;
}

// True means the item is left out: its label does not contain the filter text.
bool PF_ImageTextList::ShouldFilterItem(PF_Table*, PF_Object* item, const PF_String& filter)
{
    return !static_cast<ImageTextInfo*>(item)->fText.Contains_Unicode(filter.Buffer(), true);
}

const char* PF_ImageTextList::TypeSelectStringForItemInColumn(PF_Table*, PF_TableColumn*, PF_Object* item)
{
    return item ? static_cast<ImageTextInfo*>(item)->fText.Buffer() : "";
}

void PF_ImageTextList::SelectionMayChange(PF_Table*)
{
    SelectionMayChange();
}

void PF_ImageTextList::SelectionChanged(PF_Table*, bool doubleClick)
{
    // Marked before the message goes out, so the owner's handler already finds the value changed,
    // and nothing touches the list after a handler that may have deleted it.
    SetValueChanged(true);
    PF_TextList::SendListMessage(this, fMessage, doubleClick);
}

bool PF_ImageTextList::EnableCellForItem(PF_Table*, PF_TableColumn*, PF_Object*)
{
    return IsEnabled();
}

// --- Reordering by drag and drop ---

bool PF_ImageTextList::WantsBeginDrag(PF_Table* table, unsigned int, PF_Point, int button, PF_Object*)
{
    // Without a filter or sorting, visible rows and places in fItems are the same, which the
    // position checks and the drop rely on.
    return fDragEnabled && button == 1 && table->FilterString().IsEmpty() && !table->SortEnabled();
}

bool PF_ImageTextList::BeginDrag(PF_Table*, PF_Point, unsigned int, std::vector<PF_Object*>& items, PF_DragData** data)
{
    fDraggedItems.clear();
    fDragData.fType = 0;
    fDragData.fDragImage = nullptr;
    fDragData.fBadge = true;
    fDragFirstRow = -1;
    // Rows above the first draggable one are left out without cancelling the drag: with
    // fFirstDraggableRow at 1, dragging rows 0, 1 and 2 moves 1 and 2.
    for (PF_Object* item : items) {
        if (RowOf(item) >= fFirstDraggableRow)
            fDraggedItems.push_back(static_cast<ImageTextInfo*>(item));
    }
    if (fDraggedItems.empty())
        return false;
    const int first = RowOf(fDraggedItems.front());
    // Rows 2, 3 and 4 span 4 + 1 - 2 = 3 places for three items, so they are a run starting at 2.
    // Rows 2 and 4 also span 3 but are only two items, and fDragFirstRow stays -1. Only the ends
    // are looked at, so the items must come in row order.
    if (RowOf(fDraggedItems.back()) + 1 - first == static_cast<int>(fDraggedItems.size()))
        fDragFirstRow = first;
    fDragData.fType = PF_DragData::kNamedData;
    fDragData.fTypeName = kDragType;
    delete[] static_cast<uint8_t*>(fDragData.fFirst.fData);
    auto* count = new uint8_t[4];
    // The drag data carries just the number of items. The items themselves stay in fDraggedItems,
    // which is why only this list can carry out the move.
    const int32_t n = static_cast<int32_t>(fDraggedItems.size());
    std::memcpy(count, &n, sizeof n);
    fDragData.fFirst.fData = count;
    fDragData.fFirst.fSize = 4;
    fDragData.fAllowedOperations = kPFDragOperationMove;
    *data = &fDragData;
    return true;
}

void PF_ImageTextList::EndDrag(PF_Table*, PF_Point, PF_DragData*, int)
{
    fDraggedItems.clear();
    delete[] static_cast<uint8_t*>(fDragData.fFirst.fData);
    fDragData.fFirst.fData = nullptr;
    fDragData.fFirst.fSize = 0;
}

// Moves come only from this list's own table; a run dropped beside itself,
// rows dropped on one of themselves, or anything put above the first
// draggable row, stay where they are. A drop without a reference goes to the
// end of the list, refused only for a run that ends the list already.
bool PF_ImageTextList::AcceptsPosition(PF_Object* item, bool before, const PFDragItemInfo& info) const
{
    if (!fDragEnabled || info.fSource != fTable)
        return false;
    // The reference leaves its place with the others: they would have none.
    if (item && std::find(fDraggedItems.begin(), fDraggedItems.end(), item) != fDraggedItems.end())
        return false;
    const int r = std::max(RowOf(item), 0);
    if (fFirstDraggableRow != 0 && before && RowOf(item) < fFirstDraggableRow)
        return false;
    // With five items and rows 1 and 2 dragged, last is 2: dropping after row 0 or before row 3
    // would change nothing and is refused. Scattered rows skip these tests, since gathering them
    // changes the order wherever they land.
    if (fDragFirstRow >= 0) {
        const int last = fDragFirstRow + static_cast<int>(fDraggedItems.size()) - 1;
        if (!item)
            return last < static_cast<int>(fItems.size()) - 1;
        if (r >= fDragFirstRow && r <= last)
            return false;
        if ((r == fDragFirstRow - 1 && !before) || (r == last + 1 && before))
            return false;
    }
    return true;
}

// Answers with the operation, while ValidateDrop answers 1 or 0 from the same test. Neither
// changes the proposed item or side.
int PF_ImageTextList::DragOpForItem(PF_Table*, PF_Point, unsigned int, PF_Object**, PF_Object** item, bool& before,
                                    const PFDragItemInfo& info)
{
    return AcceptsPosition(*item, before, info) ? kPFDragOperationMove : 0;
}

int PF_ImageTextList::ValidateDrop(PF_Table*, PF_Point, unsigned int, PF_Object**, PF_Object** item, bool& before,
                                   const PFDragItemInfo& info)
{
    return AcceptsPosition(*item, before, info) ? 1 : 0;
}

bool PF_ImageTextList::AcceptDrop(PF_Table* table, PF_Point, unsigned int, PF_Object* parent, PF_Object* item,
                                  bool before, const PFDragItemInfo& info)
{
    // The position is checked again, since removing a dragged item or rebuilding the list during
    // the drag empties fDraggedItems.
    if (!AcceptsPosition(item, before, info) || fDraggedItems.empty())
        return false;
    const bool wasSuspended = table->DrawingSuspended();
    table->SetDrawingSuspended(true);
    for (ImageTextInfo* dragged : fDraggedItems)
        fItems.erase(std::find(fItems.begin(), fItems.end(), dragged));
    // Looked up only after the dragged items are out, because their removal shifts the places. A
    // null item is not found and so means the end. Dragging B and C from A B C D E to after D
    // leaves A D E, gives index 2 and ends as A D B C E.
    auto at = std::find(fItems.begin(), fItems.end(), static_cast<ImageTextInfo*>(item));
    if (at != fItems.end() && !before)
        ++at;
    const int index = static_cast<int>(at - fItems.begin());
    fItems.insert(at, fDraggedItems.begin(), fDraggedItems.end());
    std::vector<PF_Object*> moved(fDraggedItems.begin(), fDraggedItems.end());
    // The owner's handler of the moved selection may delete the list.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    // Comes after fItems has its new order, so the table and the list agree when the selection
    // handler runs.
    table->MoveItems(moved, parent, before, item);
    if (self.Gone())
        return true;
    table->SetDrawingSuspended(wasSuspended);
    table->Redraw();
    // The place sent is that of the item just before the moved ones: 1, for D, in the example
    // above, and -1 when they now lead the list.
    SendDropMessage(index - 1);
    return true;
}

// Must run before EndDrag, which empties fDraggedItems. The message carries pointers to the items,
// not copies, and a message number of 0 sends nothing.
void PF_ImageTextList::SendDropMessage(int where)
{
    if (fDropMessage == 0)
        return;
    PF_Message message(fDropMessage);
    message.Set("count", static_cast<int>(fDraggedItems.size()));
    message.Set("where", where);
    for (size_t k = 0; k < fDraggedItems.size(); ++k)
        message.SetPtr(DroppedItemKey(k).c_str(), fDraggedItems[k]);
    SendMessage(&message);
}
