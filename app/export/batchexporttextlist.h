#pragma once
#include "pf_baseimage.h"  // held by value
#include "pf_imagetextlist.h"

#include <memory>

class BatchExportWnd;
class PF_Menu;

// The batch export window's document list: one row per listed document with
// a small document icon (the legacy one for legacy project files). It takes
// files dragged from other applications or views and hands their paths to the
// window, offers Show in File Manager, Remove and Duplicate as its context menu, and
// lets the window's frame fields send a typed number to the row still
// selected before the selection moves.
class BatchExportTextList : public PF_ImageTextList {
public:
    static constexpr int kSelectionMessage = 5503;
    static constexpr int kShowInFinder = 5518;
    static constexpr int kRemove = 5519;
    static constexpr int kDuplicate = 5520;

    BatchExportTextList(PF_Point imageSize, int message, unsigned int followFlags);
    ~BatchExportTextList() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    ImageTextInfo* AddItem(const char* text, bool flag) override;
    ImageTextInfo* AddItemAlphabetically(const char* text, bool flag) override;
    ImageTextInfo* InsertItem(const char* text, int index, bool flag) override;
    // Removes the row; the context menu's row keeps naming the entry it was
    // asked over, or none once that entry went.
    void RemoveRow(int row);
    void SelectionMayChange() override;
    PF_Menu* ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column) override;

    int DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers) override;
    bool DropTargetValidateDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers) override;
    bool DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void RedrawMe(PF_Graphics* graphics) override;

    // The icon an item of that text gets.
    const PF_image* IconForText(const char* text);

    BatchExportWnd* fOwner = nullptr;  // not owned
    bool fDropHighlight = false;
    int fContextRow = -1;
    PF_Menu* ContextMenu() const { return fContextMenu.get(); }

private:
    bool Accepts(const PFDragItemInfo& info, PF_Point where);
    void SetHighlight(bool on);

    std::unique_ptr<PF_Menu> fContextMenu;
    // The two icons the items point to; they live as long as the list.
    PF_BaseImage fIcon;
    PF_BaseImage fLegacyIcon;
    bool fIconsMade = false;
};
