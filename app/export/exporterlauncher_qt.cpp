#include "exporterlauncher.h"

#include "pf_argumentlist.h"
#include "pf_documenthandover_qt.h"
#include "pf_launchapp.h"
#include "pf_stringlist.h"
#include "rendererlauncher.h"

namespace {

// As the renderer starts: a program that is missing or cannot start is logged.
bool StartNewInstance(const PF_StringList& arguments)
{
    PF_ArgumentList list;
    list.Add(arguments);
    PF_LaunchApp(RendererLauncher::GetZavoExporterPath().Buffer(), list);
    return true;
}

}  // namespace

std::function<bool(const PF_StringList&)> ExporterLauncher::sStartProcess = StartNewInstance;

bool ExporterLauncher::HandToRunningExporter(const PF_StringList& paths)
{
    return PFi_DocumentHandOver::SendToRunningInstance(PFi_DocumentHandOver::SocketPath(kServerName), paths);
}

bool ExporterLauncher::ExporterIsRunning()
{
    return PFi_DocumentHandOver::IsAnswering(PFi_DocumentHandOver::SocketPath(kServerName));
}

void ExporterLauncher::Launch()
{
    PF_StringList none;
    const PF_StringList& paths = fPaths ? *fPaths : none;
    // A running exporter that does not answer within two seconds counts as none.
    // With nothing to hand over, a running exporter is left as it is: a second
    // one could not receive hand-offs while the first runs.
    if (!fBatch && (paths.Count() == 0 ? ExporterIsRunning() : HandToRunningExporter(paths)))
        return;
    PF_StringList arguments;
    arguments.Add(fBatch ? "-batchexport" : "-exporter");
    arguments.Add(paths);
    if (sStartProcess)
        (void)sStartProcess(arguments);
}
