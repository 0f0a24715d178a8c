/*
 * Shows the export queue as a table in which rows can be reordered, columns hidden and actions
 * picked from context menus. fItems owns the rows and decides their order; the inner table reads
 * them through the data source methods and is reloaded when rows come, go or move. Menu choices,
 * selection changes and dropped files are passed to the window, which acts on them. Drags of the
 * queue's own rows go to the inner table and come back through DragOpForItem and AcceptDrop, while
 * files from outside are handled by this widget.
 */
#include "exportqueuetable.h"
#include "exportapp.h"

#include "exportpresetmenu.h"
#include "exportqueueitem.h"
#include "pf_menu.h"
#include "zavoexportsettingsdatabase.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_documentformat.h"
#include "pf_dragdata.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_staticpicture.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr unsigned int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

// fID ties a column to ExportQueueItem: cells are looked up with ColumnForID, and an id unknown
// there would get null for each cell.
struct QueueColumn {
    const char* fID;
    const char* fTitle;
    int fWidth;
    const char* fHidingPreference;  // null: never hidden
};

// This order is the default column order, the numbering of the column menu's commands and the
// place a column returns to when shown again. The documents' column must stay first, because the
// menu and ToggleColumn treat the first entry as the one that cannot be hidden.
constexpr QueueColumn kColumns[] = {
    {"Project", "/Windows/Exporter/Project=Project", 160, nullptr},
    {"Format", "/Windows/Exporter/Format=Format", 120, nullptr},
    {"Destination", "/Windows/Exporter/Destination=Destination", 200, nullptr},
    {"ExportFileName", "/Windows/Exporter/ExportFileName=Export File Name", 160, "NoShowExportQueueExportFileNameColumn"},
    {"LayerComp", "/Windows/Exporter/LayerComp=Layer Comp", 150, "NoShowExportQueueLayerCompColumn"},
    {"Status", "/Windows/Exporter/Status=Status", 140, "NoShowExportQueueStatusColumn"},
};

PF_BaseWidget* TextCell(const char* text, bool editable)
{
    PF_TextControlConfig config;
    config.fText = text;
    config.fEditable = editable;
    config.fTruncation = 2;
    config.fFont = PF_App::gRegularSmallFont;
    return new PF_TextControl(config, kFollowAll);
}

}  // namespace

const char* const ExportQueueTable::kDragType = "ExportQueueTableDragDataType";

ExportQueueTable::ExportQueueTable(PF_Point size, unsigned int followFlags) : PF_BaseWidget(followFlags, false)
{
    SetShape(size.x, size.y);
    fTable = new PF_Table(PF_Point(size.x - 1, size.y - 1), false, false, kFollowAll);
    fTable->SetDataSource(this);
    fTable->SetDelegate(this);
    fTable->SetAllowsMultipleSelection(true);
    fTable->SetWantsScrollBars(true, true);
    // The row order is the queue order held in fItems, so the table must not arrange the rows by a
    // column.
    fTable->SetSortEnabled(false);
    fTable->SetTypeSelectEnabled(true);
    fTable->SetRowHeight(fTable->RowHeight() - 2);
    fTable->SetEmptyMessage(
        ExportText("/Windows/Exporter/AddOrDragFilesToListForExport=Add or drag files to the list for Export"));
    AddChild(fTable);
    fTable->MoveTo(0, 0);
    // Made here so that later code, the destructor included, can use fColumnMenu without a null
    // test, unlike the two menus made on first use.
    MakeColumnMenu();
}

ExportQueueTable::~ExportQueueTable()
{
    // A menu still on screen is taken down before its owning pointer deletes it.
    if (fItemMenu && fItemMenu->IsShown())
        fItemMenu->RemoveMe();
    if (fEmptyMenu && fEmptyMenu->IsShown())
        fEmptyMenu->RemoveMe();
    if (fColumnMenu->IsShown())
        fColumnMenu->RemoveMe();
    // The table can outlive this destructor's body, and a call back from it would then reach an
    // object already half destroyed.
    fTable->SetDataSource(nullptr);
    fTable->SetDelegate(nullptr);
}

const char* ExportQueueTable::ClassName() const
{
    return "ExportQueueTable";
}

bool ExportQueueTable::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "ExportQueueTable") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

// --- Columns ---

std::vector<PF_String> ExportQueueTable::ColumnOrder(const char* saved)
{
    PF_StringList wanted;
    std::vector<std::string> columnsNamed;  // at most one of each column
    for (const char* start = saved; start && *start;) {
        const char* end = strchr(start, ';');
        const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        // A column named twice (a hand-edited file) would be shown twice.
        const std::string name(start, length);
        const bool column = ExportQueueItem::ColumnForID(name.c_str()) >= 0;
        if (!column || std::find(columnsNamed.begin(), columnsNamed.end(), name) == columnsNamed.end()) {
            wanted.Add(name.c_str());
            if (column)
                columnsNamed.push_back(name);
        }
        // After a trailing ';' the next start is the terminator, which ends the loop without
        // adding an empty name.
        start = end ? end + 1 : start + length;
    }
    std::vector<PF_String> order;
    int next = 0;
    // Columns the saved order does not name keep their default place, and the named ones share out
    // the places left. With "Status;Format" saved, Format's place goes to Status and Status's
    // place to Format: Project, Status, Destination, ExportFileName, LayerComp, Format.
    for (const QueueColumn& column : kColumns) {
        if (!wanted.Contains(column.fID)) {
            order.emplace_back(column.fID);
            continue;
        }
        // The saved order fills the places of the columns it names.
        if (next < wanted.Count()) {
            const PF_String entry = wanted[next++];
            if (ExportQueueItem::ColumnForID(entry.Buffer()) >= 0)
                order.push_back(entry);
        }
    }
    if (order.empty())  // nothing known was saved
        for (const QueueColumn& column : kColumns)
            order.emplace_back(column.fID);
    return order;
}

PF_TableColumn* ExportQueueTable::MakeColumnWithID(const PF_String& id)
{
    // Null means an unknown id or a column hidden by its preference, so callers have to test the
    // result.
    for (const QueueColumn& known : kColumns) {
        if (id != known.fID)
            continue;
        PF_App* app = PF_App::gApp;
        // A preference that was not saved yet counts as shown, and so does a missing application
        // object.
        if (known.fHidingPreference && app && app->fPrefs.HasKey(known.fHidingPreference) &&
            app->fPrefs.GetBool(known.fHidingPreference))
            return nullptr;
        auto* column = new PF_TableColumn;
        column->fIdentifier = known.fID;
        column->fHeaderView = TextCell(ExportText(known.fTitle), false);
        column->fWidth = known.fWidth;
        // ExportQueueItem fills this column through PF_StaticPicture's label and image keys, so
        // its template must be that widget; the text controls of the other columns get the plain
        // widget value.
        if (strcmp(known.fID, "Project") == 0) {
            // The document's icon with its file name beside it.
            PF_TextControlConfig label;
            label.fEditable = false;
            label.fTruncation = 2;
            label.fFont = PF_App::gRegularSmallFont;
            column->fItemViewTemplate = new PF_StaticPicture(nullptr, "", kFollowAll, &label);
        } else
            column->fItemViewTemplate = TextCell("", false);
        return column;
    }
    return nullptr;
}

void ExportQueueTable::MakeColumnMenu()
{
    fColumnMenu = std::make_unique<PF_Menu>("Exporter Queue Columns");
    for (size_t i = 0; i < std::size(kColumns); ++i)
        fColumnMenu->AddItem(ExportText(kColumns[i].fTitle), 0, kFirstColumnCommand + static_cast<int>(i), 0, nullptr);
    // The documents' column always stays.
    fColumnMenu->SetEnabled(kFirstColumnCommand, false);
}

const char* ExportQueueTable::ColumnForCommand(int command)
{
    // Reverses the numbering of MakeColumnMenu: kFirstColumnCommand + 2 gives index 2,
    // Destination. A command outside the table's range gives null.
    const int index = command - kFirstColumnCommand;
    return index >= 0 && index < static_cast<int>(std::size(kColumns)) ? kColumns[index].fID : nullptr;
}

void ExportQueueTable::CheckShownColumns()
{
    // The check marks are read from the columns the table holds, not from the preferences, so this
    // has to run again after a column is added or removed for the menu to agree.
    for (size_t i = 0; i < std::size(kColumns); ++i)
        fColumnMenu->SetChecked(kFirstColumnCommand + static_cast<int>(i),
                                fTable->ColumnWithID(kColumns[i].fID) != nullptr);
    // A saved order that dropped the documents' column is the only way to
    // lose it; the menu then brings it back.
    fColumnMenu->SetEnabled(kFirstColumnCommand, fTable->ColumnWithID(kColumns[0].fID) == nullptr);
}

void ExportQueueTable::ToggleColumn(const char* id)
{
    const auto known = std::find_if(std::begin(kColumns), std::end(kColumns),
                                    [&](const QueueColumn& column) { return strcmp(column.fID, id) == 0; });
    if (known == std::end(kColumns))
        return;
    const bool documents = known == std::begin(kColumns);
    // For "Status" this gives "NoShowExportQueueStatusColumn", the key listed in kColumns. The two
    // spellings must match, or MakeColumnWithID would not see the choice made here.
    const PF_String preference = PF_String("NoShowExportQueue") + id + "Column";
    PF_App* app = PF_App::gApp;
    if (PF_TableColumn* shown = fTable->ColumnWithID(id)) {
        if (documents)  // the documents' column always stays
            return;
        fTable->RemoveColumn(shown);
        if (app)
            app->fPrefs.Set(preference.Buffer(), true);
    } else {
        // Cleared first: the column is not made while its preference hides it.
        if (app)
            app->fPrefs.Set(preference.Buffer(), false);
        PF_TableColumn* column = MakeColumnWithID(id);
        if (!column)
            return;
        // A column returns to its default place, or to the end when the table has too few columns:
        // LayerComp has place 4, so with three columns shown it is appended.
        const int place = static_cast<int>(known - std::begin(kColumns));
        if (place < fTable->CountColumns())
            fTable->InsertColumn(column, place);
        else
            fTable->AddColumn(column);
        // BuildColumns makes this the active column, and it becomes so again when it is brought
        // back.
        if (documents)
            fTable->SetActiveColumn(column);
    }
    if (!fTable->DrawingSuspended()) {
        fTable->InitBackground();
        fTable->Refresh();
    }
}

void ExportQueueTable::BuildColumns(const char* savedOrder)
{
    // Columns are only appended here, so the table should have none when this is called. Hidden
    // columns come back as null and are skipped.
    for (const PF_String& id : ColumnOrder(savedOrder))
        if (PF_TableColumn* column = MakeColumnWithID(id))
            fTable->AddColumn(column);
    fTable->SetActiveColumn(fTable->ColumnWithID("Project"));
    fTable->SetDisplaysColumnHeaders(true);
    fTable->ReloadData();
}

// --- Items ---

void ExportQueueTable::AddItem(const ExportQueueItem& source)
{
    InsertItem(CountItems(), source);
}

void ExportQueueTable::InsertItem(int index, const ExportQueueItem& source)
{
    // The row is a new item and the caller keeps `source`. Its icon is drawn from the document's
    // extension instead of being copied, and a row whose icon cannot be made still joins the
    // queue.
    auto item = std::make_unique<ExportQueueItem>();
    item->fDocPath = source.fDocPath;
    if (item->fIcon.Initialize(16, 16, 32) == PF_BaseImage::kOK && PF_App::gApp) {
        PF_BaseImage icon;
        const char* name =
            PF_DocumentFormat::IsLegacyExtension(item->fDocPath.Extension()) ? "DocumentIconLegacy" : "DocumentIcon";
        if (PF_App::gApp->LoadResourceImage(name, false, &icon, nullptr) && icon.fPixels)
            PF_ImageOps::StretchBlit(&icon, &item->fIcon, 0, 0, 16, 16, true);
    }
    item->fOptions = source.fOptions;
    item->fLayerCompLabel = source.fLayerCompLabel;
    item->fLayerCompNames = source.fLayerCompNames;
    item->fLayerCompIDs = source.fLayerCompIDs;
    // A new row waits: a copy of the row being rendered shows no progress.
    const std::vector<ExportQueueItem*> selected = SelectionInOrder();
    // The clamp accepts any index: -3 inserts at the top, and 99 in a queue of four inserts at 4,
    // the end.
    fItems.insert(fItems.begin() + std::clamp(index, 0, CountItems()), std::move(item));
    ReloadKeepingSelection(selected);
}

void ExportQueueTable::RemoveItem(ExportQueueItem* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    std::vector<ExportQueueItem*> selected = SelectionInOrder();
    // The item leaves the remembered selection first, because the reload at the end would
    // otherwise select a deleted object.
    std::erase(selected, item);
    // The table lets go of the row while the item still exists; the erase that follows deletes it.
    fTable->RemoveItem(item);
    fItems.erase(fItems.begin() + index);
    // Only the loss of the head is counted. Removing a lower row leaves the same item at index 0.
    if (index == 0)
        ++fHeadsRemoved;
    ReloadKeepingSelection(selected);
}

// The selected items, the anchor last: selected again in this order, it stays
// the current item.
std::vector<ExportQueueItem*> ExportQueueTable::SelectionInOrder() const
{
    std::vector<ExportQueueItem*> selected = SelectedItems();
    const PF_TableItem* anchor = fTable->AnchorItem();
    const auto current = std::find(selected.begin(), selected.end(),
                                   anchor ? dynamic_cast<ExportQueueItem*>(anchor->fObject) : nullptr);
    // Moves the anchor to the end and keeps the others in order: A, B, C with B as the anchor
    // becomes A, C, B.
    if (current != selected.end())
        std::rotate(current, current + 1, selected.end());
    return selected;
}

// Reloading the rows empties the table's selection: the rows chosen stay
// chosen while others come, go or move. The window hears of the choice once,
// not once a row: with thousands chosen each notice weighs the whole choice.
void ExportQueueTable::ReloadKeepingSelection(const std::vector<ExportQueueItem*>& selected)
{
    // Read before the reload clears it. The notice below also goes out when nothing remains
    // selected, as after the only chosen row was removed, so the window learns of that too.
    const bool hadSelection = !fTable->Selection().empty();
    fTable->ReloadData();
    fTable->SetDelegate(nullptr);
    // The first item replaces the selection and the later ones extend it. Each pointer in
    // `selected` must still belong to fItems.
    bool extend = false;
    for (ExportQueueItem* item : selected) {
        fTable->SelectItem(item, extend, false);
        extend = true;
    }
    fTable->SetDelegate(this);
    if (hadSelection)
        SelectionChanged(fTable, false);
}

ExportQueueItem* ExportQueueTable::ItemAt(int index) const
{
    return index >= 0 && index < CountItems() ? fItems[static_cast<size_t>(index)].get() : nullptr;
}

int ExportQueueTable::IndexOf(const ExportQueueItem* item) const
{
    // Items are compared by address and not dereferenced, so null gives -1, and DraggedRows can
    // ask about rows that left the queue during a drag.
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

std::vector<ExportQueueItem*> ExportQueueTable::SelectedItems() const
{
    std::vector<ExportQueueItem*> selected;
    for (PF_TableItem* row : fTable->Selection())
        if (auto* item = dynamic_cast<ExportQueueItem*>(row->fObject))
            selected.push_back(item);
    return selected;
}

void ExportQueueTable::ReloadItem(ExportQueueItem* item)
{
    fTable->ReloadItem(item);
}

// --- Reordering ---

bool ExportQueueTable::AcceptsRowDrop(const std::vector<int>& dragged, int target, bool before) const
{
    // Locked rows and indexes outside the queue are left out of the drag instead of refusing it as
    // a whole. MoveRows filters in the same way, and the two must change together.
    std::vector<int> rows;
    for (int row : dragged)
        if (row >= fLockedRows && row < CountItems())
            rows.push_back(row);
    if (!fReorderingAllowed || rows.empty())
        return false;
    // Nothing may be placed ahead of a locked row: with one row locked, a drop before row 0 is
    // refused, while row 3 dropped after row 0 is accepted.
    if (fLockedRows > 0 && before && (target < 0 || target < fLockedRows))
        return false;
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
    const int n = static_cast<int>(rows.size());
    // The rows form one run when their span equals their number: 2, 3 and 4 span three rows, so
    // the run starts at 2. Rows 2 and 4 also span three but are only two, so they are scattered
    // and accepted at once. This relies on no row being listed twice.
    const int runStart = *high - *low + 1 == n ? *low : -1;
    if (runStart < 0)
        return true;
    // Drops that would leave a contiguous run where it is. Without a target
    // the rows go to the end; a run at the top dropped onto itself would too.
    if (target < 0)
        return runStart + n != CountItems();
    if (target >= runStart && target < runStart + n)
        return false;
    // A run of rows 2 to 4 would stay put if dropped after row 1 or before row 5, so both are
    // refused.
    return !((target == runStart - 1 && !before) || (target == runStart + n && before));
}

// The items move first and the table's rows are reloaded from them, so rows
// and items never disagree.
bool ExportQueueTable::MoveRows(const std::vector<int>& dragged, int target, bool before)
{
    if (!AcceptsRowDrop(dragged, target, before))
        return false;
    std::vector<int> rows;
    for (int row : dragged)
        if (row >= fLockedRows && row < CountItems())
            rows.push_back(row);
    // The target is remembered as an item, because its index may shift once the dragged rows are
    // taken out.
    ExportQueueItem* targetItem = ItemAt(target);
    std::vector<std::unique_ptr<ExportQueueItem>> moving;
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // Rows are collected in the order of `dragged`, which is the order they land in. Their slots
    // in fItems hold null until the erase below.
    for (int row : rows)
        moving.push_back(std::move(fItems[static_cast<size_t>(row)]));
    // Erasing from the highest index down keeps the lower indexes valid.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        fItems.erase(fItems.begin() + *it);
    // Without a target the rows go to the end. With A, B, C, D and A dropped after C, the list is
    // now B, C, D; C is found at 1, so A goes in at 2 and gives B, C, A, D.
    int at = static_cast<int>(fItems.size());
    if (targetItem) {
        for (size_t i = 0; i < fItems.size(); ++i)
            if (fItems[i].get() == targetItem)
                at = static_cast<int>(i) + (before ? 0 : 1);
    }
    // The table still has its old rows here. They can be read because moving the owning pointers
    // left the items at the same addresses, held by `moving`.
    const std::vector<ExportQueueItem*> selected = SelectionInOrder();
    fItems.insert(fItems.begin() + at, std::make_move_iterator(moving.begin()), std::make_move_iterator(moving.end()));
    ReloadKeepingSelection(selected);
    RedrawWidget();
    return true;
}

std::vector<int> ExportQueueTable::DraggedRows() const
{
    // The drag remembers items, and their rows are looked up only now, because the queue can
    // change while the drag is on. Items no longer queued are left out.
    std::vector<int> rows;
    for (ExportQueueItem* item : fDragged)
        if (IndexOf(item) >= 0)
            rows.push_back(IndexOf(item));
    return rows;
}

// --- Table data source and delegate ---

int ExportQueueTable::NumChildrenOfItem(PF_Table*, PF_Object* item)
{
    // The table asks with a null item for the top level. Rows have no children, which makes this a
    // flat list.
    return item ? 0 : CountItems();
}

PF_Object* ExportQueueTable::ChildOfItem(PF_Table*, int index, PF_Object* item)
{
    return item ? nullptr : ItemAt(index);
}

PF_Object* ExportQueueTable::ObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* object)
{
    auto* item = dynamic_cast<ExportQueueItem*>(object);
    const int id = column ? ExportQueueItem::ColumnForID(column->fIdentifier.Buffer()) : -1;
    return item && id >= 0 ? item->ValueMessage(id) : nullptr;
}

bool ExportQueueTable::WantsBeginDrag(PF_Table* table, unsigned int, PF_Point, int button, PF_Object*)
{
    // With a filter set the table shows only some rows, so a place between two visible rows would
    // not say where the dragged ones belong in fItems.
    return button == 1 && fReorderingAllowed && table->FilterString().IsEmpty();
}

bool ExportQueueTable::BeginDrag(PF_Table*, PF_Point, unsigned int, std::vector<PF_Object*>& items,
                                 PF_DragData** payload)
{
    fDragged.clear();
    fDragData.ReleaseData();
    fDragData.fDragImage = nullptr;  // the table makes this drag's picture
    for (PF_Object* object : items) {
        auto* item = dynamic_cast<ExportQueueItem*>(object);
        // The comparison also drops an item that is not in the queue, since its index of -1 lies
        // below any lock count from zero up.
        if (item && IndexOf(item) >= fLockedRows)
            fDragged.push_back(item);
    }
    if (fDragged.empty() || !payload)
        return false;
    // The table keeps the record: the window hands it back to EndDrag and frees nothing.
    fDragData.fType = PF_DragData::kNamedData;
    fDragData.fTypeName = kDragType;
    // The payload holds just the number of rows, as four bytes in the machine's own byte order.
    // The rows themselves stay in fDragged, so only this table can carry out the move.
    auto* count = new uint8_t[4];
    const int32_t n = static_cast<int32_t>(fDragged.size());
    memcpy(count, &n, 4);
    fDragData.AddData(count, 4);
    *payload = &fDragData;
    return true;
}

void ExportQueueTable::EndDrag(PF_Table*, PF_Point, PF_DragData*, int)
{
    // A drop has to be handled before this runs: with fDragged empty, AcceptsRowDrop refuses any
    // target.
    fDragged.clear();
    fDragData.ReleaseData();
}

bool ExportQueueTable::IsFromTable(const PFDragItemInfo& info) const
{
    // The source is tested and not the type name, because fDragged knows only this table's rows. A
    // drag from another queue table would carry the same type.
    return info.fSource == fTable || info.fSource == this;
}

int ExportQueueTable::DragOpForItem(PF_Table*, PF_Point, unsigned int, PF_Object**, PF_Object** item, bool& before,
                                    const PFDragItemInfo& info)
{
    if (!IsFromTable(info))
        return 0;
    // No item, or one that is not a queue row, gives -1, which the drop rules take as the end of
    // the queue.
    const int target = item && *item ? IndexOf(dynamic_cast<ExportQueueItem*>(*item)) : -1;
    return AcceptsRowDrop(DraggedRows(), target, before) ? kPFDragOperationMove : 0;
}

int ExportQueueTable::ValidateDrop(PF_Table* table, PF_Point where, unsigned int modifiers, PF_Object** parent,
                                   PF_Object** item, bool& before, const PFDragItemInfo& info)
{
    // The drop is judged by the same test as the hover, so a place shown as allowed is accepted if
    // nothing has changed.
    return DragOpForItem(table, where, modifiers, parent, item, before, info);
}

bool ExportQueueTable::AcceptDrop(PF_Table*, PF_Point, unsigned int, PF_Object*, PF_Object* item, bool before,
                                  const PFDragItemInfo& info)
{
    if (!IsFromTable(info))
        return false;
    const int target = item ? IndexOf(dynamic_cast<ExportQueueItem*>(item)) : -1;
    return MoveRows(DraggedRows(), target, before);
}

void ExportQueueTable::SelectionChanged(PF_Table*, bool byDoubleClick)
{
    // Called by the table, and also by ReloadKeepingSelection, which sends a single notice for a
    // whole restored selection.
    SetValueChanged(true);
    SendMessage(byDoubleClick ? kOpenSettings : kSelectionChanged);
}

const char* ExportQueueTable::TypeSelectStringForItemInColumn(PF_Table*, PF_TableColumn*, PF_Object* object)
{
    const auto* item = dynamic_cast<const ExportQueueItem*>(object);
    return item ? item->fDocPath.Buffer() : "";
}

// --- Documents dropped from outside ---

bool ExportQueueTable::OffersFiles(const PFDragItemInfo& info)
{
    // The source must offer a link or a copy; a drag that allows only a move is refused even when
    // it carries files.
    if (!(info.fOperations & (kPFDragOperationLink | kPFDragOperationCopy)))
        return false;
    return std::any_of(info.fItems.begin(), info.fItems.end(),
                       [](const PFDragItem& item) { return item.fKind == PFDragItem::kFiles; });
}

bool ExportQueueTable::InsideMe(PF_Point where) const
{
    PF_Rect frame = LayerFrame();
    return frame.Contains(where);
}

void ExportQueueTable::SetHighlight(bool on)
{
    // Hovering can ask for the same state many times over, and only a real change is worth a
    // redraw.
    if (fDropHighlight == on)
        return;
    fDropHighlight = on;
    RedrawWidget();
}

int ExportQueueTable::DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers)
{
    if (IsFromTable(info))
        return fTable->DropTargetDragOpForPoint(info, where, modifiers);
    const bool takes = InsideMe(where) && OffersFiles(info);
    // Set on both outcomes, so the frame goes off at the first call that finds the pointer outside
    // or no files on offer.
    SetHighlight(takes);
    return takes ? kPFDragOperationLink : 0;
}

bool ExportQueueTable::DropTargetValidateDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers)
{
    if (IsFromTable(info))
        return fTable->DropTargetValidateDrop(info, where, modifiers);
    // This reuses the hover test and so updates the highlight as well.
    return DropTargetDragOpForPoint(info, where, modifiers) != 0;
}

bool ExportQueueTable::DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers)
{
    if (IsFromTable(info))
        return fTable->DropTargetDoDrop(info, where, modifiers);
    // The highlight goes off before the tests, so that a refused drop leaves no frame behind.
    SetHighlight(false);
    if (!InsideMe(where) || !OffersFiles(info))
        return false;
    PFClipboardDataTypeInfo type;
    type.fType = PFDragItem::kFiles;
    // Dropped files are fetched through the clipboard call, with the file kind as the type wanted.
    // `data` owns the record until this method returns.
    std::unique_ptr<PF_DragData> data(PF_App::GetDataFromClipboardForType(1, type, nullptr));
    PF_StringList paths;
    // The descriptors form a linked list whose first node lies inside the record itself. Entries
    // without data are passed over.
    for (const PFDataDescriptor* d = data ? &data->fFirst : nullptr; d; d = d->fNext)
        if (d->fData)
            paths.Add(static_cast<PF_String*>(d->fData)->Buffer());
    // The queue is not changed here: the window receives the paths and decides what to add. An
    // empty list is not passed on.
    if (PF_Wnd* window = Window(); window && paths.Count() > 0)
        window->OnFileDrop(paths, where, 0);
    return true;
}

// --- View ---

void ExportQueueTable::Focus(bool take)
{
    if (take) {
        if (PF_Layer* layer = Layer())
            layer->SetFocus(this);
    } else if (HasFocus()) {
        PF_View::LoseFocus(this);
    }
    // The keyboard focus belongs to this widget and not to the inner table, which is merely told
    // of it; OnKeyDown then hands the keys on.
    fTable->OnFocus(take);
}

void ExportQueueTable::DidClickTable(PF_Table*, PF_Point, int, int)
{
    Focus(true);
}

void ExportQueueTable::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    fTable->OnKeyDown(key, modifiers, plainKey);
}

void ExportQueueTable::AttachedToWindow()
{
    PF_BaseWidget::AttachedToWindow();
    // Everything set up in this block names the window, so DetachedFromWindow has to undo each
    // part of it.
    if (PF_Wnd* window = Window()) {
        // The rows' own drags reach the window only when it takes their type.
        window->RegisterDropTarget(fTable, {PFDragItem{PFDragItem::kNamed, PF_String(kDragType)}});
        window->RegisterDropTarget(this, {PFDragItem{PFDragItem::kFiles, PF_String()}});
        fTable->SetHeaderContextMessage(window, kColumnMenu);
        fColumnMenu->SetTarget(window);
    }
}

void ExportQueueTable::DetachedFromWindow()
{
    // This comes before the base class detaches, while Window() can still be asked for the window
    // that holds the two registrations.
    if (PF_Wnd* window = Window()) {
        window->UnregisterDropTarget(fTable);
        window->UnregisterDropTarget(this);
    }
    fTable->SetHeaderContextMessage(nullptr, 0);
    fColumnMenu->SetTarget(nullptr);
    PF_BaseWidget::DetachedFromWindow();
}

void ExportQueueTable::DoLayout()
{
    fTable->SetShape(Width(), Height());
    PF_BaseWidget::DoLayout();
}

// The rows are drawn again first, so that a frame switched off leaves none
// of its pixels behind.
void ExportQueueTable::RedrawMe(PF_Graphics*)
{
    fTable->InitBackground();
    if (!fDropHighlight)
        return;
    // The table took the shared drawing context for itself: take it back.
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    const PF_Rect& area = fTable->Frame();
    graphics->SetClipRect(area);
    // The drawing context is shared, so the pen width found here is put back once the frame is
    // drawn.
    const int width = graphics->fPenWidth;
    graphics->SetColor(PF_ColorOps::HighlightColor);
    graphics->SetPenWidth(2);
    // The frame is inset by one pixel on each side to leave room for the pen of 2 inside the clip
    // area.
    graphics->FrameRoundedRect(PF_Rect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1), 0);
    graphics->SetPenWidth(width);
}

// --- Context menus ---

namespace {

// Every preset, in the queue's own id ranges.
void BuildFormatPresets(ExportPresetMenu& presets)
{
    // Three blocks of 50 ids follow one another from kFirstFormat: 0 to 49 for images, 50 to 99
    // for movies, 100 to 149 for the rest. They must not overlap, because a command is looked up
    // by its id alone. The context menu and FormatForCommand both build through here, which is why
    // an id from the one finds its format in the other.
    presets.fImageSequenceFirstID = ExportQueueTable::kFirstFormat;
    presets.fImageSequenceLastID = ExportQueueTable::kFirstFormat + 49;
    presets.fMediaFirstID = ExportQueueTable::kFirstFormat + 50;
    presets.fMediaLastID = ExportQueueTable::kFirstFormat + 99;
    presets.fOtherFirstID = ExportQueueTable::kFirstFormat + 100;
    presets.fOtherLastID = ExportQueueTable::kFirstFormat + 149;
    presets.BuildPresets(kExportPresetsAll);
}

}  // namespace

const ZavoExportFormat* ExportQueueTable::FormatForCommand(int command)
{
    // Built once, on the first call. The formats are copied because the temporary menu deletes its
    // own when the lambda returns, and since the vector does not change afterwards, the pointers
    // handed out stay valid.
    static const std::vector<ZavoExportFormat> sFormats = [] {
        ExportPresetMenu presets("Preset");
        BuildFormatPresets(presets);
        std::vector<ZavoExportFormat> formats;
        for (int i = 0; i < presets.CountFormats(); ++i)
            formats.push_back(*presets.FormatAt(i));
        return formats;
    }();
    for (const ZavoExportFormat& format : sFormats)
        if (format.fPresetID == command)
            return &format;
    return nullptr;
}

PF_Menu* ExportQueueTable::ContextMenuForItem(PF_Table*, PF_Object* object, PF_TableColumn* column)
{
    auto* item = dynamic_cast<ExportQueueItem*>(object);
    if (!column || !item)
        return nullptr;
    if (!fItemMenu)
        fItemMenu = std::make_unique<PF_Menu>("Exporter Queue Item");
    PF_Menu* menu = fItemMenu.get();
    // One menu object is reused and refilled at each opening, so its entries describe the row and
    // the recent folders of the latest one.
    menu->RemoveAllItems();
    menu->SetTarget(Window());
    menu->AddItem(ExportText("/Windows/Exporter/ShowDocumentInFinder=Show in File Manager"), 0, kShowInFolder, 0, nullptr);
    menu->AddItem("", 0, 0, 0, nullptr);
    menu->AddItem(ExportText("/Windows/Exporter/Remove=Remove"), 0, 5551, 0, nullptr);
    menu->AddItem(ExportText("/Windows/Exporter/Duplicate=Duplicate"), 0, 5552, 0, nullptr);
    // The item being rendered keeps its settings: neither its menu nor that of
    // rows chosen with it offers a format or a folder.
    const bool running = fRenderState && fRenderState->load() != 0;
    const std::vector<ExportQueueItem*> selected = SelectedItems();
    const bool headChosen = std::find(selected.begin(), selected.end(), ItemAt(0)) != selected.end();
    // Both tests are needed: the clicked row may lie outside the selection, and a lower row may be
    // chosen together with the head.
    if (running && (IndexOf(item) == 0 || headChosen))
        return menu;
    menu->AddItem("", 0, 0, 0, nullptr);
    auto* formats = new ExportPresetMenu("Preset");
    BuildFormatPresets(*formats);
    menu->AddSubMenu(ExportText("/Windows/Exporter/ChangeFormat=Change Format"), formats);
    auto* destinations = new PF_Menu("Destination");
    destinations->AddItem(ExportText("/Windows/Exporter/SameFolderAsProject File=Same Folder As Project File"), 0,
                          kSameFolderAsProject, 0, nullptr);
    // At most 20 recent folders are listed, and none without a database. The extra separator is
    // added only when there are some, so that two separators do not meet.
    const int recent = fDatabase ? std::min(fDatabase->fExportFolders.Count(), 20) : 0;
    if (recent > 0)
        destinations->AddItem("", 0, 0, 0, nullptr);
    for (int i = 0; i < recent; ++i)
        destinations->AddItem(fDatabase->fExportFolders[i], 0, kFirstRecentFolder + i, 0, nullptr);
    destinations->AddItem("", 0, 0, 0, nullptr);
    destinations->AddItem(ExportText("/Windows/Exporter/Choose Folder=Choose Folder"), 0, kChooseFolder, 0, nullptr);
    menu->AddSubMenu(ExportText("/Windows/Exporter/ChangeDestination=Change Destination"), destinations);
    return menu;
}

PF_String ExportQueueTable::RecentFolderForCommand(int command) const
{
    // The folder is taken from the text of the menu entry and not from the database, so a list
    // that changed after the menu was built cannot turn the choice into another folder. Without a
    // menu or a matching entry the result is empty.
    const PF_MenuItem* entry = fItemMenu ? fItemMenu->FindItem(command) : nullptr;
    return entry ? entry->fText : PF_String();
}

PF_Menu* ExportQueueTable::ContextMenuForEmptySelection(PF_Table*)
{
    if (!fEmptyMenu)
        fEmptyMenu = std::make_unique<PF_Menu>("Exporter Queue Empty Selection");
    PF_Menu* menu = fEmptyMenu.get();
    menu->RemoveAllItems();
    menu->SetTarget(Window());
    menu->AddItem(ExportText("/Windows/Exporter/Add=Add..."), 0, 5550, 0, nullptr);
    // Whether a profile can be saved depends on the queue having rows at this moment, so the menu
    // is rebuilt on each call.
    if (CountItems() > 0) {
        menu->AddItem("", 0, 0, 0, nullptr);
        menu->AddItem(ExportText("/Windows/Exporter/SaveExportProfile=Save Profile..."), 0, 5531, 0, nullptr);
    }
    return menu;
}
