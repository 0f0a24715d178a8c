#pragma once
#include "pf_layer.h"
#include "pf_string.h"

#include <array>
#include <vector>

class MainLayerBar;
class MainLayerStatusBar;
class PF_Button;
class PF_CheckBox;
class PF_DockingView;
class PF_LayoutView;
class PF_Menu;
class PF_MenuBar;
class PF_PopupDialog;
class PF_StaticPicture;
class PF_TabView;
class PF_TextControl;
class PF_ToolBar;
class PF_View;
class ToolScript;
class ZavoDoc;
class ZavoView;
class ZavoWnd;

// The one permanent content layer of the main window: the menu bar, the top
// bar with the library button, the status bar, the bottom bar with the
// playback controls and the view settings, the three docking groups of the
// panels and the up to four canvas viewports of the current document. It is
// the first handler of every menu command: it keeps its own and passes every
// other identifier to its window. Main thread only.
class MainLayer : public PF_Layer {
public:
    static constexpr int kMaxViews = 4;
    static constexpr int kMaxDocumentEntries = 48;
    static constexpr int kFirstDocumentEntry = 21300;
    static constexpr int kShowDocumentTabs = 3620;

    // `rect`: the window's content rectangle, edges inclusive.
    explicit MainLayer(PF_Rect rect);
    ~MainLayer() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void UpdateMenus() override;

    // --- Menu bar (mainlayer_menubar.cpp) ---
    void SetupMenubar();
    // The menus SetupMenubar keeps pointers to.
    struct MenuBarParts {
        PF_Menu* fRecent = nullptr;
        PF_Menu* fView = nullptr;
        PF_Menu* fWindow = nullptr;
        PF_Menu* fTemplates = nullptr;
        PF_Menu* fLibrary = nullptr;
    };
    // The whole menu bar with every item and its command; the caller owns it.
    static PF_MenuBar* BuildMenuBar(MenuBarParts* parts);
    // Whether the developer's debug and test menus are on: the marker files,
    // looked for once per run.
    static bool IsDebugMode();
    static bool IsTestMode();
    // Forgets the answers, for tests that place marker files.
    static void ForgetModesForTesting();

    // --- Menus made from files (mainlayer_contentmenus.cpp) ---
    // The 25 recent items from the preferences, "-" where nothing is.
    void UpdateRecentFilesMenu();
    void FillTemplateMenu(PF_Menu* menu);
    void FillLibraryMenu(PF_Menu* menu);
    // The content files of `folder` and its sub-folders, each registered
    // under its command 11000 + n.
    void BuildContentMenu(PF_Menu* menu, const char* folder);
    std::vector<PF_String> fContentPaths;  // the library's files, by command 11000 + index

    // --- Current document and its entries (mainlayer_documents.cpp) ---
    void OnFileOpen(ZavoDoc* doc);
    void OnFileClose();
    void HandleDocumentAdded(ZavoDoc* doc, int number);
    void HandleDocumentRemoved(int index, int remaining);
    void RenameDocumentEntry(ZavoDoc* doc);

    // --- Viewports and tools ---
    // Replaces the viewports by the layout (1 single, 2 side by side, 3
    // over-under, 4 four-way); drawing stays off in them until the document is shown.
    void CreateViewports(int layout, bool keepDrawingOff, bool unused);
    int Layout() const { return fLayout; }
    static int ViewportCount(int layout);
    // The rectangle the viewports share.
    PF_Rect ViewportBounds() const;
    // Places the dividers at the point (mode 1 across, 2 down, 3 both).
    void ResizeViewPorts(PF_Point divider, int mode);
    void SelectLayoutButton(int layout);
    void EnableViewControls(bool enable);
    virtual void ActivateTool(ToolScript* tool);
    void ActivateToolByName(const char* name);
    void OnLayerChange();

    // --- Docking groups ---
    // The groups are "kDockingTabGroupName_ToolWnd", "..._StyleWnd" and
    // "..._LayerWnd"; any other name selects none.
    PF_TabView* DockingGroup(const char* groupName) const;
    // The panel comes to the front of the group it docks into.
    void ActivateDockingGroupTab(PF_DockingView* panel);
    void ActivateDockingGroupTab(const char* groupName, const PF_String& className);
    PF_View* ActiveViewForDockingGroup(const char* groupName) const;

    ZavoWnd* DocumentWindow() const;

    PF_MenuBar* fMenuBar = nullptr;  // not owned by the layer: released with it
    PF_Menu* fRecentMenu = nullptr;
    PF_Menu* fWindowMenu = nullptr;
    PF_Menu* fViewMenu = nullptr;
    PF_TabView* fToolGroupTabs = nullptr;  // children of the layer
    PF_TabView* fStyleGroupTabs = nullptr;
    PF_TabView* fLayerGroupTabs = nullptr;
    MainLayerBar* fTopBar = nullptr;
    PF_Button* fLibraryButton = nullptr;
    MainLayerStatusBar* fStatusBar = nullptr;
    MainLayerBar* fBottomBar = nullptr;  // owned; a child only while the bar is shown
    PF_PopupDialog* fQualityButton = nullptr;
    PF_StaticPicture* fCurvesPicture = nullptr;
    PF_CheckBox* fShowCurvesCheck = nullptr;
    PF_ToolBar* fViewportBar = nullptr;
    PF_LayoutView* fPlaybackBar = nullptr;
    PF_TextControl* fFrameField = nullptr;
    PF_TextControl* fEndFrameField = nullptr;
    std::array<ZavoView*, kMaxViews> fViews{};  // children of the layer
    ZavoView* fCurView = nullptr;
    ZavoDoc* fDoc = nullptr;  // not owned
    ToolScript* fCurTool = nullptr;  // not owned
    bool fPlaying = false;
    bool fStopRequested = false;
    bool fPlaybackUsesPhysics = false;
    float fPlaybackFps = 0.0f;
    int fPlaybackEndFrame = 1;
    int fLastReactedFrame = 0;
    int fLayout = 1;
    unsigned int fTimerId = 0;
    std::vector<PF_String> fTemplates;

private:
    void BuildTopBar();
    void BuildStatusBar();
    void BuildBottomBar();
    void BuildPlaybackRow();
    void BindShortcutActions();
    void ObserveNotifications();
    void BuildDockingGroups();
    void RemoveViewports();
    void PlaceViewports(PF_Point divider);
    // The entries' first position in the View menu and the document's place among them.
    int EntryPlace(int index) const;
    void RunToolCommand(PF_Message* message);

    PF_Point fDivider{-1, -1};
};
