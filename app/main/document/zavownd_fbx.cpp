// ZavoWnd: Export FBX. A copy of the current document is taken here on the
// main thread and exported on a worker thread while a progress window with
// Cancel shows; the worker reports back with MainCommand::kFBXExportEnded,
// which closes the progress window.
#include "zavownd.h"

#include "apptext.h"
#include "fbxexportdata.h"
#include "pf_alert.h"
#include "pf_message.h"
#include "pf_progresswnd.h"
#include "pf_thread.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavofbxexportjob.h"

#include <memory>

#include <sys/stat.h>

namespace {

constexpr int kCancelExport = 3760;
constexpr int kShowProgress = 3761;
constexpr float kProgressSeconds = 0.1f;

// The job's progress reaches the window on a main-thread timer, and the
// window's Cancel reaches the job; both do nothing once the export has ended.
class FbxProgressHandler : public PF_Handler {
public:
    explicit FbxProgressHandler(ZavoWnd& window) : fWindow(window) {}
    void HandleMessage(PF_Message* message) override
    {
        if (!fWindow.fFbxJob)
            return;
        if (message->fWhat == kCancelExport)
            fWindow.fFbxJob->Cancel();
        else if (message->fWhat == kShowProgress && fWindow.fFbxProgressWnd)
            fWindow.fFbxProgressWnd->SetValue(fWindow.fFbxJob->Progress() * 100.0f);
    }

private:
    ZavoWnd& fWindow;
};

void FBXErrorAlert(PF_Wnd* window, const char* detail)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = AppText("/Windows/Main/ErrorExportingFBX=Error exporting FBX");
    if (detail)
        info.fExplanation = detail;
    info.fButton1 = AppText("/Strings/OK=OK");
    PF_DoAlert(window, info);
}

// A file can be made or replaced at the path. Unlike a test open for writing,
// this never empties a file that is there already. A folder, a pipe or a
// device is no file to replace.
bool MayWriteFileAt(const PF_Path& path)
{
    struct stat info;
    if (path.IsEmpty() || (stat(path.Buffer(), &info) == 0 && !S_ISREG(info.st_mode)))
        return false;
    // The file is written beside itself and then renamed over the old one.
    return path.IsWritablePath() && path.Parent().IsWritablePath();
}

}  // namespace

void ZavoWnd::ExportFBXCommand(PF_Message* message)
{
    if (fFbxProgressWnd || !fDoc)
        return;
    if (message->HasKey("path")) {
        (void)StartFBXExport(message->GetString("path").Buffer());
        return;
    }
    PF_String name = PF_Path(fDoc->Name()).BaseName();
    name += ".fbx";
    const PF_Path folder = fDoc->Path().IsEmpty() ? PF_Path() : PF_Path(fDoc->Path()).Parent();
    const PF_String chosen = ChosenExportPath(name.Buffer(), folder.IsEmpty() ? nullptr : folder.Buffer());
    if (!chosen.IsEmpty())
        (void)StartFBXExport(chosen.Buffer());
    OpenDeferredFiles();  // handed over while the panel was up: the export took its copy first
}

bool ZavoWnd::StartFBXExport(const char* path)
{
    if (fFbxProgressWnd || !fDoc || !path)
        return false;
    PF_Path destination(path);
    if (!MayWriteFileAt(destination)) {
        FBXErrorAlert(this, nullptr);
        return false;
    }
    if (!fFbxProgressHandler)
        fFbxProgressHandler = std::make_unique<FbxProgressHandler>(*this);
    fFbxProgressWnd = new PF_ProgressWnd(AppText("/Windows/Main/ExportFBX=Export FBX"), this, false, kCancelExport,
                                         AppText("/Strings/Cancel=Cancel"), fFbxProgressHandler.get(),
                                         AppText("/Windows/Main/Exporting=Exporting..."));
    fFbxProgressWnd->CenterOnParentScreen(true);
    fFbxProgressWnd->Show();
    fFbxJob = std::make_shared<ZavoFbxExportJob>(*fDoc, destination.Buffer());
    fFbxProgressTimer = SetTimer(kProgressSeconds, fFbxProgressHandler.get(), kShowProgress, nullptr);
    auto request = std::make_unique<FBXExportData>(this, fFbxJob, destination);
    const pthread_t thread = PF_StartThread(ExportFBX, request.get());
    if (thread == 0) {
        // No worker: the progress window must not stay up and block the next export.
        CloseFbxProgress();
        FBXErrorAlert(this, nullptr);
        return false;
    }
    request.release();  // the worker owns it now
    pthread_detach(thread);
    return true;
}

void ZavoWnd::FBXExportEnded(PF_Message* message)
{
    CloseFbxProgress();
    if (message->HasKey("error") && !message->HasKey("cancelled"))
        FBXErrorAlert(this, message->GetString("error").Buffer());
    PostDeferredQuit();
}
