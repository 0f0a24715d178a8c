#pragma once
#include "pf_basewidget.h"
#include "pf_dragdata.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"

#include <string>
#include <vector>

class ImageTextInfo;
class PF_Table;

// A ready-made single-column list of image-and-text items on an inner table,
// which the list serves as data source and delegate. Items may carry a row
// background; the user may reorder them by dragging inside the list when
// dragging is enabled, after which the drop message tells the owner what moved
// where. Selection as in the text list. Main thread only.
class PF_ImageTextList : public PF_BaseWidget, public PF_TableDataSource, public PF_TableUIDelegate {
public:
    // The drag type of the list's items.
    static constexpr const char* kDragType = "application/x-pf-imagetextlistdragdatatype";
    // The drop message's key for the k-th moved item ("item 0", "item 1", ...).
    static std::string DroppedItemKey(size_t k) { return "item " + std::to_string(k); }

    PF_ImageTextList(PF_Point imageSize, int message, unsigned int followFlags, bool unused = false);
    ~PF_ImageTextList() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void DoLayout() override;
    bool AcceptsFocus() override { return true; }
    void RedrawMe(PF_Graphics* graphics) override;
    // Given to the inner table, which takes no focus itself.
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void OnKeyUp(int key, unsigned int modifiers, int plainKey) override;

    virtual void Focus(bool take);
    virtual void DisposeImageTextInfos();
    virtual ImageTextInfo* NewImageTextInfo();  // caller owns
    virtual ImageTextInfo* AddItem(const char* text, bool flag);
    virtual ImageTextInfo* AddItemAlphabetically(const char* text, bool flag);
    virtual ImageTextInfo* InsertItem(const char* text, int index, bool flag);
    virtual void SelectionMayChange() {}

    ImageTextInfo* AddItem(const char* text, const PF_image* image, bool flag);
    // While held, added and inserted items wait for the caller's
    // NoteNumberOfRowsChanged or ReloadData instead of joining the rows one
    // at a time.
    void HoldRows(bool hold) { fHoldingRows = hold; }
    ImageTextInfo* InsertItem(const char* text, const PF_image* image, int index, bool flag);
    // In byte order; an equal text after the others. The new item object goes
    // in at its place: items keep their own data.
    ImageTextInfo* AddItemAlphabetically(const char* text, const PF_image* image, bool flag);
    bool SetSelItem(const char* text, bool redraw = true, bool extend = false);
    void SetSelItem(int row, bool extend = false, bool redraw = true);
    int CountItems() const;
    const char* GetItem(int row) const;
    void RemoveItem(int row);
    int SelItem() const;
    const char* SelItemLabel() const;
    void SetItemLabel(int row, const char* text);
    bool ContainsItem(const char* text) const;
    void Enable(bool enabled);
    bool AllowsMultipleSelection() const;
    void SetAllowsMultipleSelection(bool allow);
    // Only the anchor row in the full selection colour, the others blended.
    bool DrawsPrimarySelection() const;
    void SetDrawsPrimarySelection(bool draws);
    void ScrollItemIntoView(int row, bool toTop);
    int NumSelectedItems() const;
    const char* GetSelItem(int n) const;
    bool IsItemSelected(int row) const;
    ImageTextInfo* ItemAtRow(int row) const;
    const std::vector<ImageTextInfo*>& Items() const { return fItems; }
    PF_Table* Table() const { return fTable; }

    // --- Data source and delegate ---
    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override;
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override;
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    int CompareItems(PF_Table* table, PF_Object* a, PF_Object* b, const std::vector<PFSortDescriptor*>& keys) override;
    bool WantsBeginDrag(PF_Table* table, unsigned int modifiers, PF_Point where, int button, PF_Object* item) override;
    bool BeginDrag(PF_Table* table, PF_Point where, unsigned int modifiers, std::vector<PF_Object*>& items,
                   PF_DragData** data) override;
    void EndDrag(PF_Table* table, PF_Point where, PF_DragData* data, int operation) override;
    int DragOpForItem(PF_Table* table, PF_Point where, unsigned int modifiers, PF_Object** parent, PF_Object** item,
                      bool& before, const PFDragItemInfo& info) override;
    int ValidateDrop(PF_Table* table, PF_Point where, unsigned int modifiers, PF_Object** parent, PF_Object** item,
                     bool& before, const PFDragItemInfo& info) override;
    bool AcceptDrop(PF_Table* table, PF_Point where, unsigned int modifiers, PF_Object* parent, PF_Object* item,
                    bool before, const PFDragItemInfo& info) override;
    bool DragItemsAreAllFromContainer(PF_Object*, PF_Object*) override { return true; }
    void RowBackgroundColorForItem(PF_Table* table, PF_Object* item, rgb_color& color) override;
    bool ShouldFilterItem(PF_Table* table, PF_Object* item, const PF_String& filter) override;
    const char* TypeSelectStringForItemInColumn(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    void SelectionMayChange(PF_Table* table) override;
    void SelectionChanged(PF_Table* table, bool doubleClick) override;
    bool EnableCellForItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;

    bool fDragEnabled = false;
    int fDropMessage = 0;
    int fFirstDraggableRow = 0;

private:
    bool AcceptsPosition(PF_Object* item, bool before, const PFDragItemInfo& info) const;
    int RowOf(PF_Object* item) const;
    void SendDropMessage(int where);
    void ForgetDraggedItems();

    int fMessage;
    PF_Table* fTable = nullptr;  // child
    std::vector<ImageTextInfo*> fItems;  // owned
    bool fHoldingRows = false;
    PF_BaseImage fPlaceholderImage;
    PF_DragData fDragData;
    std::vector<ImageTextInfo*> fDraggedItems;  // not owned
    int fDragFirstRow = -1;
};
