// The undo history and the live previews: JSON snapshots of the layers an edit
// is about to change, plus the undoable document sections, read back into the
// existing layers found by UUID.
#include "zavodoc.h"

#include "channelrestorepoint.h"
#include "grouplayer.h"
#include "m_style.h"
#include "pf_datetime.h"
#include "pf_imagecache.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_undojsonadapter.h"
#include "zavoconsole.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <algorithm>
#include <utility>

namespace {

// Repeated steps of one named edit within this many milliseconds are one step.
constexpr double kMergeWindowMs = 250.0;

// The open user gesture (0: none) and how deep its scopes nest. Undo steps are
// taken on the main thread only.
uint64_t gOpenGesture = 0;
uint64_t gLastGesture = 0;
int gGestureDepth = 0;

void Post(int code, ZavoDoc* doc)
{
    PF_Message message(code);
    message.SetPtr("ZavoDoc", doc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(message);
}

void ClearStep(UndoState& step)
{
    std::fill(step.fLayerUUIDs.begin(), step.fLayerUUIDs.end(), PF_String());
    step.fSelLayerUUID = "";
    step.fWithoutChildren = false;
    step.fKeysWereActiveSelection = false;
    step.fTime = 0.0;
    step.fGesture = 0;
}

// Moves whole steps, snapshot objects included, so none is ever freed.
void SwapSteps(UndoState& a, UndoState& b)
{
    std::swap(a.fLayerUUIDs, b.fLayerUUIDs);
    std::swap(a.fSelLayerUUID, b.fSelLayerUUID);
    std::swap(a.fWithoutChildren, b.fWithoutChildren);
    std::swap(a.fKeysWereActiveSelection, b.fKeysWereActiveSelection);
    std::swap(a.fState, b.fState);
    std::swap(a.fName, b.fName);
    std::swap(a.fTime, b.fTime);
    std::swap(a.fGesture, b.fGesture);
}

// Groups leave out (or keep) their children while they are written or read.
class WithoutChildren {
public:
    WithoutChildren(ZavoLayer* layer, bool on)
        : fGroup(on && layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr)
    {
        if (fGroup)
            fGroup->fShallowSnapshot = true;
    }
    ~WithoutChildren()
    {
        if (fGroup)
            fGroup->fShallowSnapshot = false;
    }

private:
    GroupLayer* fGroup;
};

std::unique_ptr<PF_UndoJSONAdapter> NewSnapshot()
{
    auto snapshot = std::make_unique<PF_UndoJSONAdapter>();
    snapshot->fVersion = ZavoDoc::kJSONVersion;
    return snapshot;
}

// Renews the stamps of `layer` and, unless `withoutChildren`, of every layer inside it.
void MarkChanged(ZavoLayer* layer, bool withoutChildren)
{
    layer->MarkModified();
    if (withoutChildren || !layer->IsGroupType())
        return;
    std::vector<ZavoLayer*> inside;
    static_cast<GroupLayer*>(layer)->GetAllLayers(inside);
    for (ZavoLayer* child : inside)
        child->MarkModified();
}

}  // namespace

bool ZavoDoc::IsUndoable() const
{
    return fUndoCount > 0;
}

bool ZavoDoc::IsRedoable() const
{
    if (fUndoCount >= kUndoLevels)
        return false;
    const UndoState& step = fUndoStates[fUndoCount];
    return step.fState && !step.fLayerUUIDs[0].IsEmpty();
}

ZavoDoc::UndoGesture::UndoGesture()
{
    if (gGestureDepth++ == 0)
        gOpenGesture = ++gLastGesture;
}

ZavoDoc::UndoGesture::~UndoGesture()
{
    if (--gGestureDepth == 0)
        gOpenGesture = 0;
}

bool ZavoDoc::JoinsOpenGesture() const
{
    return gOpenGesture != 0 && fUndoCount > 0 && fUndoStates[fUndoCount - 1].fGesture == gOpenGesture;
}

void ZavoDoc::PrepUndo(const char* name, ZavoLayer* layer, bool withoutChildren)
{
    // An edit follows, even when it merges into the last step.
    ForgetPreviewChannels();
    if (!layer)
        layer = fRoot.get();
    if (gOpenGesture != 0) {
        // A gesture's edits may reach any layer: its first step holds them all,
        // and the layer edited is written afresh at the next snapshot.
        if (!JoinsOpenGesture())
            RecordStep(nullptr, fRoot.get(), false);
        layer->MarkModified();
        return;
    }
    if (name && fUndoCount > 0) {
        const UndoState& last = fUndoStates[fUndoCount - 1];
        if (last.fName == name && PF_DateTime::currentTimeInMilliseconds() < last.fTime + kMergeWindowMs)
            return;
    }
    RecordStep(name, layer, withoutChildren);
}

void ZavoDoc::RecordStep(const char* name, ZavoLayer* layer, bool withoutChildren)
{
    layer->MarkModified();
    UndoState& step = NewStep();
    step.fLayerUUIDs[0] = layer->fUUID;
    step.fSelLayerUUID = fSelLayer ? fSelLayer->fUUID : PF_String();
    step.fWithoutChildren = withoutChildren;
    // Steps without a name keep none: a later named step never merges into them.
    step.fName = name ? name : "";
    step.fTime = PF_DateTime::currentTimeInMilliseconds();
    step.fGesture = gOpenGesture;
    WriteStep(step);
    ++fUndoCount;
}

void ZavoDoc::PrepMultiUndo(const std::vector<ZavoLayer*>& layers, bool withoutChildren)
{
    if (layers.size() == 1 && layers[0] == fSelLayer) {
        PrepUndo(nullptr, layers[0], withoutChildren);
        return;
    }
    // A step names a limited number of layers: more than that and it holds the
    // whole tree, so that every layer edited is taken back.
    if (gOpenGesture != 0 || layers.size() > static_cast<size_t>(UndoState::kMaxLayers)) {
        PrepUndo(nullptr, nullptr, false);
        for (ZavoLayer* layer : layers)
            layer->MarkModified();
        return;
    }
    const size_t count = layers.size();
    UndoState& step = NewStep();
    for (size_t i = 0; i < count; ++i)
        step.fLayerUUIDs[i] = layers[i]->fUUID;
    const bool holdsCurrent = std::find(layers.begin(), layers.end(), fSelLayer) != layers.end();
    step.fSelLayerUUID = holdsCurrent && fSelLayer ? fSelLayer->fUUID : (count > 0 ? layers[0]->fUUID : PF_String());
    step.fWithoutChildren = withoutChildren;
    step.fName = "";
    step.fTime = PF_DateTime::currentTimeInMilliseconds();
    for (size_t i = 0; i < count; ++i)
        layers[i]->MarkModified();
    WriteStep(step);
    ++fUndoCount;
}

void ZavoDoc::PrepMultiUndo(bool withoutChildren)
{
    const int count = CountSelectedLayers(nullptr);
    if (count == 1) {
        PrepUndo(nullptr, fSelLayer, withoutChildren);
        return;
    }
    std::vector<ZavoLayer*> layers;
    if (count > 1)
        layers = fSelectedLayers;
    else if (fSelLayer)
        layers.push_back(fSelLayer);
    PrepMultiUndo(layers, withoutChildren);
}

void ZavoDoc::PrepScriptUndo(const char* name, ZavoLayer* layer, bool withoutChildren)
{
    PrepUndo(name, layer, withoutChildren);
    MarkChanged(layer ? layer : fRoot.get(), withoutChildren);
}

void ZavoDoc::PrepScriptMultiUndo(bool withoutChildren)
{
    PrepMultiUndo(withoutChildren);
    for (ZavoLayer* layer : fSelectedLayers)
        MarkChanged(layer, withoutChildren);
    if (fSelLayer)
        MarkChanged(fSelLayer, withoutChildren);
}

// The slot at the pointer, made free: a full history drops its oldest step, and
// every redo step above is emptied.
UndoState& ZavoDoc::NewStep()
{
    if (fUndoCount == kUndoLevels) {
        for (int i = 0; i + 1 < kUndoLevels; ++i)
            SwapSteps(fUndoStates[i], fUndoStates[i + 1]);
        fUndoCount = kUndoLevels - 1;
    }
    ForgetPreviewChannels();
    UndoState& step = fUndoStates[fUndoCount];
    ClearStep(step);
    step.fKeysWereActiveSelection = ZavoGlobals::ActiveSelectionIsKeyframes;
    if (!step.fState)
        step.fState = NewSnapshot();
    step.fState->fVersion = kJSONVersion;
    for (int i = fUndoCount + 1; i < kUndoLevels; ++i)
        ClearStep(fUndoStates[i]);
    return step;
}

void ZavoDoc::WriteStep(UndoState& step)
{
    WriteSnapshot(*step.fState, step.fLayerUUIDs.data(), UndoState::kMaxLayers, step.fWithoutChildren);
}

// The layers a snapshot names are the ones its edit is about to change, without
// renewing their stamps: none of their records may be taken over afterwards.
void ZavoDoc::WriteSnapshot(PF_UndoJSONAdapter& snapshot, const PF_String* uuids, int count, bool withoutChildren)
{
    snapshot.writeState([&](ZavoDocWriter& writer) {
        for (int i = 0; i < count; ++i) {
            if (uuids[i].IsEmpty())
                continue;
            ZavoLayer* layer = LayerByUUID(uuids[i].Buffer());
            if (!layer)
                continue;
            const WithoutChildren scope(layer, withoutChildren);
            layer->Save(writer, uuids[i].Buffer());
            layer->ForgetUndoRecord();
        }
        SaveDocUndoableProperties(writer);
    });
}

void ZavoDoc::ReadSnapshot(PF_UndoJSONAdapter& snapshot, const PF_String* uuids, int count, bool withoutChildren,
                           bool keepStyles)
{
    // A snapshot gives the layers back the media paths they had: a file missing
    // then was asked for at the open, and no question stops an undo half way.
    const ZavoGlobals::MissingMediaAlertsScope quiet(false);
    ForgetPreviewChannels();
    snapshot.readState([&](const ZavoDocReader& reader) {
        for (int i = 0; i < count; ++i) {
            if (uuids[i].IsEmpty())
                continue;
            ZavoLayer* layer = LayerByUUID(uuids[i].Buffer());
            if (!layer)
                continue;
            const PF_String action = layer->fCurrentAction;
            layer->SetCurFrame(0, false, kMuteHonoured);
            {
                const WithoutChildren scope(layer, withoutChildren);
                reader.readObject(uuids[i].Buffer(), false, [&] { (void)layer->Load(reader); });
            }
            layer->RelinkLayerReferences(layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr);
            if (!action.IsEmpty())
                layer->ActivatePose(action.Buffer(), false);
            // A step that made or renamed the action being edited takes it
            // away: the document is back on the main timeline with the layer.
            if (!action.IsEmpty() && !layer->HasAction(action.Buffer()) && fCurrentDocAction == action.Buffer())
                fCurrentDocAction = "";
            layer->SetCurFrame(fFrame, false, kMuteHonoured);
        }
        LoadDocUndoableProperties(reader, keepStyles);
    });
}

// A layer script's undo or redo would replace the layers being evaluated around it.
void ZavoDoc::Undo()
{
    if (fUndoCount < 1 || ZavoLayer::LayerScriptRunsHere())
        return;
    ClearSecondarySelection(nullptr);
    Post(ZavoMessageId::kUndoAboutToApply, this);
    RememberSelectedStyle();
    --fUndoCount;
    Restore(fUndoStates[fUndoCount]);
}

void ZavoDoc::Redo()
{
    if (!IsRedoable() || ZavoLayer::LayerScriptRunsHere())
        return;
    RememberSelectedStyle();
    UndoState& step = fUndoStates[fUndoCount];
    ++fUndoCount;
    Restore(step);
    PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kDocumentEdited);
}

// Swaps the present state of the step's layers with the snapshot the step holds,
// so the step then holds what undoes the restore.
void ZavoDoc::Restore(UndoState& step)
{
    fSpareState->fVersion = kJSONVersion;
    fSpareWithoutChildren = false;
    WriteSnapshot(*fSpareState, step.fLayerUUIDs.data(), UndoState::kMaxLayers, false);

    PF_ImageCache* cache = PF_ImageCache::Instance();
    // The pictures the last restore kept have been taken up by the layers drawn
    // since; nothing shows the rest any more.
    const bool kept = cache->SetKeepUnused(true);
    if (!kept)
        cache->Purge();
    fRestoringState = true;
    fSelLayer = nullptr;
    ReadSnapshot(*step.fState, step.fLayerUUIDs.data(), UndoState::kMaxLayers, step.fWithoutChildren, false);
    fRestoringState = false;
    cache->SetKeepUnused(kept);

    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->SetParent(nullptr);
    std::swap(step.fState, fSpareState);
    std::swap(step.fWithoutChildren, fSpareWithoutChildren);
    // The restored keys come back with their selection, and so does the
    // choice of it for Copy and Delete; a redo gives back the other side's.
    std::swap(step.fKeysWereActiveSelection, ZavoGlobals::ActiveSelectionIsKeyframes);
    SelectAfterRestore(step.fSelLayerUUID);
    SetDirty();
    FullDepthSort();
    RelinkStyles(nullptr, false, true);
    SetCurFrame(fFrame, true, kMuteHonoured);
    fSelStyleUUID = "";
}

// The style panel's selection survives the style objects a restore replaces.
void ZavoDoc::RememberSelectedStyle()
{
    fSelStyleUUID = gSelectedStyle ? gSelectedStyle->fUUID : PF_String();
    gSelectedStyle = nullptr;
}

void ZavoDoc::SelectAfterRestore(const PF_String& uuid)
{
    fSelLayer = LayerByUUID(uuid.Buffer());
    if (fSelLayer == fRoot.get())
        fSelLayer = nullptr;
    if (!fSelLayer && CountLayers() > 0)
        fSelLayer = fRoot->Layer(0);
    if (!fSelLayer)
        ZavoConsole::PrintError("ZavoDoc:Layer - out of range");
}

void ZavoDoc::BeginPreviewingChanges(ZavoLayer* layer)
{
    if (fPreviewTop >= kUndoLevels - 1)
        return;
    if (!layer)
        layer = fRoot.get();
    PreviewState& preview = fPreviews[++fPreviewTop];
    preview.fLayerUUID = layer->fUUID;
    preview.fSelLayerUUID = fSelLayer ? fSelLayer->fUUID : PF_String();
    if (!preview.fState)
        preview.fState = NewSnapshot();
    preview.fState->fVersion = kJSONVersion;
    WriteSnapshot(*preview.fState, &preview.fLayerUUID, 1, false);
    if (!preview.fChannels)
        preview.fChannels = std::make_unique<ChannelRestorePoint>();
    preview.fChannels->Clear();
    preview.fChannelsValid = true;
}

ChannelRestorePoint* ZavoDoc::PreviewChannels()
{
    if (fPreviewTop < 0 || !fPreviews[fPreviewTop].fChannelsValid)
        return nullptr;
    return fPreviews[fPreviewTop].fChannels.get();
}

bool ZavoDoc::RevertPreviewChannels()
{
    ChannelRestorePoint* channels = PreviewChannels();
    if (!channels)
        return false;
    channels->Restore();
    return true;
}

// The records point into layers that a snapshot read back or an edit under a
// new undo step may replace: none of them is used again.
void ZavoDoc::ForgetPreviewChannels()
{
    for (int i = 0; i <= fPreviewTop; ++i) {
        PreviewState& preview = fPreviews[i];
        if (preview.fChannels)
            preview.fChannels->Clear();
        preview.fChannelsValid = false;
    }
}

void ZavoDoc::CancelPreview(bool keepStyles)
{
    if (fPreviewTop < 0)
        return;
    PreviewState& preview = fPreviews[fPreviewTop];
    if (!preview.fState || preview.fLayerUUID.IsEmpty()) {
        --fPreviewTop;
        return;
    }
    const bool scriptsWereSuppressed = fSuppressLayerScripts;
    fSuppressLayerScripts = true;
    RememberSelectedStyle();
    fRestoringState = true;
    ReadSnapshot(*preview.fState, &preview.fLayerUUID, 1, false, keepStyles);
    fRestoringState = false;
    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->SetParent(nullptr);
    SelectAfterRestore(preview.fSelLayerUUID);
    FullDepthSort();
    RelinkStyles(nullptr, false, true);
    fSuppressLayerScripts = scriptsWereSuppressed;
    Post(ZavoMessageId::kPreviewCancelled, this);
    SetCurFrame(fFrame, true, kMuteHonoured);
    --fPreviewTop;
    fSelStyleUUID = "";
}

void ZavoDoc::ConvertPreviewToUndo()
{
    if (fPreviewTop < 0)
        return;
    PreviewState& preview = fPreviews[fPreviewTop];
    if (preview.fState && !preview.fLayerUUID.IsEmpty()) {
        UndoState& step = NewStep();
        step.fLayerUUIDs[0] = preview.fLayerUUID;
        step.fSelLayerUUID = preview.fSelLayerUUID;
        step.fName = "";
        step.fTime = PF_DateTime::currentTimeInMilliseconds();
        // The popped preview hands its snapshot over and keeps the step's object for reuse.
        std::swap(step.fState, preview.fState);
        ++fUndoCount;
    }
    --fPreviewTop;
}
