// ZavoWnd: new documents, the current document and closing.
#include "zavownd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "opendocuments.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoccontroller.h"
#include "zavodoccontrollerhost.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"
#include "zavoview.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kMaxPixelation = 1024;

// Ask before `doc` joins the list, or it would match itself.
bool SharesIdentifier(const std::vector<std::unique_ptr<ZavoDoc>>& docs, const ZavoDoc& doc)
{
    return std::any_of(docs.begin(), docs.end(),
                       [&doc](const auto& open) { return open->fDocUUID == doc.fDocUUID; });
}

}  // namespace

// An index outside the list gives null, so callers can pass one unchecked and test the result.
ZavoDoc* ZavoWnd::DocumentAt(int index) const
{
    return index >= 0 && index < DocumentCount() ? fDocs[static_cast<size_t>(index)].get() : nullptr;
}

// States are kept in step with the documents: the same index names both, so each addition or
// removal must change both lists.
OpenDocumentState* ZavoWnd::DocumentState(int index) const
{
    return index >= 0 && index < DocumentCount() ? fDocStates[static_cast<size_t>(index)].get() : nullptr;
}

// --- New documents ---

void ZavoWnd::OnFileNew()
{
    // The limit is tested before anything changes, so a refusal leaves the play and the current
    // document as they were.
    if (DocumentCount() >= kMaxDocuments) {
        PF_DoAlert(this, 1, AppText("/Windows/Main/CouldNotCreateNewDocument=A new document could not be created."),
                   AppText("/Windows/Main/MaximumDocumentsOpen=The maximum number of supported documents are open."),
                   nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    StopPlayback();  // the play's clock and timer belong to the document in front
    if (fDoc)
        SaveDocumentViewState(true);
    // Raised before the name is built, because UntitledDocumentName reads it to choose the number.
    ++fUntitledCount;
    auto doc = std::make_unique<ZavoDoc>();
    doc->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    fActivityWatch.Start();
    doc->SetName(UntitledDocumentName().Buffer());
    InitializeNewDocument(doc.get());
    // AddDocument takes over the raw pointer. The name and settings must be in place by now, since
    // the window title and the panels take them from the document.
    AddDocument(doc.release());
    fLastDocPath = PF_Path();
}

// Depth of field, 3D and depth sorting, antialiasing, grain and pixelation
// from the project settings.
void ZavoWnd::ApplyProjectRendering(ZavoDoc* doc)
{
    doc->fDepthOfField = ZavoGlobals::ProjDofEnabled;
    doc->fFocusDistance = ZavoGlobals::ProjDofDistance;
    doc->fFocusRange = ZavoGlobals::ProjDofRange;
    doc->fFocusBlur = ZavoGlobals::ProjDofBlur;
    doc->SetAllow3D(true);
    doc->fDepthSort = ZavoGlobals::ProjDepthSort;
    doc->FullDepthSort();
    doc->fDistanceSort = ZavoGlobals::ProjDistanceSort;
    doc->fAntialiasing = ZavoGlobals::ProjAntialiasing;
    doc->SetNoiseGrain(ZavoGlobals::ProjNoise);
    // A setting of -5 becomes 0 and one of 5000 becomes 1024.
    doc->fPixelation = std::clamp(ZavoGlobals::ProjPixelation, 0, kMaxPixelation);
}

void ZavoWnd::InitializeNewDocument(ZavoDoc* doc)
{
    ZavoGlobals::HoldProjectFrame();
    doc->SetShape(ZavoGlobals::ProjWidth, ZavoGlobals::ProjHeight);
    doc->SetFps(ZavoGlobals::ProjFPS);
    doc->SetStartFrame(ZavoGlobals::ProjStart);
    doc->SetEndFrame(ZavoGlobals::ProjEnd);
    doc->SetBackCol(ZavoGlobals::ProjBackCol);
    ApplyProjectRendering(doc);
    // The style may be absent; the document then goes without the three project render styles.
    if (ZavoRenderStyle* style = doc->GlobalRenderStyle()) {
        style->fFillStyle = ZavoGlobals::ProjRenderStyleFill;
        style->fLineStyle = ZavoGlobals::ProjRenderStyleLine;
        style->fLayerStyle = ZavoGlobals::ProjRenderStyleLayer;
    }
    auto* layer = new MeshLayer();
    layer->SetDoc(doc);
    doc->Root()->AddLayer(layer, true);
    doc->DepthSort();
    layer->SetCurFrame(doc->CurrentFrame(), false, kMuteHonoured);
    layer->SetDoc(doc);
    layer->SetName("Layer 1");
    const float height = static_cast<float>(ZavoGlobals::ProjHeight);
    // Both noise values shrink as the project grows taller: a height of 480 gives 0.0125 and 0.1,
    // a height of 960 half of each.
    layer->fNoiseAmp = 6.0f / height;
    layer->fNoiseScale = 48.0f / height;
    layer->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
    doc->SetSelLayer(layer, false, true);
}

// The base name, and once it is in use the base with the next number.
PF_String ZavoWnd::UntitledDocumentName()
{
    // Works together with OnFileNew, which adds one to the count first. With no such name open the
    // count returns to 0 and the bare base is used; the next call sees 1 and gives "base 2", the
    // one after it 2 and "base 3". An open document counts as using the base if its name merely
    // begins with it, and numbering restarts once none does.
    PF_String name = fUntitledName;
    bool inUse = false;
    for (const auto& doc : fDocs)
        inUse = inUse || doc->Name().BeginsWith(fUntitledName.Buffer());
    if (!inUse) {
        fUntitledCount = 0;
    } else if (fUntitledCount != 0) {
        name += " ";
        name += fUntitledCount + 1;
    }
    name += PF_DocumentFormat::FileExtensionForType(ZavoGlobals::ZavoDocumentFileFormat, true);
    return name;
}

// --- Joining, binding and switching ---

// A copy of an open document's file carries the same identifier, which names
// the autosave file: the newcomer takes a fresh one, so that neither copy's
// autosave overwrites or deletes the other's.
void ZavoWnd::AddDocument(ZavoDoc* doc)
{
    // This comes before UpdateAutosavePath, which must see the final identifier.
    if (SharesIdentifier(fDocs, *doc)) {
        std::unique_ptr<PF_String> fresh(PF_App::UUID_String());
        if (fresh)
            doc->fDocUUID = *fresh;
    }
    SetApplicationTitle(doc->Name().Buffer());
    // From here the list owns the document; the other holders get plain pointers that
    // RemoveDocument has to clear.
    fDocs.emplace_back(doc);
    OpenDocuments::Opened(doc);
    fDoc = doc;
    fCurDocIndex = DocumentCount() - 1;
    // The state goes in at the same index as its document, before anything below can look it up.
    fDocStates.push_back(std::make_unique<OpenDocumentState>());
    UpdateAutosavePath();
    if (fDocumentTabWnd) {
        fDocumentTabWnd->AddDocument(doc);
        // A document's position and its tab are separate numbers, as tabs can be moved, hence the
        // two lookups.
        const int position = fDocumentTabWnd->DocumentPosition(doc);
        fDocumentTabWnd->ActivateTab(fDocumentTabWnd->TabShowing(position));
    }
    if (fMainLayer)
        fMainLayer->HandleDocumentAdded(doc, DocumentCount());
    BindDocument(doc);
    if (fLibraryView)
        fLibraryView->DocumentAdded(doc, fDocStates.back()->fOpenTime);
    // The main layer opens the document once the panels are bound to it, and only then is the last
    // tool made active again for it.
    if (fMainLayer) {
        fMainLayer->OnFileOpen(doc);
        fMainLayer->ActivateTool(fLastTool);
    }
}

// Panels that do not exist are skipped. The casts give the braced list a single element type,
// which the loop needs.
void ZavoWnd::BindDocument(ZavoDoc* doc)
{
    for (ZavoPanel* panel : {static_cast<ZavoPanel*>(fLayerWnd), fToolWnd, static_cast<ZavoPanel*>(fTimelineWnd),
                             fStyleWnd, fActionWnd, fSwitchWnd, static_cast<ZavoPanel*>(fLibraryView)}) {
        if (panel)
            panel->SetDoc(doc, doc != nullptr);
    }
}

// Keep this list equal to the one in BindDocument: a panel left out here would go on pointing at a
// document that may be deleted.
void ZavoWnd::UnbindDocument()
{
    SetApplicationTitle("");
    for (ZavoPanel* panel : {static_cast<ZavoPanel*>(fLayerWnd), fToolWnd, static_cast<ZavoPanel*>(fTimelineWnd),
                             fStyleWnd, fActionWnd, fSwitchWnd, static_cast<ZavoPanel*>(fLibraryView)}) {
        if (panel)
            panel->SetDoc(nullptr, false);
    }
}

// The autosave worker clears the controller's mark when its write has ended;
// meanwhile the main thread still answers what workers hand it.
void ZavoWnd::WaitForAutosave() const
{
    // Blocks without a time limit, so call it on the main thread only. Serving that thread inside
    // the loop is essential: a worker waiting for an answer from it could otherwise never finish,
    // and neither would this wait. The pause of 5 ms keeps the loop from using a whole processor.
    const ZavoDocController* controller = ZavoDocController::sharedController();
    while (controller->fAutosaveDocument.load() != nullptr) {
        ZavoDocControllerHost::Installed().ServeMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The message is handed straight to the main layer instead of being queued, so it has been handled
// when this returns and the caller may change fDoc.
void ZavoWnd::StopPlayback()
{
    PF_Message stop(MainCommand::kPlayStop);
    if (fMainLayer)
        fMainLayer->HandleMessage(&stop);
}

// Brings another document to the front. The order matters: the running autosave and the play end
// first, and the view state is saved while fDoc still names the document being left.
void ZavoWnd::OnFileActivate(int index, bool moveTabToFront)
{
    WaitForAutosave();
    StopPlayback();
    SaveDocumentViewState(true);
    // With an index out of range the current document stays in front, though its play has stopped
    // and its view state is saved.
    if (index < 0 || index >= DocumentCount())
        return;
    fDoc = DocumentAt(index);
    // The autosave tick measures its 30 seconds from here, so the document now in front gets a
    // full interval before its first background save.
    fActivityWatch.Start();
    fCurDocIndex = index;
    UpdateAutosavePath();
    SetApplicationTitle(fDoc->Name().Buffer());
    if (fDocumentTabWnd) {
        const int tab = fDocumentTabWnd->TabShowing(fDocumentTabWnd->DocumentPosition(fDoc));
        // Tabs count from zero: with ten visible, tab 10 is the first hidden one and is moved to
        // the front, while tab 9 is activated where it stands.
        if (moveTabToFront && fDocumentTabWnd->ShowsExcessTabsMenu() && tab >= fDocumentTabWnd->VisibleTabs())
            fDocumentTabWnd->MoveTab(tab, 0);
        else
            fDocumentTabWnd->ActivateTab(tab);
    }
    BindDocument(fDoc);
    if (fMainLayer) {
        fMainLayer->OnFileOpen(fDoc);
        if (fMainLayer->fViews[0])
            fMainLayer->fViews[0]->fDrawingEnabled = true;
    }
    // The stored view is put back after the panels and the main layer have taken the document. The
    // redraw is asked for last, so that it follows both the restored state and any external
    // changes.
    RestoreDocumentState(index);
    TakeExternalChanges(fDoc);
    SendMessage(AppMessage::kRedrawViews);
}

// A document chosen from the View menu while an open, a save or a question
// holds the documents gives way to the one in front, as a tab chosen then does.
void ZavoWnd::ChooseDocument(int index)
{
    if (fBusy == 0)
        OnFileActivate(index, true);
}

// --- Closing ---

void ZavoWnd::RemoveDocument(int index)
{
    // Moving the pointer out keeps the document alive until this function returns, since each step
    // below still needs its address. The index must be valid, as it is not checked here, and
    // choosing the next fDoc is left to the caller.
    std::unique_ptr<ZavoDoc> doc = std::move(fDocs[static_cast<size_t>(index)]);
    fDocs.erase(fDocs.begin() + index);
    OpenDocuments::Closed(doc.get());
    // Waiting requests and held changes store bare pointers; entries for this document would
    // dangle once it is deleted.
    std::erase_if(fDeferredRequests, [&doc](const auto& request) { return request.second == doc.get(); });
    std::erase_if(fHeldWatchedChanges, [&doc](const auto& change) { return change.first == doc.get(); });
    ForgetPreviewDocument(doc.get());
    ForgetOpenedScripts(doc.get());
    fDocStates.erase(fDocStates.begin() + index);
    if (fMainLayer)
        fMainLayer->HandleDocumentRemoved(index, DocumentCount());
    if (fDocumentTabWnd)
        fDocumentTabWnd->RemoveDocument(doc.get());
    if (fLibraryView)
        fLibraryView->DocumentRemoved(doc.get());
    // The controller is told last, while the document still exists; it is deleted right
    // afterwards, when `doc` goes out of scope.
    ZavoDocController::sharedController()->closeDocument(doc.get());
}
