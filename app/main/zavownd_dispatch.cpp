// ZavoWnd: the routing of every command identifier that reaches the window.
#include "zavownd.h"

#include "aboutscripts.h"
#include "mainlayer.h"
#include "pf_appdelegate.h"
#include "pf_app.h"
#include "pf_message.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavoglobals.h"
#include "zavopanel.h"

namespace {

bool Within(int what, int low, int high)
{
    return what >= low && what <= high;
}

// Identifiers the window swallows without any action.
bool IsDropped(int what)
{
    return what == 3162 || what == 3677 || what == 3385 || what == -100996;
}

// Identifiers that the Parts of the later panels, dialogs and commands handle:
// the File, Window and Help commands beyond new, close and the tabs, the
// autosave tick, file-change notices, the application menu and the document
// notifications.
bool IsLaterCommand(int what)
{
    if (Within(what, 3111, 3161) && what != 3112 && what != 3113)
        return !IsDropped(what);
    if (what == 1501 || what == 1502 || what == 1504 || what == 3200)
        return true;
    if (Within(what, 3597, 3599) || Within(what, 3670, 3692) || what == 3870 || what == 3805)
        return true;
    if (Within(what, 3720, 3736) || Within(what, 3760, 3772) || Within(what, 3800, 3804) || what == 3731)
        return true;
    if (Within(what, 3840, 3842))
        return true;
    if (what == -1011 || what == -1012 || what == -1016)
        return true;
    const int notices[] = {-100973, -100971, -100970, -100969, -100963, -100962, -100961, -100960, -100959};
    for (int notice : notices) {
        if (what == notice)
            return true;
    }
    return false;
}

}  // namespace

const std::vector<ToolScript*>& ZavoWnd::PaletteTools() const
{
    static const std::vector<ToolScript*> kNone;
    if (!fApp || !fApp->fScriptManager)
        return kNone;
    return ZavoGlobals::BeginnerMode ? fApp->fScriptManager->BeginnerPalette() : fApp->fScriptManager->Palette();
}

void ZavoWnd::PassToPanels(PF_Message* message)
{
    if (fCommandSink)
        fCommandSink->HandleMessage(message);
}

// The ranges first, then the single identifiers; what is left takes the
// default chain to the application.
void ZavoWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (Within(what, 10000, 10134)) {
        if (fTimelineWnd)
            fTimelineWnd->AddKey(what);
        return;
    }
    if (Within(what, 21400, 21599)) {
        const std::vector<ToolScript*>& tools = PaletteTools();
        const size_t index = static_cast<size_t>(what - 21400);
        ToolScript* tool = index < tools.size() ? tools[index] : nullptr;
        if (!tool || !fMainLayer)
            return;
        if (tool->fButton) {
            fMainLayer->HandleMessage(message);
            return;
        }
        fLastTool = tool;
        fMainLayer->ActivateTool(tool);
        return;
    }
    if (Within(what, -40000, -30000)) {
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        return;
    }
    if (Within(what, 3175, 3199)) {
        const int index = what - 3175;
        if (index < fRecentFiles.Count() && fRecentFiles[index][0] != '\0')
            OpenFile(fRecentFiles[index], false);
        return;
    }
    if (IsDropped(what) || HandleInternalMessage(message))
        return;
    switch (what) {
    case 3110:
        OnFileNew();
        return;
    case 3111:
        // A file named by the system or another process; the open panel is the File commands' part.
        if (message->HasKey("path")) {
            OpenFile(message->GetString("path").Buffer(), false);
            return;
        }
        break;
    case 3112:
        OnFileClose();
        return;
    case 3113:
        while (fDoc && OnFileClose()) {
        }
        return;
    case -1010:
        PF_PostQuitRequest();  // the one quit path: every document is asked first
        return;
    case 3721:
        if (fApp && fApp->fScriptManager)
            AboutScripts::Run(*fApp->fScriptManager, this);
        return;
    default:
        break;
    }
    if (IsLaterCommand(what)) {
        PassToPanels(message);
        return;
    }
    PF_Wnd::HandleMessage(message);
}
