#pragma once
#include <vector>

class PF_Object;
class PF_String;
class PF_Table;
struct PFSortDescriptor;

// What a table asks of its owner about presentation and behaviour, and what it
// tells it. Every answer has a default.
class PF_TableUIDelegate {
public:
    virtual ~PF_TableUIDelegate() = default;
    // True hides the row.
    virtual bool ShouldFilterItem(PF_Table*, PF_Object*, const PF_String&) { return false; }
    // Negative when a comes first.
    virtual int CompareItems(PF_Table*, PF_Object*, PF_Object*, const std::vector<PFSortDescriptor*>&) { return 0; }
    virtual int RowHeightForItem(PF_Table*, PF_Object*) { return -1; }  // -1: the default height
    virtual bool ItemShowsDisclosure(PF_Table*, PF_Object*, bool& indented)
    {
        indented = true;
        return true;
    }
    virtual void WillLoadItemChildren(PF_Table*, PF_Object*) {}
    virtual void WillExpandOrCollapseItem(PF_Table*, PF_Object*, bool) {}
    virtual void DidExpandOrCollapseItem(PF_Table*, PF_Object*, bool) {}
    virtual void SelectionMayChange(PF_Table*) {}
    virtual void SelectionChanged(PF_Table*, bool) {}
};
