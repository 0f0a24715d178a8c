#pragma once
#include "pf_point.h"

#include <vector>

class PF_DragData;
class PF_Object;
class PF_Table;
class PF_TableColumn;
struct PFDragItemInfo;

// What a table asks of the application about its tree of objects. Items are
// the application's objects; null stands for the invisible root. A drop
// position is a parent (null: the top level), a reference child of it (or
// none) and whether the drop goes before the reference (else after it, or at
// the end of the parent without one).
class PF_TableDataSource {
public:
    virtual ~PF_TableDataSource() = default;
    virtual int NumChildrenOfItem(PF_Table* table, PF_Object* item) = 0;
    virtual PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) = 0;
    // The value a cell widget takes; owned by the data source. Null: none.
    virtual PF_Object* ObjectValueForColumnItem(PF_Table*, PF_TableColumn*, PF_Object*) { return nullptr; }
    virtual bool IsItemExpandable(PF_Table*, PF_Object*) { return false; }
    // A cell widget's edited value; the table deletes it afterwards.
    virtual void SetObjectValueForColumnItem(PF_Table*, PF_TableColumn*, PF_Object*, PF_Object*) {}
    virtual bool IsItemDeletable(PF_Table*, PF_Object*) { return false; }
    virtual void DeleteItem(PF_Table*, PF_Object*) {}
    virtual bool WantsBeginDrag(PF_Table*, unsigned int, PF_Point, int, PF_Object*) { return false; }
    // Fills the payload for the dragged objects; false refuses the drag.
    virtual bool BeginDrag(PF_Table*, PF_Point, unsigned int, std::vector<PF_Object*>&, PF_DragData**) { return false; }
    virtual void DragMoved(PF_Table*, PF_Point, PF_DragData*) {}
    virtual void EndDrag(PF_Table*, PF_Point, PF_DragData*, int) {}
    // The operation a drop at the position would perform (0: none); may change the position.
    virtual int DragOpForItem(PF_Table*, PF_Point, unsigned int, PF_Object** parent, PF_Object** item, bool& before,
                              const PFDragItemInfo&)
    {
        (void)parent, (void)item, (void)before;
        return 0;
    }
    virtual int ValidateDrop(PF_Table*, PF_Point, unsigned int, PF_Object** parent, PF_Object** item, bool& before,
                             const PFDragItemInfo&)
    {
        (void)parent, (void)item, (void)before;
        return 0;
    }
    virtual bool AcceptDrop(PF_Table*, PF_Point, unsigned int, PF_Object*, PF_Object*, bool, const PFDragItemInfo&)
    {
        return false;
    }
    // Whether every dragged item is a direct child of `container` and `item` is
    // null or one of them: the table then takes a drop there as one into the
    // container itself.
    virtual bool DragItemsAreAllFromContainer(PF_Object*, PF_Object*) { return false; }
};
