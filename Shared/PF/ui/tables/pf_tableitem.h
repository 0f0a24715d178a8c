#pragma once
#include "pf_object.h"

// One loaded row of a table: the application object it shows (not owned) and
// where the row stands in the tree and in the shown rows. Made and deleted by
// the table only.
class PF_TableItem : public PF_Object {
public:
    PF_TableItem(PF_Object* object, int childIndex, int level, PF_TableItem* parent);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    PF_Object* fObject;   // not owned
    int fChildIndex;      // among the parent's children
    int fLevel;           // 0 for top-level rows
    int fVisibleRowIndex = -1;  // -1 while hidden
    int fRowIndex = -1;   // in the table's full row list
    bool fExpandable = false;
    bool fExpanded = false;
    bool fShownForMatch = false;  // shown because a descendant passed the filter
    bool fChildrenLoaded = false;
    bool fShowsDisclosure = false;
    bool fIndented = true;
    int fRowHeight = -1;  // -1: the table's default
    PF_TableItem* fParent;  // null for top-level rows
};
