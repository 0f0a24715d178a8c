#pragma once
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_view.h"

#include <vector>

class PF_Cursor;
class PF_Graphics;
class PF_TableColumn;

// The strip of column headers at the top of a table: one tab per column, as
// wide as the column, showing the column's header view and, on the sort
// column, the direction arrow. A click on a header makes it the sort column
// (observers of the tab bar's ActiveTabKey hear of it); a click on the sort column reverses
// its direction (SortDirectionChangedKey). Dragging the boundary at a header's
// right edge resizes the column (ColumnResizedKey), the columns to its right
// giving or taking the width unless the columns keep their widths; a double
// click on the boundary asks for an auto-size (AutosizeColumnKey). Headers may
// be reordered by dragging (the tab bar's TabOrderChangedKey). The tabs are
// sized by their columns, not by labels, so the bar draws and hit-tests them
// itself rather than deriving from the tab bar. The bar scrolls with the
// table's horizontal bar. Made and observed by the table. Main thread only.
class PF_ColumnHeaderBar : public PF_View {
public:
    PF_ColumnHeaderBar(unsigned int followFlags);
    ~PF_ColumnHeaderBar() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    void SetShape(int width, int height) override;
    PF_Point PreferredSize() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void OnKeyUp(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;

    void AddColumn(PF_TableColumn* column);  // not owned
    void InsertColumn(PF_TableColumn* column, int index);
    void RemoveColumn(int index);
    void ClearColumns();
    virtual void MoveTab(int from, int to);
    virtual void DidClickTab(int index);
    virtual void DrawTab(PF_Rect rect, PF_Graphics* graphics, int index, bool active);
    virtual void DrawBottomTabLine(PF_Graphics* graphics);
    bool CanResizeColumn(int index, bool* canGrow, bool* canShrink) const;
    // Keeps the offset within what the columns allow.
    void ClampScrollOffset();
    void UpdateTabs();

    int CountTabs() const { return static_cast<int>(fColumns.size()); }
    PF_TableColumn* ColumnAt(int index) const;
    int ActiveTab() const { return fActiveTab; }
    void SetActiveTab(int index) { fActiveTab = index; }  // without telling observers
    int TabLeft(int index) const;  // bar coordinates before the scroll offset
    int TabHeight() const { return fTabHeight; }
    int ResizingColumn() const { return fResizingColumn; }
    int AutosizeColumn() const { return fAutosizeColumn; }
    int ResizedColumn() const { return fResizedColumn; }
    int PressedTab() const { return fPressedTab; }
    int ScrollOffset() const { return fScrollOffset; }
    void SetScrollOffset(int offset)
    {
        fScrollOffset = offset;
        ClampScrollOffset();
    }

    // The application's boundary cursors: both ways, grow only, shrink only.
    // Not owned; while one is null the framework's splitter cursor stands in.
    static PF_Cursor* gResizeCursor;
    static PF_Cursor* gGrowCursor;
    static PF_Cursor* gShrinkCursor;

    static PF_String ColumnResizedKey;         // "PF_ColumnHeaderBar_ColumnResizedKey"
    static PF_String SortDirectionChangedKey;  // "PF_ColumnHeaderBar_SortDirectionChangedKey"
    static PF_String AutosizeColumnKey;        // "PF_ColumnHeaderBar_AutosizeColumnKey"

    bool fKeepWidths = false;
    int fRightInset = 0;
    int fClickMessage = 0;  // sent when a press makes another column the sort column; 0 for none
    int fSortMessage = 0;   // sent when a press reverses the sort column's direction; 0 for none
    int fResizeMessage = 0;
    bool fHighlightActiveTab = false;
    bool fReorderTabs = false;
    PF_Handler* fContextTarget = nullptr;  // told of right clicks; not owned
    int fContextMessage = 0;
    rgb_color fTabColor1 {};
    rgb_color fTabColor2 {};
    rgb_color fOutlineColor {};

private:
    void ShowResizeCursor(bool grow, bool shrink);
    void ForgetPress();
    int ResizeZoneAt(PF_Point where) const;  // the tab whose boundary zone holds the point, or -1
    int TabAt(int x) const;
    // Where a tab dragged by the pointer is drawn, and where its neighbours
    // make way for it; the tab's own place when no drag is under way.
    int DrawnTabLeft(int index) const;
    int DropTarget() const;
    bool ResizeStep(int x);
    int ResizeGrowth(int delta) const;
    void Balance(int index, int delta);
    bool IsPressedUnderPointer(int index, const PF_Rect& rect) const;
    void DrawSortArrow(PF_Graphics* graphics, const PF_Rect& rect, bool ascending);
    void DrawHeaderView(PF_Graphics* graphics, int index, const PF_Rect& rect);
    int SumOfWidths() const;
    int Available() const;
    void Redraw();

    std::vector<PF_TableColumn*> fColumns;   // not owned
    std::vector<PF_View*> fHeaderContainers;  // children, parallel to the columns; null without a header view
    int fActiveTab = -1;
    int fPreviousActiveTab = -1;  // active before the last announced change
    int fTabHeight = 20;
    int fScrollOffset = 0;
    int fResizingColumn = -1;
    int fResizedColumn = -1;
    bool fCanGrow = false;
    bool fCanShrink = false;
    int fLastX = 0;  // the pointer at the last resize step, in bar coordinates
    int fPressedTab = -1;
    int fAutosizeColumn = -1;
    int fDragTab = -1;
    int fDragStartX = 0;
    int fDragCurrentX = 0;
    int fGrabOffset = 0;  // from the dragged tab's left edge to the press
    int fGrabRight = 0;   // from the press to the dragged tab's right edge
    bool fDragging = false;
    PF_Rect fTrailing;
};
