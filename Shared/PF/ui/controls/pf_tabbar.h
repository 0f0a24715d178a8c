#pragma once
#include "pf_textalignment.h"
#include "pf_string.h"
#include "pf_view.h"

#include <memory>
#include <vector>

class PF_Graphics;
class PF_Menu;
class PF_Spinner;
struct PF_image;

// A row of labelled tabs, one of them active, drawn by the bar itself (a view,
// not a widget). A press activates a tab and sends the bar's message; tabs may
// have close boxes (the close message, with "tab"), a secondary click sends
// the context message ("tab", "mouse"), tabs may be reordered by dragging (the
// reorder message, with "tabbar") and the tabs that do not fit are listed in
// a menu behind a chevron. Tabs are laid out from x = 1, each overlapping the
// next by TabOverlap(). Observers learn of the active tab (ActiveTabKey) and
// of changes of order (TabOrderChangedKey). Derived bars redraw cells through
// the drawing hooks. Main thread only.
class PF_TabBar : public PF_View {
public:
    // 0 for `closeMessage` means no close boxes, for `contextMessage` no context message.
    PF_TabBar(int message, unsigned int followFlags, int closeMessage, int contextMessage, bool reserveDirtyMark);
    ~PF_TabBar() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    void HandleMessage(PF_Message* message) override;
    PF_Point PreferredSize() override;
    void DoLayout() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseExitedWnd() override;
    void InitBackground() override;

    // Appends a tab (not repainted); returns the tab count.
    virtual int AddTab(const char* label, int tabId);
    virtual void SetTabLabel(int index, const char* label);
    virtual bool ShowsExcessTabsMenu() const { return fShowsExcessTabsMenu; }
    virtual void SetShowsExcessTabsMenu(bool shows) { fShowsExcessTabsMenu = shows; }
    // Takes tab `from` out and puts it at `to`; a `to` past the end means the end.
    virtual void MoveTab(int from, int to);
    // By the tab's id (the first tab with it); an unknown id is ignored.
    virtual void SetTabIsDirty(int tabId, bool dirty);
    virtual void SetTabIsBusy(int tabId, bool busy);
    // Every press on a tab that is not a context click, first; the base does nothing.
    virtual void DidClickTab(int index);
    virtual int TabOverlap() const { return 2; }
    virtual void DrawTab(PF_Rect rect, PF_Graphics* g, int index, bool active, PF_textAlignment alignment);
    virtual void DrawCloseBox(PF_Rect rect, PF_Graphics* g);
    virtual void DrawTabDirty(PF_Rect rect, PF_Graphics* g, int index);
    virtual void DrawBottomTabLine(PF_Graphics* g, int activeLeft, int lastRight);

    // The index is kept to 0 ... count - 1; observers hear of every call.
    void ActivateTab(int index);
    void UpdateTabs() { Repaint(); }

    int ActiveTab() const { return fActiveTab; }
    int TabCount() const { return static_cast<int>(fTabs.size()); }
    int VisibleCount() const { return fVisibleCount; }
    int TabHeight() const { return fTabHeight; }
    const PF_String& TabLabel(int index) const { return fTabs[static_cast<size_t>(index)].label; }
    int TabId(int index) const { return fTabs[static_cast<size_t>(index)].id; }
    int LabelWidth(int index) const { return fTabs[static_cast<size_t>(index)].labelWidth; }
    bool IsTabDirty(int index) const { return fTabs[static_cast<size_t>(index)].dirty; }
    bool IsTabBusy(int index) const { return fTabs[static_cast<size_t>(index)].busy; }
    PF_Spinner* TabSpinner(int index) const { return fTabs[static_cast<size_t>(index)].spinner; }
    PF_Menu* ExcessTabsMenu() const { return fExcessMenu.get(); }
    int HoverTab() const { return fHoverTab; }
    int DragTab() const { return fDragTab; }
    bool IsCloseBoxPressed() const { return fCloseBoxPressed; }
    bool HasCloseBoxes() const { return fCloseMessage != 0; }

    // --- Geometry, shared by hit testing and drawing ---
    int TabLeft(int index) const;  // L(i)
    int TabWidth(int index) const;  // W(i)
    int TabAt(PF_Point where) const;  // among the visible tabs; -1 for none
    bool InCloseBox(int index, PF_Point where) const;

    static PF_String ActiveTabKey;        // "PF_TabBar_ActiveTabKey"
    static PF_String TabOrderChangedKey;  // "PF_TabBar_TabOrderChangedKey"

    bool fShowAllTabs = false;     // every tab counts as visible
    bool fRefetchGraphics = false;  // the view graphics is fetched again after each tab
    bool fBaseLine = true;          // the tabs reach down to the base line
    bool fDragReorder = false;      // tabs move by dragging; a hidden tab chosen from the menu comes first
    int fReorderMessage = 0;        // sent after each move; 0 for none

private:
    struct Tab {
        PF_String label;
        int id = 0;
        int labelWidth = 0;
        bool dirty = false;
        bool busy = false;
        PF_Spinner* spinner = nullptr;  // a child view while the tab is busy
    };

    int Extra() const;
    int TabIndexForId(int tabId) const;
    bool InChevron(PF_Point where) const;
    int CountFitting(int width) const;
    int DropTarget() const;
    void Repaint();
    void Redraw();  // InitBackground and Refresh
    void SendTabMessage(int what, int tab, const PF_Point* mouse);
    int CornerRadius() const;
    int ActiveDragOffset(int activeLeft, int lastRight) const;
    void BuildExcessTabsMenu(int fitting);
    void DrawInactiveTabs(PF_Graphics* g, int hb, PF_textAlignment alignment, int& activeLeft, int& lastRight);
    void ParkHiddenSpinners();

    int fMessage;
    int fActiveTab = 0;
    int fVisibleCount = 0;
    int fPreviousActiveTab = 0;
    std::vector<Tab> fTabs;
    int fTabHeight;
    int fCloseMessage;
    int fHoverTab = -1;
    int fDragTab = -1;
    int fCloseBoxTab = -1;
    bool fHover = false;
    bool fCloseBoxPressed = false;
    bool fShowsExcessTabsMenu = true;
    const PF_image* fChevron = nullptr;  // shared resource images, not owned
    const PF_image* fPencil = nullptr;
    std::unique_ptr<PF_Menu> fExcessMenu;
    int fDragCurrentX = 0;
    int fDragStartX = 0;
    int fContextMessage;
    bool fReserveDirtyMark;
};
