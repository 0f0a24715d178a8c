// ZavoWnd: the timeline's keyframe panel and channels dialog, which the
// timeline asks its window for (its commands 7019, 7020, 7121 and 7025).
#include "zavownd.h"

#include "hidechannelsdlog.h"
#include "keyframedlog.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_dockingwnd.h"
#include "pf_message.h"
#include "timelinewnd.h"

namespace {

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
    case 7019:
    case 7020:
    case 7121:
        if (timeline)
            KeyframePanelRequest(timeline, message->fWhat);
        return true;
    case 7025:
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
    if (!panel || what == 7121) {
        const bool made = !panel;
        if (made) {
            panel = new KeyframeDlog(timeline, fDoc);
            timeline->fKeyframePanel = panel;
        }
        const bool dock = made ? StoredKeyframeDocking() != (what == 7121) : !panel->DockedLayer();
        if (dock && fMainLayer) {
            if (!panel->DockedLayer())
                panel->Dock(fMainLayer, FOLLOW_TOP | FOLLOW_RIGHT);
        } else if (!panel->FloatingWindow()) {
            panel->Float();
        }
        if (what == 7121)
            StoreKeyframeDocking(panel->DockedLayer() != nullptr);
        return;
    }
    if (what == 7019) {
        if (panel->FloatingWindow())
            panel->FloatingWindow()->BringToFront();
        return;
    }
    const bool docked = panel->DockedLayer() != nullptr;
    StoreKeyframeDocking(docked);
    panel->Close();
    if (docked)
        GiveRoomBack();
}
