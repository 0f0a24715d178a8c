// ExporterWnd: documents handed over by other instances of the program.
#include "exporterwnd.h"

#include "exporterlauncher.h"
#include "pf_documenthandover_qt.h"

// A second exporter finds the name taken and receives nothing; hand-offs
// keep going to the first.
void ExporterWnd::ListenForHandOver()
{
    auto handOver = std::make_shared<PFi_DocumentHandOver>([this](const PF_StringList& paths) { ReceiveHandOver(paths); });
    if (handOver->Listen(PFi_DocumentHandOver::SocketPath(ExporterLauncher::kServerName)))
        fHandOver = handOver;
    else
        fprintf(stderr, "Could not register ExporterCommunicationServer\n");
}
