/*
 * Shows a flat list of strings through one inner table, which calls back here for its rows. The
 * strings live in fItems and the table's row objects point at them, so a change is made to the
 * strings first and the table is told afterwards. Row numbers given by callers count visible rows
 * and are turned into strings through the table, not used as indexes into fItems. A selection
 * change comes back from the table and goes out as the list's message.
 */
#include "pf_textlist.h"

#include "pf_colorops.h"
#include "pf_message.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned int kTextListFillsCell = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

}  // namespace

PF_TextList::PF_TextList(int message, unsigned int) : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true), fMessage(message)
{
    PF_TextControlConfig label = LabelConfig("", true);
    auto* cell = new PF_TextControl(label, kTextListFillsCell);
    // MakeInnerTable reloads the table through `this` while fTable is still null.
    // NumChildrenOfItem and ChildOfItem therefore work from fItems alone, which is already built
    // and empty here.
    fTable = MakeInnerTable(this, "Text", false, cell, this, this);
}

// fItems is destroyed right after this body and before the base class part, so the table's links
// are cut here: a later callback would reach freed strings.
PF_TextList::~PF_TextList()
{
    // The table goes with the view tree; it must not ask for rows on the way.
    fTable->SetDataSource(nullptr);
    fTable->SetDelegate(nullptr);
}

const char* PF_TextList::ClassName() const { return "PF_TextList"; }

bool PF_TextList::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_TextList") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_TextList::MakeTextCell(const char* text, bool cellColors)
{
    PF_TextControlConfig config;
    config.fText = text;
    if (cellColors)
        config.fTextColor = PF_ColorOps::Text;
    return new PF_TextControl(config, kTextListFillsCell);
}

PF_TextControlConfig PF_TextList::LabelConfig(const char* text, bool rowLabel)
{
    PF_TextControlConfig config;
    config.fText = text;
    config.fEditable = false;
    config.fTruncation = 2;
    if (rowLabel)
        config.fTextColor = PF_ColorOps::Text;
    return config;
}

PF_Table* PF_TextList::MakeInnerTable(PF_BaseWidget* list, const char* columnID, bool ascending,
                                      PF_BaseWidget* cellTemplate, PF_TableDataSource* source,
                                      PF_TableUIDelegate* delegate)
{
    auto* table = new PF_Table(PF_Point(list->Width() - 1, list->Height() - 1), false, false,
                               FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    auto* column = new PF_TableColumn;
    column->fIdentifier = columnID;
    column->fSortDescriptor = PFSortDescriptor("Text", ascending);
    PF_TextControlConfig header = LabelConfig("Text", false);
    column->fHeaderView = new PF_TextControl(header, kTextListFillsCell);
    column->fItemViewTemplate = cellTemplate;
    table->AddColumn(column);
    table->SetDisplaysColumnHeaders(false);
    table->SetAllowsEmptySelection(false);
    table->SetAllowsMultipleSelection(false);
    table->SetAutoSizeBehavior(1, nullptr);
    table->SetHidesScrollBars(true);
    table->_UpdateDisplayGeometry();
    table->Redraw();
    table->SetTypeSelectEnabled(true);
    table->SetWantsScrollBars(true, false);
    table->_DisplayVScroll(true);
    table->SetSortEnabled(false);
    // Source and delegate have to be in place before ReloadData, which otherwise would have
    // nothing to load rows from.
    table->SetDataSource(source);
    table->SetDelegate(delegate);
    table->ReloadData();
    // Relative to the height the table has at this point, so it belongs here once per table: 20
    // becomes 18, and a second pass would make it 16.
    table->SetRowHeight(table->RowHeight() - 2);
    list->AddChild(table);
    table->MoveTo(0, 0);
    return table;
}

void PF_TextList::DoLayout()
{
    fTable->SetShapeForced(Width(), Height());
}

void PF_TextList::RedrawMe(PF_Graphics*)
{
    fTable->InitBackground();
}

void PF_TextList::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    fTable->OnKeyDown(key, modifiers, plainKey);
}

void PF_TextList::OnKeyUp(int key, unsigned int modifiers, int plainKey)
{
    fTable->OnKeyUp(key, modifiers, plainKey);
}

// --- Items ---

PF_String* PF_TextList::ItemAtRow(int row) const
{
    // Goes through the table because a filter shifts the numbers: with "Bass", "Drums", "Keys" and
    // only "Keys" shown, row 0 is fItems[2]. The cast holds because ChildOfItem hands out nothing
    // but the strings of fItems.
    PF_TableItem* item = fTable->VisibleRowAt(row);
    return item ? static_cast<PF_String*>(item->fObject) : nullptr;
}

void PF_TextList::AddItem(const char* text)
{
    fItems.push_back(std::make_unique<PF_String>(text));
    fTable->NoteNumberOfRowsChanged(nullptr);
}

// The new string goes in at its place, so every other string stays the object
// of its own row.
void PF_TextList::AddItemAlphabetically(const char* text, bool)
{
    auto item = std::make_unique<PF_String>(text);
    // Finds the first string greater than the new one, which gives the right place only while the
    // list is in byte order already. Adding "Drums" to "Bass", "Drums", "Keys" stops at "Keys", so
    // the new one goes in at index 2, after its equal.
    const auto place = std::find_if(fItems.begin(), fItems.end(), [&](const std::unique_ptr<PF_String>& existing) {
        return strcmp(existing->Buffer(), item->Buffer()) > 0;
    });
    if (place == fItems.end()) {
        fItems.push_back(std::move(item));
        fTable->NoteNumberOfRowsChanged(nullptr);
        return;
    }
    fItems.insert(place, std::move(item));
    LoadRowInBetween(fTable);
}

// The table keeps the rows it has, with the chosen one, and loads the new row
// among them; a list with no choice yet gets its first row, as from a reload.
void PF_TextList::LoadRowInBetween(PF_Table* table)
{
    table->NoteNumberOfRowsChanged(nullptr);
    table->_ForceSelection(0);
}

int PF_TextList::CountItems() const
{
    // Counts shown rows, so this can be less than fItems.size() under a filter.
    return fTable->CountVisibleRows();
}

// The returned text belongs to the row's string: it must not be kept past RemoveItem or
// SetItemLabel for that row.
const char* PF_TextList::GetItem(int row) const
{
    const PF_String* item = ItemAtRow(row);
    return item ? item->Buffer() : "";
}

void PF_TextList::RemoveItem(int row)
{
    PF_String* item = ItemAtRow(row);
    if (!item)
        return;
    const auto found = std::find_if(fItems.begin(), fItems.end(),
                                    [item](const std::unique_ptr<PF_String>& owned) { return owned.get() == item; });
    // The string leaves fItems before the table hears of it, so callbacks already see the shorter
    // list. `gone` keeps the object alive until the table has dropped its row, and frees it on
    // return.
    std::unique_ptr<PF_String> gone = std::move(*found);
    fItems.erase(found);
    fTable->RemoveItem(gone.get());
}

void PF_TextList::SetSelItem(int row)
{
    // The hook runs before the selection moves, so an override can still read the old choice
    // through SelItem.
    SelectionMayChange();
    fTable->SelectItem(ItemAtRow(row), false, true);
}

bool PF_TextList::SetSelItem(const char* text)
{
    // Searches the shown rows from the top: of equal texts the first wins, a filtered-out text is
    // not found, and a null text matches nothing.
    for (int row = 0; row < CountItems(); ++row) {
        if (text && strcmp(GetItem(row), text) == 0) {
            SetSelItem(row);
            return true;
        }
    }
    return false;
}

int PF_TextList::SelItem() const
{
    return fTable->AnchorItem() ? fTable->AnchorItem()->fVisibleRowIndex : -1;
}

const char* PF_TextList::SelItemLabel() const
{
    PF_TableItem* anchor = fTable->AnchorItem();
    return anchor ? static_cast<PF_String*>(anchor->fObject)->Buffer() : "";
}

// Changes the string in place, so the row keeps its object and its position, even in a list filled
// by AddItemAlphabetically. A null text empties the label.
void PF_TextList::SetItemLabel(int row, const char* text)
{
    PF_String* item = ItemAtRow(row);
    if (!item)
        return;
    *item = text ? text : "";
    fTable->Redraw();
}

// --- Data source and delegate ---

int PF_TextList::NumChildrenOfItem(PF_Table*, PF_Object* item)
{
    // A null item stands for the root, whose children are the rows; a row itself has no children,
    // which keeps the list flat.
    return item ? 0 : static_cast<int>(fItems.size());
}

PF_Object* PF_TextList::ChildOfItem(PF_Table*, int index, PF_Object* item)
{
    if (item || index < 0 || index >= static_cast<int>(fItems.size()))
        return nullptr;
    return fItems[static_cast<size_t>(index)].get();
}

PF_Object* PF_TextList::ObjectValueForColumnItem(PF_Table*, PF_TableColumn*, PF_Object* item)
{
    return item;
}

bool PF_TextList::ShouldFilterItem(PF_Table*, PF_Object* item, const PF_String& filter)
{
    // True means the row is hidden, hence the negation: a row stays when its text contains the
    // filter.
    return !static_cast<PF_String*>(item)->Contains_Unicode(filter.Buffer(), true);
}

const char* PF_TextList::TypeSelectStringForItemInColumn(PF_Table*, PF_TableColumn*, PF_Object* item)
{
    return item ? static_cast<PF_String*>(item)->Buffer() : "";
}

void PF_TextList::SelectionMayChange(PF_Table*)
{
    SelectionMayChange();
}

void PF_TextList::SendListMessage(PF_Handler* list, int message, bool doubleClick)
{
    if (!doubleClick) {
        list->SendMessage(message);
        return;
    }
    PF_Message twice(message);
    twice.Set("doubleclick", true);
    list->SendMessage(&twice);
}

void PF_TextList::SelectionChanged(PF_Table*, bool doubleClick)
{
    // Marked before the message goes out, so that whoever handles it already finds the value
    // changed.
    SetValueChanged(true);
    SendListMessage(this, fMessage, doubleClick);
}

bool PF_TextList::EnableCellForItem(PF_Table*, PF_TableColumn*, PF_Object*)
{
    return IsEnabled();
}
