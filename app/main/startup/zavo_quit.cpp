// Zavo: the quit hook and the preference hooks.
#include "zavo.h"

#include "kqsqlitedatabaseupdatethread.h"
#include "m_brushloader.h"
#include "managedcontentgate.h"
#include "pf_clock.h"
#include "pf_colorops.h"
#include "pf_luaconsole.h"
#include "pf_secureaccess.h"
#include "pf_wnd.h"
#include "scriptmanager.h"
#include "zavodoccontroller.h"
#include "zavodochost_qt.h"
#include "zavoglobals.h"
#include "zavomodewindows.h"

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr double kWorkWaitLimit = 60.0;  // seconds
constexpr useconds_t kWorkPoll = 10000;  // between rounds of the event loop

}  // namespace

void Zavo::OnQuit()
{
    // An open script console keeps its place and shape for the next run, as
    // closing it does.
    if (PF_LuaConsole* console = PF_LuaConsole::gConsole.load())
        console->CloseWhenIdle();
    for (PF_Wnd** member : {&fRenderWnd, &fExporterWnd, &fBatchExportWnd}) {
        FinishWork(*member);
        if (PF_Wnd* window = *member) {
            *member = nullptr;
            window->CloseWhenIdle();
        }
    }
    if (fMainWnd)
        fMainWnd->CloseWhenIdle();
    // The index closes as the process ends, and its updating threads are
    // detached: each stops at its next file and is waited for here, whether
    // or not the library's window got to close first.
    KQSQLiteDatabaseUpdateThread::ShutDown();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    if (fScriptManager) {
        ZavoScriptHost::Install(nullptr);
        fScriptManager->ReleaseScripts();
        fScriptManager.reset();
    }
    ZavoDocController::sharedController()->finishAutosaves();
    PutGlobalsInPrefs();
    M_BrushLoader::UnloadBrushes();
    // The quit ends in exit(), whose static destructors clear the table of
    // installed fonts: the worker still filling it ends first.
    JoinFontTableThread();
}

void Zavo::JoinFontTableThread()
{
    if (!fFontTableThread)
        return;
    pthread_join(fFontTableThread, nullptr);
    fFontTableThread = 0;
}

void Zavo::LoadPrefs()
{
    PF_App::LoadPrefs();
    ZavoGlobals::LoadGlobals(&fPrefs);
    PF_App::gDisableCursors = ZavoGlobals::DisableCursors;
    PF_ColorOps::ColorizeIcons = ZavoGlobals::ColorizeIcons;
    if (!fPrefs.HasKey("NoShowLayerKindColumn"))
        fPrefs.Set("NoShowLayerKindColumn", true);
}

// The framework's cursor and icon switches are kept with the settings.
void Zavo::PutGlobalsInPrefs()
{
    ZavoGlobals::DisableCursors = PF_App::gDisableCursors;
    ZavoGlobals::ColorizeIcons = PF_ColorOps::ColorizeIcons;
    ZavoGlobals::SaveGlobals(&fPrefs);
    fAppPrefs.SetSecurePath("EditableFilesDir", ZavoGlobals::EditableFilesDir.Buffer(), nullptr, false, nullptr);
}

void Zavo::TakeLoadedPrefsAsStored()
{
    PutGlobalsInPrefs();
    SaveCustomColors();
    TakePrefsAsStored();
}

void Zavo::LoadAppPrefs()
{
    PF_App::LoadAppPrefs();
    PF_Path folder;
    PF_SecureAccess* access = nullptr;  // owned by the settings from here
    if (fAppPrefs.GetSecurePath("EditableFilesDir", folder, nullptr, false, &access)) {
        ZavoGlobals::EditableFilesDir = folder;
        delete ZavoGlobals::EditableFilesDirSec;
        ZavoGlobals::EditableFilesDirSec = access;
        if (access)
            access->AddUser();
    }
    UseManagedContentFolder();
}

// The administrator's folder holds for everyone outside the group that may
// change it; the group's members keep a folder of their own once they chose one.
void Zavo::UseManagedContentFolder()
{
    const ManagedContentGate managed = ManagedContentGate::Read();
    if (!managed.IsManaged() || managed.Folder() == ZavoGlobals::EditableFilesDir)
        return;
    if (!ZavoGlobals::EditableFilesDir.IsEmpty() && managed.UserMayChange())
        return;
    ZavoGlobals::EditableFilesDir = managed.Folder();
    delete ZavoGlobals::EditableFilesDirSec;
    ZavoGlobals::EditableFilesDirSec = nullptr;
}

void Zavo::LoadBrushes()
{
    M_BrushLoader::LoadBrushes(ResourcesDir(), UserSupportFilesFolder("Brushes"));
}

// Waits for a work window with the event loop served, so that its progress
// still draws and its workers' hand-offs to the main thread are answered: its
// work renders copies, so the windows may read the documents meanwhile.
// After the limit its work is cancelled and joined before the window closes,
// so no worker renders into a closed window. The member is read again after
// every round: the window may close itself meanwhile.
void Zavo::FinishWork(PF_Wnd*& member)
{
    const double start = PF_ClockNow();
    while (member && !fWindows->WorkFinished(member)) {
        if (PF_ClockNow() - start >= kWorkWaitLimit) {
            fWindows->StopWork(member);
            return;
        }
        if (fDocHost)
            fDocHost->ServeWindows();
        usleep(kWorkPoll);
    }
}
