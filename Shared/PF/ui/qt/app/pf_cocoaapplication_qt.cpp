#include "pf_cocoaapplication_qt.h"

#include "pf_alert_qt.h"
#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_documenthandover_qt.h"
#include "pf_fileop_test.h"
#include "pf_mainthreadhandoff_qt.h"
#include "pf_modalruns_qt.h"
#include "pf_progresswnd.h"
#include "pf_progresswnd_qt.h"
#include "pf_sleepinhibitor_qt.h"

#include <QMenu>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

PF_CocoaApplication* gApplication = nullptr;

namespace {

int gSignalPipe[2] = {-1, -1};
bool gSystemQuitUnderWay = false;

// Async-signal-safe: only a write into the pipe.
void WriteSignalToPipe(int signal)
{
    const char code = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &code, 1);
}

}  // namespace

PF_CocoaApplication::PF_CocoaApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);  // the last window closing goes through the quit path
    // Every pointer position reaches the tools: a freehand stroke drawn while
    // the program is busy keeps its shape. The X11 platform turns the merging
    // of queued moves on while the application is made, so it is turned off here.
    setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    PFi_InstallQtAlerts();
    PFi_InstallSleepInhibitor();
    connect(this, &QGuiApplication::lastWindowClosed, this, [this] { RequestQuit(); });
}

PF_CocoaApplication::~PF_CocoaApplication()
{
    if (gApplication == this)
        gApplication = nullptr;
}

void PF_CocoaApplication::SetDelegate(PFi_AppDelegate* delegate)
{
    fDelegate = delegate;
}

void PF_CocoaApplication::CatchTerminationSignals()
{
    if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    fSignalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(fSignalNotifier, &QSocketNotifier::activated, this, [this] { OnSignalPipeReadable(); });
    struct sigaction action = {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A parent that blocked them hands the block down through exec: the
    // program would never hear the desktop ask it to end.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

void PF_CocoaApplication::OnSignalPipeReadable()
{
    char codes[16];
    while (read(gSignalPipe[0], codes, sizeof codes) > 0) {
    }
    gSystemQuitUnderWay = true;
    // Open modal runs would refuse the quit: they end as Escape ends them, and
    // the quit follows once the last has returned.
    if (PFi_ModalRuns::Running()) {
        PFi_ModalRuns::EndAll([this] { RequestQuit(); });
        return;
    }
    RequestQuit();
}

void PF_CocoaApplication::RequestQuit()
{
    if (fQuitting || fAskingToQuit || !fDelegate)
        return;
    // The save questions run the event loop: a request posted meanwhile (a
    // script's second Quit) would ask again and end the program twice.
    fAskingToQuit = true;
    const bool mayEnd = fDelegate->ShouldTerminate();
    fAskingToQuit = false;
    if (!mayEnd) {
        gSystemQuitUnderWay = false;
        return;
    }
    fQuitting = true;
    fDelegate->WillTerminate();
    exit(0);
}

void PF_PostQuitRequest()
{
    if (!gApplication)
        return;
    QTimer::singleShot(0, gApplication, [] {
        if (gApplication)
            gApplication->RequestQuit();
    });
}

bool PF_SystemQuitUnderWay()
{
    return gSystemQuitUnderWay;
}

void PF_SetSystemQuitUnderWay(bool underWay)
{
    gSystemQuitUnderWay = underWay;
}

void PF_RestoreMinimizedWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isMinimized())
            window->showNormal();
    }
}

int PF_RunApplication(PF_App* app)
{
    auto* shared = dynamic_cast<PF_CocoaApplication*>(QCoreApplication::instance());
    if (!shared)
        return 1;
    gApplication = shared;
    PFi_AppDelegate delegate(app);
    auto dockMenu = std::make_unique<QMenu>(QStringLiteral("DockMenu"));
    PF_App::fDockMenu = dockMenu.get();
    shared->SetDelegate(&delegate);
    shared->CatchTerminationSignals();
    PFi_QtMainThreadHandoff handoff;
    PF_MainThreadHandoff::Install(&handoff);
    const auto previousChooser = PF_FileOp_Test::SetChooseFolderProc(PF_App::ChooseFolderDialog);
    const auto previousMaker = PF_ProgressWnd::SetPlatformMaker(PFi_MakeQtProgressWindow);
    PFi_DocumentHandOver handOver([&delegate](const PF_StringList& paths) { delegate.OpenFiles(paths); });
    if (PFi_DocumentHandOver::IsInteractiveLaunch(PF_App::fCommandLineArguments)) {
        const PF_String program = PF_Path(PF_App::fCommandLineArguments[0]).Name();
        handOver.Listen(PFi_DocumentHandOver::SocketPath(program.Buffer()));
    }
    if (shared->fLaunchDocuments.Count() > 0)
        delegate.OpenFiles(shared->fLaunchDocuments);
    // Launching has finished once the loop runs its first round.
    QTimer::singleShot(0, shared, [&delegate] { delegate.DidFinishLaunching(); });
    const int status = shared->exec();
    PF_App::fDockMenu = nullptr;
    PF_ProgressWnd::SetPlatformMaker(previousMaker);
    PF_FileOp_Test::SetChooseFolderProc(previousChooser);
    PF_MainThreadHandoff::Install(nullptr);
    shared->SetDelegate(nullptr);
    return status;
}
