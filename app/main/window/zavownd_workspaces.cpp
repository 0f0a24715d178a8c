// ZavoWnd: the custom content folder shown in the file browser, and new
// workspaces copied from its "Workspace Templates", optionally with a new
// project inside that is then opened.
#include "zavownd.h"

#include "apptext.h"
#include "commandlinebase.h"
#include "desktoprequests.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_fileop.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_savedialog.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr int kOK = -1007;
constexpr PF_DocumentFormatType kProjectType = 1;

// A workspace copied to ".../Comic" holds its project as "Comic/Comic.zavo".
PF_Path ProjectPathIn(const PF_Path& workspace)
{
    PF_Path project = workspace;
    project.Append(workspace.Name().Buffer());
    project.AddExtension(PF_DocumentFormat::FileExtensionForType(kProjectType, false).Buffer());
    return project;
}

// Whether `place` is `folder` or lies inside it, links resolved: a copy of a
// folder into itself would find its own copy among what it copies, and copy
// that again, until the disk is full.
bool IsWithin(const PF_Path& place, const PF_Path& folder)
{
    if (folder.IsEmpty())
        return false;
    std::error_code failed;
    const std::filesystem::path inside = std::filesystem::weakly_canonical(place.Buffer(), failed);
    if (failed)
        return false;
    const std::filesystem::path outside = std::filesystem::weakly_canonical(folder.Buffer(), failed);
    if (failed)
        return false;
    const auto [rest, end] = std::mismatch(outside.begin(), outside.end(), inside.begin(), inside.end());
    return rest == outside.end();
}

// Anything at the path, a link too, even one that names nothing: a template
// may bring its project, and the chosen folder may hold one already. That
// document is opened as it is, never saved over with an empty one, nor
// written through a link to a file outside the workspace.
bool IsTaken(const PF_Path& path)
{
    struct stat status;
    return lstat(path.Buffer(), &status) == 0;
}

}  // namespace

bool ZavoWnd::HandleWorkspaceCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case MainCommand::kFileOpenContentFolder:
        OpenContentFolderCommand();
        return true;
    case MainCommand::kFileNewWorkspace:
        NewWorkspaceCommand();
        return true;
    default:
        return false;
    }
}

void ZavoWnd::OpenContentFolderCommand()
{
    const PF_Path folder = PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder(nullptr) : PF_Path();
    if (CommandLineBase::IsFolder(folder.Buffer()))
        DesktopRequests::OpenPath(folder.Buffer());
}

// A failed copy or project save is reported; a copy that failed part way
// may leave part of the workspace behind. A project already at the
// project's path is opened in place of a new one.
void ZavoWnd::NewWorkspaceCommand()
{
    WorkspaceChoice choice;
    if (!fParts.workspaceDialog || fParts.workspaceDialog(this, choice) != kOK)
        return;
    std::unique_ptr<PF_SaveDialog> panel(PF_SaveDialog::saveDialog());
    panel->fFileName = choice.templatePath.Name();
    if (!panel->runModal() || panel->fChosenPath.IsEmpty())
        return;
    const PF_Path workspace(panel->fChosenPath.Buffer());
    const PF_String notCreated = AppText("/Windows/Main/WorkspaceNotCreated=The workspace could not be created.");
    if (IsWithin(workspace, choice.templatePath)) {
        PF_DoAlert(this, 1, notCreated.Buffer(), workspace.Buffer(),
                   AppText("/Windows/Main/WorkspaceInsideTemplate=A workspace cannot be placed inside the template "
                           "it copies."),
                   AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    if (CopyWorkspace(choice.templatePath, workspace) && choice.createProject)
        OpenWorkspaceProject(workspace);
    // Files handed over and a quit asked for meanwhile follow the copy.
    OpenDeferredFiles();
}

// A template of many or large files copies behind the window's progress,
// whose Cancel ends the command quietly; what was copied by then stays.
bool ZavoWnd::CopyWorkspace(const PF_Path& workspaceTemplate, const PF_Path& workspace)
{
    std::atomic<bool> cancel{false};
    const int copied = RunBehindModalProgress(
        AppText("/Windows/Main/CreatingWorkspace=Creating workspace"), workspace.Buffer(),
        [&] { return PF_FileOp::CopyDirectory(workspaceTemplate.Buffer(), workspace.Buffer(), &cancel) ? 1 : 0; },
        &cancel);
    if (!copied && !cancel.load())
        PF_DoAlert(this, 1, AppText("/Windows/Main/WorkspaceNotCreated=The workspace could not be created."),
                   workspace.Buffer(), nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
    return copied != 0;
}

void ZavoWnd::OpenWorkspaceProject(const PF_Path& workspace)
{
    const PF_Path project = ProjectPathIn(workspace);
    if (!IsTaken(project) && !SaveNewProject(project))
        return;
    PF_Message open(PF_MessageId::kFileOpen);
    open.Set("path", project.Buffer());
    HandleMessage(&open);
}

bool ZavoWnd::SaveNewProject(const PF_Path& project)
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    doc->SetName(project.Name().Buffer());
    InitializeNewDocument(doc.get());
    PF_Error* rawError = nullptr;
    if (doc->Save(project.Buffer(), kProjectType, {.comment = ""}, &rawError) != 0) {
        const std::unique_ptr<PF_Error> failure(rawError);
        PF_DoAlert(this, 1, AppText("/Windows/Main/ThisDocumentCouldNotBeSaved=This document could not be saved!"),
                   project.Buffer(), failure ? failure->Reason().Buffer() : nullptr, AppText("/Strings/OK=OK"), nullptr,
                   nullptr);
        return false;
    }
    return true;
}
