// ZavoWnd: the File commands that act on the current document as a whole:
// its project settings, its file shown in the file browser, its media read
// again, and its comments and tags removed.
#include "zavownd.h"

#include "apptext.h"
#include "desktoprequests.h"
#include "grouplayer.h"
#include "modalwindows.h"
#include "pf_beep.h"
#include "pf_message.h"
#include "pf_smartalert.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kOK = -1007;

std::string WithName(const char* text, const char* name)
{
    std::string result = text;
    if (const size_t at = result.find("%s"); at != std::string::npos)
        result.replace(at, 2, name);
    return result;
}

void TellDocumentNotRevealed(PF_Wnd* parent)
{
    PF_SmartAlert::QuickAlert(parent,
                              AppText("/Windows/Main/DocumentNotRevealedBecauseFileNotFound=The document could not be "
                                      "revealed because the file was not found."),
                              PF_ALERT_WARNING, nullptr, nullptr, nullptr);
}

}  // namespace

bool ZavoWnd::HandleProjectCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case MainCommand::kFileProjectSettings:
        ProjectSettingsCommand();
        return true;
    case MainCommand::kFileShowInFinder:
        ShowInFolderCommand();
        return true;
    case MainCommand::kFileRefreshMedia:
        RefreshMediaCommand();
        return true;
    case MainCommand::kFileRemoveCommentsAndTags:
        RemoveCommentsAndTagsCommand();
        return true;
    default:
        return false;
    }
}

// A close asked for meanwhile waited for the dialog and for this hold: it
// follows once both have ended.
int ZavoWnd::AskHoldingDocuments(const std::function<int()>& ask)
{
    ++fBusy;
    const int answer = ask();
    --fBusy;
    if (fBusy == 0 && !fDeferredRequests.empty())
        WhenNoModalRunIsUp(this, [this] { DoDeferredDocumentRequests(); });
    return answer;
}

int ZavoWnd::RunHoldingDocuments(const std::function<int()>& run)
{
    const int answer = AskHoldingDocuments(run);
    OpenDeferredFiles();
    return answer;
}

// A cancelled dialog still redraws: the dialog may have shown its changes
// on the document while it ran.
void ZavoWnd::ProjectSettingsCommand()
{
    if (!fDoc || !fParts.projectSettings)
        return;
    ZavoDoc* doc = fDoc;
    const int code = AskHoldingDocuments([&] { return fParts.projectSettings(this, doc); });
    if (code == kOK && fTimelineWnd)
        fTimelineWnd->SetDoc(doc, false);
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRefreshMainLayer);
    OpenDeferredFiles();
}

// An unsaved document, or one whose file went, cannot be shown. Without a
// file manager on the bus the desktop's opener tells only later that it
// found nothing to show the folder with; that alert has no parent, since the
// window may have closed meanwhile.
void ZavoWnd::ShowInFolderCommand()
{
    if (!fDoc)
        return;
    auto returned = std::make_shared<bool>(false);
    const bool shown = fDoc->Path().FileExists() && DesktopRequests::RevealFile(fDoc->Path().Buffer(), [returned] {
                           if (*returned)
                               TellDocumentNotRevealed(nullptr);
                       });
    *returned = true;
    if (!shown)
        TellDocumentNotRevealed(this);
}

void ZavoWnd::RefreshMediaCommand()
{
    if (!fDoc)
        return;
    TakeAllMedia(fDoc);
    SendMessage(AppMessage::kRedrawViews);
    OpenDeferredFiles();  // handed over, or a quit asked for, while the media decoded
}

// No undo step: the alert says the removal cannot be undone.
void ZavoWnd::RemoveCommentsAndTagsCommand()
{
    if (!fDoc) {
        PF_Beep();
        return;
    }
    enum { kRemoveAll, kCancel, kRemoveComments, kRemoveTags };
    PF_SmartAlert alert;
    alert.fMessageText = WithName(AppText("/Windows/Main/ConfirmStripCommentsAndTags=Are you sure you want to remove "
                                          "comments and tags from the document: %s?"),
                                  fDoc->Name().Buffer())
                             .c_str();
    alert.fExplanation = AppText("/Windows/Main/ThisActionIsNotUndoable=Warning: This action is not Undoable.");
    alert.fButton1 = AppText("/Windows/Main/RemoveAll=Remove All");
    alert.fButton2 = AppText("/Strings/Cancel=Cancel");
    alert.fButton3 = AppText("/Windows/Main/RemoveComments=Remove Comments");
    alert.fButton4 = AppText("/Windows/Main/RemoveTags=Remove Tags");
    alert.fDefaultIndex = -1;
    alert.fCancelIndex = kCancel;
    const int choice = AskHoldingDocuments([&] { return alert.DoAlert(this); });
    switch (choice) {
    case kRemoveAll:
        fDoc->StripUserTags();
        fDoc->StripUserComments();
        break;
    case kRemoveComments:
        fDoc->StripUserComments();
        break;
    case kRemoveTags:
        fDoc->StripUserTags();
        break;
    default:
        OpenDeferredFiles();
        return;
    }
    // The layers panel shows and filters layers by their tags and comments.
    SendMessage(AppMessage::kRefreshPanels);
    OpenDeferredFiles();
}
