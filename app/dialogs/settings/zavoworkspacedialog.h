#pragma once
#include "pf_dialog.h"
#include "pf_path.h"  // held by value
#include "workspacechoice.h"

#include <vector>

class PF_Button;
class PF_CheckBox;
class PF_LayoutView;
class PF_PopupMenu;
class PreviewList;

// Picks one of the workspace templates (the folders inside "Workspace
// Templates" of the custom content folder), previews what it brings and asks
// whether a project should be made in it. Follows the templates folder while
// open. Copies nothing: the main window does that after OK.
class ZavoWorkspaceDialog : public PF_Dialog {
public:
    enum : int {
        kTemplatesChanged = 10000,
        kProjectSwitch = 10001,
        kReveal = 10002,
        kFirstTemplate = 10003,
    };

    ZavoWorkspaceDialog(PF_Wnd* owner, WorkspaceChoice* choice);  // choice: the caller's
    ~ZavoWorkspaceDialog() override;

    // The entry the main window calls: true when OK filled `choice`.
    static bool Run(PF_Wnd* owner, WorkspaceChoice& choice);

    // The templates folder, made when it is missing; empty without a custom content folder.
    PF_Path workspacesFolder() const;
    void loadWorkspaces();
    void updateView();
    void displayHierarchy(int index);

    void UpdateData(bool toData) override;
    void HandleMessage(PF_Message* message) override;

    // What tests read.
    bool ShowsTemplates() const { return fCurrentView && fCurrentView == fListView; }
    bool ShowsEmptyView() const { return fCurrentView && fCurrentView == fEmptyView; }
    const std::vector<PF_Path>& Templates() const { return fTemplates; }
    int Selection() const { return fSelection; }
    PF_PopupMenu* WorkspacePopup() const { return fWorkspacePopup; }
    PF_CheckBox* ProjectBox() const { return fProjectBox; }
    PreviewList* Preview() const { return fPreview; }

private:
    void BuildEmptyView();
    void BuildListView();
    void ShowView(PF_LayoutView* view);
    void ShowTemplatesKeepingTheChoice();
    void SelectTemplate(int index);

    WorkspaceChoice* fChoice;  // not owned
    PF_LayoutView* fCurrentView = nullptr;
    PF_LayoutView* fEmptyView = nullptr;  // owned while not shown
    PF_LayoutView* fListView = nullptr;   // owned while not shown
    PF_Button* fCloseButton = nullptr;
    PF_Button* fListOK = nullptr;
    PF_Button* fListCancel = nullptr;
    PF_PopupMenu* fWorkspacePopup = nullptr;
    PF_CheckBox* fProjectBox = nullptr;
    PreviewList* fPreview = nullptr;
    std::vector<PF_Path> fTemplates;
    int fSelection = 0;
    PF_Path fChosenTemplate;
};
