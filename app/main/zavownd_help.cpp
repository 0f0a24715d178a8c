// ZavoWnd: the application menu's About, Preferences and input-device
// events, and the Help menu: the shipped manuals, the maker's pages, the
// welcome window and the folder of autosave backups.
#include "zavownd.h"

#include "aboutlayer.h"
#include "apptext.h"
#include "autosavebackups.h"
#include "desktoprequests.h"
#include "mainlayer.h"
#include "launchproducturl.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_pathlist.h"
#include "zavoview.h"

#include <memory>

namespace {

struct ManualNames {
    const char* localised;  // looked up in the interface language
    const char* english;    // the file every installation has
};

constexpr ManualNames kUsersManual{"/Application/Manual=Zavo Users Manual.pdf", "Zavo Users Manual.pdf"};
constexpr ManualNames kTutorialManual{"/Application/QuickStart=Zavo Tutorial Manual.pdf", "Zavo Tutorial Manual.pdf"};

const char* MakerPageKind(int what)
{
    switch (what) {
    case 3725: return "tutorials";
    case 3736: return "forum";
    case 3734: return "support";
    case 3730: return "gallery";
    case 3729: return "free_content";
    case 3722: return "buy_content";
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
    case -1011:
        AboutBox(this, 0);
        return true;
    case -1012:
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        return true;
    case -1016:
        if (fMainLayer && fMainLayer->fCurView)
            fMainLayer->fCurView->HandleMessage(message);
        return true;
    case 3720:
    case 3732:
        OpenManual(what == 3732);
        return true;
    case 3726:
        ShowWelcomeWindow();
        return true;
    case 3735:
        ShowAutosaveFiles();
        return true;
    default:
        return false;
    }
}

// The manual in the interface language, else the English one; a missing
// English manual is the desktop's to report.
void ZavoWnd::OpenManual(bool tutorial)
{
    if (!PF_App::gApp)
        return;
    const ManualNames& names = tutorial ? kTutorialManual : kUsersManual;
    PF_Path folder;
    std::unique_ptr<PF_PathList> folders(PF_App::gApp->FactorySupportDirs("Manuals", "zad"));
    if (folders && folders->Count() > 0)
        folder = PF_Path((*folders)[0]);
    PF_Path path = folder;
    path.Append(PF_App::gApp->LocaleEnglishName());
    path.Append(AppText(names.localised));
    if (!path.FileExists()) {
        path = folder;
        path.Append("English");
        path.Append(names.english);
    }
    DesktopRequests::OpenPath(path.Buffer());
}

void ZavoWnd::ShowAutosaveFiles()
{
    PF_Path folder = fAutosavePath.Parent();
    if (folder.IsEmpty())
        folder = fAutosaveDir;
    if (folder.IsEmpty())
        return;
    folder.Append("Backups");
    AutosaveBackups::CreatePrivateFolder(folder);
    DesktopRequests::RevealFile(folder.Buffer());
}
