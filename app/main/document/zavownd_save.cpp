// ZavoWnd: saving the current document (to its file or through Save As) and
// closing it with the save question.
#include "zavownd.h"

#include "apptext.h"
#include "m_shape.h"
#include "mainlayer.h"
#include "pf_alert.h"
#include "pf_baseimage.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kSaveAnswer = 0;
constexpr int kCancelAnswer = 2;

// The file watcher takes no notice of the window's own writes of `path`.
class WatchPause {
public:
    explicit WatchPause(const PF_Path& path) : fPath(path)
    {
        if (!fPath.IsEmpty())
            PF_PathModifiedNotifier::sharedNotifier()->AddPathAppModified(fPath.Buffer());
    }
    ~WatchPause()
    {
        if (!fPath.IsEmpty())
            PF_PathModifiedNotifier::sharedNotifier()->RemovePathAppModified(fPath.Buffer());
    }
    WatchPause(const WatchPause&) = delete;
    WatchPause& operator=(const WatchPause&) = delete;

private:
    PF_Path fPath;
};

}  // namespace

std::unique_ptr<PF_BaseImage> ZavoWnd::CanvasThumbnail() const
{
    ZavoView* view = fMainLayer ? fMainLayer->fViews[0] : nullptr;
    if (!view)
        return nullptr;
    auto picture = std::make_unique<PF_BaseImage>();
    view->CapturePixels(*picture, false);
    if (!picture->HasPixels())
        return nullptr;
    return picture;
}

bool ZavoWnd::OnFileSave(bool saveAs)
{
    ZavoDoc* doc = fDoc;
    if (!doc)
        return false;
    const std::unique_ptr<PF_BaseImage> thumbnail = CanvasThumbnail();
    SaveDocumentViewState(false);
    ZavoDocController* controller = ZavoDocController::sharedController();
    PF_Error* rawError = nullptr;
    bool saved = false;
    ++fBusy;
    if (saveAs || doc->Path().IsEmpty()) {
        saved = controller->saveAs(doc, this, "", thumbnail.get(), &rawError) && !rawError;
    } else {
        const WatchPause pause(doc->Path());
        saved = controller->saveDocument(doc, this, doc->Path().Buffer(),
                                         PF_DocumentFormat::TypeForPath(doc->Path().Buffer()), "", thumbnail != nullptr,
                                         thumbnail.get(), 0, false, &rawError);
    }
    const std::unique_ptr<PF_Error> error(rawError);
    // Only a cancelled panel is silent; every other failure is reported, with
    // or without an error record.
    const bool cancelled = error && error->Code() == ZavoDocController::kErrCancelled;
    if (saved || cancelled) {
        ZavoGlobals::LastSavedDocument = doc->Path();
        fLastDocPath = doc->Path();
        AddToRecentFiles(doc->Path().Buffer());
        UpdateDocumentTitle(doc);
        SetApplicationTitle(doc->Name().Buffer());
        if (saved && fMainLayer)
            fMainLayer->RenameDocumentEntry(doc);
        if (saved)
            FollowSavedName();
        SendMessage(AppMessage::kRedrawViews);
    } else {
        // A file handed over while the failure is shown opens after it, not
        // under the alert about another document.
        ShowFailedSaveAlert(error.get());
    }
    --fBusy;
    OpenDeferredFiles();
    return saved;
}

// The autosave copy is named after the document: saved under a new name, the
// document's next copy takes it. The saved file supersedes every copy taken
// before, which a recovery would otherwise offer, with the document's path,
// over the newer file; the next change is autosaved afresh.
void ZavoWnd::FollowSavedName()
{
    const PF_Path previous = fAutosavePath;
    UpdateAutosavePath();
    WaitForAutosave();
    DeleteAutosaveCopy(previous);
    if (!(previous == fAutosavePath))
        DeleteAutosaveCopy(fAutosavePath);
    fAutosavedDocID = PF_String();
}

// The copy's metadata file is named as the library names one, after the copy
// without its extension, as start-up's clean-up of the folder expects.
void ZavoWnd::DeleteAutosaveCopy(const PF_Path& file)
{
    if (file.IsEmpty())
        return;
    PF_Path metadata = file.Parent();
    metadata.Append((file.BaseName() + ".xmp").Buffer());
    (void)file.DeleteFile();
    (void)metadata.DeleteFile();
}

// A document too large to save or past what a file may hold, or a name too
// long, would fail the same way anywhere: the alert names that cause, not the
// disk. Otherwise the record's detail, when there is one, names the file and
// the system's reason (a full disk, say).
void ZavoWnd::ShowFailedSaveAlert(const PF_Error* error)
{
    const bool knownCause = error && (error->Code() == ZavoDocController::kErrTooLargeToSave ||
                                      error->Code() == ZavoDocController::kErrNameTooLong ||
                                      error->Code() == ZavoDocController::kErrWouldNotReopen);
    const bool withDetail = error && !knownCause && !error->Detail().IsEmpty();
    PF_DoAlert(this, 1, AppText("/Windows/Main/FailedSave1=The document wasn't saved properly."),
               knownCause ? error->Reason().Buffer()
                        : AppText("/Windows/Main/FailedSave2=The file may be marked read-only, or you may be trying "
                                  "to save to a read-only disk."),
               withDetail ? error->Detail().Buffer() : nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
}

// A file written beside the document's own save, by the same alert.
void ZavoWnd::ShowFailedSaveAlert(const PF_Path& path, const PF_Error* failure)
{
    PF_Error* rawError = nullptr;
    ZavoDocController::sharedController()->SetFailedSaveError(&rawError, path.Buffer(), failure);
    const std::unique_ptr<PF_Error> error(rawError);
    ShowFailedSaveAlert(error.get());
}

// Answers whether the document may go: saved, or the user said not to.
bool ZavoWnd::AskToSave(ZavoDoc* doc)
{
    if (!doc->fDirty)
        return true;
    PF_String message(AppText("/Windows/Main/SaveChangesToDocumentName=Save changes to the document %s?"));
    PF_String quoted("\"");
    quoted += doc->Name();
    quoted += "\"";
    message.ReplaceString("%s", quoted.Buffer());
    const int answer = PF_DoAlert(this, 2, message.Buffer(), nullptr, nullptr, AppText("/Strings/Save=Save"),
                                  AppText("/Strings/DontSave=Don't Save"), AppText("/Strings/Cancel=Cancel"));
    if (answer == kCancelAnswer || answer < 0)
        return false;
    if (answer != kSaveAnswer)
        return true;
    OnFileSave(false);
    return !doc->fDirty;
}

bool ZavoWnd::OnFileClose()
{
    const int index = fCurDocIndex;
    int tabPosition = -1;
    if (fDocumentTabWnd && fDoc)
        tabPosition = fDocumentTabWnd->TabShowing(fDocumentTabWnd->DocumentPosition(fDoc));
    StopPlayback();
    if (!ConfirmClose()) {
        OpenDeferredFiles();
        return false;
    }
    WaitForAutosave();
    if (fDoc) {
        PF_PathModifiedNotifier::sharedNotifier()->RemoveWatcher(this, 1504, fDoc, nullptr, false);
        if (const int recent = fRecentFiles.IndexOf(fDoc->Path().Buffer()); recent >= 0 && fRecentAccess[recent])
            fRecentAccess[recent]->RemoveUser();
    }
    SetApplicationTitle("");
    // The layer settings dialog does not follow the next document: it goes.
    if (fLayerWnd)
        fLayerWnd->CloseLayerSettings();
    UnbindDocument();
    if (fMainLayer) {
        fMainLayer->ActivateTool(nullptr);
        fMainLayer->OnFileClose();
    }
    DeleteAutosaveCopy(fAutosavePath);
    fAutosavePath = PF_Path();
    if (index >= 0 && index < DocumentCount()) {
        RenumberAutosaves(index);
        RemoveDocument(index);
    }
    if (M_Shape* shape = ZavoGlobals::NewShapeProperties) {
        shape->fInheritedStyleName = PF_String();
        shape->fInheritedStyleName2 = PF_String();
        shape->fInheritedStyle = nullptr;
        shape->fInheritedStyle2 = nullptr;
    }
    fDoc = nullptr;
    ClearRenderWndState();
    fCurDocIndex = -1;
    if (index >= 0 && DocumentCount() > 0) {
        int next = std::min(index, DocumentCount() - 1);
        // The tab that moved into the closed one's place, or the one left of
        // it when it was the last, names the document to show.
        if (fDocumentTabWnd && tabPosition >= 0)
            next = std::max(0, fDocumentTabWnd->KeyAtPosition(std::min(tabPosition, DocumentCount() - 1)));
        OnFileActivate(next, false);
        OpenDeferredFiles();
        return true;
    }
    ClosePanel(fAudioRecordingWnd);
    OpenDeferredFiles();
    return true;
}

// While the save question and the save it may start are up, a file handed
// over waits: opened then, it would become the current document and the
// close would go on with it.
bool ZavoWnd::ConfirmClose()
{
    if (!fDoc)
        return true;
    ++fBusy;
    const bool confirmed = AskToSave(fDoc);
    --fBusy;
    return confirmed;
}

// The numbered autosave files of the documents behind the closed one move
// down by one number, as their documents do. They are named as every
// autosave is, whatever form documents are saved in.
void ZavoWnd::RenumberAutosaves(int closedIndex)
{
    const PF_String extension = AutosaveExtension();
    const PF_Path folder = OwnAutosaveFolder();
    for (int v = closedIndex + 1; !folder.IsEmpty() && v < DocumentCount(); ++v) {
        PF_Path file(folder);
        file.Append(("Autosave" + std::to_string(v + 1) + extension.Buffer()).c_str());
        if (!file.FileExists())
            continue;
        PF_Path lower(folder);
        lower.Append(("Autosave" + std::to_string(v) + extension.Buffer()).c_str());
        // The first lower number is the closed document's own, whose file goes.
        lower.DeleteFile();
        (void)file.RenameFile(lower.Name().Buffer());
    }
}
