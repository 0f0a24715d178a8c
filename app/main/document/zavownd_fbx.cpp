// ZavoWnd: Export FBX. A copy of the current document is taken here on the
// main thread and exported on a worker thread while a spinner window shows;
// the worker reports back with MainCommand::kFBXExportEnded, which closes the
// spinner.
#include "zavownd.h"

#include "apptext.h"
#include "fbxexportdata.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_spinnerwnd.h"
#include "pf_thread.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavofbxexportjob.h"

#include <memory>

#include <sys/stat.h>

namespace {

constexpr unsigned int kPanelWithoutCloseBox = 7;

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
// this never empties a file that is there already.
bool MayWriteFileAt(const PF_Path& path)
{
    struct stat info;
    if (path.IsEmpty() || (stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode)))
        return false;
    // The file is written beside itself and then renamed over the old one.
    return path.IsWritablePath() && path.Parent().IsWritablePath();
}

}  // namespace

void ZavoWnd::ExportFBXCommand(PF_Message* message)
{
    if (fFbxSpinnerWnd || !fDoc)
        return;
    if (message->HasKey("path")) {
        (void)StartFBXExport(message->GetString("path").Buffer());
        return;
    }
    PF_String name = PF_Path(fDoc->Name()).BaseName();
    name += ".fbx";
    const PF_Path folder = fDoc->Path().IsEmpty() ? PF_Path() : PF_Path(fDoc->Path()).Parent();
    PF_App::SaveFileDialog(this, AppText("/Windows/Main/SaveAs=Save As"), this, MainCommand::kFileExportFBX,
                           name.Buffer(), folder.IsEmpty() ? nullptr : folder.Buffer());
}

bool ZavoWnd::StartFBXExport(const char* path)
{
    if (fFbxSpinnerWnd || !fDoc || !path)
        return false;
    PF_Path destination(path);
    if (!MayWriteFileAt(destination)) {
        FBXErrorAlert(this, nullptr);
        return false;
    }
    auto* spinner = new PF_SpinnerWnd(AppText("/Windows/Main/ExportFBX=Export FBX"),
                                      AppText("/Windows/Main/Exporting=Exporting..."), this, kPanelWithoutCloseBox);
    fFbxSpinnerWnd = spinner;
    spinner->CenterOnParentScreen(true);
    spinner->Show();
    auto job = std::make_unique<ZavoFbxExportJob>(*fDoc, destination.Buffer());
    auto request = std::make_unique<FBXExportData>(this, std::move(job), destination);
    const pthread_t thread = PF_StartThread(ExportFBX, request.get());
    if (thread == 0) {
        // No worker: the spinner must not stay up and block the next export.
        CloseFbxSpinner();
        FBXErrorAlert(this, nullptr);
        return false;
    }
    request.release();  // the worker owns it now
    pthread_detach(thread);
    return true;
}

void ZavoWnd::FBXExportEnded(PF_Message* message)
{
    CloseFbxSpinner();
    if (message->HasKey("error"))
        FBXErrorAlert(this, message->GetString("error").Buffer());
    PostDeferredQuit();
}
