// ZavoWnd: the timeline's keyframe panel and channels dialog, which the
// timeline asks its window for.
#include "zavownd.h"

#include "hidechannelsdlog.h"
#include "keyframedlog.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_dockingwnd.h"
#include "pf_message.h"
#include "timelinewnd.h"
#include "zavocommands.h"

namespace {

// Creates, docks, floats and closes the keyframe panel at the timeline's request.
// HandleTimelineRequest receives the request and KeyframePanelRequest acts on the panel pointer
// kept in the timeline. The docked state goes to a preference under one key, which is read back
// when the next panel is made.
constexpr const char* kDockedKey = "KeyframeDlog_Docked";

bool StoredKeyframeDocking()
{
    return PF_App::gApp && PF_App::gApp->fPrefs.HasKey(kDockedKey) && PF_App::gApp->fPrefs.GetBool(kDockedKey);
}

void StoreKeyframeDocking(bool docked)
{
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set(kDockedKey, docked);
}

}  // namespace

bool ZavoWnd::HandleTimelineRequest(PF_Message* message)
{
    auto* timeline = dynamic_cast<TimelineWnd*>(fTimelineWnd);
    switch (message->fWhat) {
    case TimelineCommand::kShowKeyframePanel:
    case TimelineCommand::kToggleKeyframePanel:
    case TimelineCommand::kDockOrFloatKeyframePanel:
        // Without a timeline the request still counts as handled.
        if (timeline)
            KeyframePanelRequest(timeline, message->fWhat);
        return true;
    case TimelineCommand::kTimelineChannelsDialog:
        if (timeline)
            HideChannelsDlog::Run(timeline, fDoc);
        return true;
    default:
        return false;
    }
}

void ZavoWnd::KeyframePanelRequest(TimelineWnd* timeline, int what)
{
    auto* panel = static_cast<KeyframeDlog*>(timeline->fKeyframePanel);
    if (!panel || what == TimelineCommand::kDockOrFloatKeyframePanel) {
        const bool made = !panel;
        if (made) {
            panel = new KeyframeDlog(timeline, fDoc);
            timeline->fKeyframePanel = panel;
            fReopenKeyframeDlog = false;
        }
        // A new panel takes its stored docking, inverted for the dock-or-float command: stored
        // true gives true != true, so it floats, while the toggle command gives true != false and
        // docks it. An open panel just changes sides.
        const bool dock = made ? StoredKeyframeDocking() != (what == TimelineCommand::kDockOrFloatKeyframePanel) : !panel->DockedLayer();
        if (dock && fMainLayer) {
            if (!panel->DockedLayer())
                panel->Dock(fMainLayer, FOLLOW_TOP | FOLLOW_RIGHT);
        } else if (!panel->FloatingWindow()) {
            panel->Float();
        }
        if (what == TimelineCommand::kDockOrFloatKeyframePanel)
            StoreKeyframeDocking(panel->DockedLayer() != nullptr);
        return;
    }
    if (what == TimelineCommand::kShowKeyframePanel) {
        if (panel->FloatingWindow())
            panel->FloatingWindow()->BringToFront();
        return;
    }
    // The docking is read before Close, since the panel must not be used after it.
    const bool docked = panel->DockedLayer() != nullptr;
    StoreKeyframeDocking(docked);
    fReopenKeyframeDlog = true;
    panel->Close();
    if (docked)
        GiveRoomBack();
}
