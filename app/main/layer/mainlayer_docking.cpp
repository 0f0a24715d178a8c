// MainLayer: the panels docked into the main layer. Panels of a docking group
// become tabs of the group's tab view; the layout places the bars, the groups,
// the timeline with its keyframe panel and the viewports from scratch each
// time, keeping only the sizes the panels carry.
#include "mainlayer.h"

#include "apptext.h"
#include "ctrlview.h"
#include "statusbar.h"
#include "pf_app.h"
#include "pf_dockingview.h"
#include "pf_font.h"
#include "pf_lua.h"
#include "pf_layoutview.h"
#include "pf_menubar.h"
#include "pf_tabview.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int gStyleWndW = 232;

namespace {

constexpr int kParked = 10000;
constexpr int kGap = 5;

// The height a group adds above the panel it shows: its tab strip.
int TabStrip()
{
    const PF_Font* font = PF_App::gBoldSmallFont ? PF_App::gBoldSmallFont : PF_App::gBoldFont;
    return 3 + (font ? font->LineToLineHeight() : 14);
}

int ControlUnit()
{
    const int h = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    return static_cast<int>(std::lround(h / 11.0 * 20.0));
}

void Resize(PF_View* view, int width, int height)
{
    view->SetShape(std::max(1, width), std::max(1, height));
}

void Place(PF_View* view, int left, int top)
{
    view->MoveTo(left, top);
    view->OnFrameChange();
}

}  // namespace

MainLayer::DockedPanels MainLayer::FindDockedPanels() const
{
    DockedPanels docked;
    ZavoWnd* window = DocumentWindow();
    if (!window)
        return docked;
    auto dockedView = [this](ZavoPanel* panel) -> PF_View* {
        auto* view = panel ? dynamic_cast<PF_DockingView*>(panel->View()) : nullptr;
        return view && view->DockedLayer() == this ? view : nullptr;
    };
    docked.tools = dockedView(window->fToolWnd);
    docked.style = dockedView(window->fStyleWnd);
    docked.actions = dockedView(window->fActionWnd);
    docked.layers = dockedView(window->fLayerWnd);
    docked.comps = window->fLayerWnd ? dockedView(window->fLayerWnd->LayerCompsPanel()) : nullptr;
    docked.timeline = dockedView(window->fTimelineWnd);
    docked.keyframePanel = window->fTimelineWnd ? window->fTimelineWnd->KeyframePanel() : nullptr;
    docked.keyframe = dockedView(docked.keyframePanel);
    docked.tabs = dockedView(window->fDocumentTabWnd);
    return docked;
}

PF_TabView* MainLayer::GroupFor(const PF_View* view) const
{
    auto* panel = view && view->IsSubClassOf("PF_DockingView") ? static_cast<const PF_DockingView*>(view) : nullptr;
    return panel ? DockingGroup(panel->TabGroupName().Buffer()) : nullptr;
}

// The group's own class is the panel named after it: it goes first.
void MainLayer::AddChild(PF_View* view)
{
    if (!view)
        return;
    auto* panel = view->IsSubClassOf("PF_DockingView") ? static_cast<PF_DockingView*>(view) : nullptr;
    if (!panel || panel->TabGroupName().IsEmpty()) {
        PF_Layer::AddChild(view);
        return;
    }
    PF_TabView* group = GroupFor(view);
    if (!group) {
        UpdateTabPositions();
        PF_Layer::AddChild(view);
        return;
    }
    const char* name = panel->TabGroupName().Buffer();
    const char* ownClass = std::strrchr(name, '_') ? std::strrchr(name, '_') + 1 : name;
    if (group->TabCount() == 0) {
        Resize(group, view->Width(), view->Height() + TabStrip());
        group->_AddTab(panel->Title().Buffer(), view, nullptr, nullptr);
        group->ActivateTab(0);
    } else if (std::strcmp(view->ClassName(), ownClass) == 0) {
        const int active = group->ActiveTab();
        group->InsertTab(panel->Title().Buffer(), view, 0, nullptr);
        group->ActivateTab(active + 1);
    } else {
        group->_AddTab(panel->Title().Buffer(), view, nullptr, nullptr);
    }
    UpdateTabPositions();
}

void MainLayer::RemoveChild(PF_View* view)
{
    if (PF_TabView* group = GroupFor(view)) {
        group->RemoveTab(view);
        group->InitBackground();
        return;
    }
    PF_Layer::RemoveChild(view);
}

void MainLayer::UpdateTabPositions()
{
    for (PF_TabView* group : {fToolGroupTabs, fStyleGroupTabs, fLayerGroupTabs}) {
        if (group && group->TabCount() > 0)
            group->UpdateActiveTabPosition();
    }
}

void MainLayer::DockView(PF_DockingView*)
{
    const DockedPanels docked = FindDockedPanels();
    const int W = Width(), Hl = Height(), T = TabStrip();

    // The top edge, under the window's menu bar: document tabs, the options
    // bar, a status bar at the top.
    const int underMenuBar = fMenuBar ? fMenuBar->Height() : 0;
    if (docked.tabs) {
        Place(docked.tabs, 0, underMenuBar);
        Resize(docked.tabs, W, docked.tabs->Height());
    }
    Place(fTopBar, 0, docked.tabs ? docked.tabs->Frame().bottom + 1 : underMenuBar);
    PlaceStatusBar();  // at the top or bottom as the setting, which scripts may change, says now
    const int top = (ZavoGlobals::TopStatusBar ? fStatusBar : static_cast<PF_View*>(fTopBar))->Frame().bottom;

    for (PF_TabView* group : {fToolGroupTabs, fStyleGroupTabs, fLayerGroupTabs}) {
        if (group->TabCount() == 0)
            Place(group, kParked, kParked);
    }
    if (docked.tools) {
        Resize(fToolGroupTabs, docked.tools->Width(), docked.tools->Height() + T);
        Place(fToolGroupTabs, 0, top + 1);
    }
    KeepLayersColumnInReach(docked);
    const int styleBottom = LayOutStyleColumn(docked, top);
    const int column = ColumnWidth(docked);
    LayOutBottom(docked, column);
    if (docked.layers) {
        Place(fLayerGroupTabs, W - column, styleBottom + 1);
        const int height = std::max(1, LayersColumnBottom(docked, Hl) - styleBottom - (T - 3) - 4);
        // The group first: a group that changes size moves its pages' bottoms
        // along, which would undo the panel's own size.
        Resize(fLayerGroupTabs, column, height + T);
        Resize(docked.layers, column, height);
    }
    Resize(fBottomBar, docked.timeline && docked.layers ? W - docked.layers->Width() - kGap : W, fBottomBar->Height());
    if (fViews[0]) {
        if (fLayout == 1) {
            const PF_Rect b = ViewportBounds();
            fViews[0]->MoveTo(b.left, b.top);
            Resize(fViews[0], b.right - b.left + 1, b.bottom - b.top + 1);
            fViews[0]->OnFrameChange();
        } else {
            // Views of the document that stay are refitted, keeping the
            // user's split and what each view shows.
            CreateViewports(fLayout, false, false);
        }
    }
    FitToolColumn();
    RepositionPlaybackControls();
    UpdateTabPositions();
}

// A layers panel brought back wider than the window (its stored size) is
// narrowed to the widest its column's edge can be dragged to, so that the
// edge stays in the window and the canvas keeps its room.
void MainLayer::KeepLayersColumnInReach(const DockedPanels& docked)
{
    if (!docked.layers)
        return;
    const int widest = std::max(gStyleWndW, Width() - PanelColumnLeftmost());
    if (docked.layers->Width() > widest)
        Resize(docked.layers, widest, docked.layers->Height());
}

// The style, layer comps and actions panels share one column as wide as the
// layers panel below them (at least as wide as the style panel needs).
int MainLayer::LayOutStyleColumn(const DockedPanels& docked, int top)
{
    PF_View* const members[] = {docked.style, docked.comps, docked.actions};
    if (!docked.style && !docked.comps && !docked.actions)
        return top;
    if (docked.layers && docked.layers->Width() < gStyleWndW)
        Resize(docked.layers, gStyleWndW, docked.layers->Height());
    const int column = docked.layers ? docked.layers->Width() : gStyleWndW;
    for (PF_View* panel : members) {
        if (panel)
            Resize(panel, column, panel->Height());
    }
    PF_View* reference = docked.style ? docked.style : docked.actions ? docked.actions : docked.comps;
    // A panel brought back taller than the window (its stored size) leaves
    // what lies below the column its smallest room.
    const int tallest = BarsFloor() - (top + 1) - TabStrip() - kSmallestPanel;
    if (reference->Height() > tallest)
        Resize(reference, reference->Width(), tallest);
    Resize(fStyleGroupTabs, reference->Width(), reference->Height() + TabStrip());
    for (PF_View* panel : members) {
        if (panel)
            Resize(panel, reference->Width(), reference->Height());
    }
    Place(fStyleGroupTabs, Width() - fStyleGroupTabs->Width(), top + 1);
    return fStyleGroupTabs->Frame().bottom;
}

int MainLayer::ColumnWidth(const DockedPanels& docked) const
{
    if (docked.layers)
        return docked.layers->Width();
    for (PF_View* panel : {docked.style, docked.comps, docked.actions}) {
        if (panel)
            return panel->Width();
    }
    return 0;
}

// The play bar sits on the status bar, or on a docked timeline 5 rows below it.
void MainLayer::LayOutBottom(const DockedPanels& docked, int column)
{
    const int Hl = Height();
    const int floor = BarsFloor();
    if (!docked.timeline) {
        Place(fBottomBar, 0, floor - fBottomBar->Height());
        FloatKeyframePanel(docked);
        return;
    }
    const int height = std::max(1, std::min(docked.timeline->Height(), MaxTimelineHeight()));
    const PF_Point keyframeSize = docked.keyframePanel ? docked.keyframePanel->ContentSize() : PF_Point(0, 0);
    const int width = Width() - (docked.layers ? column + kGap : 0) - (docked.keyframe ? keyframeSize.x + kGap : 0);
    const int timelineTop = ZavoGlobals::TopStatusBar ? Hl - 1 - height : fStatusBar->Frame().top - height;
    Place(docked.timeline, 0, timelineTop);
    Resize(docked.timeline, width, height);
    if (docked.keyframe) {
        Place(docked.keyframe, docked.timeline->Frame().right + kGap, timelineTop);
        Resize(docked.keyframe, keyframeSize.x, height);
    }
    Place(fBottomBar, 0, timelineTop - kGap - fBottomBar->Height());
    FloatKeyframePanel(docked);
}

// A keyframe panel out of its dock is narrower than its content by the
// part the dock's frame took.
void MainLayer::FloatKeyframePanel(const DockedPanels& docked)
{
    if (!docked.keyframePanel || docked.keyframe || !docked.keyframePanel->View())
        return;
    const PF_Point size = docked.keyframePanel->ContentSize();
    const int inset = static_cast<int>(std::lround(std::lround(ControlUnit()) * 0.889));
    Resize(docked.keyframePanel->View(), size.x - inset, size.y);
}

// The bottom bars and a docked timeline end above this row.
int MainLayer::BarsFloor() const
{
    return ZavoGlobals::TopStatusBar ? Height() - 1 : fStatusBar->Frame().top;
}

int MainLayer::LayersColumnBottom(const DockedPanels& docked, int layerHeight) const
{
    if (docked.timeline)
        return ZavoGlobals::TopStatusBar ? layerHeight - 1 : fStatusBar->Frame().top;
    return BottomBarShown() ? fBottomBar->Frame().top : layerHeight - 1;
}

// The left column reaches down to the viewports' bottom.
void MainLayer::FitToolColumn()
{
    if (fToolGroupTabs->TabCount() == 0)
        return;
    int bottom;
    if (fViews[0])
        bottom = fViews[0]->Frame().bottom - 1;
    else if (BottomBarShown())
        bottom = fBottomBar->Frame().top - 2;
    else
        bottom = fBottomBar->Frame().bottom - 1;
    const int height = bottom - fToolGroupTabs->Frame().top + 1;
    if (height > 0)
        Resize(fToolGroupTabs, fToolGroupTabs->Width(), height);
}

void MainLayer::UndockView(PF_DockingView* view)
{
    ZavoWnd* window = DocumentWindow();
    PF_View* style = window && window->fStyleWnd ? window->fStyleWnd->View() : nullptr;
    if (view && view == style && view->DockedLayer() != this && !view->Children().empty()) {
        const PF_View* first = view->Children().front();
        Resize(view, first->Width(), first->Height());
    }
    DockView(nullptr);
}

// The window tells the layer before it takes its new size: the layer takes
// it at once, so that the geometry below reads the new bounds.
void MainLayer::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_Layer::OnResize(oldSize, newSize);
    SetShape(newSize.x, newSize.y);
    PlaceStatusBar();  // on the last rows, as a layer made at this size has it
    RepositionPlaybackControls();
    HandleViewportResize();
    const DockedPanels docked = FindDockedPanels();
    if (docked.timeline && docked.keyframe) {
        docked.keyframe->MoveTo(docked.keyframe->Frame().left, docked.timeline->Frame().top);
        Resize(docked.keyframe, docked.keyframe->Width(), docked.timeline->Height());
        docked.keyframe->InitBackground();
        docked.keyframe->Refresh();
    }
}

// Edit Keyboard Shortcuts follows Preferences in the native menus, which the
// attach builds; the layer may be attached more than once, so the item is
// added once.
void MainLayer::AttachedToWindow()
{
    if (fMenuBar && fMenuBar->FindItem(MainCommand::kEditKeyBindings) == nullptr) {
        bool listed = false;
        for (const auto& item : fMenuBar->ApplicationItems())
            listed = listed || item.fCommand == MainCommand::kEditKeyBindings;
        if (!listed)
            fMenuBar->AddApplicationItem(AppItemText("/Menus/Application/EditKeyBindings=Edit Keyboard Shortcuts..."),
                                         MainCommand::kEditKeyBindings);
    }
    PF_Layer::AttachedToWindow();
    // A listing ready before the attach was posted nowhere: it is taken now.
    fPostWindow.store(Window());
    TakeLibraryListing();
    UpdateDockMenu();
    if (PF_Wnd* window = Window())
        window->RegisterDropTarget(this, {PFDragItem{PFDragItem::kFiles, ""}, PFDragItem{PFDragItem::kImage, ""}});
    // Scripts reach the main window and this layer through the script host.
    PF_Lua::gMainLayer = this;
    PF_Lua::gMainWnd = Window();
    UpdateRelevantTools();
    Disenable();
}

void MainLayer::DetachedFromWindow()
{
    if (PF_Wnd* window = Window())
        window->UnregisterDropTarget(this);
    ForgetScriptHandlers();
    {
        // The lister runs on: once the window is cleared here, no post of
        // its is half-way to the window.
        const std::lock_guard<std::recursive_mutex> hold(fPostLock);
        fPostWindow.store(nullptr);
    }
    PF_Layer::DetachedFromWindow();
}

void MainLayer::ForgetScriptHandlers()
{
    if (PF_Lua::gMainLayer == this) {
        PF_Lua::gMainLayer = nullptr;
        PF_Lua::gMainWnd = nullptr;
    }
}

bool MainLayer::TabAdvance()
{
    return true;
}

// With Preferences the status bar may move between the top and the bottom.
void MainLayer::PlaceStatusBar()
{
    if (ZavoGlobals::TopStatusBar)
        Place(fStatusBar, 0, fTopBar->Frame().bottom + 1);
    else
        Place(fStatusBar, 0, Height() - fStatusBar->Height());
}
