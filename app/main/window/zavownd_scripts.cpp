// ZavoWnd: the last items of the Scripts menu: installing a script package
// into the custom content folder, and the maker's scripting pages.
#include "zavownd.h"

#include "commandlinebase.h"
#include "apptext.h"
#include "mainlayer.h"
#include "launchproducturl.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_smartalert.h"
#include "scriptinstaller.h"
#include "zavocommands.h"

#include <atomic>
#include <string>

namespace {

// Handles three script commands: two open product pages, and the third installs a package in two
// rounds. Without a path, the command explains the folder layout and offers a folder dialog, which
// is given this same command; with a path, it installs. The installation runs behind a modal
// progress dialog, and its result code decides between success, a silent end, a failure alert and
// one more try with overwriting allowed. Work deferred meanwhile is taken up once the outcome is
// settled.
constexpr int kConflict = -12;

// Puts the code in place of the first "%d" only; a text without one comes back unchanged. With
// code -5, "An error (%d) caused the failure." becomes "An error (-5) caused the failure."
std::string WithCode(const char* text, int code)
{
    std::string result = text;
    if (const size_t at = result.find("%d"); at != std::string::npos)
        result.replace(at, 2, std::to_string(code));
    return result;
}

// How the package is laid out, as the user is shown it.
std::string InstallationExplanation()
{
    std::string text = AppText("/Windows/Main/NeedToSelectAScriptFolder=To install a script you will need to select a "
                               "folder containing one or more scripts and script resources in the required "
                               "subfolders.");
    text += "\n\n";
    text += AppText("/Windows/Main/TheFolderMustBeOrganizedLikeThis=The folder must be organized like this example:");
    text += "\n\n";
    text += AppText("/Windows/Main/YourScriptFolder=Your Script Folder");
    for (const char* subfolder : {"menu", "ScriptResources", "tool", "utility"})
        text += std::string("\n--> ") + subfolder;
    text += "\n\n";
    text += AppText("/Windows/Main/OnlyNeedSubfoldersRelevantToScript=Your script folder only needs to contain the "
                    "designated subfolders that are relevant to the script.");
    text += " ";
    text += AppText("/Windows/Main/ItemsInMenuFolderMayBeNested=Items in the menu subfolder may be nested to designate "
                    "the hierarchy for display on the Scripts menu.");
    return text;
}

// The alert that ends a failed installation.
void ShowFailure(PF_Wnd* window, int code)
{
    const char* failed = AppText("/Dialogs/InstallScript/InstallationFailed=Installation failed!");
    // Codes without a text of their own fall to the default, which shows the number. A conflict
    // gets there too when it is reported even though overwriting was allowed: the user then reads
    // "An error (-12) caused the failure."
    switch (code) {
    case -6:
        PF_SmartAlert::QuickAlert(
            window, AppText("/Dialogs/InstallScript/NoFileWereFoundToInstall=No files were found to install!"),
            PF_ALERT_WARNING,
            AppText("/Dialogs/InstallScript/ScriptFolderIsEmptyOrWrong=The folder you selected is missing the files to "
                    "install or does not have the required structure for identifying the files to install."),
            nullptr, nullptr);
        return;
    case -7:
        PF_SmartAlert::QuickAlert(
            window, failed, PF_ALERT_WARNING,
            AppText("/Dialogs/InstallScript/ErrorCopying=An error occurred copying files to their destination."),
            nullptr, nullptr);
        return;
    case -14:
        PF_SmartAlert::QuickAlert(window, failed, PF_ALERT_WARNING,
                                  AppText("/Dialogs/InstallScript/ExistingItemCouldNotBeRemoved=An existing item could "
                                          "not be removed in order to replace it."),
                                  nullptr, nullptr);
        return;
    default:
        // The string WithCode returns is a temporary that lives until this whole call ends, so the
        // pointer from c_str() stays valid while the alert is up.
        PF_SmartAlert::QuickAlert(
            window, failed, PF_ALERT_WARNING,
            WithCode(AppText("/Dialogs/InstallScript/ErrorOccurred=An error (%d) caused the failure."), code).c_str(),
            nullptr, nullptr);
        return;
    }
}

}  // namespace

// True means that the command was one of these three, whatever came of it: a cancelled or failed
// installation also counts as handled.
bool ZavoWnd::HandleScriptCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case MainCommand::kScriptsInstallScript:
        InstallScriptCommand(message);
        return true;
    case MainCommand::kScriptsOtherPopularScripts:
        LaunchProductURL("scripts", nullptr);
        return true;
    case MainCommand::kScriptsScriptingDocumentation:
        LaunchProductURL("scripting_docs", nullptr);
        return true;
    default:
        return false;
    }
}

void ZavoWnd::InstallScriptCommand(PF_Message* message)
{
    if (message->HasKey("path"))
        InstallScriptPackage(message->GetString("path").Buffer());
    else
        ExplainScriptInstallation();
}

// Without a content folder there is nowhere to install to: the user may set
// one up, and then chooses the command again.
void ZavoWnd::ExplainScriptInstallation()
{
    const PF_Path content = PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder(nullptr) : PF_Path();
    if (CommandLineBase::IsFolder(content.Buffer())) {
        PF_SmartAlert alert;
        alert.fAlertType = PF_ALERT_BLANK;
        alert.fMessageText = AppText("/Windows/Main/ScriptInstallation=Script Installation");
        alert.fExplanation = InstallationExplanation().c_str();
        alert.fButton1 = AppText("/Window/Main/SelectScriptFolder=Select A Script Folder");
        alert.fButton2 = AppText("/Strings/Cancel=Cancel");
        // DoAlert answers with the button's index from zero, so 0 is fButton1, the folder choice.
        // Any other answer ends the command with nothing changed.
        if (alert.DoAlert(this) == 0)
            PF_App::ChooseFolderDialog(
                this, AppText("/Windows/Main/SelectScriptFolderToInstall=Select A Script Folder To Install"), this,
                MainCommand::kScriptsInstallScript);
        return;
    }
    const int answer = PF_SmartAlert::QuickAlert(
        this,
        AppText("/Windows/Main/MustSetUpContentFolderToInstallScript=To install a script you must first set up a "
                "folder for your custom content."),
        PF_ALERT_QUESTION,
        AppText("/Windows/Main/WouldYouLikeToSetContentFolderNow=Would you like to set up a custom content folder now?"),
        AppText("/Strings/Yes=Yes"), AppText("/Strings/No=No"));
    // The application object is the target of this dialog, not the window, so it has to exist. The
    // check is needed here because a null gApp also leads to this question, through the default
    // path above.
    if (answer == 0 && PF_App::gApp)
        PF_App::ChooseFolderDialog(
            this, AppText("/Windows/Main/ChooseCustomContentFolder=Choose a Folder For Your Custom Content"),
            PF_App::gApp, AppMessage::kAskForContentFolder);
}

// Only a conflict is tried again, and only once the user agreed to overwrite.
// A package may be big: it is copied on a worker behind a progress dialog,
// whose Cancel stops the copying and leaves everything as it was.
void ZavoWnd::InstallScriptPackage(const char* path)
{
    // Without an installer there is no alert, and the deferred work at the end is not reached
    // either.
    if (!fParts.installScript)
        return;
    bool overwrite = false;
    // Runs at most twice. If the first pass returns -12 and the user says Yes, overwrite becomes
    // true; a second -12 then fails the test below and ends as a failure, so the question is asked
    // only once.
    for (;;) {
        // Made anew for each pass, so a retry starts uncancelled. It is atomic because the
        // dialog's Cancel and the copying worker use it from different threads.
        std::atomic<bool> cancel{false};
        const int code = RunBehindModalProgress(
            AppText("/Windows/Main/ScriptInstallation=Script Installation"), path,
            [&] { return fParts.installScript(path, overwrite, &cancel); }, &cancel);
        // The user asked for this end, so no alert follows. Like the other ways out of the loop it
        // is a break, not a return, so that the deferred work below still gets its turn.
        if (code == ScriptInstaller::kCancelled)
            break;
        if (code == 0) {
            PF_SmartAlert::QuickAlert(
                this, AppText("/Dialogs/InstallScript/InstallationComplete=Installation Complete!"), PF_ALERT_INFO,
                nullptr, nullptr, nullptr);
            // Only a completed installation reloads the tools and brushes, and only after the user
            // has dismissed the alert.
            if (fMainLayer)
                fMainLayer->ReloadToolsAndBrushes();
            break;
        }
        if (code != kConflict || overwrite) {
            ShowFailure(this, code);
            break;
        }
        const int answer = PF_SmartAlert::QuickAlert(
            this,
            AppText("/Dialogs/InstallScript/ExistingFileConflict=There is a conflict with one or more existing items "
                    "already installed!"),
            PF_ALERT_WARNING,
            AppText("/Dialogs/InstallScript/OverwriteInstalledFiles=Do you want to overwrite the existing files and "
                    "install anyway?"),
            AppText("/Strings/Yes=Yes"), AppText("/Strings/No=No"));
        if (answer != 0)
            break;
        overwrite = true;
    }
    // Files handed over and a quit asked for meanwhile follow the install.
    OpenDeferredFiles();
    // Comes last, so that the deferred files have had their turn before a deferred quit is posted.
    PostDeferredQuit();
}
