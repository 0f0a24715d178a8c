// ExporterWnd: documents handed over by other instances of the program.
#include "exporterwnd.h"

#include "exporterlauncher.h"
#include "pf_documenthandover_qt.h"

#include <QWidget>

namespace {

// How often an exporter that found the name taken looks again.
constexpr float kListenRetrySeconds = 2.0f;

}  // namespace

// A second exporter finds the name taken and receives nothing while the first
// runs; hand-offs keep going to the first. It listens again from time to time,
// so that it takes the hand-offs over once the first has ended, also when the
// first was killed and left its socket behind. A listening exporter looks as
// often whether its socket is still there, and listens again when it was
// removed from outside.
void ExporterWnd::ListenForHandOver()
{
    if (fHandOver && fHandOver->IsListening())
        return;
    fHandOver.reset();
    auto handOver = std::make_shared<PFi_DocumentHandOver>([this](const PF_StringList& paths) { ReceiveHandOver(paths); });
    if (handOver->Listen(PFi_DocumentHandOver::SocketPath(ExporterLauncher::kServerName)))
        fHandOver = handOver;
    else if (fListenTimer == 0)
        fprintf(stderr, "Could not register ExporterCommunicationServer\n");
    if (fListenTimer == 0)
        fListenTimer = SetTimer(kListenRetrySeconds, this, 0, [](PF_Handler* handler, unsigned int) {
            static_cast<ExporterWnd*>(handler)->ListenForHandOver();
        });
}

// Another instance then finds no exporter and starts one of its own.
void ExporterWnd::StopListeningForHandOver()
{
    if (fListenTimer != 0)
        KillTimer(fListenTimer);
    fListenTimer = 0;
    fHandOver.reset();
}

// Showing leaves a minimised window minimised, and the documents handed
// over out of sight.
void ExporterWnd::ComeForward()
{
    if (auto* view = static_cast<QWidget*>(fSystemWindow); view && view->isMinimized())
        view->showNormal();
    Show();
    BringToFront();
}

bool ExporterWnd::ReceivesHandOvers() const
{
    return fHandOver && fHandOver->IsListening();
}
