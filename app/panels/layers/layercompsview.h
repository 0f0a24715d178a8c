#pragma once
#include "layerfilterterms.h"
#include "pf_baseimage.h"
#include "pf_dockingview.h"
#include "pf_message.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "zavopanel.h"

#include <memory>
#include <vector>

class LayerComp;
class LayerPopupComps;
class LayerWnd;
class PF_Button;
class PF_Table;
class ZavoDoc;
class ZavoLayer;
struct PF_image;

// The layer comps panel: the bound document's layer comps in a table (the
// state of their layers' visibility and timeline visibility, and their
// names), with buttons that make, update, delete and apply them. It belongs
// to the layers panel, which opens and closes it. Rows are the comps' UUIDs;
// states are computed afresh on every refresh, never cached across one.
class LayerCompsView : public PF_DockingView, public PF_TableDataSource, public PF_TableUIDelegate, public ZavoPanel {
public:
    // `layerWnd` owns the panel; `owner` gets its messages.
    LayerCompsView(PF_Wnd* owner, ZavoDoc* doc, LayerWnd* layerWnd);
    ~LayerCompsView() override;  // out of line: the pop-up's type is complete there

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;

    // ZavoPanel
    void SetDoc(ZavoDoc* doc, bool) override { SetDoc(doc); }
    void Refresh(int command) override;
    void Close() override;
    PF_View* View() override { return this; }
    using PF_View::Refresh;

    void SetDoc(ZavoDoc* doc);
    // The comps' rows again from the document; the states are recomputed.
    void UpdateDisplay();
    // The layers of the document changed: the states follow them.
    void RefreshLayerList() { UpdateDisplay(); }
    void OnClose() override;
    void GetMinMaxSize(PF_Point& min, PF_Point& max) override;
    void InitBackground() override;

    // 0 none of the comp's layers is visible (or it lists none), 1 some, 2 all;
    // a UUID that names no layer counts as hidden.
    int VisibilityState(const LayerComp* comp, bool timeline) const;
    LayerComp* CompOfRow(const PF_Object* row) const;
    // The comps of the selected rows, in table order.
    std::vector<LayerComp*> SelectedComps() const;

    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override;
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override;
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    void SetObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item,
                                     PF_Object* value) override;
    int CompareItems(PF_Table* table, PF_Object* a, PF_Object* b,
                     const std::vector<PFSortDescriptor*>& descriptors) override;
    void SelectionChanged(PF_Table* table, bool doubleClick) override;

    PF_Table* Table() const { return fTable; }
    LayerPopupComps* CompPopup() const { return fCompPopup.get(); }

private:
    PF_TableColumn* MakeColumn(const char* id);
    void EnableControls();
    void DeleteSelectedComps();
    void UpdateSelectedComps();
    void ApplyToSelected(int mode);
    void NotifyLayersChanged();
    LayerComp* CurrentComp() const;
    void ApplyMode(LayerComp* comp, int mode);
    void AddRemoveSelectedLayers(bool add);
    void SetChildrenRule(LayerComp* comp, int what);
    void ShowCompPopup(LayerComp* comp);

    ZavoDoc* fDoc = nullptr;      // not owned
    LayerWnd* fLayerWnd;          // the owner panel
    PF_Table* fTable = nullptr;   // children
    PF_Button* fAddButton = nullptr;
    PF_Button* fUpdateButton = nullptr;
    PF_Button* fDeleteButton = nullptr;
    PF_BaseImage fBlankIcon;
    PF_image* fVisibleIcon = nullptr;  // shared resource images
    PF_image* fSemiVisibleIcon = nullptr;
    std::vector<std::unique_ptr<PF_String>> fRows;  // one per comp: its UUID
    PF_Message fCellValue;
    std::unique_ptr<LayerPopupComps> fCompPopup;  // made on first use
};
