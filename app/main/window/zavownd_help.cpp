// ZavoWnd: the application menu's About, Preferences and input-device
// events, and the Help menu: the manual, the maker's pages, the
// welcome window and the folder of autosave backups.
#include "zavownd.h"

#include "aboutlayer.h"
#include "apptext.h"
#include "autosavebackups.h"
#include "desktoprequests.h"
#include "mainlayer.h"
#include "launchproducturl.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "zavocommands.h"
#include "zavodesktop.h"
#include "zavoview.h"

namespace {

const char* MakerPageKind(int what)
{
    switch (what) {
    case MainCommand::kHelpOnlineTutorials:
        return "tutorials";
    case MainCommand::kHelpCommunityForums:
        return "forum";
    case MainCommand::kHelpTechnicalSupport:
        return "support";
    case MainCommand::kHelpOnlineVideoGallery:
        return "gallery";
    case MainCommand::kHelpDownloadBonusContentPack:
        return "free_content";
    case MainCommand::kHelpBuyContent:
        return "buy_content";
    default: return nullptr;
    }
}

}  // namespace

bool ZavoWnd::HandleHelpCommand(PF_Message* message)
{
    const int what = message->fWhat;
    if (const char* kind = MakerPageKind(what)) {
        LaunchProductURL(kind, nullptr);
        return true;
    }
    switch (what) {
    case PF_MessageId::kAbout:
        AboutBox(this, 0);
        return true;
    case PF_MessageId::kPreferences:
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        return true;
    case PF_MessageId::kInputDeviceEvent:
        if (fMainLayer && fMainLayer->fCurView)
            fMainLayer->fCurView->HandleMessage(message);
        return true;
    case MainCommand::kHelpHelp:
    case MainCommand::kHelpTutorials:
        OpenManual();
        return true;
    case MainCommand::kHelpWelcomeScreen:
        ShowWelcomeWindow();
        return true;
    case MainCommand::kHelpShowAutosaveFiles:
        ShowAutosaveFiles();
        return true;
    case MainCommand::kHelpCheckForUpdates:
        // The application owns the update feed.
        if (PF_App::gApp)
            PF_App::gApp->HandleMessage(message);
        return true;
    default:
        return false;
    }
}

// Both the users' and the tutorial manual are the one HTML manual, opened in
// the desktop's browser. Where nothing can show it, the user learns where it
// lies.
void ZavoWnd::OpenManual()
{
    const PF_Path manual = ZavoDesktop::ManualIndex();
    DesktopRequests::OpenPath(manual.Buffer(), [manual] {
        PF_DoAlert(nullptr, 1,
                   AppText("/Dialogs/Help/NoManualViewer=No program to show the manual was found."),
                   AppText("/Dialogs/Help/OpenTheManualInABrowser=Open this file in a web browser:"),
                   manual.Buffer(), AppText("/Strings/OK=OK"), nullptr, nullptr);
    });
}

void ZavoWnd::ShowAutosaveFiles()
{
    const PF_Path folder = BackupsFolder();
    if (folder.IsEmpty())
        return;
    // A file of the same name in the way (or an unwritable autosave folder)
    // would otherwise be shown as if it held the backups.
    if (!AutosaveBackups::CreatePrivateFolder(folder)) {
        PF_DoAlert(nullptr, 1, AppText("/Dialogs/Help/NoBackupsFolder=The folder of autosave backups could not be made."),
                   AppText("/Dialogs/Help/SomethingInTheWay=Something else is in its place, or its folder cannot be written:"),
                   folder.Buffer(), AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    // Without a file browser the user learns where the backups lie; the
    // desktop may say so only later, when the window may have gone.
    DesktopRequests::RevealFile(folder.Buffer(), [folder] {
        PF_DoAlert(nullptr, 1,
                   AppText("/Dialogs/Help/NoBackupsViewer=No file browser to show the autosave backups was found."),
                   AppText("/Dialogs/Help/BackupsAreHere=The backups are in this folder:"), folder.Buffer(),
                   AppText("/Strings/OK=OK"), nullptr, nullptr);
    });
}
