#include "pf_appdelegate.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_messageids.h"
#include "pf_wnd.h"

#include <memory>
#include <mutex>

PF_Path gStartupFilePath;
bool gCalledReadyToRun = false;
PF_Wnd* gMainWnd = nullptr;
bool gAudioAvailable = false;

namespace {

// How often documents waiting for a modal or busy main window look again.
constexpr float kWaitingFilesSeconds = 0.25f;
// The delegate whose documents wait; the window timer that retries reaches it here.
PFi_AppDelegate* gWaitingDelegate = nullptr;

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

PFi_AppDelegate::~PFi_AppDelegate()
{
    StopWaiting();
}

void PFi_AppDelegate::DidFinishLaunching()
{
    OpenUntitledFile();
}

bool PFi_AppDelegate::OpenUntitledFile()
{
    if (gMainWnd || gCalledReadyToRun)
        return true;
    gCalledReadyToRun = true;
    fStarting = true;
    // A copy: a hand-over during one of start-up's questions replaces the global.
    const PF_Path path = gStartupFilePath;
    fApp->ReadyToRun(path);
    fStarting = false;
    OpenWaitingFiles();
    return true;
}

void PFi_AppDelegate::OpenFiles(const PF_StringList& paths)
{
    gStartupFilePath = paths[0];
    // Once start-up has taken its path the list would be read by nobody.
    if (!gMainWnd && !gCalledReadyToRun) {
        PF_App::gStartupFiles.Clear();
        PF_App::gStartupFiles.Add(paths);
        return;
    }
    fWaitingFiles.Add(paths);
    OpenWaitingFiles();
}

// The documents follow those of start-up, and wait while the main window is
// modal or busy: the sender has already told its user they were handed over.
void PFi_AppDelegate::OpenWaitingFiles()
{
    if (fWaitingFiles.Count() == 0 || fStarting || fSending || !gMainWnd)
        return;
    PF_Wnd* main = gMainWnd;
    std::recursive_mutex* lock = main->fWndLock.get();
    if (main->IsModal() || (lock && !lock->try_lock())) {
        WaitForMainWindow();
        return;
    }
    StopWaiting();
    // A document that asks a question while it opens lets more be handed over:
    // they queue behind the ones still waiting.
    fSending = true;
    while (fWaitingFiles.Count() > 0 && gMainWnd == main) {
        PF_Message open(PF_MessageId::kFileOpen);
        open.Set("path", fWaitingFiles[0]);
        fWaitingFiles.RemoveAt(0);
        main->SendMessage(&open);
    }
    fSending = false;
    if (lock)
        lock->unlock();
    PF_RestoreMinimizedWindows();
}

void PFi_AppDelegate::WaitForMainWindow()
{
    if (fWaitingWnd == gMainWnd)
        return;
    StopWaiting();
    gWaitingDelegate = this;
    fWaitingWnd = gMainWnd;
    fWaitingTimer = gMainWnd->SetTimer(kWaitingFilesSeconds, nullptr, 0, [](PF_Handler*, unsigned int) {
        if (gWaitingDelegate)
            gWaitingDelegate->OpenWaitingFiles();
    });
}

void PFi_AppDelegate::StopWaiting()
{
    // A main window replaced since took its timers with it.
    if (fWaitingWnd && fWaitingWnd == gMainWnd)
        fWaitingWnd->KillTimer(fWaitingTimer);
    fWaitingWnd = nullptr;
    if (gWaitingDelegate == this)
        gWaitingDelegate = nullptr;
}

bool PFi_AppDelegate::ShouldTerminate()
{
    PF_Wnd* main = fApp->MainWnd();
    return !main || main->CloseOK();
}

void PFi_AppDelegate::WillTerminate()
{
    fApp->fTerminating = true;
    fApp->OnQuit();
    if (!fApp->fSavePrefsOnQuit)
        return;
    fApp->SaveCustomColors();
    if (const PF_Path failed = fApp->SaveAllPrefs(); !failed.IsEmpty())
        ShowPrefsNotSaved(failed);
}

PF_Wnd* PFi_AppDelegate::RestoreWindow(const char* identifier)
{
    if (identifier && PF_String(identifier) == "DorvWnd" && !gMainWnd) {
        const PF_Path path = gStartupFilePath;
        fApp->ReadyToRun(path);
    }
    return gMainWnd;
}
