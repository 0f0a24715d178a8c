/*
 * Lists the folders found inside the templates folder and lets the user choose one, with a preview
 * of its top level and a switch for a new project. Two layout views are built up front and one of
 * them is shown, depending on whether the template list is empty. A message that the folder
 * changed reloads the list and then refreshes the view, in that order, since the view, the menu
 * and the selection index are all derived from the list. The chosen path is remembered beside the
 * index, so a reload can find the same template at a new position. The result reaches the caller's
 * struct through UpdateData.
 */
#include "zavoworkspacedialog.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_documentformat.h"
#include "pf_dynamictext.h"
#include "pf_filelister.h"
#include "pf_font.h"
#include "previewinfo.h"
#include "previewlist.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_popupmenu.h"
#include "pf_space.h"
#include "pf_statictext.h"
#include "pf_table.h"
#include "pf_wnd.h"
#include "zavocommands.h"

#include <sys/stat.h>

#include <cstring>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// Null and empty paths answer false before stat sees them. Because stat follows symbolic links, a
// link to a folder counts as a folder.
bool IsFolder(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The order matters: updateView reads the loaded list and needs both views to exist. The notifier
// is asked last, with a path that workspacesFolder has already tried to create.
ZavoWorkspaceDialog::ZavoWorkspaceDialog(PF_Wnd* owner, WorkspaceChoice* choice)
    : PF_Dialog(AppText("/Dialogs/Workspace/Title=New Workspace"), owner), fChoice(choice)
{
    fWindowName = "NewWorkspaceDialog";
    loadWorkspaces();
    BuildEmptyView();
    BuildListView();
    updateView();
    PF_PathModifiedNotifier::sharedNotifier()->AddWatcher(this, kTemplatesChanged, nullptr,
                                                          workspacesFolder().Buffer());
}

ZavoWorkspaceDialog::~ZavoWorkspaceDialog()
{
    // The view in the dialog goes with the dialog's own views.
    delete (fCurrentView == fEmptyView ? fListView : fEmptyView);
    // Every watch of this dialog goes, whatever folder the content folder names
    // by now: one left behind would report to freed memory.
    PF_PathModifiedNotifier::sharedNotifier()->RemoveWatcher(this);
}

bool ZavoWorkspaceDialog::Run(PF_Wnd* owner, WorkspaceChoice& choice)
{
    return (new ZavoWorkspaceDialog(owner, &choice))->DoModal() == kOK;
}

PF_Path ZavoWorkspaceDialog::workspacesFolder() const
{
    // The root is asked for first, with null, so that no subfolder is requested or created when
    // there is no custom content folder.
    if (!PF_App::gApp || PF_App::gApp->UserSupportFilesFolder(nullptr).IsEmpty())
        return PF_Path();
    const PF_Path folder = PF_App::gApp->UserSupportFilesFolder("Workspace Templates");
    // A failed creation is not reported here; the path is returned all the same, so loadWorkspaces
    // tests the folder again before listing it.
    if (!IsFolder(folder.Buffer()))
        (void)folder.CreateDir(false, false);
    return folder;
}

void ZavoWorkspaceDialog::loadWorkspaces()
{
    // Cleared before the folder is tested: a folder that has vanished leaves an empty list, which
    // makes updateView show the empty view.
    fTemplates.clear();
    const PF_Path folder = workspacesFolder();
    if (!IsFolder(folder.Buffer()))
        return;
    PF_FileLister lister(folder.Buffer(), false);
    while (const char* name = lister.GetNextFile()) {
        PF_Path entry(folder);
        entry.Append(name);
        if (IsFolder(entry.Buffer()))
            fTemplates.push_back(entry);
    }
}

// --- Views ---

void ZavoWorkspaceDialog::BuildEmptyView()
{
    fEmptyView = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fEmptyView->AddChild(new PF_Space(400, 100));
    fEmptyView->AddChildWithOptions(new PF_DynamicText(AppText("/Dialogs/Workspace/NoWorkspaces=No workspaces were "
                                                               "found."),
                                                       0, TEXT_CENTER, kFollow, false, PF_App::gBoldLargeFont),
                                    ALIGN_CENTER, 0);
    fEmptyView->AddChild(new PF_Space(400, 20));
    fEmptyView->AddChildWithOptions(
        new PF_Button(AppText("/Dialogs/Workspace/RevealCustomContent=Reveal Workspaces Folder"), kReveal, 0, false,
                      kFollow),
        ALIGN_CENTER, 0);
    fEmptyView->AddChild(new PF_Space(400, 100));
    fEmptyView->PushH(ALIGN_RIGHT, 8);
    // This one button carries kCancel and serves as both default and cancel button while the empty
    // view is shown, so closing it never counts as OK in Run.
    fCloseButton = new PF_Button(AppText("/Dialogs/Workspace/Close=Close"), kCancel, 64, true, kFollow);
    fEmptyView->AddChildWithOptions(fCloseButton, ALIGN_RIGHT, 0);
    fEmptyView->Pop();
}

void ZavoWorkspaceDialog::BuildListView()
{
    fListView = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fListView->AddChild(new PF_Space(400, 20));
    auto* info = new PF_DynamicText(AppText("/Dialogs/Workspace/WorkspaceInfo=Workspaces provide a starting point for "
                                            "new projects and may contain any folders and files that are useful."),
                                    300, TEXT_LEFT, kFollow, true);
    info->fUsesCustomColor = true;
    info->fCustomColor = PF_ColorOps::DisabledText;
    if (PF_App::gRegularFont)
        info->SetShapeForced(300, 3 * PF_App::gRegularFont->LineToLineHeight());  // wrapped over three lines
    fListView->AddChild(info);
    fListView->PushH(ALIGN_LEFT, 8);
    fListView->AddChild(new PF_StaticText(AppText("/Dialogs/Workspace/Workspace=Workspace:"), TEXT_LEFT, kFollow));
    fWorkspacePopup = new PF_PopupMenu(200, true, kFollow, nullptr);
    fWorkspacePopup->SetMenu(new PF_Menu(AppText("/Dialogs/Workspace/Menu/Title=Workspace Templates")));
    fListView->AddChild(fWorkspacePopup);
    fListView->Pop();
    fListView->PushV(ALIGN_LEFT, 8);
    fListView->AddChild(
        new PF_StaticText(AppText("/Dialogs/Workspace/WorkspacePreview=Workspace Preview"), TEXT_LEFT, kFollow));
    fPreview = new PreviewList(PF_Point(20, 20), 0, kFollow);
    fPreview->SetShape(300, 200);
    fListView->AddChild(fPreview);
    fListView->Pop();
    fProjectBox = new PF_CheckBox(AppText("/Dialogs/Workspace/CreateProject=Create new project in workspace"),
                                  kProjectSwitch, kFollow);
    fListView->AddChild(fProjectBox);
    fListView->AddChild(new PF_Space(400, 20));
    AddStandardOKAndCancelButtons(fListView);
    // The call above sets the dialog's two button pointers. They are kept here because updateView
    // points them at the close button whenever the empty view is shown.
    fListOK = fDefaultButton;
    fListCancel = fCancelButton;
}

// The view taken out is not deleted, as it may be shown again; the destructor deletes whichever
// view is out at the end.
void ZavoWorkspaceDialog::ShowView(PF_LayoutView* view)
{
    if (fCurrentView)
        RemoveChild(fCurrentView);
    AddChild(view);
    fCurrentView = view;
}

void ZavoWorkspaceDialog::updateView()
{
    // Emptying the list leaves fChosenTemplate alone, so a template that disappears and comes back
    // is selected again.
    if (fTemplates.empty()) {
        if (fCurrentView != fEmptyView) {
            ShowView(fEmptyView);
            fDefaultButton = fCloseButton;
            fCancelButton = fCloseButton;
        }
    } else {
        if (fCurrentView != fListView) {
            ShowView(fListView);
            fDefaultButton = fListOK;
            fCancelButton = fListCancel;
        }
        ShowTemplatesKeepingTheChoice();
    }
    RelayoutWindow();
}

// The menu follows the template list on every reload; the chosen template
// stays chosen while it is still there, otherwise the first one is.
void ZavoWorkspaceDialog::ShowTemplatesKeepingTheChoice()
{
    const PF_Path chosen = fChosenTemplate;
    PF_Menu* menu = fWorkspacePopup->Menu();
    menu->RemoveAllItems();
    fSelection = 0;
    for (size_t i = 0; i < fTemplates.size(); ++i) {
        // The command number encodes the index: the third template gets 10003 + 2 = 10005, and
        // HandleMessage subtracts kFirstTemplate to get 2 back.
        menu->AddItem(fTemplates[i].Name().Buffer(), 0, kFirstTemplate + static_cast<int>(i), 0, nullptr);
        // Compared by path, since indexes shift: if a new folder is listed ahead of the chosen one
        // at index 1, the choice is found again at 2.
        if (std::strcmp(fTemplates[i].Buffer(), chosen.Buffer()) == 0)
            fSelection = static_cast<int>(i);
    }
    SelectTemplate(fSelection);
}

// The index must be valid for fTemplates, as it is not checked here; both callers make sure of it.
void ZavoWorkspaceDialog::SelectTemplate(int index)
{
    fSelection = index;
    fChosenTemplate = fTemplates[static_cast<size_t>(index)];
    fWorkspacePopup->Menu()->UncheckAll();
    fWorkspacePopup->Menu()->SetChecked(kFirstTemplate + index, true);
    fWorkspacePopup->RedrawWidget();
    displayHierarchy(index);
}

void ZavoWorkspaceDialog::displayHierarchy(int index)
{
    // The project switch passes fSelection unchecked, and that index can outlive the templates it
    // referred to.
    if (index < 0 || index >= static_cast<int>(fTemplates.size()))
        return;
    // The rows are dropped and added in one go: row by row, a template with
    // many entries would hold the window for as long as the square of their count.
    fPreview->DisposeImageTextInfos();
    fPreview->Table()->ReloadData();
    fPreview->HoldRows(true);
    const PF_Path& folder = fTemplates[static_cast<size_t>(index)];
    PF_FileLister lister(folder.Buffer(), false);
    // One level is listed: a subfolder gets a row, but its contents do not.
    while (const char* name = lister.GetNextFile()) {
        PF_Path entry(folder);
        entry.Append(name);
        if (auto* row = static_cast<PreviewInfo*>(fPreview->AddItem(name, false))) {
            row->fIsFile = !IsFolder(entry.Buffer());
            row->fPath = entry;
        }
    }
    // This row stands for a document that does not exist yet, named after the template folder plus
    // the extension, so it gets no path.
    if (fProjectBox->Value()) {
        const PF_String document = folder.Name() + PF_DocumentFormat::FileExtensionForType(1, true);
        if (auto* row = static_cast<PreviewInfo*>(fPreview->AddItem(document.Buffer(), false)))
            row->fIsFile = true;
    }
    fPreview->HoldRows(false);
    fPreview->Table()->ReloadData();
    fPreview->RedrawWidget();
}

// --- Data and messages ---

void ZavoWorkspaceDialog::UpdateData(bool toData)
{
    // Nothing is done in the other direction, because the constructor has already filled the
    // controls.
    if (!toData || !fChoice)
        return;
    // With no templates the caller's path stays as it was, though createProject is still written.
    if (fSelection >= 0 && fSelection < static_cast<int>(fTemplates.size()))
        fChoice->templatePath = fTemplates[static_cast<size_t>(fSelection)];
    fChoice->createProject = fProjectBox->Value();
}

void ZavoWorkspaceDialog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // Template commands are open-ended upwards, so kFirstTemplate must stay the highest value of
    // the enum. With three menu items, 10005 selects index 2, while 10006 gives 3 and falls
    // through to the base class.
    const int item = what >= kFirstTemplate ? what - kFirstTemplate : -1;
    if (item >= 0 && item < fWorkspacePopup->Menu()->CountItems()) {
        // The menu is refilled only while templates exist, so it can hold more items than the
        // list; a command for such an item is dropped.
        if (item < static_cast<int>(fTemplates.size()))
            SelectTemplate(item);
    } else if (what == kTemplatesChanged) {
        loadWorkspaces();
        updateView();
    } else if (what == kProjectSwitch) {
        displayHierarchy(fSelection);
    } else if (what == kReveal) {
        if (PF_Wnd* owner = OwnerOfDialog())
            owner->SendMessage(MainCommand::kFileOpenContentFolder);
    } else {
        PF_Dialog::HandleMessage(message);
    }
}
