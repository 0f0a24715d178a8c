// Zavo: the user's custom content folder: the check at start-up, the question
// where to make it, and filling it from the factory folders.
#include "zavo.h"

#include "contentfoldercopy.h"
#include "pf_alert.h"
#include "pf_appdelegate.h"
#include "pf_beep.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_pathlist.h"
#include "pf_progresswnd.h"
#include "scriptmanager.h"
#include "zavobuild.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavoserve_qt.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr long long kPromptPause = 86400;  // seconds after "Not Now"
constexpr const char* kFormerFolderName = "Orvia Studio Rez";
constexpr const char* kCurrentFolderName = "Zavo Rez";
constexpr int kCancelCopy = -1013;  // from the progress window's Cancel button

// Turns the progress window's Cancel into the copy's stop mark.
class CancelHandler : public PF_Handler {
public:
    explicit CancelHandler(CopyProgress& progress) : fProgress(progress) {}
    void HandleMessage(PF_Message* message) override
    {
        if (message && message->fWhat == kCancelCopy)
            fProgress.fCancelled.store(true);
    }

private:
    CopyProgress& fProgress;
};

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const PF_Path& path)
{
    struct stat info;
    return lstat(path.Buffer(), &info) == 0;
}

PF_Path Child(const PF_Path& folder, const char* name)
{
    PF_Path child = folder;
    child.Append(name);
    return child;
}

// Slashes at the end name the same folder; without them the folder's name is
// its last part, which decides where the content folder lies inside it.
PF_Path WithoutTrailingSlashes(const PF_String& folder)
{
    std::string text(folder.Buffer());
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return PF_Path(text.c_str());
}

PF_String UpdatedForVersionKey()
{
    return PF_String("UserFolderUpdatedForVersion_") + ZavoBuild::VersionText();
}

// Whether a "Not Now" given at `asked` (seconds since 1970) still holds. A
// time more than a day ahead of the clock is a damaged setting, not a pause:
// it would hold the question back for good (and adding to it could wrap).
bool IsWithinPromptPause(long long asked)
{
    const long long now = static_cast<long long>(time(nullptr));
    return asked > now - kPromptPause && asked <= now + kPromptPause;
}

}  // namespace

void Zavo::CheckContentFolder()
{
    const PF_Path folder = ZavoGlobals::EditableFilesDir;
    if (!IsFolder(folder)) {
        if (!ZavoGlobals::AskToCopyAppFiles)
            return;
        long long asked = 0;
        if (fPrefs.Get("LastUserContentFolderPromptTime", &asked) && IsWithinPromptPause(asked))
            return;
        SendMessage(AppMessage::kAskForContentFolder);
        return;
    }
    const PF_String versionKey = UpdatedForVersionKey();
    if (!fPrefs.HasKey(versionKey.Buffer())) {
        fPrefs.Set(versionKey.Buffer(), true);
        const int answer = PF_DoAlert(
            nullptr, 2,
            AppString("/Application/YourCustomContentFolderMustBeUpdated=Your custom content folder needs to be "
                      "updated for this version."),
            AppString("/Application/WouldYouLikeToUpdateNow=Would you like to update now?"),
            AppString("/Application/YouCanUpdateByReselectingYourContentFolder=If not, you can update it at any time "
                      "by resetting the folder via the Help menu."),
            AppString("/Strings/OK=OK"), AppString("/Strings/Cancel=Cancel"), nullptr);
        // Ended by the desktop ending the program, the notice was not
        // answered: it is shown again at the next start.
        if (PF_SystemQuitUnderWay()) {
            fPrefs.Remove(versionKey.Buffer());
            return;
        }
        if (answer == 0) {
            PF_Message update(AppMessage::kAskForContentFolder);
            update.Set("path", folder.Buffer());
            HandleMessage(&update);
            return;
        }
    }
    Child(folder, "Shared Resources").CreateDir(false, false);
    ZavoGlobals::UpdateUserSharedResourceFoldersList(nullptr);
}

// One folder is filled at a time: the windows stay usable during the copy, and
// a place chosen there meanwhile is set up once the copy is done; a question
// asked meanwhile is turned down, its answer being the folder filled.
void Zavo::TakeContentFolderRequest(PF_Message* message)
{
    if (fFillingContentFolder) {
        if (message->HasKey("path"))
            fHeldContentFolder = message->GetString("path");
        else
            PF_Beep();
        return;
    }
    if (message->HasKey("path"))
        SetUpContentFolder(message->GetString("path"));
    else
        AskForContentFolder();
    while (!fHeldContentFolder.IsEmpty())
        SetUpContentFolder(std::exchange(fHeldContentFolder, PF_String()));
}

void Zavo::AskForContentFolder()
{
    const PF_Path remembered = ZavoGlobals::EditableFilesDir;
    ZavoGlobals::EditableFilesDir = PF_Path();
    int answer = PF_DoAlert(
        nullptr, 2,
        AppString("/Dialogs/FindEditableContent/AskCreateUserFolder1=Would you like to choose a location for your "
                  "custom content folder?"),
        AppString("/Dialogs/FindEditableContent/AskCreateUserFolder2=You may add items to this folder, like brushes, "
                  "word balloons, or library files to use them in the application."),
        AppString("/Dialogs/FindEditableContent/AskCreateUserFolder3=The folder will be created in the location you "
                  "choose, or if an existing content folder is within that location it will be used."),
        AppString("/Dialogs/FindEditableContent/ChooseBut=Choose..."),
        AppString("/Dialogs/FindEditableContent/NowNow=Not Now"), AppString("/Dialogs/FindEditableContent/Never=Never"));
    // Ended by the desktop ending the program, the question was not answered:
    // neither "Never" nor "Not Now" is taken, and it comes again next start.
    if (PF_SystemQuitUnderWay())
        answer = -1;
    if (answer == 2)
        ZavoGlobals::AskToCopyAppFiles = false;
    else if (answer == 1)
        fPrefs.Set("LastUserContentFolderPromptTime", static_cast<long long>(time(nullptr)));
    else if (answer == 0)
        ChooseContentFolderLocation();
    if (ZavoGlobals::EditableFilesDir.IsEmpty())
        ZavoGlobals::EditableFilesDir = remembered;
}

void Zavo::ChooseContentFolderLocation()
{
    ChooseFolderDialog(nullptr,
                       AppString("/Dialogs/FindEditableContent/ChooseWhereToInstallZavoContent=Choose a Folder For "
                                 "Your Zavo Content"),
                       this, AppMessage::kAskForContentFolder);
}

void Zavo::SetUpContentFolder(const PF_String& chosen)
{
    PF_Path location = WithoutTrailingSlashes(chosen);
    std::error_code error;
    if (!std::filesystem::is_directory(location.Buffer(), error) || !location.IsWritablePath()) {
        PF_DoAlert(nullptr, 1,
                   AppString("/Dialogs/FindEditableContent/YouDoNotHaveWriteAccess=You do not have permission to write "
                             "files to the folder you selected."),
                   AppString("/Dialogs/FindEditableContent/PleaseChooseAnotherFolder=Please choose another folder."),
                   nullptr, AppString("/Strings/OK=OK"), nullptr, nullptr);
        ChooseContentFolderLocation();
        return;
    }
    if (!AdoptFormerContentFolder(location))
        return;
    CopySupportFoldersToUserFolder(location);
    ZavoGlobals::UpdateUserSharedResourceFoldersList(nullptr);
}

// The content folder of the product's former name is renamed, and the renamed
// folder is the one the content goes into; false when the user stops.
bool Zavo::AdoptFormerContentFolder(PF_Path& location)
{
    PF_Path former = Child(location, kFormerFolderName);
    if (!IsFolder(former) || Exists(Child(location, kCurrentFolderName)))
        return true;
    PF_String question(AppString("/Dialogs/FindEditableContent/ThereIsAFolderNamedXAtTheLocation=There is a folder "
                                 "named %s at the location you selected."));
    question.ReplaceString("%s", kFormerFolderName);
    PF_String offer(AppString("/Dialogs/FindEditableContent/WouldYouLikeToRenameXAndUseIt=Would you like to rename "
                              "that folder to %s and use it for your custom content?"));
    offer.ReplaceString("%s", kCurrentFolderName);
    const int answer = PF_DoAlert(nullptr, 2, question.Buffer(), offer.Buffer(), nullptr, AppString("/Strings/Yes=Yes"),
                                  AppString("/Strings/No=No"), nullptr);
    // Ended by the desktop ending the program, neither "Yes" nor "No" was
    // said: nothing is set up, and the former folder is offered again.
    if (PF_SystemQuitUnderWay())
        return false;
    if (answer != 0)
        return true;
    if (former.RenameFile(kCurrentFolderName)) {
        location = former;
        return true;
    }
    PF_String failure(AppString("/Dialogs/FindEditableContent/TheFolderCouldNotBeRenamed=An error occurred prevented "
                                "renaming the folder. You could try manually renaming the folder to %s to resolve "
                                "the issue before continuing."));
    failure.ReplaceString("%s", kCurrentFolderName);
    return PF_DoAlert(nullptr, 1, failure.Buffer(), nullptr, nullptr, AppString("/Strings/Continue=Continue"),
                      AppString("/Strings/Cancel=Cancel"), nullptr) == 0;
}

void Zavo::SetScriptFolders()
{
    if (!fScriptManager)
        return;
    // Without a factory script folder the factory side is skipped, its
    // "Modules" folder included.
    std::unique_ptr<PF_PathList> factoryFolders(FactorySupportDirs("Scripts", nullptr));
    const PF_Path factory =
        factoryFolders && factoryFolders->Count() > 0 ? PF_Path((*factoryFolders)[0]) : PF_Path();
    const PF_Path user = UserSupportFilesFolder("Scripts");
    fScriptManager->SetScriptFolders(factory.Buffer(), user.Buffer());
    // Where the user replaces the pictures of factory tools.
    fScriptManager->SetCustomResourcesFolder(UserSupportFilesFolder("Custom App Resources").Buffer());
}

PF_Path Zavo::ZavoLibraryFolder()
{
    std::unique_ptr<PF_PathList> folders(FactorySupportDirs("Library", "Rez"));
    return folders && folders->Count() > 0 ? PF_Path((*folders)[0]) : PF_Path();
}

void Zavo::CopySupportFoldersToUserFolder(PF_Path& path)
{
    fFillingContentFolder = true;
    FillContentFolder(path);
    fFillingContentFolder = false;
}

void Zavo::FillContentFolder(PF_Path& path)
{
    const PF_Path previous = ZavoGlobals::EditableFilesDir;
    // Until the folder is whole, a save (a quit's among them) leaves the
    // offer to bring it up to date for the next start.
    fPrefs.Remove(UpdatedForVersionKey().Buffer());
    // A folder that already bears the name is the content folder itself; a
    // renamed former folder is used as it is.
    if (path.Name() == fAppName)
        path = path.Parent();
    if (path.Name() != kCurrentFolderName)
        path.Append(fAppName.Buffer());
    ZavoGlobals::EditableFilesDir = path;

    CopyProgress progress;
    CancelHandler cancel(progress);
    auto window = std::make_unique<PF_ProgressWnd>(
        AppString("/Application/CreatingUserContentFolder=Creating Content Folder"), nullptr, false, kCancelCopy,
        AppString("/Strings/Cancel=Cancel"), &cancel);
    window->CenterOnParentScreen(true);
    window->Show();
    std::unique_ptr<PF_PathList> scriptFolders(FactorySupportDirs("Scripts", nullptr));
    const PF_Path factoryScripts =
        scriptFolders && scriptFolders->Count() > 0 ? PF_Path((*scriptFolders)[0]) : PF_Path();
    // Without the factory's content folders the content folder is still made,
    // with every folder of its own; only their files are missing.
    std::unique_ptr<PF_PathList> content(FactorySupportDirs(nullptr, "Rez"));
    const PF_Path common = content && content->Count() > 0 ? PF_Path((*content)[0]) : PF_Path();
    // Without an edition folder beside "Common" the edition's own content
    // lies in the factory folder itself, as this build ships it (the
    // wizard's parts and the brushes are read from there too).
    const PF_Path own = content && content->Count() > 1 ? PF_Path((*content)[1]) : FactorySupportDir();
    const PF_Path user = UserSupportFilesFolder(nullptr);
    // The content folder is the user's own: a new one is private to them.
    if (!IsFolder(user) && user.CreateDir(false, true))
        chmod(user.Buffer(), 0700);
    if (!IsFolder(user)) {
        window.release()->Close();
        ZavoGlobals::EditableFilesDir = previous;
        ReportFolderNotMade(user);
        return;
    }
    PF_Path unsaved = SaveGlobalsToPrefs();
    const PF_Path presets = Child(user, "Media Presets");
    presets.CreateDir(false, false);
    Child(presets, "P1_MPAVFoundation").CreateDir(false, false);
    Child(presets, "P2_MPQuickTime").CreateDir(false, false);

    ContentFolderCopy copy({common, own, factoryScripts, user},
                           PF_String("Readme ") + ZavoBuild::VersionText(),
                           AppString("/Windows/MainLayer/PastedImages=Pasted Images"));
    RunContentFolderCopy(copy, progress, *window);
    window.release()->Close();
    if (!progress.fCancelled.load()) {
        fPrefs.Set(UpdatedForVersionKey().Buffer(), true);
        ShareResourcesFolder(user);
        if (const PF_Path failed = SaveGlobalsToPrefs(); unsaved.IsEmpty())
            unsaved = failed;
        for (const char* name : {"Brushes", "Library", "Media Presets", "Scripts", "Shared Resources"})
            if (!IsFolder(Child(user, name))) {
                ReportFolderNotMade(Child(user, name));
                break;
            }
    }
    // The folder holds for this session; the user learns it may not outlast it.
    if (!unsaved.IsEmpty())
        PF_DoAlert(nullptr, 1,
                   AppString("/Dialogs/Preferences/PreferencesNotSaved=The preferences could not be saved."),
                   unsaved.Buffer(), nullptr, AppString("/Strings/OK=OK"), nullptr, nullptr);
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kUserContentFolderChanged);
}

void Zavo::ReportFolderNotMade(const PF_Path& folder)
{
    PF_String message(AppString("/Dialogs/FindEditableContent/FolderCouldNotBeCreated=The folder %s could not be "
                                "created."));
    message.ReplaceString("%s", folder.Buffer());
    PF_DoAlert(nullptr, 1, message.Buffer(),
               AppString("/Dialogs/FindEditableContent/PleaseChooseAnotherFolder=Please choose another folder."),
               nullptr, AppString("/Strings/OK=OK"), nullptr, nullptr);
}

std::function<std::thread(std::function<void()>)> Zavo::sStartCopyWorker = [](std::function<void()> body) {
    return std::thread(std::move(body));
};

// The copy runs on a worker while the main loop keeps the windows live and
// moves the bar; Cancel stops it at the next file.
void Zavo::RunContentFolderCopy(ContentFolderCopy& copy, CopyProgress& progress, PF_ProgressWnd& window)
{
    std::atomic<bool> done {false};
    std::thread worker;
    try {
        worker = sStartCopyWorker([&] {
            copy.Run(progress);
            done.store(true);
        });
    } catch (const std::system_error&) {
        copy.Run(progress);  // no worker: the copy is made here, its bar standing still
        return;
    }
    float shown = -1.0f;
    ZavoServeUntil([&] { return done.load(); },
                   [&] {
                       const float bar = progress.fBar.load();
                       if (bar != shown) {
                           shown = bar;
                           window.SetValue(bar * 100.0f);  // the window's bar counts in percent
                       }
                   });
    if (!done.load())  // the main loop is ending: stop the copy rather than wait for all of it
        progress.fCancelled.store(true);
    worker.join();
}

void Zavo::ShareResourcesFolder(const PF_Path& user)
{
    const PF_Path shared = Child(user, "Shared Resources");
    shared.CreateDir(false, false);
    if (IsFolder(shared)) {
        ZavoGlobals::AdditionalSearchPaths = 1;
        ZavoGlobals::SearchPaths[0] = shared;
    } else {
        ZavoGlobals::AdditionalSearchPaths = 0;
    }
}

PF_Path Zavo::SaveGlobalsToPrefs()
{
    PutGlobalsInPrefs();
    return SaveAllPrefs();
}
