// Zavo: "-rui", the render of a document in the export progress window.
#include "zavo.h"

#include "animwnd.h"
#include "commandlinebase.h"
#include "commandlinerenderer.h"
#include "pf_basewidget.h"
#include "zavodoc.h"
#include "zavorenderdocument.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <memory>

// The arguments are the command-line renderer's; the first document renders
// to its output while the window shows it, and the window's close ends the
// program. Arguments that render nothing end it at once with the renderer's
// status; an output that cannot be made or finished ends it with the window's.
void Zavo::OpenRenderWindow()
{
    fSavePrefsOnQuit = false;
    PF_StringList arguments;
    for (int i = 1; i < fCommandLineArguments.Count(); ++i)
        arguments.Add(fCommandLineArguments[i]);
    CommandLineRenderer renderer(arguments, true);
    auto options = std::make_unique<ZavoRenderOptions>();
    int result = renderer.ParseArguments();
    if (result == 0 && renderer.fDocuments.Count() == 0)
        result = renderer.Error(103, "No input file specified.", "");
    if (result == 0)
        result = renderer.SetupRenderOptions(options.get());
    ZavoDoc doc;
    const PF_String path(result == 0 ? renderer.fDocuments[0] : "");
    if (result == 0) {
        options->savePath = renderer.GetOutputPath(0, options.get(), "");
        result = renderer.InitializeRenderer(path.Buffer(), &doc, options.get());
    }
    // Nothing was made or changed: the process ends without the quit path,
    // whose workers (the font tables) may still be starting.
    if (result != 0) {
        std::fflush(nullptr);
        _exit(CommandLineBase::ExitStatus(result));
    }
    doc.SetName(PF_Path(path.Buffer()).Name().Buffer());
    options->document = nullptr;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    const int w = std::clamp(documents.FrameWidth(&doc), 200, 640);
    const int h = std::clamp(documents.FrameHeight(&doc), 100, 360);
    auto* window =
        new AnimWnd(PF_Rect(0, 0, w - 1, h + PF_BaseWidget::StandardHeight()), &doc, options.release(), this, false, true);
    window->fOnClosed = [this](AnimWnd* closed) { WindowGone(closed); };
    // The output may have failed to open while the window was being made.
    window->fOnFailed = [this](int status) { fExitStatus = status; };
    if (window->RenderFailed())
        fExitStatus = AnimWnd::kFailedStatus;
    fRenderWnd = window;
}
