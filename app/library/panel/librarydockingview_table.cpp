// LibraryDockingView: the data source and delegate of both library tables.
#include "librarydockingview.h"

#include "apptext.h"
#include "assetmodifiedcontrol.h"
#include "librarycontentview.h"
#include "libraryfileactions.h"
#include "librarylocations.h"
#include "librarypreview.h"
#include "pf_button.h"
#include "namecolumnviewcontrol.h"
#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_beep.h"
#include "pf_colorops.h"
#include "pf_dragiteminfo.h"
#include "pf_imageops.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_sortdescriptor.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_wnd.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

LibraryItem* Entry(PF_Object* object)
{
    return static_cast<LibraryItem*>(object);
}

bool IsColumn(const PF_TableColumn* column, const char* id)
{
    return column && column->fIdentifier == id;
}

bool IsImportCommand(int command)
{
    return command == LibraryDockingView::kImportLayers || command == LibraryDockingView::kImportDocument ||
           command == LibraryDockingView::kImportStyles || command == LibraryDockingView::kImportActions;
}

}  // namespace

int LibraryDockingView::NumChildrenOfItem(PF_Table* table, PF_Object* item)
{
    if (!item) {
        if (table == fContentView->Table()) {
            fShownTop = fContentView->DisplayedItems();
            return static_cast<int>(fShownTop.size());
        }
        return static_cast<int>(fContentView->OpenDocItems().size());
    }
    LibraryItem* entry = Entry(item);
    if (!OpensInTable(table, entry))
        return 0;
    if (!entry->ChildList()) {
        // Not listed yet: the scanner lists it and the table shows it when it comes.
        fContentView->Model().ListFolder(entry);
        return 0;
    }
    return static_cast<int>(entry->ChildList()->size());
}

PF_Object* LibraryDockingView::ChildOfItem(PF_Table* table, int index, PF_Object* item)
{
    if (index < 0)
        return nullptr;
    const size_t at = static_cast<size_t>(index);
    if (!item) {
        if (table == fContentView->Table())
            return at < fShownTop.size() ? fShownTop[at] : nullptr;
        const auto& documents = fContentView->OpenDocItems();
        return at < documents.size() ? documents[at].get() : nullptr;
    }
    const LibraryItem::Children* children = Entry(item)->ChildList();
    return children && at < children->size() ? (*children)[at].get() : nullptr;
}

bool LibraryDockingView::IsItemExpandable(PF_Table* table, PF_Object* item)
{
    return item && OpensInTable(table, Entry(item));
}

// Among the open documents only a document opens: its media are leaves, also
// one whose path names a folder, which no listing there would ever fill.
bool LibraryDockingView::OpensInTable(const PF_Table* table, const LibraryItem* entry) const
{
    if (table == fContentView->OpenDocsTable())
        return entry->fType == LibraryItem::LIBITEM_OPEN_DOCUMENT;
    return entry->IsContainer();
}

PF_Object* LibraryDockingView::ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item)
{
    fCellValue.ClearKeys();
    LibraryItem* entry = item ? Entry(item) : nullptr;
    if (!entry || !column)
        return &fCellValue;
    if (IsColumn(column, "Name")) {
        // Folders of the library table keep the small rows; every other entry
        // is pictured at the chosen thumbnail size.
        const bool smallRow = table == fContentView->Table() && entry->IsContainer();
        const int size = smallRow ? 16 : LibraryContentView::fThumbnailHeight;
        const PF_image* image = fContentView->BlankIconImage();
        if (GetThumbnailForItem(entry, size, fCellImage, false))
            image = &fCellImage;
        image = MarkedIfDropTarget(table, entry, image);
        fCellValue.SetPtr(PF_StaticPicture::ImageKey.Buffer(), const_cast<PF_image*>(image));
        fCellValue.Set(PF_StaticPicture::LabelKey.Buffer(), GetDisplayNameForItem(entry).Buffer());
        fCellValue.Set(NameColumnViewControl::kRefreshableKey,
                       table == fContentView->Table() && entry->IsContainer() && !entry->fPath.IsEmpty());
        fCellValue.Set(NameColumnViewControl::kRefreshingKey, entry->fRefreshing);
    } else if (IsColumn(column, "Kind")) {
        fCellValue.Set(PF_BaseWidget::WidgetValueKey.Buffer(), GetKindForItem(entry).Buffer());
    } else if (IsColumn(column, "DateModified")) {
        fCellValue.Set(PF_BaseWidget::WidgetValueKey.Buffer(), GetModDateForItem(entry).Buffer());
    } else if (IsColumn(column, "AssetChanges")) {
        fCellValue.SetPtr(AssetModifiedControl::kAssetKey, entry);
    }
    return &fCellValue;
}

bool LibraryDockingView::DisplaysTooltipsForCells(PF_Table* table)
{
    return table && table == fContentView->OpenDocsTable();
}

void LibraryDockingView::ToolTipForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column, PF_String& text)
{
    if (!DisplaysTooltipsForCells(table) || !IsColumn(column, "AssetChanges") ||
        !AssetModifiedControl::ShowsChange(Entry(item)))
        return;
    text = AppText("/Windows/Library/AssetChangesToolTip=Asset has been modified since its last review or since the "
                   "project was opened. Click the indicator to accept as reviewed.");
}

// An in-place rename: the typed name keeps the file's extension.
void LibraryDockingView::SetObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item,
                                                     PF_Object* value)
{
    auto* message = dynamic_cast<PF_Message*>(value);
    if (!item || !message || !IsColumn(column, "Name") || table != fContentView->Table())
        return;
    LibraryItem* entry = Entry(item);
    PF_String typed = message->GetString(PF_StaticPicture::LabelKey.Buffer());
    if (typed.IsEmpty())
        typed = message->GetString(PF_BaseWidget::WidgetValueKey.Buffer());
    const std::string name = LibraryFileActions::NameKeepingExtension(entry->fPath, typed.Buffer());
    if (name.empty() || name == entry->fPath.Name().Buffer())
        return;
    if (!RenameItem(entry, name.c_str(), false)) {
        PF_Beep();  // the row keeps its old name
        return;
    }
    if (PF_Wnd* window = ViewWindow(); window && fContentView->RenameTimer() == 0)
        fContentView->RenameTimer() = window->SetTimer(0.1f, fContentView, LibraryContentView::kRenameTick, nullptr);
    SelectionChanged(table, false);
}

// --- Drags out of a table and drops onto it ---

bool LibraryDockingView::WantsBeginDrag(PF_Table*, unsigned int, PF_Point, int button, PF_Object*)
{
    return button == 1;
}

// Only entries the current document could take are dragged; they travel as
// file names, so the document window and other programs take them as files.
bool LibraryDockingView::BeginDrag(PF_Table* table, PF_Point where, unsigned int, std::vector<PF_Object*>& items,
                                   PF_DragData** data)
{
    ResetDrag();
    std::vector<LibraryItem*> dragged;
    for (PF_Object* object : items) {
        LibraryItem* entry = object ? Entry(object) : nullptr;
        if (CanAddToDoc(entry))
            dragged.push_back(entry);
    }
    if (dragged.empty() || !data)
        return false;
    for (const LibraryItem* entry : dragged) {
        fDragItems.push_back({entry->fPath.Buffer(), entry->fParent ? entry->fParent->fPath.Buffer() : "",
                              entry->fReadOnly});
    }
    MakeDragImage(table, dragged);
    FillDragRecord(table, where);
    *data = &fDragData;
    return true;
}

void LibraryDockingView::ResetDrag()
{
    fDropRow = -1;
    fDragData.ReleaseData();
    fDragData.fType = 0;
    fDragData.fDragImage = nullptr;
    fDragImage.Free();
    fDragItems.clear();
}

// The picture of the entry under the pointer when it is dragged, else of the
// first dragged entry that has one. Only pictures read already count: a drag
// never waits for a file, however large.
void LibraryDockingView::MakeDragImage(PF_Table* table, const std::vector<LibraryItem*>& dragged)
{
    PF_TableItem* anchor = table ? table->AnchorItem() : nullptr;
    LibraryItem* pointed = anchor ? Entry(anchor->fObject) : nullptr;
    if (pointed && std::find(dragged.begin(), dragged.end(), pointed) != dragged.end() &&
        GetThumbnailForItem(pointed, kDragImageSize, fDragImage, false))
        return;
    for (const LibraryItem* entry : dragged) {
        if (GetThumbnailForItem(entry, kDragImageSize, fDragImage, false))
            return;
    }
    fDragImage.Free();
}

void LibraryDockingView::FillDragRecord(PF_Table* table, PF_Point where)
{
    fDragData.fType = PF_DragData::kFileNames;
    fDragData.fTypeName = "";
    for (const DraggedEntry& entry : fDragItems)
        fDragData.AddData(new PF_String(entry.path.c_str()), static_cast<int64_t>(entry.path.size() + 1));
    // Copying or linking only: a program that moved the file would take it out of the library.
    fDragData.fAllowedOperations = kPFDragOperationCopy | kPFDragOperationLink;
    fDragData.fBadge = true;
    if (!fDragImage.fPixels)
        return;  // the table shows its pressed row instead
    PF_Rect point(where.x, where.y, where.x, where.y);
    if (table)
        table->ViewToWnd(point);
    const int half = kDragImageSize / 2;
    fDragData.fDragImage = &fDragImage;
    fDragData.fDragImageFrame =
        PF_Rect(point.left - half, point.top - half, point.left + half - 1, point.top + half - 1);
}

void LibraryDockingView::EndDrag(PF_Table* table, PF_Point, PF_DragData*, int)
{
    fDragData.ReleaseData();
    const bool marked = fDropRow != -1;
    fDropRow = -1;
    fDragItems.clear();
    if (marked && table)
        table->Redraw();
}

void LibraryDockingView::ForgetRunningDrag()
{
    if (PF_Wnd::fCurDragData != &fDragData)
        return;
    PF_Wnd::fCurDragData = nullptr;
    PF_Wnd::fCurDragSource = nullptr;
}

// The drop target's picture in the highlight colour.
const PF_image* LibraryDockingView::MarkedIfDropTarget(PF_Table* table, LibraryItem* entry, const PF_image* picture)
{
    if (fDropRow == -1 || !picture || !picture->fPixels || !table || table->RowForItem(entry) != fDropRow)
        return picture;
    if (picture != &fCellImage)
        fCellImage = *picture;
    if (!fCellImage.fPixels)
        return picture;
    PF_ImageOps::ColorMultiply(&fCellImage, PF_ColorOps::HighlightColor);
    return &fCellImage;
}

bool LibraryDockingView::DragItemsAreAllFromContainer(PF_Object* container, PF_Object* item)
{
    if (!container || Entry(container)->fPath.IsEmpty())
        return false;
    const std::string folder = Entry(container)->fPath.Buffer();
    const bool allInside = std::all_of(fDragItems.begin(), fDragItems.end(),
                                       [&](const DraggedEntry& entry) { return entry.parentPath == folder; });
    if (!allInside || !item)
        return allInside;
    const std::string path = Entry(item)->fPath.Buffer();
    return std::any_of(fDragItems.begin(), fDragItems.end(),
                       [&](const DraggedEntry& entry) { return entry.path == path; });
}

// A drop is looked at only for entries dragged from this very table onto a
// writable entry, never onto a dragged entry or anything inside one.
bool LibraryDockingView::DropAllowed(PF_Table* table, const LibraryItem* target, const PFDragItemInfo& info) const
{
    if (!table || info.fSource != table || fDragItems.empty() || !target || target->fReadOnly)
        return false;
    const std::string targetPath = target->fPath.Buffer();
    return std::none_of(fDragItems.begin(), fDragItems.end(), [&](const DraggedEntry& entry) {
        return entry.readOnly || LibraryLocations::IsWithin(targetPath, entry.path);
    });
}

// Entries have no operation of their own over a table.
int LibraryDockingView::DragOpForItem(PF_Table*, PF_Point, unsigned int, PF_Object**, PF_Object**, bool&,
                                      const PFDragItemInfo&)
{
    return 0;
}

int LibraryDockingView::ValidateDrop(PF_Table* table, PF_Point, unsigned int, PF_Object** parent, PF_Object**,
                                     bool&, const PFDragItemInfo& info)
{
    const LibraryItem* target = parent && *parent ? Entry(*parent) : nullptr;
    if (!DropAllowed(table, target, info)) {
        fDropRow = -1;
        return 0;
    }
    fDropRow = table->RowForItem(*parent);
    return 1;
}

// Moving entries between folders is not offered: every drop is refused, so
// the drag ends without the success of a move that never happened.
bool LibraryDockingView::AcceptDrop(PF_Table* table, PF_Point, unsigned int, PF_Object*, PF_Object*, bool,
                                    const PFDragItemInfo&)
{
    fDropRow = -1;
    if (table)
        table->Redraw();
    return false;
}

// Folders of the library table stay one line high; an open document's row is
// as tall as its media's, since it shows its picture at the thumbnail size too.
int LibraryDockingView::RowHeightForItem(PF_Table* table, PF_Object* item)
{
    return table == fContentView->Table() && item && Entry(item)->IsContainer() ? fContentView->BaseRowHeight() : -1;
}

PF_BaseWidget* LibraryDockingView::ViewTemplateForColumnItem(PF_Table* table, PF_TableColumn* column,
                                                             PF_Object* item)
{
    if (table != fContentView->Table() || !IsColumn(column, "Name") || !item || Entry(item)->IsContainer() ||
        LibraryContentView::fThumbnailHeight <= 16)
        return nullptr;
    return fContentView->ThumbnailTemplate();
}

int LibraryDockingView::CompareItems(PF_Table*, PF_Object* a, PF_Object* b,
                                     const std::vector<PFSortDescriptor*>& descriptors)
{
    LibraryItem* first = Entry(a);
    LibraryItem* second = Entry(b);
    if (first == second)
        return 0;
    if (!first || !second)
        return first ? 1 : -1;
    // A column without an order of its own (the asset marks) leaves the rows to the keys after it.
    for (const PFSortDescriptor* descriptor : descriptors) {
        int result = 0;
        if (*descriptor == "DateModified")
            result = first->fModTime < second->fModTime ? -1 : (first->fModTime > second->fModTime ? 1 : 0);
        else if (*descriptor == "Kind")
            result = strcasecmp(GetKindForItem(first).Buffer(), GetKindForItem(second).Buffer());
        else if (*descriptor == "Name")
            result = strcasecmp(GetDisplayNameForItem(first).Buffer(), GetDisplayNameForItem(second).Buffer());
        if (result != 0)
            return (descriptor->fAscending ? result : -result) < 0 ? -1 : 1;
    }
    // Two entries never compare equal, or the order of rows alike would
    // change from one sort to the next: the path, then the entry itself.
    if (const int byPath = std::strcmp(first->fPath.Buffer(), second->fPath.Buffer()); byPath != 0)
        return byPath < 0 ? -1 : 1;
    return std::less<const LibraryItem*>()(first, second) ? -1 : 1;
}

void LibraryDockingView::WillLoadItemChildren(PF_Table*, PF_Object* item)
{
    LibraryItem* entry = item ? Entry(item) : nullptr;
    if (entry && entry->IsContainer() && !entry->ChildList())
        fContentView->Model().ListFolder(entry);
}

void LibraryDockingView::DidExpandOrCollapseItem(PF_Table*, PF_Object* item, bool expanded)
{
    if (fIgnoreDisclosureChanges || !item || Entry(item)->fPath.IsEmpty())
        return;
    const std::string path = Entry(item)->fPath.Buffer();
    if (expanded)
        fDisclosedPaths.insert(path);
    else
        fDisclosedPaths.erase(path);
}

bool LibraryDockingView::CanEditItem(PF_Table* table, PF_Point, PF_Object* item)
{
    const LibraryItem* entry = item ? Entry(item) : nullptr;
    return table == fContentView->Table() && entry && !entry->fReadOnly && !entry->fPath.IsEmpty() &&
           entry->fType != LibraryItem::LIBITEM_ROOT && entry->fType != LibraryItem::LIBITEM_OPEN_DOCUMENT;
}

bool LibraryDockingView::ShouldFilterItem(PF_Table* table, PF_Object* item, const PF_String& filter)
{
    if (table != fContentView->OpenDocsTable() || filter.IsEmpty() || !item)
        return false;
    return !GetDisplayNameForItem(Entry(item)).Contains_Unicode(filter.Buffer(), true);
}

void LibraryDockingView::DidClickTable(PF_Table*, PF_Point, int row, int)
{
    PF_Table* shown = fContentView->ShownTable();
    if (!shown || row < 0 || row >= shown->CountVisibleRows())
        return;
    const LibraryItem* entry = Entry(shown->VisibleRowAt(row)->fObject);
    if (entry && entry->fType == LibraryItem::LIBITEM_AUDIO)
        PlayAudioFile(entry->fPath);
}

void LibraryDockingView::DidResizeColumn(PF_Table*, PF_TableColumn* column)
{
    static constexpr struct {
        const char* id;
        const char* key;
    } kWidthKeys[] = {{"Name", "Library_NameColumnWidth"},
                      {"Kind", "Library_KindColumnWidth"},
                      {"DateModified", "Library_DateModifiedColumnWidth"}};
    for (const auto& width : kWidthKeys) {
        if (IsColumn(column, width.id) && PF_App::gApp)
            PF_App::gApp->fPrefs.Set(width.key, column->fWidth);
    }
}

void LibraryDockingView::DidReorderColumns(PF_Table* table)
{
    if (!table || !PF_App::gApp)
        return;
    PF_String order;
    for (int i = 0; i < table->CountColumns(); ++i) {
        if (i > 0)
            order += ";";
        if (const PF_TableColumn* column = table->ColumnAt(i))
            order += column->fIdentifier;
    }
    PF_App::gApp->fPrefs.Set("Library_ColumnOrder", order.Buffer());
}

LibraryItem* LibraryDockingView::SelectedItem() const
{
    PF_Table* table = fContentView->ShownTable();
    PF_TableItem* anchor = table ? table->AnchorItem() : nullptr;
    if (anchor && table->IsSelected(anchor))
        return Entry(anchor->fObject);
    return table && !table->Selection().empty() ? Entry(table->Selection().front()->fObject) : nullptr;
}

std::vector<LibraryItem*> LibraryDockingView::SelectedItems() const
{
    std::vector<LibraryItem*> entries;
    if (PF_Table* table = fContentView->ShownTable()) {
        for (PF_TableItem* row : table->Selection())
            entries.push_back(Entry(row->fObject));
    }
    return entries;
}

void LibraryDockingView::SelectionChanged(PF_Table* table, bool doubleClick)
{
    if (table != fContentView->ShownTable())
        return;
    LibraryItem* entry = SelectedItem();
    PF_Message message(LibraryContentView::kSelectionChanged);
    message.SetPtr("LibraryItem", entry);
    if (doubleClick)
        message.Set("doubleclick", true);
    UpdateControls();
    fPreview->HandleMessage(&message);
    if (doubleClick && entry && !entry->IsContainer() && fAddButton->IsEnabled()) {
        AddToCurrentDocument();
        return;
    }
    // The content view may show another list afterwards: it goes last.
    fContentView->HandleMessage(&message);
}

PF_Menu* LibraryDockingView::ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn*)
{
    if (!item || table != fContentView->ShownTable())
        return nullptr;
    UpdateControls();
    if (!fContextMenu) {
        fContextMenu = std::make_unique<PF_Menu>("ItemContext");
        fContextMenu->SetTarget(this);
    }
    fContextMenu->RemoveAllItems();
    // The menu offers what applies to the entry: adding it to the document
    // first, then the actions, and a new folder last. Imports are offered on
    // the folder they go into, not on a file beside it.
    const LibraryItem* entry = static_cast<LibraryItem*>(item);
    if (CanAddToDoc(entry))
        fContextMenu->AddItem(AppText("/Windows/Library/AddToTheCurrentDocument=Add To The Current Document"), 0,
                              kAddToDocument, 0, "");
    for (const OfferedAction& action : ActionsFor(entry)) {
        if (IsImportCommand(action.command) && !entry->IsContainer())
            continue;
        fContextMenu->AddItem(action.text.c_str(), 0, action.command, 0, "");
    }
    if (entry->IsContainer() && table == fContentView->Table() && !fContentView->IsShowingSearchResults() &&
        !entry->fReadOnly)
        fContextMenu->AddItem(AppText("/Windows/Library/AddNewFolder=Add New Folder"), 0, kNewFolder, 0, "");
    return fContextMenu->CountItems() > 0 ? fContextMenu.get() : nullptr;
}
