#pragma once
#include "pf_baseimage.h"
#include "pf_imagetextlist.h"
#include "pf_string.h"

#include <memory>
#include <vector>

class ActionWnd;
class PF_Menu;
class ZavoDoc;
class ZavoLayer;

// The list inside the actions panel: the mainline row, then one row per
// action of the document's current layer, filtered by kind (All, Regular,
// Morphs, Smart Bones) and by text, optionally sorted, reordered by dragging
// and with a context menu of the panel's commands. The mainline row always
// stays first; the active row is never filtered out.
class ActionList : public PF_ImageTextList {
public:
    static constexpr int kReorderMessage = 5212;
    static constexpr int kListMessage = 5213;
    enum FilterKind { kAll = 0, kRegular = 1, kMorphs = 2, kSmartBones = 3 };

    // `panel` (not owned) is read for its buttons' states.
    ActionList(ActionWnd* panel, unsigned int followFlags);
    ~ActionList() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void AttachedToWindow() override;
    void HandleMessage(PF_Message* message) override;
    ImageTextInfo* NewImageTextInfo() override;

    void SetDoc(ZavoDoc* doc) { fDoc = doc; }
    ZavoDoc* Doc() const { return fDoc; }
    // Rebuilds the rows from the current layer and selects the active row.
    void UpdateList();
    // Selects the action row with the name (never the mainline row, whose label
    // an action may carry); false when no row shows it.
    bool SelectAction(const char* name, bool extend = false);
    int fFilterKind = kAll;

    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    int CompareItems(PF_Table* table, PF_Object* a, PF_Object* b, const std::vector<PFSortDescriptor*>& keys) override;
    void RowBackgroundColorForItem(PF_Table* table, PF_Object* item, rgb_color& color) override;
    bool ShouldFilterItem(PF_Table* table, PF_Object* item, const PF_String& filter) override;
    bool EnableCellForItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    PF_Menu* ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column) override;
    PF_Menu* ContextMenuForEmptySelection(PF_Table* table) override;
    PF_BaseWidget* ViewTemplateForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;

    const PF_String& MainlineLabel() const { return fMainlineLabel; }
    PF_Menu* Menu() const { return fMenu.get(); }
    // The label of the row that stands for the layer's current state.
    bool IsActiveItem(PF_Object* item) const;

private:
    ZavoLayer* CurrentLayer() const;
    bool IsMainline(PF_Object* item) const;
    void ShowMainline(ZavoLayer* layer);
    void Reorder(PF_Message* message);
    void AddMenuItem(const char* text, int command, bool enabled);
    // The context menu is not modal: the rows it was opened for may be rebuilt
    // or go while it is up, and its commands then apply to those rows again,
    // or to nothing when one went, never to whatever row is selected now.
    void RememberMenuRows();
    bool SelectMenuRows();

    ActionWnd* fPanel;  // not owned
    ZavoDoc* fDoc = nullptr;  // not owned
    PF_String fMainlineLabel;
    std::unique_ptr<PF_Menu> fMenu;
    PF_BaseImage fActiveImage;  // "active_action"; empty when the image is missing
    std::unique_ptr<PF_BaseWidget> fItalicTemplate;  // the mainline row while another row is active
    std::unique_ptr<PF_BaseWidget> fBoldTemplate;    // the active row
    int fRowsBuilt = 0;      // counts the rebuilds of the rows
    int fMenuRowsBuilt = -1; // the rebuild the menu's rows belong to
    ZavoDoc* fMenuDoc = nullptr;  // not owned; only compared
    // The layer the menu's rows showed, by id and by address, only compared:
    // layers of a damaged file may share an id, a new layer may take the
    // address of one deleted.
    PF_String fMenuLayer;
    const ZavoLayer* fMenuLayerAddress = nullptr;
    std::vector<PF_String> fMenuNames;  // the menu's action rows, in selection order
    bool fMenuMainline = false;         // the menu was opened with the mainline row selected
};
