#include "zavowndparts.h"

#include "grouplayerselectionwindow.h"
#include "pf_message.h"
#include "pf_path.h"
#include "projdlog.h"
#include "scriptinstaller.h"
#include "zavoworkspacedialog.h"
#include "zavownd.h"

namespace {

constexpr int kOK = -1007;
constexpr int kCancel = -1006;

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

}  // namespace

// The panels and dialogs of the other parts join here as they are linked in.
ZavoWndParts DefaultWndParts()
{
    ZavoWndParts parts;
    parts.switchSelection = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoSwitchPanel* {
        return new SwitchSelectionPanel(window, doc);
    };
    parts.projectSettings = [](ZavoWnd* window, ZavoDoc* doc) {
        return ProjDlog::Run(doc, window);
    };
    parts.workspaceDialog = [](ZavoWnd* window, WorkspaceTemplateChoice& choice) {
        WorkspaceChoice chosen;
        chosen.createProject = choice.createProject;
        if (!ZavoWorkspaceDialog::Run(window, chosen))
            return kCancel;
        choice.templatePath = chosen.templatePath;
        choice.createProject = chosen.createProject;
        return kOK;
    };
    parts.installScript = [](const char* packageFolder, bool overwrite) {
        PF_Path package(packageFolder);
        return ScriptInstaller::InstallScript(package, overwrite);
    };
    return parts;
}
