#pragma once
#include "pf_dockingview.h"
#include "zavopanel.h"

#include <memory>
#include <vector>

class PF_LayoutView;
class PF_Menu;
class PF_TabBar;
class ZavoWnd;

// The "Open Documents" panel: a tab for each open document above the canvas.
// Choosing, closing or right-clicking a tab does not act on the document: the
// panel posts a notice naming it and the document window acts. It also marks
// the tabs of modified documents and keeps the Window menu's list of open
// documents in the order of the tabs. The window owns the panel.
class DocumentTabWnd : public PF_DockingView, public ZavoDocumentTabsPanel {
public:
    static constexpr int kMaxDocuments = 64;
    enum : int {
        kActiveTabChanged = 9550,
        kCloseBox = 9551,
        kTabOrderChanged = 9552,
        kContextClick = 9553,
        kSaveThis = 9554,
        kRevertThis = 9555,
        kRevealThis = 9556,
        kCloseThis = 9557,
        kCloseAll = 9558,
        kCloseOthers = 9559,
        kRefreshMarks = 9560,
        kExportAnimation = 9561,
        kExportWithPrevious = 9562,
        kAddToExporter = 9563,
    };

    explicit DocumentTabWnd(ZavoWnd* owner);
    ~DocumentTabWnd() override;

    void HandleMessage(PF_Message* message) override;
    void OnClose() override;
    void SetShape(int width, int height) override;
    void InitBackground() override;

    // Posts `notification` for the document at list index `index`; nothing for
    // an index that names none.
    void SendNotificationToTabIndex(int notification, int index);

    // ZavoDocumentTabsPanel
    void AddDocument(ZavoDoc* doc) override;
    void RemoveDocument(ZavoDoc* doc) override;
    int DocumentPosition(ZavoDoc* doc) const override;
    int TabShowing(int position) const override;
    int KeyAtPosition(int tab) const override;
    void ActivateTab(int tab) override;
    void MoveTab(int from, int to) override;
    void SetTabLabel(int tab, const char* label) override;
    bool ShowsExcessTabsMenu() const override;
    int VisibleTabs() const override;
    int Height() const override { return PF_View::Height(); }
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    void Close() override { Discard(); }
    PF_View* View() override { return this; }
    using PF_View::Refresh;

    PF_TabBar* TabBar() const { return fTabBar; }
    // The menu of the last right-click; null before the first.
    PF_Menu* ContextMenu() const { return fContextMenu.get(); }
    int ContextTab() const { return fContextTab; }

private:
    PF_TabBar* MakeTabBar();
    void ShowLayout();
    void LayOutBar(int width);
    ZavoDoc* DocumentAt(int index) const;
    void OpenContextMenu(int position, PF_Point mouse);
    void CloseEvery(bool keepContextDocument);
    void RefreshDirtyMarks();
    void ListDocumentsInTabOrder();
    void RevealContextDocument();
    static void TellDocumentNotRevealed();
    void StopTimer();

    ZavoWnd* fOwner;                   // not owned
    PF_TabBar* fTabBar = nullptr;      // in the layout view
    std::vector<ZavoDoc*> fDocs;       // not owned; the index is the tab's key
    PF_LayoutView* fLayout = nullptr;  // a child of the panel
    // Bars taken out by a removal; deleted on the next tick, as the close box
    // that asked for a removal may still be in its own mouse handler.
    std::vector<std::unique_ptr<PF_TabBar>> fRetiredBars;
    std::unique_ptr<PF_Menu> fContextMenu;
    int fContextTab = -1;
    unsigned int fTimer = 0;
};
