#include "zavodochost_qt.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_appmode.h"
#include "pf_handler.h"
#include "pf_mainloopwake_qt.h"
#include "pf_message.h"
#include "pf_pathlist.h"
#include "pf_progresswnd.h"
#include "pf_resourcesfolder.h"
#include "pf_savedialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Posted events (the workers' hand-off among them) and timers, not the user's input:
// the operation in progress is modal.
void ProcessWaitingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

ZavoDocHost::ZavoDocHost(PF_App& app) : fApp(app) {}

ZavoDocHost::~ZavoDocHost()
{
    for (auto& [id, timer] : fTimers)
        delete timer;
}

ZavoDocControllerHost::Folders ZavoDocHost::SupportFolders()
{
    Folders folders;
    folders.fApplication = PF_ExecutableFolder();
    folders.fFactorySupport = fApp.FactorySupportDir();
    folders.fUserContent = fApp.UserSupportFilesFolder(nullptr);
    if (std::unique_ptr<PF_PathList> libraries(fApp.FactorySupportDirs("Library", "Rez")); libraries) {
        for (int i = 0; i < libraries->Count() && i < 2; ++i)
            folders.fLibraries.emplace_back((*libraries)[i]);
    }
    folders.fUserLibrary = fApp.UserSupportFilesFolder("Library");
    folders.fPreferences = fApp.PrefsDir();
    return folders;
}

PF_String ZavoDocHost::Text(const char* request)
{
    return PF_String(fApp.AppString(request));
}

// The developer's marker file, looked for once per run in the same folder as
// the other developer modes.
bool ZavoDocHost::FileFormatSelectionMode()
{
    return PF_AppMode::IsFileFormatSelectionMode();
}

void ZavoDocHost::BeginProgress(PF_Wnd* parent, const char* title, const char* message)
{
    EndProgress();
    fProgress = new PF_ProgressWnd(title, parent, false, 0, nullptr, nullptr, message);
    // Over the document window, a third down it, where a progress dialog stands.
    fProgress->CenterOnParentWindow(true);
    fProgress->Show();
    fProgress->SetValue(0.0f);
}

void ZavoDocHost::RunProgressSession()
{
    if (fProgress)
        ProcessWaitingEvents();
}

void ZavoDocHost::RefreshProgress()
{
    if (fProgress)
        fProgress->RefreshNow();
}

void ZavoDocHost::EndProgress()
{
    if (fProgress)
        fProgress->Close();
    fProgress = nullptr;
}

// Only the calls that workers queue for the main thread (their questions, their
// messages): meanwhile a worker may be loading or saving a document, which
// the other events (activation, drawing, timers) would read or edit under it.
void ZavoDocHost::ServeMainThread()
{
    PFi_QtMainLoopWake::ServeWaiting();
}

void ZavoDocHost::ServeWindows()
{
    ProcessWaitingEvents();
}

int ZavoDocHost::Alert(PF_Wnd* parent, PF_AlertInfo& info)
{
    return PF_DoAlert(parent, info);
}

bool ZavoDocHost::RunSavePanel(PF_Wnd*, const SavePanel& panel, PF_String* path, int* type)
{
    std::unique_ptr<PF_SaveDialog> dialog(PF_SaveDialog::saveDialog());
    dialog->fMessage = panel.fTitle;
    dialog->fFileName = panel.fName;
    dialog->fStartFolder = panel.fStartFolder;
    for (const SaveType& offered : panel.fTypes)
        dialog->addAcceptedType(offered.fDescription.Buffer(), offered.fExtension.Buffer(), offered.fType);
    if (panel.fTypes.empty())
        dialog->addAcceptedType("", PF_Path(panel.fName).Extension().Buffer(), 0);
    const bool offersFormats = panel.fTypes.size() > 1;
    if (offersFormats) {
        dialog->fFormatType = panel.fDefaultType;
        dialog->fChosenFormat = panel.fDefaultType;
    }
    if (!dialog->runModal())
        return false;
    *path = dialog->fChosenPath;
    if (offersFormats) {
        *type = dialog->fChosenFormat;
        return true;
    }
    // The panel reports the path; its extension tells the type chosen.
    *type = panel.fDefaultType;
    const PF_String extension = PF_Path(dialog->fChosenPath).Extension();
    for (const SaveType& offered : panel.fTypes) {
        if (offered.fExtension == extension) {
            *type = offered.fType;
            break;
        }
    }
    return true;
}

uint32_t ZavoDocHost::StartTimer(PF_Wnd*, double seconds, PF_Handler* handler, int code)
{
    auto* timer = new QTimer;
    timer->setInterval(static_cast<int>(seconds * 1000.0));
    QObject::connect(timer, &QTimer::timeout, [handler, code] {
        PF_Message message(code);
        handler->HandleMessage(&message);
    });
    timer->start();
    fTimers[++fLastTimer] = timer;
    return fLastTimer;
}

// A timer may be stopped from its own tick: it goes once the tick has returned.
void ZavoDocHost::StopTimer(PF_Wnd*, uint32_t timerID)
{
    const auto found = fTimers.find(timerID);
    if (found == fTimers.end())
        return;
    found->second->stop();
    found->second->deleteLater();
    fTimers.erase(found);
}
