// ZavoWnd: the timeline panel, made with the window and docked along the
// bottom of the main layer.
#include "zavownd.h"

#include "mainlayer.h"
#include "pf_app.h"
#include "timelinewnd.h"

#include <algorithm>

void ZavoWnd::ShowTimelinePanel()
{
    if (fTimelineWnd || !fMainLayer)
        return;
    auto* timeline = new TimelineWnd(this, fDoc);
    fTimelineWnd = timeline;
    const bool docked = !PF_App::gApp || !PF_App::gApp->fPrefs.HasKey("TimelineWnd_Docked") ||
                        PF_App::gApp->fPrefs.GetBool("TimelineWnd_Docked");
    if (!docked) {
        timeline->Float();
        return;
    }
    const PF_Rect room = fMainLayer->ViewportBounds();
    const int height = std::clamp(timeline->PF_View::Height(), 100, std::max(100, (room.bottom - room.top) / 2));
    // The main layer places docked panels itself; the panel brings its height.
    timeline->SetShape(room.right - room.left + 1, height);
    timeline->Dock(fMainLayer, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
}
