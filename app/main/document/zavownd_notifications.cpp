// ZavoWnd: requests about one particular open document (from its tab's menu
// or the document model): the document becomes current, then the request is
// carried out as its menu command would.
#include "zavownd.h"

#include "modalwindows.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_stringlist.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavomessageids.h"
#include "zavopanel.h"

#include <algorithm>

namespace {

// The command each request carries out once its document is current; 0: none.
int CommandOf(int notice)
{
    switch (notice) {
    case MainCommand::kRequestRevert:
        return MainCommand::kFileRevert;
    case MainCommand::kRequestExportAnimation:
        return MainCommand::kFileExportAnimation;
    case MainCommand::kRequestExportAnimationAgain:
        return MainCommand::kFileExportAnimationWithPreviousSettings;
    case MainCommand::kRequestQueueExport:
        return MainCommand::kQueueExportPaths;
    case MainCommand::kRequestBatchExport:
        return MainCommand::kBatchExportPaths;
    default:
        return 0;
    }
}

bool UsesMedia(ZavoDoc& doc, const char* path)
{
    PF_StringList used;
    doc.GetAllMediaUsed(&used);
    return used.Contains(path);
}

}  // namespace

bool ZavoWnd::MakeCurrent(ZavoDoc* doc)
{
    if (doc == fDoc)
        return doc != nullptr;
    const auto found = std::find_if(fDocs.begin(), fDocs.end(), [doc](const auto& d) { return d.get() == doc; });
    if (found != fDocs.end())
        OnFileActivate(static_cast<int>(found - fDocs.begin()), false);
    return fDoc == doc && doc;
}

bool ZavoWnd::HandleDocumentNotification(PF_Message* message)
{
    const int what = message->fWhat;
    if (what == ZavoMessageId::kLayerChanged) {
        // A layer changed outside any command (its picture file settled, say):
        // the current document's canvases and thumbnails show it.
        if (fDoc && message->HasKey("ZavoDoc") && message->GetPtr("ZavoDoc") == fDoc) {
            if (fLayerWnd)
                fLayerWnd->Refresh(AppMessage::kRefreshLayersPanel);
            SendMessage(AppMessage::kRedrawViews);
        }
        return true;
    }
    if (what != AppNotice::kDocumentActivated && what != AppNotice::kDocumentClosed &&
        what != MainCommand::kRequestSave && CommandOf(what) == 0 && what != ZavoMessageId::kMediaPathChanged)
        return false;
    if (!message->HasKey("ZavoDoc"))
        return true;
    auto* doc = static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc"));
    if (what == ZavoMessageId::kMediaPathChanged) {
        // A document that is not open here (one being read, or a copy) has no
        // watch: a watch kept for it would outlive it.
        PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
        if (!notifier->IsEnabled() || !IsOpenDocument(doc))
            return true;
        const PF_String original = message->GetString("OriginalPath");
        const PF_String moved = message->GetString("NewPath");
        // The document watches each of its files once, however many layers
        // show it: another layer may still show the file left.
        if (!original.IsEmpty() && !UsesMedia(*doc, original.Buffer()))
            notifier->RemoveWatcher(this, MainCommand::kWatchedFileChanged, doc, original.Buffer(), false);
        if (!moved.IsEmpty())
            notifier->AddWatcher(this, MainCommand::kWatchedFileChanged, doc, moved.Buffer());
        return true;
    }
    const int previous = fCurDocIndex;
    if (!MakeCurrent(doc))
        return true;
    if (what == AppNotice::kDocumentClosed) {
        const int closed = fCurDocIndex;
        const int count = DocumentCount();
        if (!OnFileClose())
            return true;
        // A file handed over while the close waited has just opened in front.
        if (DocumentCount() >= count)
            return true;
        const int back = closed <= previous ? previous - 1 : previous;
        if (back >= 0)
            OnFileActivate(back, false);
    } else if (what == MainCommand::kRequestSave) {
        OnFileSave(false);
    } else if (const int command = CommandOf(what); command != 0) {
        PF_Message request(command);
        HandleMessage(&request);
    }
    return true;
}

// A dialog, an alert or an open or save may work on the document: freed
// under it, it would go on in freed memory. A close or a revert asked for
// meanwhile from outside the run (the floating tabs, Close All) is done once
// the run has ended, with its save question, as the user asked for it.
bool ZavoWnd::DefersDocumentRequest(PF_Message* message)
{
    const int what = message->fWhat;
    if ((what != AppNotice::kDocumentClosed && what != MainCommand::kRequestRevert) || !message->HasKey("ZavoDoc"))
        return false;
    if (fBusy == 0 && !fDoingDeferredRequests && !ModalRunIsUp())
        return false;
    auto* doc = static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc"));
    const std::pair<int, ZavoDoc*> request(what, doc);
    if (IsOpenDocument(doc) &&
        std::find(fDeferredRequests.begin(), fDeferredRequests.end(), request) == fDeferredRequests.end())
        fDeferredRequests.push_back(request);
    WhenNoModalRunIsUp(this, [this] { DoDeferredDocumentRequests(); });
    return true;
}

// In the order asked; each may ask the user again, and what is asked for
// during that question joins the end of the list.
void ZavoWnd::DoDeferredDocumentRequests()
{
    if (fDoingDeferredRequests)
        return;
    fDoingDeferredRequests = true;
    while (!fDeferredRequests.empty() && fBusy == 0 && !ModalRunIsUp()) {
        const auto [what, doc] = fDeferredRequests.front();
        fDeferredRequests.erase(fDeferredRequests.begin());
        PF_Message request(what);
        request.SetPtr("ZavoDoc", doc);
        (void)HandleDocumentNotification(&request);
    }
    fDoingDeferredRequests = false;
}
