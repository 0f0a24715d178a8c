// LayerWnd: converting layers between kinds (group, bone, switch; an image
// sequence into a switch of single images; text into vector), grouping the
// selected layers, and the commands on referenced layers.
#include "layerwnd.h"

#include "apptext.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "heldlayer.h"
#include "imagelayer.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_cachedimage.h"
#include "pf_deletionwatch.h"
#include "pf_error.h"
#include "pf_layer.h"
#include "pf_messageids.h"
#include "pf_path.h"
#include "pf_regularfile.h"
#include "pf_smartalert.h"
#include "saturatedframe.h"
#include "switchlayer.h"
#include "synclayerrefdlog.h"
#include "textlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavodoclimits.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavolayerref.h"
#include "zavownd.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The source that the layers' updates take rather than reading it again, for
// the length of one update; an update started under another's progress puts
// the interrupted one's back, which still owns it.
class SharedReferenceSource {
public:
    explicit SharedReferenceSource(ZavoDoc* source) : fPrevious(ZavoGlobals::ReferencedDocument)
    {
        ZavoGlobals::ReferencedDocument = source;
    }
    ~SharedReferenceSource() { ZavoGlobals::ReferencedDocument = fPrevious; }
    SharedReferenceSource(const SharedReferenceSource&) = delete;
    SharedReferenceSource& operator=(const SharedReferenceSource&) = delete;

private:
    ZavoDoc* fPrevious;
};

void KeyEffectDefaults(ZavoLayer* layer)
{
    layer->fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer->fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadingBlur.SetValue(0, 1.0f / 15.0f);
}

// The settings a single image of a converted sequence keeps from the sequence.
void CopyImageLook(ImageLayer* from, ImageLayer* to)
{
    to->SetLayerParentBone(from->LayerParentBone());
    to->SetSamplingMode(from->SamplingMode());
    to->SetQualityLevel(from->QualityLevel());
    to->SetUnwrap(from->IsUnwrapped());
    ImageLayer::ToonSettings toon {};
    const bool on = from->HasToonEffect(&toon);
    to->SetToonEffect(on, toon.minEdge, toon.maxEdge, toon.gray, toon.black, toon.saturation, toon.lightness,
                      toon.quantize);
}

// `from` written out and read back into `into`, a layer of another kind: what
// the kinds share (its place, keys, effects, flags and identity) comes along.
// `more` reads what else `into` takes from the same record.
bool ReadBackAs(ZavoLayer& from, ZavoLayer& into, const std::function<bool(const ZavoDocReader&)>& more)
{
    ZavoDocWriter writer(false);
    from.Save(writer, nullptr);
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    const bool read = reader.loadFromWriter(writer, &error);
    delete error;
    return read && into.Load(reader) && (!more || more(reader));
}

// The text layer as a vector layer: the shapes and the vector settings come
// from its inner layer. Null when it does not read back.
std::unique_ptr<ZavoLayer> VectorLayerOf(ZavoLayer& text)
{
    std::unique_ptr<ZavoLayer> vector(MeshLayer::newMeshLayer());
    const auto shapes = [&vector](const ZavoDocReader& reader) {
        bool inner = false;
        return reader.readObject("mesh_layer", false, [&] { inner = vector->LoadSelf(reader); }) && inner;
    };
    return ReadBackAs(text, *vector, shapes) ? std::move(vector) : nullptr;
}

// The switch a sequence becomes stands where it stood and moves as it moved,
// with its timing, look, flags and identity (the comps that show it). Its
// binding to a bone stays with the stills, which the bone layer reaches
// through the switch. Null when it does not read back.
std::unique_ptr<SwitchLayer> SwitchLayerOf(ImageLayer& sequence)
{
    std::unique_ptr<SwitchLayer> made(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    if (!ReadBackAs(sequence, *made, nullptr))
        return nullptr;
    made->SetLayerParentBone(-1);
    return made;
}

// Each file of a sequence once, in the order it first appears.
std::vector<PF_String> DistinctFiles(const std::vector<PF_Path>& files)
{
    std::vector<PF_String> distinct;
    std::unordered_set<std::string> seen;
    for (const PF_Path& file : files)
        if (seen.insert(file.Buffer()).second)
            distinct.emplace_back(file.Buffer());
    return distinct;
}

// The document frames a sequence plays on, from `start` to before `end`.
struct SequenceSpan {
    int start;
    long long end;
    bool playsAsMovie;  // else it could not be opened and shows one file a frame
};

SequenceSpan SpanOf(ImageLayer& image)
{
    // A sequence shifted to the end of the frame range keeps what fits in it:
    // its first image at least, never an empty switch.
    const int start = Saturated(1LL - image.TotalTimingOffset());
    // It lasts as long as it plays at the document's frame rate.
    const bool playsAsMovie = image.MovieDuration() > 0;
    const int duration = playsAsMovie ? image.MovieDuration() : static_cast<int>(image.fImageSequence.size());
    return {start, std::min(static_cast<long long>(start) + duration, INT_MAX + 1LL), playsAsMovie};
}

// The stills a converted sequence makes, one per run of frames that shows
// the same file, as the conversion walks its frames. Counting stops past
// what any document holds.
size_t CountStills(ImageLayer& image, const SequenceSpan& span)
{
    const long long last = static_cast<long long>(image.fImageSequence.size()) - 1;
    size_t stills = 0;
    const char* previous = nullptr;
    for (long long frame = span.start; frame < span.end && stills <= ZavoDocLimits::kMaxLayers; ++frame) {
        const long long shown =
            span.playsAsMovie ? image.MovieFrameAt(static_cast<int>(frame)) : frame - span.start;
        const char* file = image.fImageSequence[static_cast<size_t>(std::clamp(shown, 0LL, last))].Buffer();
        if (!previous || std::strcmp(file, previous) != 0)
            ++stills;
        previous = file;
    }
    return stills;
}

// Particles are rebuilt from the start after their children change.
void EvaluateFromStart(ZavoLayer* layer, int frame)
{
    layer->SetCurFrame(0, false, kMuteHonoured);
    if (frame != 0)
        layer->SetCurFrame(frame, false, kMuteHonoured);
}

// A layer whose sound, or a child's, the mixer may be playing.
bool HoldsAnySound(const ZavoLayer& layer)
{
    if (LayerWnd::HoldsSound(&layer))
        return true;
    if (!layer.IsGroupType())
        return false;
    const auto& group = static_cast<const GroupLayer&>(layer);
    for (int i = 0; i < group.CountLayers(); ++i)
        if (HoldsAnySound(*group.Layer(i)))
            return true;
    return false;
}

}  // namespace

void LayerWnd::ReplaceLayer(ZavoLayer* old, ZavoLayer* replacement)
{
    if (GroupLayer* parent = old->Parent()) {
        parent->InsertLayer(replacement, old, true, true);
        fDoc->SetSelLayer(replacement, false, true);
        parent->RemoveLayer(old, true);
    } else {
        replacement->SetDoc(fDoc);
        fDoc->Root()->InsertLayer(replacement, old, true, true);
        replacement->SetParent(nullptr);
        fDoc->FullDepthSort();
        fDoc->SetSelLayer(replacement, false, true);
        fDoc->Root()->RemoveLayer(old, true);
        fDoc->FullDepthSort();
    }
    if (replacement->IsBoneType())
        static_cast<BoneLayer*>(replacement)->SetGrandpaBone(true);
    fDoc->RelinkStyles(replacement, false, true);
    fDoc->SetDirty();
    // The mixer may be playing the old layer's sounds, read on the audio
    // thread until its tracks let them go.
    if (HoldsAnySound(*old))
        SoundMixerFollowsTheLayers();
    delete old;
}

void LayerWnd::ConsumeError(const char* text, PF_Error* error)
{
    std::unique_ptr<PF_Error> owned(error);
    PF_DoAlert(Layer() ? Layer()->Window() : nullptr, 1, text, nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr,
               nullptr);
}

// The layer is written out and read back as the other kind: everything the
// kinds share survives.
void LayerWnd::ConvertContainer(bool toSwitch)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || !layer->IsGroupType())
        return;
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, layer->Parent(), false);
    ZavoDocWriter writer(false);
    layer->Save(writer, nullptr);
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    std::unique_ptr<ZavoLayer> made(toSwitch ? SwitchLayer::newSwitchLayer() : BoneLayer::newBoneLayer());
    if (!reader.loadFromWriter(writer, &error) || !made->Load(reader)) {
        ConsumeError(AppText(toSwitch ? "/Windows/Layers/SwitchConversionFailure=The selected layer failed to be "
                                        "converted to a switch layer."
                                      : "/Windows/Layers/BoneConversionFailure=The selected layer failed to be "
                                        "converted to a bone layer."),
                     error);
        return;
    }
    ReplaceLayer(layer, made.release());
    SendMessage(AppMessage::kRefreshPanels);
    SendSyncedSelection();
    SendMessage(AppMessage::kRedrawViews);
}

// One child per run of frames that shows the same file, keyed where the
// file changes.
void LayerWnd::ConvertSequenceToSwitch()
{
    auto* image = static_cast<ImageLayer*>(fDoc->SelLayer());
    const ZavoDoc* asked = fDoc;
    const HeldLayer held(fDoc, image);
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    // A sequence that makes more stills than the document has room for
    // fails before any file is read.
    if (!fDoc->HasRoomForLayers(CountStills(*image, SpanOf(*image)), 2, ZavoDoc::LevelOf(*image))) {
        ConsumeError(AppText("/Windows/Layers/SwitchConversionFailure=The selected layer failed to be converted to a "
                             "switch layer."),
                     nullptr);
        return;
    }
    const std::vector<PF_String> files = DistinctFiles(image->fImageSequence);
    std::vector<std::unique_ptr<PF_CachedImage>> decoded;
    // Floating panels and an undo go on while the stills decode: this panel
    // may have been closed or have taken another document, or the sequence
    // been deleted, meanwhile.
    if (!DecodeStills(files, &decoded) || self.Gone() || fDoc != asked || held.Get() != image)
        return;
    std::unique_ptr<SwitchLayer> made = SwitchLayerOf(*image);
    if (!made) {
        ConsumeError(AppText("/Windows/Layers/SwitchConversionFailure=The selected layer failed to be converted to a "
                             "switch layer."),
                     nullptr);
        return;
    }
    SwitchLayer* switchLayer = made.release();
    switchLayer->SetDoc(fDoc);
    // Keyed in the time it runs in where it takes the sequence's place: the
    // offsets of the sequence's groups count.
    switchLayer->SetParent(image->Parent());
    const auto own = [switchLayer](int frame) { return switchLayer->DocToLayerFrame(frame); };
    const int remembered = fDoc->CurrentFrame();
    // Read again: the sequence may have changed while its files were read.
    const int n = static_cast<int>(image->fImageSequence.size());
    const int offset = image->TotalTimingOffset();
    const auto [start, end, playsAsMovie] = SpanOf(*image);
    // A file listed twice in a row is one image held longer: one child.
    PF_String previous;
    PF_String previousName;
    ZavoLayer* first = nullptr;
    for (long long frame = start; frame < end; ++frame) {
        const int f = static_cast<int>(frame);
        // What a movie shows follows from the frame alone: the document is not
        // evaluated at each of its frames, millions of them at high frame rates.
        if (!playsAsMovie)
            fDoc->SetCurFrame(f, true, kMuteHonoured);
        const int index = std::clamp(playsAsMovie ? image->MovieFrameAt(f) : image->CurMovieFrame(), 0, n - 1);
        if (first && image->fImageSequence[static_cast<size_t>(index)] == previous)
            continue;
        previous = image->fImageSequence[static_cast<size_t>(index)];
        auto* still = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
        still->SetDoc(fDoc);
        // One file, whatever its name holds: a bar would otherwise part it into a sequence.
        still->SetSourceSequence({PF_String(image->fImageSequence[static_cast<size_t>(index)].Buffer())});
        const PF_String name = image->fImageSequence[static_cast<size_t>(index)].Name();
        previousName = name;
        still->SetName(name.Buffer());
        CopyImageLook(image, still);
        if (!first) {
            switchLayer->AddLayer(still, true);
            first = still;
        } else {
            switchLayer->InsertLayer(still, switchLayer->Layer(0), false, true);
        }
        switchLayer->SetValue(f, name.Buffer());
        // Files that come back again and again make a still each time: past
        // what any document holds the conversion fails below, so no more are made.
        if (static_cast<size_t>(switchLayer->CountLayers()) > ZavoDocLimits::kMaxLayers)
            break;
    }
    if (offset < 0 && image->fPersistFirstFrame) {
        fDoc->SetCurFrame(1, true, kMuteHonoured);
        const int index = std::clamp(image->CurMovieFrame(), 0, n - 1);
        switchLayer->SetValue(1, image->fImageSequence[static_cast<size_t>(index)].Name().Buffer());
        switchLayer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    } else if (offset < 0) {
        // Hidden from frame 1 until the sequence starts: a span that, in the
        // switch's own time, may take in its frame 0.
        const int from = own(1), to = own(start);
        switchLayer->fVisibility.SetValue(from, false);
        if (from < 0 && to > 0)
            switchLayer->fVisibility.SetValue(0, false);
        switchLayer->fVisibility.SetValue(to, true);
    }
    if (image->fMovieLooping) {
        // A last image held from an earlier frame has no key to carry the cycle.
        const int last = static_cast<int>(end - 1);
        switchLayer->SetValue(last, previousName.Buffer());
        switchLayer->SwitchValues()->SetKeyInterp(own(last), 5, 0.0f, static_cast<float>(own(start)));
    } else if (!image->fPersistLastFrame && end <= INT_MAX)
        switchLayer->fVisibility.SetValue(own(static_cast<int>(end)), false);
    fDoc->SetCurFrame(remembered, true, kMuteHonoured);
    // The stills stand a level below where the sequence stood, one layer
    // each: past the document's bounds its file could not be opened again.
    if (!fDoc->HasRoomForLayers(static_cast<size_t>(switchLayer->CountLayers()), 2, ZavoDoc::LevelOf(*image))) {
        delete switchLayer;
        ConsumeError(AppText("/Windows/Layers/SwitchConversionFailure=The selected layer failed to be converted to a "
                             "switch layer."),
                     nullptr);
        return;
    }
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, image->Parent(), false);
    GroupLayer* container = image->Parent() ? image->Parent() : fDoc->Root();
    container->InsertLayer(switchLayer, image, true, true);
    if (!image->Parent())
        switchLayer->SetParent(nullptr);
    fDoc->FullDepthSort();
    fDoc->SetSelLayer(switchLayer, false, true);
    container->RemoveLayer(image, true);
    fDoc->FullDepthSort();
    fDoc->SetDirty();
    delete image;
    SendMessage(AppMessage::kRefreshPanels);
    SendSyncedSelection();
    SendMessage(AppMessage::kRedrawViews);
}

// The stills decode behind the window's progress before the document changes:
// a cancel leaves the sequence as it was, and each still finds its picture in
// the cache.
bool LayerWnd::DecodeStills(const std::vector<PF_String>& files, std::vector<std::unique_ptr<PF_CachedImage>>* decoded)
{
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    if (!window)
        return true;
    const ImageLayer still;  // as each still is made
    return window->DecodePictures(still, files, decoded);
}

void LayerWnd::ConvertTextToVector()
{
    auto* text = static_cast<TextLayer*>(fDoc->SelLayer());
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, text->Parent(), false);
    std::unique_ptr<ZavoLayer> vector = text->InnerLayer() ? VectorLayerOf(*text) : nullptr;
    if (!vector) {
        PF_DoAlert(Layer() ? Layer()->Window() : nullptr, 1,
                   AppText("/Windows/Layers/TextConversionFailure=The selected text layer failed to be converted to a "
                           "vector layer."),
                   nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    vector->SetQualityFlags(vector->QualityFlags() & ~LDQ_WIREFRAME);
    ReplaceLayer(text, vector.release());
    SendMessage(AppMessage::kRefreshPanels);
    SendSyncedSelection();
    SendMessage(AppMessage::kRedrawViews);
}

void LayerWnd::GroupWithSelection()
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    if (!current || (fDoc->CurrentFrame() != 0 && ZavoGlobals::DisableDrawingToolsNonZero))
        return;
    const int n = fDoc->CountSelectedLayers(nullptr);
    std::vector<ZavoLayer*> selected;
    for (int i = 0; i < n; ++i)
        if (ZavoLayer* layer = n > 1 ? fDoc->GetSelectedLayer(i) : current)
            selected.push_back(layer);
    SendMessage(AppMessage::kFocusViewport);
    GroupLayer* container = current->Parent();
    while (container && container->SecondarySelection())
        container = container->Parent();
    // Grouped, the layers stand two levels below the container.
    const size_t level = (container ? LevelOf(container) + 1 : 1) + 1;
    for (const ZavoLayer* layer : selected)
        if (!NestsWithinADocument(layer, level))
            return;
    if (!fDoc->HasRoomForLayers(1, 1, level - 1)) {
        PF_Beep();
        return;
    }
    fDoc->PrepUndo(nullptr, nullptr, false);
    auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
    group->SetDoc(fDoc);
    group->Expand(true);
    group->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
    if (fAlignNewLayers && ZavoGlobals::AutoCenterNewLayers)
        group->AlignWithCamera(fDoc->CurrentFrame(), fDoc, true);
    PF_String name("Layer ");
    name += (container ? container->CountLayers() : fDoc->CountLayers()) + 1;
    group->SetName(name.Buffer());
    if (container) {
        container->InsertLayer(group, current->Parent() == container ? current : nullptr, true, true);
        if (container->LayerType() == LT_PARTICLE)
            EvaluateFromStart(container, fDoc->CurrentFrame());
        if (container->LayerType() == LT_SWITCH) {
            group->MakeNameUniqueInGroup();
            static_cast<SwitchLayer*>(container)->SetValue(fDoc->CurrentFrame(), group->Name());
        }
    } else {
        group->SetDoc(fDoc);
        fDoc->Root()->InsertLayer(group, current->Parent() ? nullptr : current, true, true);
        group->SetParent(nullptr);
        fDoc->FullDepthSort();
    }
    KeyEffectDefaults(group);
    MoveLayers(selected, group, INSERT_INTO, true);
    fDoc->SetSelLayer(group, false, true);
    group->SetCurFrame(0, false, kMuteHonoured);
    group->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    fDoc->SetDirty();
    if (fNotifyAfterNewLayer) {
        SendSyncedSelection();
        SendMessage(AppMessage::kRefreshPanels);
        SendMessage(AppMessage::kRedrawViews);
    }
    if (ZavoGlobals::InlineLayerNaming)
        EditLayerName(group);
}

bool LayerWnd::HandleConversionCommand(int what)
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    switch (what) {
    case LayerCommand::kConvertToBone:
        ConvertContainer(false);
        return true;
    case LayerCommand::kConvertToSwitch:
        if (current && current->LayerType() == LT_IMAGE &&
            static_cast<ImageLayer*>(current)->fImageSequence.size() >= 2) {
            DecodingCommand([this] { ConvertSequenceToSwitch(); });
        } else {
            ConvertContainer(true);
        }
        return true;
    case LayerCommand::kConvertToVector:
        if (current && current->LayerType() == LT_TEXT)
            ConvertTextToVector();
        return true;
    case LayerCommand::kGroupWithSelection:
        GroupWithSelection();
        return true;
    case LayerCommand::kBreakLayerReference:
        if (current && current->IsReferencedLayer()) {
            fDoc->PrepUndo(nullptr, current, false);
            fDoc->SetDirty();
            current->BreakLayerReference();
            SendMessage(AppMessage::kRefreshPanels);
        }
        return true;
    case LayerCommand::kLocateOriginalLayer:
        LocateOriginalLayer();
        return true;
    case LayerCommand::kUpdateLayerReferences:
        UpdateLayerReferences();
        return true;
    case LayerCommand::kResyncAllChannels:
        if (current && current->IsReferencedLayer()) {
            // Each layer of a group records its own step: one click would
            // otherwise push the whole undo history out.
            const ZavoDoc::UndoGesture oneStep;
            current->ResyncAllChannels(fDoc);
            // The window refreshes its panels; a panel of no window refreshes itself.
            if (OwnerWindow())
                SendToWindow(AppMessage::kRefreshPanels);
            else
                SendMessage(AppMessage::kRefreshPanels);
            SendToWindow(AppMessage::kRedrawViews);
        }
        return true;
    default:
        return false;
    }
}

namespace {

// Receives the file the open panel reports.
class RelinkOpenFileHandler : public PF_Handler {
public:
    // Only the panel's answer counts; a message without a path keeps the last one.
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == kChosenFile && message->HasKey("path"))
            fPath = message->GetString("path");
    }
    static constexpr int kChosenFile = -1000;
    PF_String fPath;
};

// A folder, a FIFO or a device is no document: the source counts as missing.
bool IsPlainFile(const char* path) { return path && *path && PF_RegularFile::Exists(path); }

}  // namespace

// The settings dialog is not the panel's: the opener asks about a missing
// font first and stops playback only when the dialog goes on to open.
void LayerWnd::LayerInfo()
{
    if (!fDoc || !fDoc->SelLayer())
        return;
    if (sOpenLayerSettings)
        sOpenLayerSettings(this, fDoc);
}

bool LayerWnd::RelinkReferenceFile()
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || !layer->IsReferencedLayer())
        return false;
    RelinkOpenFileHandler handler;
    // Floating panels and scripts go on working under the open panel: the
    // layer may be gone when it answers, or follow another original by then.
    const HeldLayer held(fDoc, layer);
    PF_App::OpenFileDialog(Layer() ? Layer()->Window() : nullptr, AppText("/Windows/Layers/Find=Find"), &handler,
                           RelinkOpenFileHandler::kChosenFile,
                           "*.zavo;*.zavoproj;*.orva;*.orvia;*.orviaproj;*.zavobrush", nullptr, nullptr, false);
    if (!(layer = held.Get()) || !layer->IsReferencedLayer() || !IsPlainFile(handler.fPath.Buffer()))
        return false;
    ZavoLayerRef reference;
    layer->GetLayerRefInfo(reference);
    if (reference.fSameDoc)
        return false;  // its original is in this document now: nothing is missing
    reference.fDocPath = PF_Path(handler.fPath.Buffer());
    reference.fModDate = 0;
    layer->SetLayerRefInfoSilent(reference);
    if (layer->IsGroupType())
        layer->MarkFullGroupWithReferencedPath(handler.fPath.Buffer());
    return true;
}

// Asks whether to look for a source document that is gone; true once the
// reference points at the file the user found. A floating panel takes
// clicks under the question: the caller asks whether it is still there. The
// Find panel is for the current layer, which by the answer may be another
// layer, or one of another document, than the one asked about.
bool LayerWnd::OfferToLocateMissingSource()
{
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    const HeldLayer asked(fDoc, fDoc ? fDoc->SelLayer() : nullptr);
    const int answer = PF_SmartAlert::QuickAlert(
        Layer() ? Layer()->Window() : nullptr,
        AppText("/Windows/Layers/MissingReference=The original file appears to be missing. Would you like to "
                "locate it?"),
        1, nullptr, AppText("/Strings/Yes=Yes"), AppText("/Strings/No=No"));
    if (answer != 0 || panel.Gone())
        return false;
    const ZavoLayer* layer = asked.Get();
    return layer && fDoc && fDoc->SelLayer() == layer && RelinkReferenceFile();
}

// Brings the selected referenced layers up to date with their source, as the
// options dialog says, in one undo step. A source in another document is
// read into a document of its own for the time of the update.
void LayerWnd::UpdateLayerReferences()
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || !layer->IsReferencedLayer())
        return;
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    ZavoLayerRef reference;
    layer->GetLayerRefInfo(reference);
    // The panel keeps working under the alerts and the dialog: the layer may
    // go, another document may come forward, and the floating panel itself
    // may be closed.
    const ZavoDoc* asked = fDoc;
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    const auto stillAsked = [&] { return !panel.Gone() && fDoc == asked; };
    const HeldLayer held(fDoc, layer);
    if (!reference.fSameDoc && !reference.fDocPath.IsEmpty() && !IsPlainFile(reference.fDocPath.Buffer()) &&
        !OfferToLocateMissingSource())
        return;
    if (!stillAsked() || !(layer = held.Get()))
        return;
    SyncLayerRefOptions choices;
    auto* dialog = new SyncLayerRefDlog(window, layer, &choices);
    if (dialog->DoModal() != -1007 || !stillAsked() || !(layer = held.Get()))
        return;
    layer->GetLayerRefInfo(reference);
    std::unique_ptr<ZavoDoc> source;
    if (!reference.fSameDoc && !reference.fDocPath.IsEmpty() && !reference.fLayerUUID.IsEmpty()) {
        source = LoadReferencedDocument(reference.fDocPath);
        if (panel.Gone())
            return;
        // A damaged source would leave the document marked changed with nothing updated.
        if (!source) {
            PF_SmartAlert::QuickAlert(
                window,
                AppText("/Windows/Layers/UnreadableReference=The original file could not be read. The layer was "
                        "not updated."),
                0, reference.fDocPath.Buffer(), nullptr, nullptr);
            return;
        }
    }
    // The window goes on while a source is read: the layer may have gone or
    // another document come forward by now.
    if (!stillAsked() || !held.Get())
        return;
    std::vector<HeldLayer> selection;
    const int count = fDoc->CountSelectedLayers(nullptr);
    for (int i = 0; i < count; ++i)
        if (ZavoLayer* selected = fDoc->GetSelectedLayer(i))
            selection.emplace_back(fDoc, selected);
    const SharedReferenceSource shared(source.get());
    fDoc->PrepMultiUndo(false);
    fDoc->SetDirty();
    ZavoLayerRefSyncOptions options;
    options.fAddNewLayers = choices.addMissingLayers;
    options.fRemoveMissingLayers = choices.removeMissingLayers;
    options.fReplaceMismatchedVectors = choices.replaceMismatchedVectors;
    options.fReplaceMismatchedBones = choices.replaceMismatchedBones;
    for (const HeldLayer& member : selection) {
        ZavoLayer* selected = member.Get();
        const bool readable = !selected || ReadOwnSource(selected, source);
        if (panel.Gone())
            return;
        if (fDoc != asked)
            break;  // the document that was asked for may be gone
        if (readable && (selected = member.Get()))
            selected->UpdateReferencedLayer(&options);
    }
    if (fDoc == asked)
        fDoc->RelinkStyles(nullptr, false, true);
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRedrawViews);
    SendToWindow(AppMessage::kRefreshPanels);
}

// A selection may follow originals in several documents: one other than
// `source` is read behind the window's progress, as the first was, rather
// than by the layer's update on the main thread. False when the layer is
// not to be updated: its original could not be read.
bool LayerWnd::ReadOwnSource(const ZavoLayer* layer, std::unique_ptr<ZavoDoc>& source) const
{
    ZavoLayerRef reference;
    layer->GetLayerRefInfo(reference);
    if (!layer->IsReferencedLayer() || reference.fSameDoc || reference.fDocPath.IsEmpty() ||
        reference.fLayerUUID.IsEmpty() || !IsPlainFile(reference.fDocPath.Buffer()) ||
        (source && source->Path() == reference.fDocPath))
        return true;
    std::unique_ptr<ZavoDoc> other = LoadReferencedDocument(reference.fDocPath);
    if (!other)
        return false;
    ZavoGlobals::ReferencedDocument = other.get();
    source = std::move(other);
    return true;
}

// The source document of a reference, or null when it cannot be read.
std::unique_ptr<ZavoDoc> LayerWnd::LoadReferencedDocument(const PF_Path& path) const
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    bool loaded = false;
    const auto read = [&] {
        const ZavoGlobals::MissingMediaAlertsScope quiet(false);
        PF_Error* error = nullptr;
        loaded = doc->Load(path.Buffer(), true, false, &error);
        delete error;
    };
    // A big original takes seconds to read: the window goes on meanwhile.
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->ReadDocumentBehindProgress(path.Buffer(), read);
    else
        read();
    if (!loaded)
        return nullptr;
    doc->SetPath(path.Buffer());
    return doc;
}

// The source layer of a reference in the same document becomes current and
// shows; one in another document opens that document.
void LayerWnd::LocateOriginalLayer()
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || !layer->IsReferencedLayer())
        return;
    ZavoLayerRef reference;
    layer->GetLayerRefInfo(reference);
    if (reference.fSameDoc) {
        ZavoLayer* source = fDoc->LayerByUUID(reference.fLayerUUID.Buffer(), false);
        if (!source)
            return;
        fDoc->SetSelLayer(source, false, true);
        for (GroupLayer* parent = source->Parent(); parent; parent = parent->Parent())
            parent->Expand(true);
        PF_Message refresh(AppMessage::kRefreshPanels);
        refresh.SetPtr("showLayer", source);
        HandleMessage(&refresh);
        SendSyncedSelection();
        return;
    }
    const HeldLayer held(fDoc, layer);
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    if (!IsPlainFile(reference.fDocPath.Buffer()) && !OfferToLocateMissingSource())
        return;
    if (panel.Gone() || !(layer = held.Get()) || !layer->IsReferencedLayer())
        return;
    layer->GetLayerRefInfo(reference);
    PF_Message open(PF_MessageId::kFileOpen);
    open.Set("path", reference.fDocPath.Buffer());
    PF_DockingView::HandleMessage(&open);
}
