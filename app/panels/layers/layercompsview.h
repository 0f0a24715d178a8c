#pragma once
#include "layerfilterterms.h"
#include "pf_baseimage.h"
#include "pf_dockingview.h"
#include "pf_message.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "zavopanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LayerComp;
class LayerPopupComps;
class LayerWnd;
class PF_Button;
class PF_Menu;
class PF_PopupMenu;
class PF_Table;
class ZavoDoc;
class ZavoLayer;
struct PF_image;

// The layer comps panel: the bound document's layer comps in a table (the
// state of their layers' visibility and timeline visibility, their rule for
// child layers, and their names), with buttons, a gear menu and a row menu
// that make, update, delete and apply them. It belongs to the layers panel,
// which opens and closes it. Rows are the comps' UUIDs; states are computed
// afresh on every refresh, never cached across one.
class LayerCompsView : public PF_DockingView, public PF_TableDataSource, public PF_TableUIDelegate, public ZavoPanel {
public:
    // Commands of the buttons, the menus and the cells.
    static constexpr int kAddComp = 8000;
    static constexpr int kDeleteComps = 8001;
    static constexpr int kUpdateComps = 8002;
    static constexpr int kShowComp = 8003;
    static constexpr int kHideComp = 8004;
    static constexpr int kToggleComp = 8005;
    static constexpr int kExposeComp = 8006;
    static constexpr int kShowCompTimeline = 8007;
    static constexpr int kHideCompTimeline = 8008;
    static constexpr int kExposeCompTimeline = 8009;
    static constexpr int kToggleCompTimeline = 8010;
    static constexpr int kShowClickedComp = 8011;
    static constexpr int kHideClickedComp = 8012;
    static constexpr int kExposeCurrentComp = 8013;
    static constexpr int kShowSelectedCompsTimeline = 8014;
    static constexpr int kHideSelectedCompsTimeline = 8015;
    static constexpr int kExposeCurrentCompTimeline = 8016;
    static constexpr int kRefreshTimer = 8017;
    static constexpr int kShowAllLayers = 8018;
    static constexpr int kHideAllLayers = 8019;
    static constexpr int kAddSelectedLayers = 8020;
    static constexpr int kRemoveSelectedLayers = 8021;
    static constexpr int kChildrenMenu = 8022;
    static constexpr int kDoNotAutoIncludeLayers = 8023;
    static constexpr int kAutoIncludeSwitchLayerChildren = 8024;
    static constexpr int kAutoIncludeGroupLayerChildren = 8025;
    static constexpr int kQuickSettings = 8026;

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
    // The rows again only when the document's comps are no longer the rows';
    // otherwise the cells are redrawn, and the selection, a name being typed
    // and the scroll stay.
    void FollowComps();
    // The layers of the document changed: the cells show the states anew,
    // and the rows, their selection and a name being typed stay.
    void RefreshLayerList() { RedrawCells(); }
    void OnClose() override;
    void Float() override;
    void Dock(PF_Layer* layer, unsigned int followFlags) override;
    void GetMinMaxSize(PF_Point& min, PF_Point& max) override;
    void InitBackground() override;
    void DetachedFromWindow() override;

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
    void WillSortItems(PF_Table* table) override;
    void DidSortItems(PF_Table* table) override;
    void SelectionChanged(PF_Table* table, bool doubleClick) override;
    PF_Menu* ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column) override;
    const char* TypeSelectStringForItemInColumn(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;

    // The layers and comps the table's callbacks looked at so far.
    long ItemsVisited() const { return fItemsVisited; }
    PF_Table* Table() const { return fTable; }
    LayerPopupComps* CompPopup() const { return fCompPopup.get(); }
    PF_PopupMenu* GearPopup() const { return fGearPopup; }
    PF_Menu* CompsMenu() const { return fCompsMenu.get(); }
    PF_Menu* ChildrenMenu() const { return fChildrenMenu.get(); }

private:
    // The views look into the layers' own UUIDs.
    using LayersByUUID = std::unordered_map<std::string_view, ZavoLayer*>;
    enum class SortColumn { kName, kIncludeChildLayers, kVisibility, kTimelineVisibility };
    struct SortStep {
        SortColumn column;
        bool ascending;
    };
    using SortOrder = std::vector<SortStep>;
    // What the sort compares of a row, found once per row.
    struct SortKey {
        LayerComp* comp = nullptr;
        PF_String name;          // lowered; empty unless the sort is by name
        int states[2] = {0, 0};  // shown, on the timeline; 0 unless the sort is by them
    };
    // A row: its comp's UUID, and while the table sorts, its key.
    struct CompRow : PF_String {
        explicit CompRow(const PF_String& uuid) : PF_String(uuid) {}
        SortKey key;
    };

    static SortOrder SortOrderOf(const std::vector<PFSortDescriptor*>& descriptors);
    static bool SortsByState(const SortOrder& order);
    static int CompareKeys(const SortKey& x, const SortKey& y, const SortOrder& order);
    // The lookups add the items they look at to `visited` when given one.
    LayersByUUID DocumentLayers(long* visited = nullptr) const;
    LayerComp* FindCompOfRow(const PF_Object* row, long* visited = nullptr) const;
    SortKey KeyOf(const PF_Object* row, const SortOrder& order, const LayersByUUID& layers);
    // The table's callbacks look up through these, which count.
    LayerComp* LookUpComp(const PF_Object* row) { return FindCompOfRow(row, &fItemsVisited); }
    int LookUpState(const LayerComp* comp, bool timeline);
    // The document's layers by UUID for the cells, taken again only when its
    // layer tree changed: a redraw walks the tree once, not once per cell.
    const LayersByUUID& CellLayers();
    PF_TableColumn* MakeColumn(const char* id);
    void EndNameEdit();
    void EnableControls();
    void DeleteSelectedComps();
    void UpdateSelectedComps();
    void RedrawCells();
    bool RowsShowComps() const;
    void NotifyLayersChanged();
    LayerComp* CurrentComp() const;
    LayerComp* ClickedComp() const;
    void MakeCompsMenu();
    void ApplyModeToClicked(int mode);
    void OpenChildrenMenu(PF_Message* message);
    void RestartRefreshTimer();
    void KillRefreshTimer();
    PF_Wnd* PanelWindow() const;
    void ApplyMode(LayerComp* comp, int mode);
    void AddRemoveSelectedLayers(bool add);
    void SetChildrenRule(LayerComp* comp, int what);
    void ShowCompPopup(LayerComp* comp);
    void ClosePopups();
    void CloseCompMenus();

    ZavoDoc* fDoc = nullptr;      // not owned
    LayerWnd* fLayerWnd;          // the owner panel
    PF_Table* fTable = nullptr;   // children
    PF_Button* fAddButton = nullptr;
    PF_Button* fUpdateButton = nullptr;
    PF_Button* fDeleteButton = nullptr;
    PF_Button* fExposeButton = nullptr;
    PF_Button* fExposeTimelineButton = nullptr;
    PF_Button* fShowAllButton = nullptr;
    PF_Button* fHideAllButton = nullptr;
    PF_PopupMenu* fGearPopup = nullptr;
    PF_BaseImage fBlankIcon;
    PF_image* fVisibleIcon = nullptr;  // shared resource images
    PF_image* fSemiVisibleIcon = nullptr;
    PF_image* fSwitchTypeIcon = nullptr;
    PF_image* fGroupTypeIcon = nullptr;
    PF_image* fAutoIncludeNoneIcon = nullptr;
    std::vector<std::unique_ptr<CompRow>> fRows;  // one per comp
    std::vector<PF_String> fRowNames;               // the comps' names when the rows were made
    // Where each UUID's first comp stood when the rows were made; the views
    // look into the rows.
    std::unordered_map<std::string_view, int> fFirstCompOfUUID;
    bool fSorting = false;  // the rows hold their keys for fSortOrder
    SortOrder fSortOrder;
    long fItemsVisited = 0;
    uint64_t fCellLayersGeneration = 0;  // of the tree fCellLayers was taken from; 0 none
    std::vector<std::string> fCellUUIDs;  // what fCellLayers' keys look into
    LayersByUUID fCellLayers;
    PF_Message fCellValue;
    std::unique_ptr<LayerPopupComps> fCompPopup;  // made on first use
    std::unique_ptr<PF_Menu> fCompsMenu;     // the rows' context menu
    std::unique_ptr<PF_Menu> fChildrenMenu;  // made on first use
    // The comp the children menu was opened for, by UUID: an undo makes the
    // comps again while the menu is open.
    PF_String fChildrenMenuUUID;
    bool fUpdating = false;                  // refreshes wait while the panel changes things itself
    unsigned int fRefreshTimer = 0;
};
