// ZavoWnd: the Window menu's panels. A panel is shown or closed, docked into
// the main layer or floated in a small window of its own, and its docking is
// kept in the user preferences, so that it comes back the way it went.
#include "zavownd.h"

#include "mainlayer.h"
#include "pf_app.h"
#include "pf_dockingview.h"
#include "pf_message.h"
#include "timelinewnd.h"
#include "toolwnd.h"

#include <algorithm>

namespace {

struct PanelTraits {
    const char* dockedKey;  // docked when absent
    unsigned int follow;    // while docked in the main layer
};

const PanelTraits& Traits(ZavoWnd::WindowPanel panel)
{
    static constexpr PanelTraits kTools{"ToolWnd_Docked", FOLLOW_LEFT | FOLLOW_TOP};
    static constexpr PanelTraits kTimeline{"TimelineWnd_Docked", FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM};
    return panel == ZavoWnd::WindowPanel::kTools ? kTools : kTimeline;
}

bool StoredDocking(ZavoWnd::WindowPanel panel)
{
    const char* key = Traits(panel).dockedKey;
    return !PF_App::gApp || !PF_App::gApp->fPrefs.HasKey(key) || PF_App::gApp->fPrefs.GetBool(key);
}

void StoreDocking(ZavoWnd::WindowPanel panel, bool docked)
{
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set(Traits(panel).dockedKey, docked);
}

}  // namespace

bool ZavoWnd::HandlePanelCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case 3684:
        ShowOrClosePanel(WindowPanel::kTools);
        return true;
    case 3686:
        ShowOrClosePanel(WindowPanel::kTimeline);
        return true;
    case 3670:
        TogglePanelDocking(WindowPanel::kTools);
        return true;
    case 3672:
        TogglePanelDocking(WindowPanel::kTimeline);
        return true;
    default:
        return false;
    }
}

PF_DockingView* ZavoWnd::PanelView(WindowPanel panel) const
{
    ZavoPanel* member = panel == WindowPanel::kTools ? fToolWnd : fTimelineWnd;
    return dynamic_cast<PF_DockingView*>(member);
}

void ZavoWnd::ShowOrClosePanel(WindowPanel panel)
{
    if (PF_DockingView* view = PanelView(panel)) {
        StoreDocking(panel, view->DockedLayer() != nullptr);
        ClosePanel(panel);
        return;
    }
    if (PF_DockingView* view = MakePanel(panel))
        PlacePanel(panel, view, StoredDocking(panel));
}

// A panel that is not open opens in the opposite of its stored docking.
void ZavoWnd::TogglePanelDocking(WindowPanel panel)
{
    PF_DockingView* view = PanelView(panel);
    const bool docked = view ? view->DockedLayer() != nullptr : StoredDocking(panel);
    if (!view)
        view = MakePanel(panel);
    if (!view)
        return;
    if (docked)
        view->Float();
    else
        PlacePanel(panel, view, true);
    StoreDocking(panel, !docked);
}

PF_DockingView* ZavoWnd::MakePanel(WindowPanel panel)
{
    if (!fMainLayer)
        return nullptr;
    if (panel == WindowPanel::kTools) {
        auto* tools = new ToolWnd(this, fDoc);
        fToolWnd = tools;
        tools->Disenable();
        return tools;
    }
    auto* timeline = new TimelineWnd(this, fDoc);
    fTimelineWnd = timeline;
    return timeline;
}

void ZavoWnd::PlacePanel(WindowPanel panel, PF_DockingView* view, bool docked)
{
    if (!docked) {
        view->Float();
        return;
    }
    if (panel == WindowPanel::kTimeline) {
        // The main layer places docked panels itself; the timeline brings a
        // height between 100 pixels and half the viewports' room.
        const PF_Rect room = fMainLayer->ViewportBounds();
        const int height = std::clamp(view->Height(), 100, std::max(100, (room.bottom - room.top) / 2));
        view->SetShape(room.right - room.left + 1, height);
    }
    view->Dock(fMainLayer, Traits(panel).follow);
}

// The panel stores its shape and goes; a floating one takes its window along.
void ZavoWnd::ClosePanel(WindowPanel panel)
{
    ZavoPanel* member = panel == WindowPanel::kTools ? fToolWnd : fTimelineWnd;
    if (panel == WindowPanel::kTools)
        fToolWnd = nullptr;
    else
        fTimelineWnd = nullptr;
    member->Close();
}
