// LayerWnd: new layers of every kind next to the current layer, duplicates
// of the selected layers, and image sequences gathered from numbered files.
#include "layerwnd.h"

#include "apptext.h"
#include "audiolayer.h"
#include "grouplayer.h"
#include "heldlayer.h"
#include "imagelayer.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "patchtarget.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_notificationcenter.h"
#include "pf_path.h"
#include "pf_table.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

int LayerTypeOf(int command)
{
    switch (command) {
    case LayerCommand::kNewVectorLayer:
        return LT_VECTOR;
    case LayerCommand::kNewImageLayer:
    case LayerCommand::kNewImageSequence:
        return LT_IMAGE;
    case LayerCommand::kNewGroupLayer:
        return LT_GROUP;
    case LayerCommand::kNewBoneLayer:
        return LT_BONE;
    case LayerCommand::kNewSwitchLayer:
    case LayerCommand::kNewFrameByFrameLayer:
        return LT_SWITCH;
    case LayerCommand::kNewParticleLayer:
        return LT_PARTICLE;
    case LayerCommand::kNew3DLayer:
        return LT_3D;
    case LayerCommand::kNewNoteLayer:
        return LT_NOTE;
    case LayerCommand::kNewAudioLayer:
        return LT_AUDIO;
    case LayerCommand::kNewPatchLayer:
        return LT_PATCH;
    case LayerCommand::kNewTextLayer:
        return LT_TEXT;
    default:
        return LT_UNKNOWN;
    }
}

void SetNoise(MeshLayer* mesh, ZavoDoc* doc)
{
    const float height = static_cast<float>(doc->Height());
    mesh->fNoiseAmp = 6.0f / height;
    mesh->fNoiseScale = 48.0f / height;
}

void KeyShadows(ZavoLayer* layer)
{
    layer->fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer->fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadingBlur.SetValue(0, 1.0f / 15.0f);
}

void Evaluate(ZavoLayer* layer, int frame)
{
    layer->SetCurFrame(0, false, kMuteHonoured);
    layer->SetCurFrame(frame, false, kMuteHonoured);
}

// The decoder as given, noting in `cancelled` a decode that was stopped.
AudioLayer::Decoder NotingCancel(AudioLayer::Decoder decode, bool& cancelled)
{
    if (!decode)
        return nullptr;
    return [decode = std::move(decode), &cancelled](const char* file, bool reversed) {
        auto sound = decode(file, reversed);
        cancelled = cancelled || !sound;
        return sound;
    };
}

// A FIFO or a device in a numbered run is no frame: reading or gathering it
// would wait for a writer.
bool IsPlainFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name ends in a number when the text after its last blank starts with an
// integer, a sign included ("Arm -2").
bool EndsInNumber(const PF_String& name)
{
    const char* space = std::strrchr(name.Buffer(), ' ');
    if (!space)
        return false;
    const char* digits = space + 1;
    if (*digits == '-' || *digits == '+')
        ++digits;
    return *digits >= '0' && *digits <= '9';
}

bool NameTaken(const PF_String& name, GroupLayer* parent, ZavoDoc* doc)
{
    return parent ? parent->LayerByName(name.Buffer()) != nullptr : (doc && doc->LayerByName(name.Buffer()));
}

// The next number in the same digits: "0099" is followed by "0100" and "9" by
// "10", so the number's width is a minimum only.
std::string NextNumber(std::string digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

}  // namespace

AudioLayer::Decoder LayerWnd::SoundDecoder() const
{
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    if (!window)
        return nullptr;
    return [window](const char* file, bool reversed) { return window->DecodeSound(file, reversed); };
}

std::function<std::unique_ptr<PF_CachedImage>(const ImageLayer&, const char*)> LayerWnd::PictureDecoder() const
{
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    if (!window)
        return nullptr;
    return [window](const ImageLayer& layer, const char* path) { return window->DecodePicture(layer, path); };
}

std::function<void()> LayerWnd::HeldQuitFollower() const
{
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    if (!window)
        return nullptr;
    return [window] { window->PostDeferredQuit(); };
}

void LayerWnd::EmptySoundMixer() const
{
    if (const std::function<void()> empty = SoundMixerEmptier())
        empty();
}

void LayerWnd::SoundMixerFollowsTheLayers() const
{
    EmptySoundMixer();
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    if (window && window->fMainLayer)
        window->fMainLayer->UpdateSoundMixer();
}

// The window stays while the dialogs over it go; its main layer is asked for
// at each call.
std::function<void()> LayerWnd::SoundMixerEmptier() const
{
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    if (!window)
        return nullptr;
    return [window] {
        MainLayer* layer = window->fMainLayer;
        if (!layer)
            return;
        if (!layer->fAudioMixer)
            layer->StopSoundtrackOutput();
        layer->SilenceSoundtrackTracks();
    };
}

// The follower is taken first: the panel may be closed while the command
// decodes, and the window it follows stays.
void LayerWnd::DecodingCommand(const std::function<void()>& command)
{
    const auto follow = HeldQuitFollower();
    command();
    if (follow)
        follow();
}

// Numbering restarts at 2 whatever number the name carried.
PF_String LayerWnd::UniqueDuplicateName(const char* name, GroupLayer* parent, ZavoDoc* doc)
{
    PF_String trial(name);
    for (int k = 1; NameTaken(trial, parent, doc);) {
        trial = name;
        if (EndsInNumber(trial))
            trial = trial.Left(static_cast<int>(std::strrchr(trial.Buffer(), ' ') - trial.Buffer()));
        ++k;
        trial += " ";
        trial += k;
    }
    return trial;
}

// The folder, the name's text before its number and the extension are joined
// as they are, and the number is counted up in its own digits: a name may hold
// any byte, and a number of any length goes on past its last nine digits.
std::vector<PF_String> LayerWnd::SequenceFrom(const char* first)
{
    std::vector<PF_String> files;
    const std::string path(first ? first : "");
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const size_t baseEnd = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    size_t digitsStart = baseEnd;
    while (digitsStart > nameStart && path[digitsStart - 1] >= '0' && path[digitsStart - 1] <= '9')
        --digitsStart;
    if (digitsStart == baseEnd)
        return files;
    const std::string head = path.substr(0, digitsStart);
    const std::string tail = path.substr(baseEnd);
    for (std::string number = path.substr(digitsStart, baseEnd - digitsStart);; number = NextNumber(number)) {
        const std::string candidate = head + number + tail;
        if (!IsPlainFile(candidate))
            break;
        files.emplace_back(candidate.c_str());
    }
    return files;
}

// Several chosen files are the sequence; one chosen file (alone in the panel's
// list, or the message's only path) starts the run of numbered files after it.
void LayerWnd::NewImageSequence(const PF_Message& message)
{
    std::vector<PF_String> files;
    const PF_Message* chosen = message.GetMessage("path");
    if (chosen && chosen->CountKeys() > 1) {
        for (int i = 0; i < chosen->CountKeys(); ++i)
            if (PF_Path(chosen->GetKeyName(i)).Supertype() == "image" && IsPlainFile(chosen->GetKeyName(i)))
                files.emplace_back(chosen->GetKeyName(i));
    } else {
        const PF_String path = chosen ? PF_String(chosen->CountKeys() == 1 ? chosen->GetKeyName(0) : "")
                                      : message.GetString("path");
        if (PF_Path(path.Buffer()).Supertype() == "image")
            files = SequenceFrom(path.Buffer());
    }
    // LayerNew records the one undo step; a step of its own before it would
    // leave an Undo that changes nothing.
    // A single picture decodes behind the window's progress, while this panel may be closed.
    if (!files.empty()) {
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        fSequenceFiles = files;
        LayerNew(LayerCommand::kNewImageSequence, files.front().Buffer());
        if (self.Gone())
            return;
        fSequenceFiles.clear();
    }
    PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kDocumentEdited);
}

// Movies and sounds imported after frame 1 start where the user stands and
// stay hidden before.
void LayerWnd::ApplyMovieTiming(ZavoLayer* layer, const char* path, bool always)
{
    const PF_String family = PF_Path(path ? path : "").Supertype();
    const int frame = fDoc->CurrentFrame();
    if ((!always && family != "video" && family != "audio") || frame < 2)
        return;
    layer->fVisibility.SetValue(0, false);
    layer->fVisibility.SetValue(1, true);
    layer->SetTimingOffset(1 - frame);
}

ZavoLayer* LayerWnd::MakeLayer(int type, const char* path)
{
    ZavoLayer* layer = ZavoLayer::CreateLayer(LayerTypeOf(type));
    if (!layer)
        return nullptr;
    layer->SetDoc(fDoc);
    switch (type) {
    case LayerCommand::kNewVectorLayer:
        SetNoise(static_cast<MeshLayer*>(layer), fDoc);
        break;
    case LayerCommand::kNewImageLayer:
    case LayerCommand::kNewImageSequence: {
        auto* image = static_cast<ImageLayer*>(layer);
        ApplyMovieTiming(layer, path, false);
        bool soundCancelled = false;
        bool unreadable = false;
        if (type == LayerCommand::kNewImageSequence && fSequenceFiles.size() > 1) {
            image->SetSourceSequence(fSequenceFiles);
        } else {
            // Held while the layer takes its source, which finds it decoded.
            const auto decodePicture = PictureDecoder();
            const bool importing = fImportingPicture;
            // The picture and a movie's sound decode behind the window's
            // progress, while this panel may be closed.
            const PF_DeletionWatch self(static_cast<PF_View*>(this));
            const std::unique_ptr<PF_CachedImage> picture =
                decodePicture ? decodePicture(*image, path)
                              : (importing ? image->DecodeSharedPicture(path) : nullptr);
            if (!self.Gone())
                image->SetSourceImage(path, NotingCancel(SoundDecoder(), soundCancelled));
            if (self.Gone()) {
                delete layer;
                return nullptr;
            }
            // An imported file shows as the picture or the movie it is, or not at all.
            unreadable = importing && (image->ReadsSharedPicture(path) ? !picture : !image->fIsMovie);
        }
        // A movie whose sound import was cancelled adds nothing.
        if (soundCancelled) {
            delete layer;
            return nullptr;
        }
        if (unreadable) {
            delete layer;
            AlertNotImported(path);
            return nullptr;
        }
        image->LoadImage(32, fDoc);
        break;
    }
    case LayerCommand::kNewGroupLayer:
    case LayerCommand::kNewBoneLayer:
    case LayerCommand::kNewParticleLayer:
        static_cast<GroupLayer*>(layer)->Expand(true);
        break;
    case LayerCommand::kNewSwitchLayer:
        static_cast<GroupLayer*>(layer)->Expand(true);
        if (path && *path)
            static_cast<SwitchLayer*>(layer)->SetSourceFile(path, 0);
        break;
    case LayerCommand::kNewFrameByFrameLayer:
        break;
    case LayerCommand::kNewAudioLayer: {
        ApplyMovieTiming(layer, path, true);
        // The sound decodes behind the window's progress, while this panel may be closed.
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        const int result = static_cast<AudioLayer*>(layer)->SetAudioFile(path, false, false, nullptr,
                                                                      SoundDecoder());
        if (self.Gone()) {
            delete layer;
            return nullptr;
        }
        if (result != 0) {
            delete layer;
            if (result == AudioLayer::kDecodeCancelled)
                return nullptr;
            PF_DoAlert(Layer() ? Layer()->Window() : nullptr, 1, AppText("/Windows/Layers/UnsupportedAudio=The selected audio file is not supported."),
                       nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
            return nullptr;
        }
        break;
    }
    case LayerCommand::kNewTextLayer:
        static_cast<TextLayer*>(layer)->SetTextParams(&ZavoGlobals::InsertText);
        break;
    default:
        break;
    }
    return layer;
}

// A frame-by-frame layer starts with one drawing layer, active from the current frame.
void LayerWnd::SettleInParent(ZavoLayer* layer, GroupLayer* parent)
{
    const int frame = fDoc->CurrentFrame();
    if (parent && parent->LayerType() == LT_PARTICLE)
        Evaluate(parent, frame);
    if (parent && parent->LayerType() == LT_SWITCH) {
        layer->MakeNameUniqueInGroup();
        static_cast<SwitchLayer*>(parent)->SetValue(frame, layer->Name());
    }
}

void LayerWnd::InsertNewLayer(ZavoLayer* layer, ZavoLayer* current, GroupLayer* parent)
{
    if (parent) {
        parent->InsertLayer(layer, current, true, true);
        SettleInParent(layer, parent);
        return;
    }
    layer->SetDoc(fDoc);
    fDoc->Root()->InsertLayer(layer, current, true, true);
    layer->SetParent(nullptr);
    fDoc->FullDepthSort();
}

void LayerWnd::LayerNew(int type, const char* path)
{
    if (!fDoc)
        return;
    SendMessage(AppMessage::kFocusViewport);
    ZavoLayer* current = fDoc->SelLayer();
    GroupLayer* parent = current ? current->Parent() : nullptr;
    const int count = parent ? parent->CountLayers() : fDoc->CountLayers();
    // A frame-by-frame layer comes with its first drawing inside it.
    const size_t made = type == LayerCommand::kNewFrameByFrameLayer ? 2 : 1;
    if (!fDoc->HasRoomForLayers(made, made, current ? ZavoDoc::LevelOf(*current) : 1)) {
        PF_Beep();
        return;
    }
    // A patch with no vector layer beside it to mend is not made, and leaves
    // no undo step that would undo nothing.
    if (type == LayerCommand::kNewPatchLayer) {
        bool hasVector = false;
        for (int i = 0; i < count; ++i)
            hasVector |= (parent ? parent->Layer(i) : fDoc->Layer(i))->LayerType() == LT_VECTOR;
        if (!hasVector)
            return;
    }
    // A picture or a sound decodes behind the window's progress while the
    // floating panels go on: this panel may be closed, show another document,
    // or the layer the new one was to stand beside be deleted, meanwhile. The
    // new layer is not made then.
    // The undo step is taken once the layer is sure to go in, so a file that
    // is not read leaves no step that undoes nothing.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    const ZavoDoc* asked = fDoc;
    const HeldLayer heldCurrent(fDoc, current);
    const HeldLayer heldParent(fDoc, parent);
    ZavoLayer* layer = MakeLayer(type, path);
    if (!layer)
        return;
    // Only a file of its own is read behind the progress; a layer of a layered
    // file, of which an import makes thousands, is not looked for again.
    const bool readBehindProgress = path && *path && path[std::strlen(path) - 1] != '*';
    if (self.Gone() || fDoc != asked ||
        (readBehindProgress && (heldCurrent.Get() != current || heldParent.Get() != parent))) {
        delete layer;
        return;
    }
    fDoc->PrepUndo(nullptr, parent, false);
    layer->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
    if (fAlignNewLayers && ZavoGlobals::AutoCenterNewLayers)
        layer->AlignWithCamera(fDoc->CurrentFrame(), fDoc, true);
    PF_String name("Layer ");
    name += count + 1;
    layer->SetName(name.Buffer());
    if (type == LayerCommand::kNewImageLayer || type == LayerCommand::kNewAudioLayer)
        layer->SetName(PF_Path(path ? path : "").Name().Buffer());
    InsertNewLayer(layer, current, parent);
    if (type == LayerCommand::kNewFrameByFrameLayer)
        AddFrameByFrameChild(static_cast<SwitchLayer*>(layer));
    KeyShadows(layer);
    fDoc->SetSelLayer(layer, false, true);
    Evaluate(layer, fDoc->CurrentFrame());
    fDoc->SetDirty();
    // The window asks its tools about the new current layer, and a tool's
    // script may delete it there, or bring another document forward.
    if (fNotifyAfterNewLayer) {
        const HeldLayer arrived(fDoc, layer);
        SendSyncedSelection();
        if (self.Gone() || fDoc != asked || arrived.Get() != layer)
            return;
    }
    if (type == LayerCommand::kNewPatchLayer && (!AskPatchTarget(layer) || self.Gone()))
        return;
    if (type == LayerCommand::kNewNoteLayer)
        SendMessage(LayerCommand::kLayerSettings);
    // A layered import makes its layers quietly and shows the whole tree once
    // it is in: rows made again for each of thousands of layers, each row
    // looking up through every level above it, would hold the window for
    // minutes, and a name edit begun on each folder would only be taken away.
    if (!fNotifyAfterNewLayer)
        return;
    SendMessage(AppMessage::kRefreshPanels);
    const int kind = layer->LayerType();
    if (kind != LT_IMAGE && kind != LT_AUDIO && kind != LT_NOTE && kind != LT_PATCH && ZavoGlobals::InlineLayerNaming)
        EditLayerName(layer);
}

// A cancelled target choice takes the new patch away again (undoably, inside
// the dialog's run); the panel then only announces the changed current layer.
// So it does when the patch was deleted while the dialog ran, or an undo and
// a redo put a copy of it in its place: the patch made here is gone then.
bool LayerWnd::AskPatchTarget(ZavoLayer* patch)
{
    const HeldLayer held(fDoc, patch);
    // The panel itself may be closed while the dialog runs: the caller looks.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    if (PatchTarget::Run(fDoc, patch, Layer() ? Layer()->Window() : nullptr) != PF_Dialog::kCancel &&
        held.Get() == patch)
        return true;
    if (!self.Gone())
        SendSyncedSelection();
    return false;
}

void LayerWnd::AddFrameByFrameChild(SwitchLayer* layer)
{
    layer->Expand(false);
    layer->SetFBFLayer(true);
    auto* child = new MeshLayer;
    child->SetDoc(fDoc);
    SetNoise(child, fDoc);
    child->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
    child->SetName("Layer 1");
    layer->AddLayer(child, true);
    child->MakeNameUniqueInGroup();
    layer->SetValue(fDoc->CurrentFrame(), child->Name());
    KeyShadows(child);
    Evaluate(child, fDoc->CurrentFrame());
}

// The copies stand beside their originals: only the count of layers grows.
bool LayerWnd::HasRoomForCopies(const std::vector<ZavoLayer*>& originals) const
{
    size_t copied = 0;
    for (const ZavoLayer* original : originals)
        if (original)
            copied += ZavoDoc::MeasureLayerTree(*original).count;
    return fDoc->HasRoomForLayers(copied, 1, 1);
}

void LayerWnd::LayerDuplicate(bool byReference)
{
    if (!fDoc)
        return;
    const int n = fDoc->CountSelectedLayers(nullptr);
    if (n == 0)
        return;
    std::vector<ZavoLayer*> originals;
    for (int i = 0; i < n; ++i)
        originals.push_back(n > 1 ? fDoc->GetSelectedLayer(i) : fDoc->SelLayer());
    if (!HasRoomForCopies(originals)) {
        PF_Beep();
        return;
    }
    for (ZavoLayer* original : originals)
        if (original && original->LayerType() == LT_TEXT) {
            PF_Message notice(AppNotice::kLayerDuplicated);
            notice.SetPtr("layer", original);
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
        }
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    ZavoLayer* first = nullptr;
    for (ZavoLayer* original : originals) {
        if (!original)
            continue;
        SendMessage(AppMessage::kFocusViewport);
        GroupLayer* parent = original->Parent();
        if (!first)
            fDoc->PrepUndo(nullptr, n == 1 ? parent : nullptr, false);
        ZavoLayer* copy = byReference ? original->DuplicateLayerByReference() : original->DuplicateLayer();
        if (!copy)
            continue;
        copy->SetName(UniqueDuplicateName(copy->Name(), parent, fDoc).Buffer());
        InsertNewLayer(copy, original, parent);
        copy->UpdateFollowingCurve();
        fDoc->SetSelLayer(copy, first != nullptr, true);
        Evaluate(copy, fDoc->CurrentFrame());
        if (!first)
            first = copy;
    }
    fDoc->RelinkStyles(nullptr, false, true);
    fDoc->SetDirty();
    // As for a new layer, a tool's script may delete the copy on its arrival.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    const HeldLayer copied(fDoc, first);
    SendSyncedSelection();
    if (self.Gone())
        return;
    SendMessage(AppMessage::kRefreshPanels);
    fTable->SetDrawingSuspended(suspended);
    fTable->InitBackground();
    fTable->Refresh();
    if (copied.Get() != first)
        return;
    // A note goes by its text and a patch by its target, as their rows show.
    const int kind = first ? first->LayerType() : LT_UNKNOWN;
    if (n == 1 && first && kind != LT_PATCH && kind != LT_NOTE && ZavoGlobals::InlineLayerNaming)
        EditLayerName(first);
}
