#pragma once
#include "pf_point.h"
#include "pf_rgbcolor.h"

#include <vector>

class PF_BaseWidget;
class PF_Menu;
class PF_Object;
class PF_String;
class PF_Table;
class PF_TableColumn;
struct PFSortDescriptor;

// What a table asks of its owner about presentation and behaviour, and what it
// tells it. Every answer has a default; a table without a delegate takes them.
class PF_TableUIDelegate {
public:
    virtual ~PF_TableUIDelegate() = default;
    // True hides the row.
    virtual bool ShouldFilterItem(PF_Table*, PF_Object*, const PF_String&) { return false; }
    // Around the questions of one filter pass over all rows, during which the
    // rows and their objects stay as they are.
    virtual void WillFilterItems(PF_Table*) {}
    virtual void DidFilterItems(PF_Table*) {}
    // Negative when a comes first.
    virtual int CompareItems(PF_Table*, PF_Object*, PF_Object*, const std::vector<PFSortDescriptor*>&) { return 0; }
    virtual int RowHeightForItem(PF_Table*, PF_Object*) { return -1; }  // -1: the default height
    // A template for this cell (not owned), or null for the column's own.
    virtual PF_BaseWidget* ViewTemplateForColumnItem(PF_Table*, PF_TableColumn*, PF_Object*) { return nullptr; }
    virtual void RowBackgroundColorForItem(PF_Table*, PF_Object*, rgb_color&) {}
    virtual bool ItemSpansColumns(PF_Table*, PF_Object*) { return false; }
    virtual bool ItemShowsDisclosure(PF_Table*, PF_Object*, bool& indented)
    {
        indented = true;
        return true;
    }
    virtual void WillLoadItemChildren(PF_Table*, PF_Object*) {}
    virtual void WillExpandOrCollapseItem(PF_Table*, PF_Object*, bool) {}
    virtual void DidExpandOrCollapseItem(PF_Table*, PF_Object*, bool) {}
    virtual void DidClickTable(PF_Table*, PF_Point, int, int) {}
    virtual bool CanSelectItem(PF_Table*, PF_Point, unsigned int, PF_Object*) { return true; }
    virtual bool CanEditItem(PF_Table*, PF_Point, PF_Object*) { return true; }
    virtual bool ItemDrawsSelectionHighlight(PF_Table*, PF_Object*) { return true; }
    virtual void SelectionMayChange(PF_Table*) {}
    virtual void SelectionChanged(PF_Table*, bool) {}
    virtual void DidResizeColumn(PF_Table*, PF_TableColumn*) {}
    virtual void ColumnWantsAutosize(PF_Table*, PF_TableColumn*) {}
    virtual void DidReorderColumns(PF_Table*) {}
    virtual bool EnableCellForItem(PF_Table*, PF_TableColumn*, PF_Object*) { return true; }
    virtual const char* TypeSelectStringForItemInColumn(PF_Table*, PF_TableColumn*, PF_Object*) { return ""; }
    virtual PF_Menu* ContextMenuForItem(PF_Table*, PF_Object*, PF_TableColumn*) { return nullptr; }
    virtual PF_Menu* ContextMenuForEmptySelection(PF_Table*) { return nullptr; }
    virtual bool DisplaysTooltipsForCells(PF_Table*) { return false; }
    virtual void ToolTipForItem(PF_Table*, PF_Object*, PF_TableColumn*, PF_String&) {}
    // Around the comparisons of one sort, during which the rows stay as they are.
    virtual void WillSortItems(PF_Table*) {}
    virtual void DidSortItems(PF_Table*) {}
};
