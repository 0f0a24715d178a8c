#pragma once
#include "pf_layoutview.h"
#include "pf_string.h"

class PF_Graphics;
class PF_ListView;

// One entry of a list view: a row or column of whatever widgets its owner
// adds, as wide as the list shows. Selected entries draw the selection colour
// behind their widgets. Its id is a fresh UUID; its filter text (empty: passes
// every filter) is what the list's filter is matched against.
class PF_ListEntry : public PF_LayoutView {
public:
    PF_ListEntry(PF_ListView* list, unsigned int direction, int spacing, PF_Point margin);
    ~PF_ListEntry() override;

    PF_Point PreferredSize() override;
    void InitBackground() override;
    virtual bool IsSelected() { return fSelected; }
    virtual void DrawSelection(PF_Graphics& graphics);

    PF_ListView* fListView;  // not owned
    bool fSelected = false;
    bool fSelectable = true;
    PF_String fID;
    PF_String fFilterText;
};
