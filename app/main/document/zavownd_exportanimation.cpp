// ZavoWnd: exporting the document as a movie, an animated GIF or a sequence.
#include "zavownd.h"

#include "exportanimation.h"
#include "filecommandservices.h"
#include "inprocessanimation.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

// The export renders in this process's progress window only when the user
// asks for that; otherwise a second process renders it and the user goes on.
void ZavoWnd::OnExportAnimation()
{
    StopPlayback();
    if (!fDoc)
        return;
    if (ZavoGlobals::LaunchExporterInSameProcessAsApp) {
        if (AnimWnd* window = ExportAnimation::Run(this, fDoc))
            fExportWnds.push_back(new InProcessAnimation(window, this));
        return;
    }
    if (std::unique_ptr<ZavoRenderOptions> options = ExportAnimation::Confirm(this, fDoc))
        FileServices().LaunchRenderer(this, fDoc, *options);
}
