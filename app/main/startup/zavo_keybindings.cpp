// Zavo: the factory and user key-binding files, the application's key hooks and
// its messages.
#include "zavo.h"

#include "pf_alert.h"
#include "pf_appdelegate.h"
#include "pf_keybindingmanager.h"
#include "pf_modifierkeys.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_processentry.h"
#include "pf_textcontrol.h"
#include "scriptmanager.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <syslog.h>

namespace {

// The same tags go to the manager, the version check and the upgrade of a user's file, so all
// three work on one set of tags.
constexpr const char* kProductTags = "Rez RevereVar";
// Adding and removing a watcher both pass this number, and HandleMessage switches on it. It must
// differ from the other case values there, or the switch does not compile.
constexpr int kBindingsFileChanged = 1012;

// An empty path is turned away before stat sees it. stat follows symbolic links, so a link to a
// file counts as existing and a dangling link does not.
bool IsExistingFile(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The alerts name the file without its extension.
PF_String NameForAlert(const PF_Path& path)
{
    const PF_String name = path.Name();
    return name.Contains(".") ? name.LeftToLast('.') : name;
}

// The format is a translatable text, so the name goes in by plain replacement rather than printf:
// "%s may be damaged." with "Mine" becomes "Mine may be damaged.", and a stray percent sign in a
// translation is never read as a conversion.
PF_String WithName(const char* format, const PF_String& name)
{
    PF_String text(format);
    text.ReplaceString("%s", name.Buffer());
    return text;
}

// The application observes this notice too: HandleMessage answers it with
// WatchCurrentBindingsFile, so posting it also moves the file watcher.
void PostBindingsChanged()
{
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeyBindingsChanged);
}

}  // namespace

PF_Path Zavo::FactoryKeyBindingsFile()
{
    PF_Path factory = ResourcesDir();
    factory.Append("Text");
    factory.Append("KeyBindings.json");
    return factory;
}

// Without the shipped shortcuts the program cannot offer its commands: a
// failure ends the process after one alert, with the status of a start-up that
// could not prepare the interface rather than a crash.
void Zavo::LoadKeyBindings()
{
    if (LoadFactoryKeyBindings())
        return;
    // The log entry alone carries the path; the alert speaks only of a failed start.
    syslog(LOG_ERR, "the shipped keyboard shortcuts %s could not be read; stopping", FactoryKeyBindingsFile().Buffer());
    PF_DoAlert(nullptr, 2, AppString("/Strings/AFatalErrorOccurredLoadingTheApplication=A fatal error occurred loading "
                                     "the application."),
               AppString("/Strings/YouMayNeedToReinstallThisApplication=Reinstall this application to correct the "
                         "problem."),
               nullptr, AppString("/Strings/Quit=Quit"), nullptr, nullptr);
    // _Exit runs no exit handlers or static destructors and need not flush the C streams, so
    // buffered output is written out by hand first.
    fflush(nullptr);
    std::_Exit(kPFStartupFailedStatus);
}

bool Zavo::LoadFactoryKeyBindings()
{
    const PF_Path factory = FactoryKeyBindingsFile();
    // The manager is built aside and takes its version from the factory file itself. If the file
    // does not load, the unique_ptr destroys it and the shared manager stays as it was.
    auto manager =
        std::make_unique<PF_KeyBindingManager>(kProductTags, PF_KeyBindingManager::GetBindingsVersion(factory));
    if (!manager->UpdateBindings(factory))
        return false;
    manager->fDispatchEnabled = true;
    // The raw shared pointer owns its manager: the former one is deleted here (null on the first
    // load is fine) and release() passes the new one on without destroying it.
    delete PF_KeyBindingManager::sSharedMgr;
    PF_KeyBindingManager::sSharedMgr = manager.release();
    return true;
}

// The shortcut folder of the content folder, else the former "Bindings" folder
// beside the preferences.
PF_Path Zavo::FindUserKeyBindingsFile(const PF_String& name)
{
    // The setting names a file of those folders, never a way out of them: a
    // file elsewhere found damaged would be renamed.
    if (name.IsEmpty() || name.Contains("/") || name == "." || name == "..")
        return PF_Path();
    const PF_Path folder = UserSupportFilesFolder(AppString("/Application/KeyboardShortcuts=Keyboard Shortcuts"));
    if (IsFolder(folder)) {
        PF_Path candidate = folder;
        candidate.Append(name.Buffer());
        // A folder that lacks the file does not end the search; the former folder is still tried
        // below.
        if (IsExistingFile(candidate))
            return candidate;
    }
    PF_Path former = PrefsDir().Parent();
    former.Append("Bindings");
    former.Append(name.Buffer());
    return IsExistingFile(former) ? former : PF_Path();
}

// Runs after LoadKeyBindings, whose manager it needs. Each early return leaves the factory
// shortcuts in force, since nothing reaches the manager before ApplyBindingsFile.
void Zavo::LoadCustomKeyBindings()
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (ZavoGlobals::KeyBindingsFileName.IsEmpty() || !manager)
        return;
    const PF_Path path = FindUserKeyBindingsFile(ZavoGlobals::KeyBindingsFileName);
    if (path.IsEmpty())
        return;
    bool needsUpdate = false;
    const int check = PF_KeyBindingManager::BindingsFileRequiresUpdate(path, manager->fCurrentVersion, kProductTags,
                                                                       needsUpdate, false);
    // Only -10 is treated as damage and moves the file. Another nonzero result leaves both the
    // file and the setting alone, so the next start tries again.
    if (check == -10) {
        SetAsideDamagedBindingsFile(path);
        return;
    }
    if (check != 0)
        return;
    // False covers a declined, a failed and an interrupted upgrade; in none of them is the file
    // loaded.
    if (needsUpdate && !UpgradeBindingsFile(path))
        return;
    ApplyBindingsFile(path);
}

// A damaged file is kept beside itself as "<name>.bad" rather than deleted, so
// the user's shortcuts are not lost; the factory shortcuts stay.
void Zavo::SetAsideDamagedBindingsFile(const PF_Path& path)
{
    const PF_String name = NameForAlert(path);
    PF_DoAlert(nullptr, 1, AppString("/Strings/KeyBindings/BadBindingsFile=An error occurred reading the keyboard "
                                     "shortcuts."),
               WithName(AppString("/Strings/KeyBindings/CannotReadFile=%s may be damaged."), name).Buffer(),
               AppString("/Strings/KeyBindings/WillRemoveFile=This file will be removed and the default shortcuts "
                         "will be used."),
               AppString("/Strings/OK=OK"), nullptr, nullptr);
    // RenameFile is called on a copy, because the path is a const reference still needed for the
    // log line.
    PF_Path damaged = path;
    const PF_String asideName = path.Name() + ".bad";
    PF_Path aside = path.Parent();
    aside.Append(asideName.Buffer());
    // An earlier "Mine.json.bad" gives way to the new one, so at most one damaged copy is kept for
    // each file name.
    aside.DeleteFile();
    if (!damaged.RenameFile(asideName.Buffer()))
        syslog(LOG_ERR, "could not set the damaged shortcut file %s aside", path.Buffer());
    // Cleared even when the rename failed: with an empty name LoadCustomKeyBindings returns at
    // once, so the same alert does not come back at each start.
    ZavoGlobals::KeyBindingsFileName = "";
}

bool Zavo::UpgradeBindingsFile(const PF_Path& path)
{
    const PF_String name = NameForAlert(path);
    const int answer = PF_DoAlert(
        nullptr, 1,
        AppString("/Strings/KeyBindings/BindingsFileNeedsUpdate=Your custom keyboard shortcuts are not in sync with "
                  "the current application state."),
        WithName(AppString("/Strings/KeyBindings/UpdateBindingsFile=Do you want to update the shortcuts in %s?"), name)
            .Buffer(),
        AppString("/Strings/KeyBindings/UpdatingMayLoseCustomShortcuts=Updating may cause some customized shortcuts "
                  "to be reset."),
        AppString("/Strings/KeyBindings/Update=Update"), AppString("/Strings/KeyBindings/UseDefaults=Use Defaults"),
        nullptr);
    // Ended by the desktop ending the program, the question was not answered:
    // the setting stays, and the file is offered again at the next start.
    if (PF_SystemQuitUnderWay())
        return false;
    // 0 is the first button, Update; other answers choose the defaults and forget the file's name,
    // but leave the file itself in place.
    if (answer != 0) {
        ZavoGlobals::KeyBindingsFileName = "";
        return false;
    }
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    // The path is registered as changed by the application itself for the length of the rewrite.
    // Success and failure both reach the matching removal below; a return added in between would
    // leave it registered.
    notifier->AddPathAppModified(path);
    const bool updated = PF_KeyBindingManager::UpdateBindingsFileToCurrentVersion(path, FactoryKeyBindingsFile(),
                                                                                 kProductTags, AdjustDefaultBindings);
    if (!updated) {
        PF_DoAlert(nullptr, 1,
                   AppString("/Strings/KeyBindings/FailedUpdatingFile=An error occurred trying to update your keyboard "
                             "shortcuts."),
                   AppString("/Strings/KeyBindings/WillUseDefaultKeyBindings=The default shortcuts will be used."),
                   nullptr, AppString("/Strings/OK=OK"), nullptr, nullptr);
        ZavoGlobals::KeyBindingsFileName = "";
    }
    notifier->RemovePathAppModified(path);
    return updated;
}

// The tool scripts add their default shortcuts to the factory tree an upgrade
// starts from.
void Zavo::AdjustDefaultBindings(PF_KeyBinding* binding, const char* text)
{
    // This is handed over as a plain callback with no object, so the application is found through
    // the global pointer. Without a script manager the factory tree stays unadjusted.
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    if (app && app->fScriptManager)
        app->fScriptManager->AdjustKeyBindings(binding, text);
}

// Does nothing without a script manager, which OnQuit releases.
void Zavo::RefreshToolKeys()
{
    if (fScriptManager)
        fScriptManager->UpdateToolKeyBindings();
}

// The manager is used without a null test: LoadCustomKeyBindings, the caller, has made it.
void Zavo::ApplyBindingsFile(const PF_Path& path)
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    // The old watcher goes before the field is overwritten, since the field holds the path it was
    // registered with.
    if (!fWatchedKeyBindingsFile.IsEmpty())
        notifier->RemoveWatcher(this, kBindingsFileChanged, manager, fWatchedKeyBindingsFile, false);
    manager->UpdateBindings(path);
    fWatchedKeyBindingsFile = path;
    notifier->AddWatcher(this, kBindingsFileChanged, manager, path);
    // The tool keys follow the load and precede the notice, so observers find the complete set of
    // shortcuts.
    RefreshToolKeys();
    PostBindingsChanged();
}

void Zavo::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case AppMessage::kAskForContentFolder:
        TakeContentFolderRequest(message);
        break;
    case kBindingsFileChanged:
        ReloadWatchedBindings();
        break;
    case AppNotice::kKeyBindingsChanged:
        WatchCurrentBindingsFile();
        break;
    case MainCommand::kHelpCheckForUpdates:
        CheckForUpdatesNow();
        break;
    default:
        break;
    }
}

void Zavo::ReloadWatchedBindings()
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    // A change message can arrive after the manager has moved to another file. If "A.json" is
    // watched but the manager now holds "B.json", the message is dropped rather than bringing A's
    // shortcuts back.
    if (!manager || fWatchedKeyBindingsFile != manager->fBindingsPath)
        return;
    manager->UpdateBindings(fWatchedKeyBindingsFile);
    RefreshToolKeys();
    PostBindingsChanged();
}

// The watcher follows the file the manager loaded last, wherever it came from.
void Zavo::WatchCurrentBindingsFile()
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (!manager)
        return;
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    // The watcher is removed and added again even when the path is unchanged, as after
    // ApplyBindingsFile, so watchers do not pile up. With an empty path nothing is watched.
    if (!fWatchedKeyBindingsFile.IsEmpty())
        notifier->RemoveWatcher(this, kBindingsFileChanged, manager, fWatchedKeyBindingsFile, false);
    fWatchedKeyBindingsFile = manager->fBindingsPath;
    if (!fWatchedKeyBindingsFile.IsEmpty())
        notifier->AddWatcher(this, kBindingsFileChanged, manager, fWatchedKeyBindingsFile);
}

// Select-all, copy, paste and cut belong to a focused text field, and so does
// every key without the command modifier.
bool Zavo::KeyBelongsToTextField(int key, unsigned modifiers)
{
    if (!gFocusedTextControl)
        return false;
    // With a text field focused, a plain Z stays with the field while Command+Z goes on to the
    // shortcuts. Only the command bit is tested, so Command+Shift+V still belongs to the field.
    if (!(modifiers & PF_ModifierKeys::kCommand))
        return true;
    switch (key) {
    case 'A': case 'C': case 'V': case 'X': case 'a': case 'c': case 'v': case 'x':
        return true;
    default:
        return false;
    }
}

// The field is asked first, so the manager never sees a key that belongs to it. False means that
// no shortcut took the key, also when there is no manager.
bool Zavo::AppKeyDown(int key, unsigned modifiers)
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    return !KeyBelongsToTextField(key, modifiers) && manager && manager->HandleKeyDown(key, modifiers);
}

// Ownership is judged afresh at the release, from the focus and modifiers of that moment.
bool Zavo::AppKeyUp(int key, unsigned modifiers)
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    return !KeyBelongsToTextField(key, modifiers) && manager && manager->HandleKeyUp(key, modifiers);
}
