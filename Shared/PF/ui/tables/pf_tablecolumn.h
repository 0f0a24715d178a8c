#pragma once
#include "pf_object.h"
#include "pf_sortdescriptor.h"  // held by value

#include <memory>
#include <vector>

class PF_BaseWidget;
class PF_Table;
class PF_View;

// One cell of a prepared row: a small view in the table's row-view container
// whose first child, when present, is the cell widget.
struct PFTableRowView {
    PF_View* fCellView = nullptr;  // in the row-view container while the column owns its views
    bool fCustom = false;          // cloned from a delegate template rather than the column's
    // The object whose value the widget took last (not owned): an edit goes
    // back to it even when the rows moved or it left while being typed.
    PF_Object* fShownObject = nullptr;
};

// A column of a table: identifier, width and limits, sort key and the widget
// template cloned into its cells. Made by the owner with new and owned by the
// table it is added to. Its row views run parallel to the table's prepared rows.
class PF_TableColumn : public PF_Object {
public:
    // Resize flags.
    static constexpr unsigned int kAutoResizes = 1;  // takes part in automatic width distribution
    static constexpr unsigned int kUserResizes = 2;  // the user may resize it in the header bar

    PF_TableColumn();
    ~PF_TableColumn() override;
    PF_TableColumn(const PF_TableColumn&) = delete;
    PF_TableColumn& operator=(const PF_TableColumn&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    // The cell view is added to the table's row-view container; a widget given
    // becomes its child and is observed by the table.
    void AddRowView(PF_BaseWidget* widget, bool custom);
    void ReplaceView(int index, PF_BaseWidget* widget, bool custom);
    void RemoveRowView(int index);
    int CountRowViews() const { return static_cast<int>(fRowViews.size()); }
    PFTableRowView* RowViewAt(int index) const;
    // The cell widget of a row view, or null.
    PF_BaseWidget* WidgetAt(int index) const;
    // The row view whose cell view is `cell`, or -1.
    int IndexOfCell(const PF_View* cell) const;

    bool fOwnsViews = true;
    PF_String fIdentifier;
    PF_View* fHeaderView = nullptr;  // owned while it has no parent
    int fHeaderAlignment = 5;
    int fHeaderInsetX = 5;
    int fHeaderInsetY = 0;
    PF_BaseWidget* fItemViewTemplate = nullptr;  // owned
    unsigned int fCellAlignment = 5;  // 1 left, 2 right, 4 top, 8 bottom; both of a pair centre
    int fWidth = 60;
    int fMaxWidth = 10000;
    int fMinWidth = 60;
    PFSortDescriptor fSortDescriptor {""};
    unsigned int fResizeFlags = kAutoResizes | kUserResizes;
    PF_Table* fTable = nullptr;  // set when added

private:
    void Observe(PF_BaseWidget* widget);
    void StopObserving(PF_BaseWidget* widget);

    std::vector<std::unique_ptr<PFTableRowView>> fRowViews;
};
