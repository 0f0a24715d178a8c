// Zavo: "-rui", the render of a document in the export progress window.
#include "zavo.h"

#include "animwnd.h"
#include "commandlinebase.h"
#include "commandlinedochost.h"
#include "commandlinerenderer.h"
#include "pf_screen.h"
#include "zavodoc.h"
#include "zavorenderdocument.h"
#include "zavorenderoptions.h"

#include <cstdio>
#include <unistd.h>
#include <memory>
#include <string>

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
    CommandLineDocHost::TakePathSources(doc);
    const PF_String path(result == 0 ? renderer.fDocuments[0] : "");
    if (result == 0)
        result = renderer.InitializeRenderer(path.Buffer(), &doc, options.get());
    // Nothing was made or changed: the process ends without the quit path,
    // whose workers (the font tables) may still be starting.
    if (result != 0) {
        std::fflush(nullptr);
        _exit(CommandLineBase::ExitStatus(result));
    }
    options->savePath = renderer.GetOutputPath(0, options.get(), renderer.fLayerComp.Buffer());
    // Without "-layercomp" no comp is chosen, not even one whose name is empty.
    const char* comp = renderer.fLayerCompGiven ? renderer.fLayerComp.Buffer() : nullptr;
    CommandLineRenderer::ChooseLayerComp(&doc, options.get(), comp, renderer.fLayerCompIndex);
    doc.SetName(PF_Path(path.Buffer()).Name().Buffer());
    options->document = nullptr;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    PFScreenInfo screen;
    const PF_Rect area = PF_Screen::ScreenInfoAtIndex(0, &screen) ? screen.visibleFrame : PF_Rect(0, 0, 1 << 16, 1 << 16);
    const PF_Rect rect = CommandLineRenderer::ProgressWindowRect(documents.FrameWidth(&doc), documents.FrameHeight(&doc),
                                                                 area.right - area.left, area.bottom - area.top);
    auto* window = new AnimWnd(rect, &doc, options.release(), this, false, true);
    // The document goes only once its render is whole; the window renders the
    // first document alone, so the others, never rendered, stay.
    const bool deleteDocument = renderer.fDeleteDocuments;
    const std::string rendered(path.Buffer());
    window->fOnClosed = [this, deleteDocument, rendered](AnimWnd* closed) {
        if (deleteDocument && closed->RenderDone() && !closed->Cancelled() && !closed->RenderFailed())
            (void)PF_Path(rendered.c_str()).DeleteFile();
        WindowGone(closed);
    };
    // The output may have failed to open while the window was being made.
    window->fOnFailed = [this](int status) { fExitStatus = status; };
    if (window->RenderFailed())
        fExitStatus = AnimWnd::kFailedStatus;
    fRenderWnd = window;
}
