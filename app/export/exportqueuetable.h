#pragma once
#include "pf_basewidget.h"
#include "pf_dragdata.h"  // the drag record, held by value
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "zavoexportformat.h"

#include <atomic>
#include <memory>
#include <vector>

class ExportQueueItem;
class PF_Menu;
class PF_Table;
class ZavoExportSettingsDatabase;
class PF_TableColumn;

// The exporter's queue as a table: one row per item, its columns in the
// user's order, rows reordered by dragging (the rows being rendered stay
// put) and documents dropped from outside. The control owns the items and
// serves its inner table as data source and delegate.
class ExportQueueTable : public PF_BaseWidget, public PF_TableDataSource, public PF_TableUIDelegate {
public:
    static constexpr int kSelectionChanged = 5577;
    static constexpr int kOpenSettings = 5578;
    static const char* const kDragType;  // the pasteboard type of a row drag

    explicit ExportQueueTable(PF_Point size, unsigned int followFlags);
    ~ExportQueueTable() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // The default column order with the saved one ("Status;Project") put in
    // its places; names of no column use up a place.
    static std::vector<PF_String> ColumnOrder(const char* saved);
    // A column of the table, or null for another identifier or a column the
    // preferences hide.
    static PF_TableColumn* MakeColumnWithID(const PF_String& id);
    void BuildColumns(const char* savedOrder);

    // The column menu: right clicks on the headers send kColumnMenu to the
    // window, which opens it; its entries show or hide one column each.
    static constexpr int kColumnMenu = 5590;
    static constexpr int kFirstColumnCommand = 5591;  // to 5596, in the columns' fixed order
    // The column of a column menu command, or null.
    static const char* ColumnForCommand(int command);
    PF_Menu* ColumnMenu() const { return fColumnMenu.get(); }
    // Checks the menu's entries of the columns shown.
    void CheckShownColumns();
    // Hides a shown column, else shows it at its place in the fixed order;
    // the user preferences remember the choice.
    void ToggleColumn(const char* id);

    void AddItem(const ExportQueueItem& source);  // a copy becomes the last row
    void InsertItem(int index, const ExportQueueItem& source);  // a copy becomes that row
    void RemoveItem(ExportQueueItem* item);       // deletes it
    int CountItems() const { return static_cast<int>(fItems.size()); }
    ExportQueueItem* ItemAt(int index) const;
    int IndexOf(const ExportQueueItem* item) const;
    // How many items have left the first row: an item remembered across a
    // wait is known to be gone without comparing an address a new one may reuse.
    unsigned int HeadsRemoved() const { return fHeadsRemoved; }
    std::vector<ExportQueueItem*> SelectedItems() const;
    void ReloadItem(ExportQueueItem* item);
    PF_Table* InnerTable() const { return fTable; }

    // Reordering: `rows` are dragged onto the row `target` (-1: none), in
    // front of it when `before`. True when the drop would move something.
    bool AcceptsRowDrop(const std::vector<int>& rows, int target, bool before) const;
    // Moves the rows there; the table's rows follow the items.
    bool MoveRows(const std::vector<int>& rows, int target, bool before);

    // The context menus' command ids (the window carries them out).
    static constexpr int kShowInFolder = 5559;
    static constexpr int kSameFolderAsProject = 5557;
    static constexpr int kChooseFolder = 5558;
    static constexpr int kFirstRecentFolder = 5975;  // recent folder i: 5975 + i, at most 20
    static constexpr int kFirstFormat = 5750;        // the presets: images from 5750, movies 5800, GIF and SVG 5850
    // The format of a format command, or null.
    static const ZavoExportFormat* FormatForCommand(int command);
    PF_Menu* ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column) override;
    // The folder that a recent-folder entry of the item menu shows, as it was
    // when the menu was made; empty when the menu has no such entry.
    PF_String RecentFolderForCommand(int command) const;
    PF_Menu* ContextMenuForEmptySelection(PF_Table* table) override;
    ZavoExportSettingsDatabase* fDatabase = nullptr;  // recent export folders; not owned
    const std::atomic<int>* fRenderState = nullptr;   // 0 idle, 1 rendering, 2 paused; not owned

    // Leading rows that neither move nor take rows in front of them: 1 while
    // the queue renders its first item.
    int fLockedRows = 0;
    bool fReorderingAllowed = true;
    bool fDropHighlight = false;

    // Table data source and delegate.
    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override;
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override;
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    bool WantsBeginDrag(PF_Table* table, unsigned int modifiers, PF_Point where, int button, PF_Object* item) override;
    bool BeginDrag(PF_Table* table, PF_Point where, unsigned int modifiers, std::vector<PF_Object*>& items,
                   PF_DragData** payload) override;
    void EndDrag(PF_Table* table, PF_Point where, PF_DragData* payload, int operation) override;
    int DragOpForItem(PF_Table* table, PF_Point where, unsigned int modifiers, PF_Object** parent, PF_Object** item,
                      bool& before, const PFDragItemInfo& info) override;
    int ValidateDrop(PF_Table* table, PF_Point where, unsigned int modifiers, PF_Object** parent, PF_Object** item,
                     bool& before, const PFDragItemInfo& info) override;
    bool AcceptDrop(PF_Table* table, PF_Point where, unsigned int modifiers, PF_Object* parent, PF_Object* item,
                    bool before, const PFDragItemInfo& info) override;
    bool DragItemsAreAllFromContainer(PF_Object*, PF_Object*) override { return true; }
    void SelectionChanged(PF_Table* table, bool byDoubleClick) override;
    // Typing selects the row whose document path starts with the typed text.
    const char* TypeSelectStringForItemInColumn(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    bool EnableCellForItem(PF_Table*, PF_TableColumn*, PF_Object*) override { return IsEnabled(); }

    // Documents dragged from outside: a link, or a copy taken as one.
    int DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers) override;
    bool DropTargetValidateDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers) override;
    bool DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers) override;
    static bool OffersFiles(const PFDragItemInfo& info);

    // The inner table takes no focus of its own: the control holds it and
    // hands the keys on. A click on the rows gives it.
    bool AcceptsFocus() override { return true; }
    virtual void Focus(bool take);
    void DidClickTable(PF_Table* table, PF_Point where, int row, int modifiers) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void DoLayout() override;
    void RedrawMe(PF_Graphics* graphics) override;

private:
    void MakeColumnMenu();
    bool IsFromTable(const PFDragItemInfo& info) const;
    bool InsideMe(PF_Point windowPoint) const;
    void SetHighlight(bool on);
    std::vector<int> DraggedRows() const;
    std::vector<ExportQueueItem*> SelectionInOrder() const;
    void ReloadKeepingSelection(const std::vector<ExportQueueItem*>& selected);

    PF_Table* fTable;  // a child view
    std::unique_ptr<PF_Menu> fItemMenu;
    std::unique_ptr<PF_Menu> fEmptyMenu;
    std::unique_ptr<PF_Menu> fColumnMenu;
    std::vector<std::unique_ptr<ExportQueueItem>> fItems;  // in row order
    std::vector<ExportQueueItem*> fDragged;                 // not owned
    unsigned int fHeadsRemoved = 0;
    PF_DragData fDragData;  // the record a row drag hands out, emptied when the drag ends
};
