#pragma once
#include "pf_basewidget.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "pf_textcontrolconfig.h"

#include <memory>
#include <vector>

class PF_Table;

// A ready-made single-column list of texts on an inner table, which the list
// serves as data source and delegate. One row at most is selected and one
// always is once there are rows; typing selects by the first letters. Every
// selection change reaches the owner as the list's message (with
// "doubleclick" set for a double click). Rows are counted among the shown
// ones: a filter hides rows. Main thread only.
class PF_TextList : public PF_BaseWidget, public PF_TableDataSource, public PF_TableUIDelegate {
public:
    PF_TextList(int message, unsigned int unused = 0);
    ~PF_TextList() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void DoLayout() override;
    bool AcceptsFocus() override { return true; }
    void RedrawMe(PF_Graphics* graphics) override;
    // The inner table takes no focus: a list that has it (by Tab or from its
    // owner) gives it the keys, so the arrows and typing choose rows.
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void OnKeyUp(int key, unsigned int modifiers, int plainKey) override;
    virtual void SelectionMayChange() {}

    void AddItem(const char* text);
    // In byte order (upper case before lower case); an equal text after the others.
    void AddItemAlphabetically(const char* text, bool unused = false);
    int CountItems() const;
    const char* GetItem(int row) const;  // "" out of range
    void RemoveItem(int row);
    void SetSelItem(int row);
    bool SetSelItem(const char* text);
    int SelItem() const;
    const char* SelItemLabel() const;
    void SetItemLabel(int row, const char* text);
    PF_Table* Table() const { return fTable; }

    // The inner table both lists build: one column (the given identifier and
    // cell template, which it takes), no headers, single and never empty
    // selection, type-select, a vertical bar, no sorting. Added to `list`.
    static PF_Table* MakeInnerTable(PF_BaseWidget* list, const char* columnID, bool ascending,
                                    PF_BaseWidget* cellTemplate, PF_TableDataSource* source,
                                    PF_TableUIDelegate* delegate);
    // After an item went in before others: the chosen row stays chosen.
    static void LoadRowInBetween(PF_Table* table);
    // A list's selection message: plain, or with "doubleclick" set.
    static void SendListMessage(PF_Handler* list, int message, bool doubleClick);
    // An editable text field, drawn in the text colour with `cellColors`.
    static PF_BaseWidget* MakeTextCell(const char* text, bool cellColors);
    // The lists' header and row labels: read-only text cut in the middle; a
    // row label is drawn in the text colour.
    static PF_TextControlConfig LabelConfig(const char* text, bool rowLabel);

    // --- Data source and delegate ---
    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override;
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override;
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    bool ShouldFilterItem(PF_Table* table, PF_Object* item, const PF_String& filter) override;
    const char* TypeSelectStringForItemInColumn(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    void SelectionMayChange(PF_Table* table) override;
    void SelectionChanged(PF_Table* table, bool doubleClick) override;
    bool EnableCellForItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;

private:
    PF_String* ItemAtRow(int row) const;

    int fMessage;
    PF_Table* fTable = nullptr;  // child
    std::vector<std::unique_ptr<PF_String>> fItems;  // the table's row objects
};
