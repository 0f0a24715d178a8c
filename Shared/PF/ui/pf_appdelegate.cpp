#include "pf_appdelegate.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_messageids.h"
#include "pf_wnd.h"

#include <memory>

PF_Path gStartupFilePath;
bool gCalledReadyToRun = false;
PF_Wnd* gMainWnd = nullptr;
bool gAudioAvailable = false;

namespace {

// The session's settings end with the process: the user is told while the
// disk can still be freed and the settings made again.
void ShowPrefsNotSaved(const PF_Path& file)
{
    // Each lookup result is copied before the next lookup can reuse its storage.
    const PF_String message =
        PF_AlertString("/Dialogs/Preferences/PreferencesNotSaved=The preferences could not be saved.");
    const PF_String ok = PF_AlertString("/Strings/OK=OK");
    PF_DoAlert(nullptr, 1, message.Buffer(), file.Buffer(), nullptr, ok.Buffer(), nullptr, nullptr);
}

}  // namespace

PFi_AppDelegate::PFi_AppDelegate(PF_App* app) : fApp(app) {}

void PFi_AppDelegate::DidFinishLaunching()
{
    OpenUntitledFile();
}

bool PFi_AppDelegate::OpenUntitledFile()
{
    if (gMainWnd || gCalledReadyToRun)
        return true;
    gCalledReadyToRun = true;
    fApp->ReadyToRun(gStartupFilePath);
    return true;
}

void PFi_AppDelegate::OpenFiles(const PF_StringList& paths)
{
    gStartupFilePath = paths[0];
    if (!gMainWnd) {
        PF_App::gStartupFiles.Clear();
        PF_App::gStartupFiles.Add(paths);
        return;
    }
    if (gMainWnd->IsModal() || !gMainWnd->fWndLock || !gMainWnd->fWndLock->try_lock())
        return;
    for (int i = 0; i < paths.Count(); ++i) {
        PF_Message open(PF_MessageId::kFileOpen);
        open.Set("path", paths[i]);
        gMainWnd->SendMessage(&open);
    }
    gMainWnd->fWndLock->unlock();
    PF_RestoreMinimizedWindows();
}

bool PFi_AppDelegate::ShouldTerminate()
{
    PF_Wnd* main = fApp->MainWnd();
    return !main || main->CloseOK();
}

void PFi_AppDelegate::WillTerminate()
{
    fApp->OnQuit();
    if (!fApp->fSavePrefsOnQuit)
        return;
    fApp->SaveCustomColors();
    if (const PF_Path failed = fApp->SaveAllPrefs(); !failed.IsEmpty())
        ShowPrefsNotSaved(failed);
}

PF_Wnd* PFi_AppDelegate::RestoreWindow(const char* identifier)
{
    if (identifier && PF_String(identifier) == "DorvWnd" && !gMainWnd)
        fApp->ReadyToRun(gStartupFilePath);
    return gMainWnd;
}
