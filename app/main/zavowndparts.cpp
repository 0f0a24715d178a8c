#include "zavowndparts.h"

#include "actionwnd.h"
#include "grouplayerselectionwindow.h"
#include "layerdlog.h"
#include "layerwnd.h"
#include "pf_path.h"
#include "prefsdlog.h"
#include "projdlog.h"
#include "scriptinstaller.h"
#include "stylewnd.h"
#include "zavoworkspacedialog.h"
#include "zavownd.h"

namespace {

constexpr int kOK = -1007;
constexpr int kCancel = -1008;

int RunWorkspaceDialog(ZavoWnd* window, WorkspaceChoice& choice)
{
    return ZavoWorkspaceDialog::Run(window, choice) ? kOK : kCancel;
}

}  // namespace

// The panels and dialogs of the other parts join here as they are linked in.
ZavoWndParts DefaultWndParts()
{
    ZavoWndParts parts;
    LayerWnd::sOpenLayerSettings = &LayerDlog::OpenFromPanel;
    PrefsDlog::sLayersPanelFollowsPrefs = &LayerWnd::FollowPrefsInOpenPanels;
    parts.layers = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoLayersPanel* { return new LayerWnd(window, doc); };
    parts.actions = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoPanel* { return new ActionWnd(window, doc); };
    parts.style = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoPanel* { return new StyleWnd(window, doc); };
    parts.switchSelection = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoSwitchPanel* {
        return new GroupLayerSelectionWindow(window, doc);
    };
    parts.projectSettings = [](ZavoWnd* window, ZavoDoc* doc) { return ProjDlog::Run(doc, window); };
    parts.workspaceDialog = RunWorkspaceDialog;
    parts.installScript = [](const char* packageFolder, bool overwrite) {
        PF_Path package(packageFolder);
        return ScriptInstaller::InstallScript(package, overwrite);
    };
    return parts;
}
