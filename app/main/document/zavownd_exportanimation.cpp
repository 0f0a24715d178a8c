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
    // The document stays open while its settings are asked for: the dialog
    // and then the export hold on to it.
    ZavoDoc* doc = fDoc;
    if (ZavoGlobals::LaunchExporterInSameProcessAsApp) {
        AnimWnd* window = nullptr;
        AskHoldingDocuments([&] {
            window = ExportAnimation::Run(this, doc);
            return 0;
        });
        if (window)
            fExportWnds.push_back(new InProcessAnimation(window, this));
    } else {
        std::unique_ptr<ZavoRenderOptions> options;
        AskHoldingDocuments([&] {
            options = ExportAnimation::Confirm(this, doc);
            return 0;
        });
        if (options)
            FileServices().LaunchRenderer(this, doc, *options);
    }
    OpenDeferredFiles();
}
