#pragma once
#include "pf_baseimage.h"  // the drag image, held by value
#include "pf_rgbcolor.h"
#include "pf_stopwatch.h"
#include "pf_string.h"
#include "pf_view.h"

#include <algorithm>
#include <memory>
#include <vector>

class PF_BaseWidget;
class PF_ColumnHeaderBar;
class PF_DeletionWatch;
class PF_DragData;
class PF_Disclosure;
class PF_ScrollBar;
class PF_TableColumn;
class PF_TableDataSource;
class PF_TableItem;
class PF_TableUIDelegate;
struct PFTableRowView;
class PF_TextControl;
class PF_Wnd;
struct PFDragItemInfo;
struct PFSortDescriptor;

// A tree of application objects shown as rows in columns. The table never owns
// or inspects the objects: a data source gives the tree and the cell values, a
// delegate decides filtering, order, heights, templates and permissions, and is
// told before and after every change of the selection. It keeps every loaded
// row in tree order, a lookup of rows by object address and the filtered,
// sorted list of shown rows. Cells are widgets cloned from templates into small
// row views, only for the rows on screen; edits in them come back to the data
// source. Rows are selected with the mouse and keys, dragged out and dropped
// in. A table without a data source, or without columns, is empty. Main thread.
class PF_Table : public PF_View {
public:
    // Drop highlight operations.
    enum : int { kNoDrop = 0, kDropBetween = 1, kDropOnto = 2 };

    explicit PF_Table(bool outline, unsigned int followFlags = 0);
    PF_Table(PF_Point size, bool outline, bool columnsKeepWidths, unsigned int followFlags);
    ~PF_Table() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    void SetDataSource(PF_TableDataSource* source) { fDataSource = source; }  // not owned
    void SetDelegate(PF_TableUIDelegate* delegate) { fDelegate = delegate; }  // not owned
    PF_TableDataSource* DataSource() const { return fDataSource; }
    PF_TableUIDelegate* Delegate() const { return fDelegate; }

    // --- Options ---
    void SetEagerLoading(bool on) { fEagerLoading = on; }
    void SetFilterWithoutText(bool on) { fFilterWithoutText = on; }
    void SetFilterLooksIntoCollapsedRows(bool on) { fFilterCollapsed = on; }
    void SetShowsAncestorsOfMatches(bool on) { fShowAncestors = on; }
    // The height of rows the delegate gives none, without the rebuild SetRowHeight makes.
    void SetDefaultRowHeight(int height)
    {
        fRowHeight = BoundedRowLength(height);
        fRowPitch = PitchFor(fRowHeight, fRowSpacing);
    }
    void SetRowSpacing(int spacing)
    {
        fRowSpacing = BoundedRowLength(spacing);
        fRowPitch = PitchFor(fRowHeight, fRowSpacing);
    }
    // The rows' total height stops here, whatever their count and heights, so
    // that every row position and scroll value stays well inside an int.
    static constexpr int kMaxContentHeight = 1 << 29;
    // A row's height plus the spacing, at least 1 and at most kMaxContentHeight.
    static int PitchFor(int height, int spacing);
    // A row height or spacing held to 0 ... kMaxContentHeight, so that the
    // cell and triangle sizes worked out from it cannot wrap or turn negative.
    static int BoundedRowLength(int length) { return std::clamp(length, 0, kMaxContentHeight); }
    // While drawing is suspended, expanding rows leaves the scroll geometry to
    // the end of the suspension (or to _UpdateDisplayGeometry).
    void SetDrawingSuspended(bool suspended);
    bool DrawingSuspended() const { return fDrawingSuspended; }
    void SetDrawsBorder(bool on) { fDrawsBorder = on; }
    void SetAlternateRows(bool on) { fAlternateRows = on; }
    void SetGridLines(bool horizontal, bool vertical)
    {
        fHorizontalGrid = horizontal;
        fVerticalGrid = vertical;
    }
    void SetFullSelectionForAnchorOnly(bool on) { fFullSelectionForAnchorOnly = on; }
    bool FullSelectionForAnchorOnly() const { return fFullSelectionForAnchorOnly; }
    // One of the shared theme colours, read at every drawing (not owned).
    void SetRowBackgroundColor(const rgb_color* color) { fRowBackground = color; }
    void SetWantsScrollBars(bool vertical, bool horizontal)
    {
        fWantsVScroll = vertical;
        fWantsHScroll = horizontal;
    }
    void SetHidesScrollBars(bool hides) { fHidesScrollBars = hides; }
    // The vertical scroll bar's line step in pixels; 0 steps by one row.
    void SetVerticalLineStep(int pixels) { fVLineStep = std::max(0, pixels); }
    // A field already made for an older text goes: the next drawing shows this one.
    void SetEmptyMessage(const char* text);
    // Headers are shown by default; the bar is made at the next drawing.
    void SetDisplaysColumnHeaders(bool show);
    bool DisplaysColumnHeaders() const { return fDisplaysHeaders; }
    void SetHeaderOptions(bool reorder, int clickMessage, bool highlightActive)
    {
        fHeaderReorder = reorder;
        fHeaderClickMessage = clickMessage;
        fHighlightActiveHeader = highlightActive;
    }
    // A right click on the headers sends `message` to `target` (not owned),
    // with "mouse" in the header bar's coordinates.
    void SetHeaderContextMessage(PF_Handler* target, int message);
    PF_ColumnHeaderBar* HeaderBar() const { return fHeaderBar; }
    PF_TableColumn* ActiveColumn() const { return fActiveColumn; }
    void _HandleActiveColumnChanged();
    // Makes a column of this table the active (sorting) one, as a header click does.
    void SetActiveColumn(PF_TableColumn* column);
    void SetOutlineColumnID(const char* id) { fOutlineColumnID = id ? id : ""; }
    void SetSelectionEnabled(bool on) { fSelectionEnabled = on; }
    void SetAllowsEmptySelection(bool on) { fAllowsEmptySelection = on; }
    void SetEmptyAreaClickDeselects(bool on) { fEmptyClickDeselects = on; }
    void SetEditOnlySelectedRows(bool on) { fEditOnlySelected = on; }
    void SetTypeSelectEnabled(bool on) { fTypeSelect = on; }
    void SetAutoScroll(bool on, float period)
    {
        fAutoScroll = on;
        fAutoScrollPeriod = period;
    }

    // --- Rows ---
    void ReloadData();
    void ReloadItem(PF_Object* object);
    void ReloadItemChildren(PF_Object* object);
    void NoteNumberOfRowsChanged(PF_Object* parent, bool unused = false);
    void RemoveItem(PF_Object* object);
    void ExpandItem(PF_Object* object, bool expand, bool recursively);
    // As ExpandItem(object, true, false) for each in turn (parents before their
    // children), with the shown rows rebuilt once instead of once per row.
    void ExpandItems(const std::vector<PF_Object*>& objects);
    void SetFilterString(const char* text);  // null: empty
    const PF_String& FilterString() const { return fFilter; }
    void Sort();
    void SetSortEnabled(bool enabled);
    bool SortEnabled() const { return fSortEnabled; }
    // The sort keys, most recent first; the table owns them.
    void AddSortDescriptor(const char* key, bool ascending);
    void ReplaceSortDescriptors(const char* key, bool ascending);  // one key alone
    const std::vector<PFSortDescriptor*>& SortDescriptors() const { return fSortDescriptors; }

    int RowForItem(PF_Object* object) const;  // the shown row, -1 when hidden or not loaded
    int CountRows() const { return static_cast<int>(fRows.size()); }
    int CountVisibleRows() const { return static_cast<int>(fVisible.size()); }
    PF_TableItem* RowAt(int rowIndex) const;          // in tree order; null out of range
    PF_TableItem* VisibleRowAt(int visibleIndex) const;  // null out of range
    PF_TableItem* ItemForObject(PF_Object* object) const;
    const std::vector<PF_TableItem*>& LookupList() const { return fLookup; }
    const std::vector<PF_TableItem*>& CustomHeightRows() const { return fCustomHeights; }
    int ContentHeight() const { return fContentHeight; }
    int ContentWidth() const { return fContentWidth; }
    bool RowsReloaded() const { return fRowsReloaded; }

    // Renumbers child indexes over rows[first, end) after rows were moved:
    // rows without an object count in `skipped`. The number of rows numbered.
    int _ResetItemIndexesLevel(int first, int end, int& skipped);

    // --- Columns ---
    void AddColumn(PF_TableColumn* column);  // takes ownership
    void InsertColumn(PF_TableColumn* column, int index);
    void RemoveColumn(PF_TableColumn* column, bool unused = false);
    PF_TableColumn* ColumnWithID(const char* id) const;
    int CountColumns() const { return static_cast<int>(fColumns.size()); }
    PF_TableColumn* ColumnAt(int index) const;
    // 0 none, 1 even, 2 last first, 3 first first, 4 first column, 5 last column,
    // 6 the column with `columnID`.
    void SetAutoSizeBehavior(int behavior, const char* columnID);
    void SizeToFit(bool unused = false);
    void SetRowHeight(int height);
    int RowHeight() const { return fRowHeight; }
    int RowPitch() const { return fRowPitch; }
    int DisclosureSize() const { return fDisclosureSize; }
    // How far each outline level moves in; until set, the disclosure size,
    // which follows the row height.
    int IndentationPerLevel() const { return fIndentPerLevel >= 0 ? fIndentPerLevel : fDisclosureSize; }
    void SetIndentationPerLevel(int pixels) { fIndentPerLevel = std::max(0, pixels); }
    // The gap before the disclosure triangles of the outline column.
    void SetOutlineOffset(int pixels) { fOutlineOffset = pixels; }
    int OutlineOffset() const { return fOutlineOffset; }
    // Room the rows can scroll past their end, below the last row.
    void SetExtraScrollSpace(int pixels) { fExtraVScrollRange = std::clamp(pixels, 0, kMaxContentHeight); }
    // Grows (delta > 0) or shrinks the columns by delta pixels as the autosize behaviour says.
    void _HandleResizeColumns(int delta, bool redraw);
    // Prepares the cells of `count` shown rows from `first`; (-1, 0) discards them all.
    void _PrepareRowViews(int first, int count);
    void _RemoveAllRowViews();
    static void _KVONotificationProc(PF_Object* object, const char* key, void* context, PF_Message* change);
    PF_View* RowViewContainer() const { return fRowViewContainer; }
    int PreparedRowCount() const { return static_cast<int>(fPrepared.size()); }
    int PreparedRowIndex(int j) const;  // the shown row prepared row j holds
    PF_Disclosure* PreparedDisclosure(int j) const;

    // --- Geometry and drawing ---
    void _UpdateDisplayGeometry();
    void _DisplayVScroll(bool show);
    void _DisplayHScroll(bool show);
    PF_Rect RectForRow(int row) const;
    int RowAtPoint(PF_Point where, PF_Rect& rect) const;
    PF_Rect RectForColumnAtIndex(int index) const;
    void _ScrollRowIntoView(int row, bool toTop);
    const PF_Rect& RowsArea() const { return fRowsArea; }
    PF_ScrollBar* VerticalScrollBar() const { return fVScroll; }
    PF_ScrollBar* HorizontalScrollBar() const { return fHScroll; }
    PF_TextControl* EmptyMessageField() const { return fMessageField; }
    // Unless drawing is suspended: InitBackground, then Refresh.
    void Redraw();
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void InitBackground() override;
    virtual void _DrawDragHighlight(PF_Graphics* graphics, PF_Rect rowRect, PF_TableItem* item, bool lastRow);

    // --- Selection, mouse and keys ---
    void SelectItem(PF_Object* object, bool extend, bool redraw);
    void SetAllowsMultipleSelection(bool allow);
    bool AllowsMultipleSelection() const { return fMultipleSelection; }
    const std::vector<PF_TableItem*>& Selection() const { return fSelection; }
    bool IsSelected(const PF_TableItem* item) const;
    PF_TableItem* AnchorItem() const { return fAnchor; }
    // The shown row under the last press in the rows; -1 when it hit none.
    int PressedRow() const { return fPressedRow; }
    // False when the owner's handler of the change deleted the table.
    bool _UpdateSelection(int row, PF_Point where, unsigned int modifiers, bool doubleClick, int button);
    bool _ForceSelection(int row);
    void _PurgeInvalidSelections();
    bool _PointInDisclosureRect(PF_Point where, int row, int columnIndex, PF_Rect cell, PF_TableItem* item);
    static void _OnDelayedTextFocusTimer(PF_Handler* handler, unsigned int id);
    // A cell's widget is about to be deleted: a focus waiting for it is called off.
    void _CellWidgetGoes(const PF_BaseWidget* widget);
    PF_TextControl* PendingEditControl() const { return fPendingEdit; }
    unsigned int DelayedFocusTimer() const { return fDelayedFocusTimer; }
    unsigned int AutoScrollTimer() const { return fAutoScrollTimer; }
    void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    bool AcceptsPointerEvents(PF_Point where) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void OnKeyUp(int key, unsigned int modifiers, int plainKey) override;
    bool AcceptsFocus() override { return false; }
    bool AcceptsReturnKey() override { return false; }
    bool IgnoreReturnKey() override { return false; }
    void OnEnable(bool) override {}
    void _OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void _OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void _OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;

    // --- Drag and drop ---
    bool DragSourceBeginDrag(PF_Point where, unsigned flags, PF_DragData** outData) override;
    void DragSourceDragMoved(PF_Point where, PF_DragData* data) override;
    void DragSourceEndDrag(PF_Point where, PF_DragData* data, int result) override;
    int DropTargetDragOpForPoint(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    bool DropTargetValidateDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    bool DropTargetDoDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    bool _GetDropOperationAndItem(PF_Point where, PF_TableItem** next, PF_TableItem** previous, int& operation);
    void _GetDropTargetInfo(int operation, PF_Point where, PF_TableItem* next, PF_TableItem* previous,
                            PF_TableItem** reference, PF_TableItem** parent, bool& before);
    static void _OnAutoScrollTimer(PF_Handler* handler, unsigned int id);
    void MoveItems(const std::vector<PF_Object*>& objects, PF_Object* parent, bool before, PF_Object* reference);
    int DropHighlightOperation() const { return fDropOperation; }
    PF_TableItem* DropHighlightItem() const { return fDropItem; }
    PF_TableItem* DropHighlightParent() const { return fDropParent; }

private:
    using RowBlock = std::vector<std::unique_ptr<PF_TableItem>>;
    // A shown row whose cells are on screen; entry j of every column's row
    // views belongs to prepared row j.
    struct PreparedRow {
        int fRow = -1;
        PF_Disclosure* fDisclosure = nullptr;  // in the row-view container; outline tables only
    };

    // Rows (pf_table.cpp)
    int CollectItem(PF_Object* object, int childIndex, PF_TableItem* parent, int level, RowBlock& out);
    int CollectChildren(PF_TableItem* item, RowBlock& out);
    void InsertRows(int at, RowBlock& block);
    void SettleRows(int from, size_t lookupBefore);
    int LoadChildren(PF_TableItem* item, int insertAt);
    void AskRowState(PF_TableItem* item);
    bool SelectsBelow(const PF_TableItem* item) const;  // a descendant of the row is selected
    // Announces that the selection may change and finds the row of `object`
    // again; null, with the announcement closed, when the notice reloaded it away.
    PF_TableItem* ItemAfterMayChange(PF_Object* object, bool wasSuspended);
    // Delegates hear of rows expanded or collapsed by key within the rebuild,
    // before the rows are sorted, so their answer shows in the order. False
    // when a notice deleted the table meanwhile: the caller must stop.
    bool RebuildVisibleRows(const std::vector<PF_Object*>* expansions = nullptr, bool expanding = false);
    bool ExpandDescendants(PF_TableItem* item, bool expand, std::vector<PF_Object*>& changed);
    bool AnnouncementChangedRows(PF_TableItem* row, int rowIndex, bool expand);
    void ShowExpansion(int anchorRow, size_t selectedBefore, const std::vector<PF_Object*>& changed, bool expand);
    int FilterLevel(int level, bool open, int first, int end, bool& shownBelow);
    void NumberVisibleRows();  // each shown row's index becomes its place
    bool IsFiltering() const { return !fFilter.IsEmpty() || fFilterWithoutText; }
    void AddToContentHeight(const PF_TableItem* item);
    void SortVisible();
    void SortCustomHeights();
    int CompareRows(const PF_TableItem* a, const PF_TableItem* b);
    void RemoveChildrenOfItem(int rowIndex);
    void RemoveTableItemAt(int rowIndex);
    void ForgetRow(PF_TableItem* item);
    void ForgetRows(std::vector<PF_TableItem*>& gone);  // sorts `gone`
    void RenumberRows(int from);
    void MergeNewChildren(PF_TableItem* parent, int parentRow);
    void DeleteAllRows();
    void GuardedRedraw(bool wasSuspended);
    bool IsInWindow() const;
    // False when the delegate freed rows meanwhile (rows held across it are
    // stale) or deleted the table (callers watching it stop at once).
    bool NotifyMayChange();
    // False when the delegate deleted the table: nothing of it is touched after.
    bool NotifyChanged(bool doubleClick);
    bool NotifyChangedAndRedraw(bool doubleClick);

    // Columns (pf_table_columns.cpp)
    int SumOfColumnWidths() const;
    void FitColumnsToRowsArea(bool redraw);
    void SpreadEvenly(std::vector<PF_TableColumn*>& candidates, int delta);
    void GiveInTurn(std::vector<PF_TableColumn*>& candidates, int delta, bool fromEnd);
    void FillPreparedRow(int j, PF_TableItem* item);
    void NewPreparedRow(int rowIndex);
    void DeletePreparedRow(int j);
    void ForgetPendingEditIfGone();
    void HandleCellEdit(PF_Object* widget, const char* key);
    bool IsObservedScrollBar(PF_Object* object) const;
    int StandardWidgetSize() const;
    // The side of a row's disclosure triangle at the present row height.
    int TriangleSide() const;

    // Geometry and drawing (pf_table_drawing.cpp)
    void PlaceScrollBars();
    void UpdateVerticalRange(bool& restart);
    void UpdateHorizontalRange(bool& restart);
    // Whether a bar was added or removed; the caller lays out again.
    bool AddVerticalBar();
    bool RemoveVerticalBar();
    bool AddHorizontalBar();
    bool RemoveHorizontalBar();
    int ScrollValue(const PF_ScrollBar* bar) const;
    int PitchOf(const PF_TableItem* item) const;
    int TopOfRow(int row) const;
    int RowAtContentY(int y) const;
    void DrawRows(PF_Graphics* graphics, int firstRow, const PF_Rect& firstRect, int& painted,
                  std::vector<PF_Rect>& rects);
    void ArrangeCells(PF_Graphics* graphics, const std::vector<PF_Rect>& rects);
    static bool IsBeingEdited(PF_BaseWidget* widget);  // a text or picture cell with the keyboard
    bool IsPressed(const PFTableRowView* view) const;  // a cell the mouse button is down in
    // Where the outline column's content of `item` starts within its cell.
    int OutlineIndent(const PF_TableItem* item) const;
    // A triangle whose left edge lies at `left` is shown only inside its cell:
    // indented past it, it would lie over the next column.
    static bool TriangleFitsCell(const PF_Disclosure* disclosure, int left, const PF_Rect& cell);
    void ArrangeCell(int j, PF_TableItem* item, PF_TableColumn* column, const PF_Rect& cell, bool outline);
    void ShowEmptyMessage();
    void DeleteMessageField();
    int OutlineColumnIndex(PF_TableItem* item) const;

    // Selection, mouse and keys (pf_table_selection.cpp)
    void AddToSelection(PF_TableItem* item);
    void RemoveFromSelection(PF_TableItem* item);
    void ClearSelection();
    bool CanSelect(PF_TableItem* item, PF_Point where, int button);
    int AnchorRow() const;
    int ColumnAtX(int x, int* start) const;
    PF_Rect CellRect(int columnStart, int columnIndex, const PF_Rect& rowRect) const;
    // NotifyMayChange for a change the caller holds rows for: false when it
    // must not go on, the bracket then closed unless the table went.
    bool MayChangeOrDrop(const PF_DeletionWatch& self);
    void MoveSelectionTo(PF_TableItem* item, int direction);
    void HandleArrow(bool down, unsigned int modifiers);
    void ScrollBy(int value);
    void DeleteSelectedRows();
    void ExpandSelectedRows(bool expand);
    void TypeSelect(int key);
    void SelectAll();
    bool TextControlFocused() const;
    bool PressCell(int row, PF_Point where, int button, unsigned int modifiers, PF_Message* details, bool wasSelected);
    bool QualifiesForDelayedEdit(PF_Point where) const;
    void KillTimer(unsigned int& id);
    void DeferClick(int row, PF_Point where);
    int TakeDeferredRow();
    void EndPress(int button);
    void ShowCellToolTip(int row, PF_Point where);

    // The header bar (pf_table_columns.cpp)
    void MakeHeaderBar();
    void SyncHeaderWidths();
    void SyncHeaderOffset();
    void HandleHeaderChange(const char* key);
    void ObserveHeaderBar(bool observe);

    // Drag and drop (pf_table_dragdrop.cpp)
    void ConvertFromWindow(PF_Point& where) const;
    void MakeDragImage(PF_DragData* data, PF_Point where, int count);
    bool AutoScrollStep(int y);
    // The data source's answer when the drop was released, with the position
    // it may have moved the drop to: the drop goes there.
    struct ValidatedDrop {
        bool fAsked = false;
        PF_Point fWhere;
        int fAnswer = 0;
        PF_Object* fParent = nullptr;
        PF_Object* fReference = nullptr;
        bool fBefore = false;
    };
    int AskDropPosition(const PFDragItemInfo& info, PF_Point where, unsigned modifiers, bool validate);
    bool DropWhereValidated(const ValidatedDrop& validated, const PFDragItemInfo& item, unsigned flags);
    void SetDropHighlight(int operation, PF_TableItem* item, PF_TableItem* parent);
    void ClearDropHighlight();

    PF_TableDataSource* fDataSource = nullptr;  // not owned
    PF_TableUIDelegate* fDelegate = nullptr;    // not owned
    std::vector<std::unique_ptr<PF_TableItem>> fRows;  // tree pre-order; owns the rows
    std::vector<PF_TableItem*> fLookup;          // sorted by object address
    std::vector<PF_TableItem*> fVisible;         // display order
    std::vector<PF_TableItem*> fCustomHeights;   // by visible row index
    std::vector<PFSortDescriptor*> fSortDescriptors;  // owned
    int fContentHeight = 0;
    int fContentWidth = 0;
    int fRowSpacing = 0;
    bool fOutline;
    bool fKeepWidths = false;
    bool fEagerLoading = false;
    bool fSortEnabled = true;
    PF_String fFilter;
    bool fFilterWithoutText = false;
    bool fFilterCollapsed = false;
    bool fShowAncestors = true;
    bool fDisclosuresWhileFiltering = true;
    bool fRowsReloaded = false;
    bool fDrawingSuspended = false;
    bool fGeometryPending = false;  // expansions while drawing was suspended

    // Columns and cells
    std::vector<PF_TableColumn*> fColumns;  // owned, in display order
    int fAutoSizeBehavior = 0;
    PF_String fAutoSizeColumnID;
    int fRowHeight = 18;
    int fRowPitch = 18;
    int fDisclosureSize = 0;
    std::vector<std::unique_ptr<PreparedRow>> fPrepared;
    PF_View* fRowViewContainer = nullptr;  // child; holds every cell view and disclosure

    // Header
    PF_ColumnHeaderBar* fHeaderBar = nullptr;  // child, made at the first drawing with headers shown
    bool fDisplaysHeaders = true;
    int fHeaderHeight = 22;  // the standard widget size + 2, set by the constructor
    bool fHeaderReorder = false;
    int fHeaderClickMessage = 0;
    bool fHighlightActiveHeader = false;
    PF_Handler* fHeaderContextTarget = nullptr;  // not owned
    int fHeaderContextMessage = 0;
    PF_TableColumn* fActiveColumn = nullptr;

    // Geometry and look
    PF_ScrollBar* fVScroll = nullptr;  // children
    PF_ScrollBar* fHScroll = nullptr;
    bool fWantsVScroll = false;
    bool fWantsHScroll = false;
    bool fHidesScrollBars = true;
    int fExtraVScrollRange = 0;
    int fIndentPerLevel = -1;  // -1: the disclosure size
    int fOutlineOffset = 0;
    int fVLineStep = 0;
    PF_Rect fRowsArea;
    PF_Rect fCornerBox;
    int fCellSpacing = 3;
    int fContentOffsetAfterTriangle = 5;
    PF_String fOutlineColumnID;
    bool fDrawsBorder = true;
    bool fAlternateRows = false;
    bool fHorizontalGrid = false;
    bool fVerticalGrid = false;
    bool fFullSelectionForAnchorOnly = false;
    rgb_color fBlendedSelection {};
    const rgb_color* fRowBackground;  // a theme colour
    PF_String fEmptyMessage;
    PF_TextControl* fMessageField = nullptr;  // child, made on demand

    // Selection, mouse and keys
    std::vector<PF_TableItem*> fSelection;  // sorted by visible row index
    PF_TableItem* fAnchor = nullptr;
    bool fSelectionEnabled = true;
    bool fMultipleSelection = true;
    bool fAllowsEmptySelection = true;
    bool fEmptyClickDeselects = true;
    bool fEditOnlySelected = true;
    int fExtensionDirection = 0;
    bool fTypeSelect = false;
    PF_String fTypeSelectText;
    PF_Stopwatch fTypeSelectWatch;
    int fTypeSelectRow = -1;
    bool fMouseDownInRow = false;
    int fPressedRow = -1;
    int fDragSelectedRow = -1;  // the row drag-selection last applied the click rule to
    int fReleasedRow = -1;
    PF_Rect fPressedRowRect;
    int fDeferredRow = -1;
    PF_Object* fDeferredObject = nullptr;  // the deferred row's; only compared, it may be gone
    PF_Point fDeferredPoint;
    bool fDisclosurePressed = false;
    PF_TextControl* fPendingEdit = nullptr;
    PF_Object* fPendingEditObject = nullptr;  // the pressed row's; only compared, it may be gone
    unsigned int fDelayedFocusTimer = 0;
    unsigned int fAutoScrollTimer = 0;
    PF_Wnd* fTimerWindow = nullptr;  // the window the timers run in
    bool fAutoScroll = true;
    float fAutoScrollPeriod = 0.25f;
    PF_String fCellToolTip;

    // Drag and drop
    int fDropOperation = kNoDrop;
    PF_TableItem* fDropItem = nullptr;
    PF_TableItem* fDropParent = nullptr;
    PF_BaseImage fDragImage;
    ValidatedDrop fValidatedDrop;
};
