#include "zavowndparts.h"

#include "grouplayerselectionwindow.h"
#include "layerwnd.h"
#include "pf_message.h"
#include "pf_path.h"
#include "projdlog.h"
#include "scriptinstaller.h"
#include "zavoworkspacedialog.h"
#include "zavownd.h"

namespace {

constexpr int kOK = -1007;
constexpr int kCancel = -1008;

// The switch selection window as the document window opens and closes it.
class SwitchSelectionPanel : public GroupLayerSelectionWindow, public ZavoSwitchPanel {
public:
    SwitchSelectionPanel(PF_Wnd* owner, ZavoDoc* doc) : GroupLayerSelectionWindow(owner, doc) {}
    void SetDoc(ZavoDoc* doc, bool) override { GroupLayerSelectionWindow::SetDoc(doc); }
    void Refresh(int command) override
    {
        PF_Message message(command);
        HandleMessage(&message);
    }
    void Close() override { Discard(); }
    PF_View* View() override { return this; }
    void UpdateLayer(ZavoDoc* doc) override { GroupLayerSelectionWindow::UpdateLayer(doc); }
    void UpdatePreviewFromTimeline(ZavoDoc* doc) override { GroupLayerSelectionWindow::UpdatePreviewFromTimeline(doc); }
};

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
        return new SwitchSelectionPanel(window, doc);
    };
    parts.projectSettings = [](ZavoWnd* window, ZavoDoc* doc) { return ProjDlog::Run(doc, window); };
    parts.workspaceDialog = RunWorkspaceDialog;
    parts.installScript = [](const char* packageFolder, bool overwrite) {
        PF_Path package(packageFolder);
        return ScriptInstaller::InstallScript(package, overwrite);
    };
    return parts;
}
