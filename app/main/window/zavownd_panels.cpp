// ZavoWnd: the Window menu's panels. A panel is shown or closed, docked into
// the main layer or floated in a small window of its own, and its docking is
// kept in the user preferences, so that it comes back the way it went. Toggle
// Secondary Windows hides every panel and small window at once and brings
// back the same ones, with the same tabs in front.
#include "zavownd.h"

#include "mainlayer.h"
#include "modalwindows.h"
#include "pf_app.h"
#include "pf_dockingview.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "timelinewnd.h"
#include "toolwnd.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>

namespace {

// Turns Window menu commands into changes of three things per panel: the member that points to it,
// its stored docking and its reopen flag. HandlePanelCommand shows, closes or re-docks a panel
// through its WindowPanel value, or passes the command on to the owner of a nested panel.
// MakePanel fills the member and clears the flag; ClosePanel reads the docking, empties the member
// and only then closes the panel. The toggle of all windows replays the same commands from the
// flags, so the flags are set before a window closes and copied before the first one reopens.
constexpr const char* kToolGroup = "kDockingTabGroupName_ToolWnd";
constexpr int kFloatingInset = 16;  // a floating panel's first place, in from the viewports' corner
constexpr const char* kStyleGroup = "kDockingTabGroupName_StyleWnd";
constexpr const char* kLayerGroup = "kDockingTabGroupName_LayerWnd";

// The keys name stored user preferences, so a renamed key loses the docking saved under the old
// one.
struct PanelTraits {
    const char* dockedKey;
    unsigned int follow;  // while docked in the main layer
    bool shownDocked;     // the show command's default when the key is absent
    // Set for the style and actions panels; for the others BringPanelForward returns at once.
    bool bringsTabForward;
};

// The records are static, so the returned reference stays valid after the call. A value without a
// case of its own gets the actions record, as it gets the actions member in PanelOf, ForgetPanel
// and ReopenFlag; a new panel kind needs a case in all four and in MakePanel.
const PanelTraits& Traits(ZavoWnd::WindowPanel panel)
{
    using P = ZavoWnd::WindowPanel;
    static constexpr PanelTraits kTools{"ToolWnd_Docked", FOLLOW_LEFT | FOLLOW_TOP, true, false};
    static constexpr PanelTraits kTimeline{"TimelineWnd_Docked", FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM, true,
                                           false};
    static constexpr PanelTraits kLayers{"LayerWnd_Docked", FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, true, false};
    static constexpr PanelTraits kStyle{"StyleWnd_Docked", FOLLOW_TOP | FOLLOW_RIGHT, true, true};
    // With no stored docking the show command floats this panel. The docking command floats it
    // too, because it takes an absent key as docked and then flips that.
    static constexpr PanelTraits kActions{"ActionWnd_Docked", FOLLOW_TOP | FOLLOW_RIGHT, false, true};
    switch (panel) {
    case P::kTools:
        return kTools;
    case P::kTimeline:
        return kTimeline;
    case P::kLayers:
        return kLayers;
    case P::kStyle:
        return kStyle;
    default:
        return kActions;
    }
}

// The fallback also answers when there is no application object to ask for preferences.
bool StoredDocking(ZavoWnd::WindowPanel panel, bool whenAbsent)
{
    const char* key = Traits(panel).dockedKey;
    if (!PF_App::gApp || !PF_App::gApp->fPrefs.HasKey(key))
        return whenAbsent;
    return PF_App::gApp->fPrefs.GetBool(key);
}

void StoreDocking(ZavoWnd::WindowPanel panel, bool docked)
{
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set(Traits(panel).dockedKey, docked);
}

// Null both for a missing panel and for a view that is not a docking view, so callers need only
// one check.
PF_DockingView* DockingViewOf(ZavoPanel* panel)
{
    return panel ? dynamic_cast<PF_DockingView*>(panel->View()) : nullptr;
}

bool IsDocked(ZavoPanel* panel)
{
    const PF_DockingView* view = DockingViewOf(panel);
    return view && view->DockedLayer();
}

// A null message or an absent key counts as no, and the tab may then come forward.
bool NoTabRestore(const PF_Message* message)
{
    return message && message->HasKey("no_tab_restore") && message->GetBool("no_tab_restore");
}

// A message of the panel's own (the layers panel's 5000s, the timeline's
// 7000s) goes to the panel's handler.
void Tell(ZavoPanel* panel, int what)
{
    // A null panel drops the message, which LayerCompsCommand relies on when the layers panel
    // could not be opened. The message lives on the stack, so a handler must not keep its address.
    if (PF_View* view = panel ? panel->View() : nullptr) {
        PF_Message message(what);
        view->HandleMessage(&message);
    }
}

// The window of the nearest view, from the panel up, that lies in a layer.
void BringWindowForward(ZavoPanel* panel)
{
    for (PF_View* view = panel ? panel->View() : nullptr; view; view = view->Parent()) {
        if (PF_Layer* layer = view->Layer()) {
            // The search ends at the first layer found, even when that layer has no window.
            if (PF_Wnd* window = layer->Window())
                window->BringToFront();
            return;
        }
    }
}

}  // namespace

bool ZavoWnd::HandlePanelCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case MainCommand::kWindowTools:
        ShowOrClosePanel(WindowPanel::kTools, message);
        return true;
    case MainCommand::kWindowLayers:
        ShowOrClosePanel(WindowPanel::kLayers, message);
        return true;
    case MainCommand::kWindowTimeline:
        ShowOrClosePanel(WindowPanel::kTimeline, message);
        return true;
    case MainCommand::kWindowStyle:
        ShowOrClosePanel(WindowPanel::kStyle, message);
        return true;
    case MainCommand::kWindowActions:
        ShowOrClosePanel(WindowPanel::kActions, message);
        return true;
    case MainCommand::kWindowDockingTools:
        TogglePanelDocking(WindowPanel::kTools, message);
        return true;
    case MainCommand::kWindowDockingLayers:
        TogglePanelDocking(WindowPanel::kLayers, message);
        return true;
    case MainCommand::kWindowDockingTimeline:
        TogglePanelDocking(WindowPanel::kTimeline, message);
        return true;
    case MainCommand::kWindowDockingStyle:
        TogglePanelDocking(WindowPanel::kStyle, message);
        return true;
    case MainCommand::kWindowDockingActions:
        TogglePanelDocking(WindowPanel::kActions, message);
        return true;
    case MainCommand::kWindowDockingKeyframe:
    case MainCommand::kWindowKeyframe:
        KeyframePanelCommand(message->fWhat);
        return true;
    case MainCommand::kWindowDockingLayerComps:
    case MainCommand::kWindowLayerComps:
        LayerCompsCommand(message->fWhat, message);
        return true;
    case MainCommand::kWindowToggleSecondaryWindows:
        ToggleSecondaryWindows();
        return true;
    default:
        // The handlers are tried in this order and the first that returns true ends the search;
        // false from all three tells the caller that the command is not a panel's.
        return HandleLibraryCommand(message) || HandleSmallWindowCommand(message) || HandleTimelineRequest(message);
    }
}

ZavoPanel* ZavoWnd::PanelOf(WindowPanel panel) const
{
    switch (panel) {
    case WindowPanel::kTools:
        return fToolWnd;
    case WindowPanel::kTimeline:
        return fTimelineWnd;
    case WindowPanel::kLayers:
        return fLayerWnd;
    case WindowPanel::kStyle:
        return fStyleWnd;
    default:
        return fActionWnd;
    }
}

// This only clears the pointer. A caller that still has to close or delete the panel must fetch it
// beforehand, as ClosePanel and DropClosedFloater do.
void ZavoWnd::ForgetPanel(WindowPanel panel)
{
    switch (panel) {
    case WindowPanel::kTools:
        fToolWnd = nullptr;
        return;
    case WindowPanel::kTimeline:
        fTimelineWnd = nullptr;
        return;
    case WindowPanel::kLayers:
        fLayerWnd = nullptr;
        return;
    case WindowPanel::kStyle:
        fStyleWnd = nullptr;
        return;
    default:
        fActionWnd = nullptr;
        return;
    }
}

// Returned by reference, so that callers set and clear the flag through the call.
bool& ZavoWnd::ReopenFlag(WindowPanel panel)
{
    switch (panel) {
    case WindowPanel::kTools:
        return fReopenToolWnd;
    case WindowPanel::kTimeline:
        return fReopenTimelineWnd;
    case WindowPanel::kLayers:
        return fReopenLayerWnd;
    case WindowPanel::kStyle:
        return fReopenStyleWnd;
    default:
        return fReopenActionWnd;
    }
}

PF_DockingView* ZavoWnd::PanelView(WindowPanel panel) const
{
    return DockingViewOf(PanelOf(panel));
}

// A panel whose floating window the user closed is neither docked nor
// floating: unless its close hook told the window, it is forgotten here, so
// that one command opens it again.
void ZavoWnd::DropClosedFloater(WindowPanel panel)
{
    PF_DockingView* view = PanelView(panel);
    if (!view || view->DockedLayer() || view->FloatingWindow())
        return;
    // The member is cleared before the delete, so that it never points at a destroyed panel.
    ForgetPanel(panel);
    delete view;
}

void ZavoWnd::ShowOrClosePanel(WindowPanel panel, PF_Message* message)
{
    DropClosedFloater(panel);
    // An open panel is closed and a missing one is made, so sending the same command twice undoes
    // it. RestoreSecondaryWindows therefore depends on the panels being closed when it sends these
    // commands.
    if (PF_DockingView* view = PanelView(panel)) {
        if (panel == WindowPanel::kLayers) {
            // Noted before the comps panel goes, in case its panel does not note it.
            const bool compsOpen = fLayerWnd->IsLayerCompsOpen();
            if (fLayerWnd->LayerCompsPanel())
                SendPanelCommand(MainCommand::kWindowLayerComps, false, true);
            // The flags are only ever raised here: a plain assignment could wipe one that was set
            // while the comps panel closed just above.
            fReopenLayerDlog = fReopenLayerDlog || fLayerWnd->IsLayerSettingsOpen();
            fReopenLayerComps = fReopenLayerComps || compsOpen || fLayerWnd->IsLayerCompsOpen();
        }
        if (panel == WindowPanel::kTimeline) {
            // Noted here: the timeline closes its keyframe panel without a word to the window.
            fReopenKeyframeDlog = fReopenKeyframeDlog || fTimelineWnd->IsKeyframePanelOpen();
            if (fTimelineWnd->KeyframePanel())
                SendMessage(MainCommand::kWindowKeyframe);
        }
        // The docking is stored while the view is still there to ask.
        StoreDocking(panel, view->DockedLayer() != nullptr);
        // A panel closed on its own is flagged too. If no secondary window is open at the next
        // toggle, it comes back; if others are open, HideSecondaryWindows clears this flag first
        // and it stays closed.
        ReopenFlag(panel) = true;
        ClosePanel(panel);
        return;
    }
    if (PF_DockingView* view = MakePanel(panel)) {
        // Only a panel that opens docked can have a tab to bring forward; a floating one has been
        // given its own window by PlacePanel.
        const bool docked = StoredDocking(panel, Traits(panel).shownDocked);
        PlacePanel(panel, view, docked);
        if (docked)
            BringPanelForward(panel, message);
    }
}

// A panel that is not open opens in the opposite of its stored docking. Its
// comps or keyframe panel, floated first when docked, stays open through the
// move; one that the move took is shown again.
void ZavoWnd::TogglePanelDocking(WindowPanel panel, PF_Message* message)
{
    DropClosedFloater(panel);
    // Noted before anything moves, because the check at the end compares against it to find a
    // nested panel that was lost on the way.
    const bool hadComps = panel == WindowPanel::kLayers && fLayerWnd && fLayerWnd->LayerCompsPanel();
    if (hadComps && IsDocked(fLayerWnd->LayerCompsPanel()))
        SendPanelCommand(MainCommand::kWindowDockingLayerComps, false, true);
    const bool hadKeyframes = panel == WindowPanel::kTimeline && fTimelineWnd && fTimelineWnd->KeyframePanel();
    if (hadKeyframes && IsDocked(fTimelineWnd->KeyframePanel()))
        SendMessage(MainCommand::kWindowDockingKeyframe);

    // The view is looked up after the commands above have run, so that it reflects what they left
    // behind.
    PF_DockingView* view = PanelView(panel);
    // This is the state to leave, not the one to reach. A closed panel stored as docked gives
    // true, so it is made, floated and stored as false; the next command finds it floating and
    // docks it.
    const bool docked = view ? view->DockedLayer() != nullptr : StoredDocking(panel, true);
    if (!view)
        view = MakePanel(panel);
    if (!view)
        return;
    if (docked) {
        // Float is called directly, so the first place that PlacePanel computes for a shown panel
        // is not set here.
        view->Float();
    } else {
        PlacePanel(panel, view, true);
        BringPanelForward(panel, message);
    }
    StoreDocking(panel, !docked);

    // Both commands toggle, so they are sent only when the nested panel is really gone; otherwise
    // they would close it.
    if (hadComps && fLayerWnd && !fLayerWnd->LayerCompsPanel())
        SendPanelCommand(MainCommand::kWindowLayerComps, false, true);
    if (hadKeyframes && fTimelineWnd && !fTimelineWnd->KeyframePanel())
        SendMessage(MainCommand::kWindowKeyframe);
}

// Does nothing for a floating panel, for one whose traits do not ask for it, or when the message
// carries no_tab_restore. RestoreSecondaryWindows picks the front tabs itself at its end.
void ZavoWnd::BringPanelForward(WindowPanel panel, PF_Message* message)
{
    if (!Traits(panel).bringsTabForward || NoTabRestore(message) || !fMainLayer)
        return;
    if (PF_DockingView* view = PanelView(panel); view && view->DockedLayer())
        fMainLayer->ActivateDockingGroupTab(view);
}

// Returns null without a main layer, without a factory in fParts for the panel, or when the made
// panel has no docking view. Callers must then place nothing. A non-null view is neither docked
// nor floated yet.
PF_DockingView* ZavoWnd::MakePanel(WindowPanel panel)
{
    if (!fMainLayer)
        return nullptr;
    // The flag goes down before the panel is made, so a factory that yields nothing still clears
    // it.
    ReopenFlag(panel) = false;
    switch (panel) {
    case WindowPanel::kTools: {
        auto* tools = new ToolWnd(this, fDoc);
        fToolWnd = tools;
        tools->Disenable();
        return tools;
    }
    case WindowPanel::kTimeline: {
        auto* timeline = new TimelineWnd(this, fDoc);
        fTimelineWnd = timeline;
        return timeline;
    }
    case WindowPanel::kLayers:
        fLayerWnd = fParts.layers ? fParts.layers(this, fDoc) : nullptr;
        break;
    case WindowPanel::kStyle:
        fStyleWnd = fParts.style ? fParts.style(this, fDoc) : nullptr;
        break;
    case WindowPanel::kActions:
        fActionWnd = fParts.actions ? fParts.actions(this, fDoc) : nullptr;
        break;
    }
    // The factories hand back a panel, not a view, so the docking view is looked up through the
    // member just set.
    return PanelView(panel);
}

// Both branches use fMainLayer unchecked, so it must exist; MakePanel returns no view without it.
void ZavoWnd::PlacePanel(WindowPanel panel, PF_DockingView* view, bool docked)
{
    if (!docked) {
        // Over the window's viewports, clear of its menu bar and its bars:
        // the framework's default place lies on the menu bar.
        const PF_Rect room = fMainLayer->ViewportBounds();
        const PF_Point at = GetLocation();
        // With the window at (100, 50) and the viewports starting at (40, 60) inside it, the panel
        // floats at (156, 126).
        view->SetFloatingOrigin(PF_Point(at.x + room.left + kFloatingInset, at.y + room.top + kFloatingInset));
        view->Float();
        return;
    }
    if (panel == WindowPanel::kTimeline) {
        // The main layer places docked panels itself; the timeline brings a
        // height between 100 pixels and half the viewports' room.
        const PF_Rect room = fMainLayer->ViewportBounds();
        // Viewports from 0 to 599 allow heights from 100 to 299. From 0 to 149 the half would be
        // 74; the inner max lifts it to 100, because std::clamp requires an upper bound no smaller
        // than the lower one.
        const int height = std::clamp(view->Height(), 100, std::max(100, (room.bottom - room.top) / 2));
        // The right edge is inclusive, so 0 to 799 makes a width of 800.
        view->SetShape(room.right - room.left + 1, height);
    }
    view->Dock(fMainLayer, Traits(panel).follow);
}

// The panel stores its shape and goes; a floating one takes its window along.
void ZavoWnd::ClosePanel(WindowPanel panel)
{
    ZavoPanel* member = PanelOf(panel);
    // The docking is asked first, while the panel exists. The member is emptied before Close, so
    // code that runs during the close already finds the panel gone.
    const bool docked = IsDocked(member);
    ForgetPanel(panel);
    if (member)
        member->Close();
    // A floating panel took no room from the main layer, so nothing has to be laid out again.
    if (docked)
        GiveRoomBack();
}

// A docked panel that went leaves its room to the others.
void ZavoWnd::GiveRoomBack()
{
    if (!fMainLayer)
        return;
    fMainLayer->UndockView(nullptr);
    fMainLayer->InitBackground();
    // The whole layer is redrawn; the corners are inclusive, hence the minus one.
    fMainLayer->Refresh(PF_Rect(0, 0, fMainLayer->Width() - 1, fMainLayer->Height() - 1));
}

// --- The keyframe and layer comps panels, which their owners keep ---

void ZavoWnd::KeyframePanelCommand(int what)
{
    // Without a timeline both commands first open one through its docking command, so it appears
    // in the opposite of its stored docking. The member is checked again because the panel may not
    // have been made. The keyframe panel is then shown rather than toggled, which cannot close one
    // that is already open.
    if (!fTimelineWnd) {
        SendMessage(MainCommand::kWindowDockingTimeline);
        if (fTimelineWnd)
            Tell(fTimelineWnd, TimelineCommand::kShowKeyframePanel);
        return;
    }
    if (what == MainCommand::kWindowKeyframe) {
        Tell(fTimelineWnd, TimelineCommand::kToggleKeyframePanel);
        return;
    }
    // The keyframe panel changes its docking only while the timeline is docked. Beside a floating
    // timeline the same command brings the panel's window forward, or opens the panel.
    if (IsDocked(fTimelineWnd)) {
        Tell(fTimelineWnd, TimelineCommand::kDockOrFloatKeyframePanel);
        return;
    }
    if (ZavoPanel* keyframes = fTimelineWnd->KeyframePanel())
        BringWindowForward(keyframes);
    else
        SendMessage(MainCommand::kWindowKeyframe);
}

void ZavoWnd::LayerCompsCommand(int what, PF_Message* message)
{
    // The members are read again on each call, because the commands sent before it can create or
    // close the comps panel. A floating comps panel is left alone, as it has no tab in the main
    // layer.
    auto bringCompsForward = [this, message] {
        ZavoPanel* comps = fLayerWnd ? fLayerWnd->LayerCompsPanel() : nullptr;
        if (comps && IsDocked(comps) && !NoTabRestore(message) && fMainLayer)
            fMainLayer->ActivateDockingGroupTab(DockingViewOf(comps));
    };
    // As with the timeline, a missing layers panel is opened through its docking command, in the
    // opposite of its stored docking.
    if (!fLayerWnd) {
        SendMessage(MainCommand::kWindowDockingLayers);
        Tell(fLayerWnd, LayerCommand::kToggleLayerComps);
        bringCompsForward();
        return;
    }
    if (what == MainCommand::kWindowLayerComps) {
        Tell(fLayerWnd, LayerCommand::kToggleLayerCompsFromWindowMenu);
        bringCompsForward();
        return;
    }
    if (IsDocked(fLayerWnd)) {
        Tell(fLayerWnd, LayerCommand::kToggleLayerCompsDocking);
        bringCompsForward();
        return;
    }
    ZavoPanel* comps = fLayerWnd->LayerCompsPanel();
    // This comes back into LayerCompsCommand as the show command, and the caller's wish about tabs
    // is passed along.
    if (!comps)
        SendPanelCommand(MainCommand::kWindowLayerComps, false, NoTabRestore(message));
    else if (!IsDocked(comps))
        BringWindowForward(comps);
    else
        bringCompsForward();
}

// --- Toggle Secondary Windows ---

bool ZavoWnd::RunsModalDialog() const
{
    // Layer 0 is left out; a modal layer above it, or a modal window over this one, blocks the
    // toggle.
    for (int i = 1; i < LayerCount(); ++i) {
        if (LayerAt(i)->IsModal())
            return true;
    }
    return RunsModalWindowOver(this);
}

// The document tabs are not counted, so with only them open the toggle restores instead of hiding.
// Keyframe and comps panels are not asked about either, as their owners are.
bool ZavoWnd::AnySecondaryWindowOpen() const
{
    return fLayerWnd || fToolWnd || fTimelineWnd || fStyleWnd || fActionWnd || fAudioRecordingWnd || fPoseBlendDlog ||
           fLibraryView || fSwitchWnd;
}

// A new reopen flag belongs in this list too, or it would survive a hide and bring back a window
// from an earlier round.
void ZavoWnd::ClearReopenFlags()
{
    for (bool* flag : {&fReopenLayerWnd, &fReopenLayerDlog, &fReopenLayerComps, &fReopenToolWnd, &fReopenTimelineWnd,
                       &fReopenKeyframeDlog, &fReopenStyleWnd, &fReopenActionWnd, &fReopenLibraryView,
                       &fReopenAudioRecordingWnd, &fReopenPoseBlendDlog, &fReopenSwitchWnd, &fReopenDocumentTabWnd})
        *flag = false;
}

void ZavoWnd::ToggleSecondaryWindows()
{
    if (RunsModalDialog())
        return;
    // The hold has to be a named object: it lasts to the end of the method and so spans either
    // path, where a temporary would end with this statement.
    const PF_Layer::MenuRebuildHold oneMenuRebuild;
    // Closed floaters are dropped before the test below, which would otherwise take their leftover
    // members for open windows and hide instead of restore.
    for (WindowPanel panel : {WindowPanel::kLayers, WindowPanel::kTools, WindowPanel::kTimeline, WindowPanel::kStyle,
                              WindowPanel::kActions})
        DropClosedFloater(panel);
    DropClosedSwitchWindow();
    if (AnySecondaryWindowOpen())
        HideSecondaryWindows();
    else
        RestoreSecondaryWindows();
    BringToFront();
}

void ZavoWnd::RestoreSecondaryWindows()
{
    // The flags are read first: every command below clears the flag of the
    // window it creates.
    const bool layers = fReopenLayerWnd, layerDlog = fReopenLayerDlog, comps = fReopenLayerComps;
    const bool tools = fReopenToolWnd, timeline = fReopenTimelineWnd, keyframes = fReopenKeyframeDlog;
    const bool style = fReopenStyleWnd, actions = fReopenActionWnd, library = fReopenLibraryView;
    const bool audio = fReopenAudioRecordingWnd, poseBlend = fReopenPoseBlendDlog, switches = fReopenSwitchWnd;
    const bool tabs = fReopenDocumentTabWnd;
    // Owners come back before their nested panels. A comps or keyframe command sent without its
    // owner would open the owner through the docking command and so flip its stored docking.
    if (layers) {
        SendMessage(MainCommand::kWindowLayers);
        if (layerDlog)
            SendMessage(MainCommand::kWindowLayerSettings);
        if (comps)
            SendPanelCommand(MainCommand::kWindowLayerComps, false, true);
    }
    if (tools)
        SendMessage(MainCommand::kWindowTools);
    if (timeline) {
        SendMessage(MainCommand::kWindowTimeline);
        if (keyframes)
            SendMessage(MainCommand::kWindowKeyframe);
    }
    if (style)
        SendPanelCommand(MainCommand::kWindowStyle, false, true);
    if (actions)
        SendMessage(MainCommand::kWindowActions);
    if (library)
        SendMessage(MainCommand::kWindowLibrary);
    if (audio)
        SendMessage(MainCommand::kWindowAudioRecording);
    if (poseBlend)
        SendPanelCommand(MainCommand::kWindowBlendMorphs, true, false);
    if (switches)
        SendMessage(MainCommand::kWindowSwitchSelection);
    if (tabs)
        SendMessage(MainCommand::kToggleDocumentTabs);
    // This also clears flags whose command created nothing, so that they do not linger until a
    // later toggle.
    ClearReopenFlags();
    if (!fMainLayer)
        return;
    // The tabs are set last, because opening a panel can bring its own tab forward. With style in
    // front before the hide, reopening actions docked would otherwise leave actions in front.
    fMainLayer->ActivateDockingGroupTab(kToolGroup, fFrontToolGroupTab);
    fMainLayer->ActivateDockingGroupTab(kStyleGroup, fFrontStyleGroupTab);
    fMainLayer->ActivateDockingGroupTab(kLayerGroup, fFrontLayerGroupTab);
}

// Each window goes the way its close command takes it, its flag set first.
void ZavoWnd::HideSecondaryWindows()
{
    const std::pair<const char*, PF_String*> groups[] = {{kToolGroup, &fFrontToolGroupTab},
                                                         {kStyleGroup, &fFrontStyleGroupTab},
                                                         {kLayerGroup, &fFrontLayerGroupTab}};
    // The front tabs are recorded before the first window closes, since closing a panel changes
    // which view is active. Each name is reset first, so one from an earlier hide does not survive
    // when its group has no active view.
    for (const auto& [group, front] : groups) {
        *front = "";
        const PF_View* view = fMainLayer ? fMainLayer->ActiveViewForDockingGroup(group) : nullptr;
        if (view)
            *front = view->ClassName();
    }
    // From here only windows open at this moment get a flag. An actions panel closed by hand
    // earlier loses the flag that ShowOrClosePanel set and does not come back.
    ClearReopenFlags();
    if (fLayerWnd) {
        fReopenLayerWnd = true;
        // The nested state is read before ClosePanel, which empties fLayerWnd. No docking is
        // stored on this path, so the panel returns to the last stored one or to its default.
        fReopenLayerDlog = fLayerWnd->IsLayerSettingsOpen();
        fReopenLayerComps = fLayerWnd->IsLayerCompsOpen();
        ClosePanel(WindowPanel::kLayers);
    }
    if (fToolWnd) {
        fReopenToolWnd = true;
        ClosePanel(WindowPanel::kTools);
    }
    if (fTimelineWnd) {
        fReopenTimelineWnd = true;
        fReopenKeyframeDlog = fTimelineWnd->IsKeyframePanelOpen();
        ClosePanel(WindowPanel::kTimeline);
    }
    if (fStyleWnd) {
        fReopenStyleWnd = true;
        ClosePanel(WindowPanel::kStyle);
    }
    if (fActionWnd) {
        fReopenActionWnd = true;
        ClosePanel(WindowPanel::kActions);
    }
    if (fLibraryView) {
        fReopenLibraryView = true;
        // With false the library panel neither stores its docking nor raises its flag, which is
        // why the flag is raised here.
        CloseLibraryPanel(false);
    }
    if (fAudioRecordingWnd) {
        fReopenAudioRecordingWnd = true;
        ClosePanel(fAudioRecordingWnd);
    }
    if (fPoseBlendDlog) {
        fReopenPoseBlendDlog = true;
        // A running preview is cancelled in its document before the dialog goes, and the panel
        // then drops its reference to it. The document can be null when nothing is previewed.
        if (auto* poseBlend = dynamic_cast<ZavoPoseBlendPanel*>(fPoseBlendDlog)) {
            if (ZavoDoc* previewed = poseBlend->PreviewedDocument())
                previewed->CancelPreview(true);
            poseBlend->ForgetPreview();
        }
        ClosePanel(fPoseBlendDlog);
    }
    if (fSwitchWnd) {
        fReopenSwitchWnd = true;
        ClosePanel(fSwitchWnd);
    }
    if (fDocumentTabWnd) {
        fReopenDocumentTabWnd = true;
        // Asked before the close, because the tab window's docking can no longer be read
        // afterwards.
        const bool docked = IsDocked(fDocumentTabWnd);
        ClosePanel(fDocumentTabWnd);
        if (docked)
            GiveRoomBack();
        if (fMainLayer)
            fMainLayer->ListDocumentEntries();
    }
}
