/*
 * Fills a ZavoWndParts with the callables that supply panels, dialogs and the script installer.
 * The panel makers return objects created with new, typed as the panel interfaces, so a caller
 * handles them without the concrete classes. The dialog entries run their dialog when called and
 * hand back an int result.
 */
#include "zavowndparts.h"

#include "grouplayerselectionwindow.h"
#include "layerwnd.h"
#include "librarydockingview.h"
#include "pf_path.h"
#include "projdlog.h"
#include "scriptinstaller.h"
#include "zavoworkspacedialog.h"
#include "zavownd.h"

namespace {

constexpr int kOK = -1007;
constexpr int kCancel = -1008;

// Turns the dialog's yes or no into a command code: true gives -1007 and false -1008, so a closed
// dialog reads as cancelled.
int RunWorkspaceDialog(ZavoWnd* window, WorkspaceChoice& choice)
{
    return ZavoWorkspaceDialog::Run(window, choice) ? kOK : kCancel;
}

}  // namespace

// The panels and dialogs of the other parts join here as they are linked in.
ZavoWndParts DefaultWndParts()
{
    ZavoWndParts parts;
    parts.layers = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoLayersPanel* { return new LayerWnd(window, doc); };
    parts.switchSelection = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoSwitchPanel* {
        return new GroupLayerSelectionWindow(window, doc);
    };
    parts.library = [](ZavoWnd* window, ZavoDoc* doc, const LibraryPanelSetup& setup) -> ZavoLibraryPanel* {
        return new LibraryDockingView(window, doc, setup);
    };
    parts.projectSettings = [](ZavoWnd* window, ZavoDoc* doc) { return ProjDlog::Run(doc, window); };
    parts.workspaceDialog = RunWorkspaceDialog;
    parts.installScript = [](const char* packageFolder, bool overwrite) {
        PF_Path package(packageFolder);
        return ScriptInstaller::InstallScript(package, overwrite);
    };
    return parts;
}
