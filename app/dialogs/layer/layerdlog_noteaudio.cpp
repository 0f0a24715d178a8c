// LayerDlog: the Note and Audio tabs.
#include "layerdlog.h"

#include "apptext.h"
#include "audiolayer.h"
#include "notelayer.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_deletionwatch.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_smartalert.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"

#include <cmath>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// The filter handed to the file dialog. A matching extension does not yet mean the file can be
// played; ChooseSourceAudio finds that out by decoding it.
constexpr const char* kAudioTypes =
    "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma";

// Gives null for a null layer or one of another type, so callers need a single test. The cast
// itself checks nothing and relies on the type test before it.
NoteLayer* AsNote(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_NOTE ? static_cast<NoteLayer*>(layer) : nullptr;
}

// Audio layers, and image layers whose movie sound is loaded.
AudioLayer* AsSound(ZavoLayer* layer)
{
    if (!layer)
        return nullptr;
    if (layer->LayerType() == LT_AUDIO)
        return static_cast<AudioLayer*>(layer);
    if (layer->LayerType() != LT_IMAGE)
        return nullptr;
    // The cast is unchecked and depends on image layers being derived from AudioLayer.
    auto* sound = static_cast<AudioLayer*>(layer);
    const PF_AudioExtractor* extractor = sound->Extractor();
    // An image layer without an extractor, without samples or with a sample count of zero gives
    // null. An audio layer has already been returned above, whether or not it holds a sound.
    return extractor && extractor->fSamples && extractor->fSampleCount > 0 ? sound : nullptr;
}

}  // namespace

// Uses the same test as Update_AudioTab, so the tab is offered for just those layers that method
// can load.
bool LayerDlog::WantsAudioTab(ZavoLayer* layer) const
{
    return AsSound(layer) != nullptr;
}

void LayerDlog::BuildNoteTab()
{
    PF_LayoutView* page = NewPage(kNoteTab);
    PF_TextControlConfig config;
    config.fWidth = 256;
    // Kept in a named local so that the characters behind Buffer() are still there when the text
    // control is constructed from the config.
    const PF_String label = AppText("/Dialogs/LayerSettings/NoteTab/NoteText=Note text");
    config.fLabel = label.Buffer();
    fNoteText = new PF_TextControl(config, kFollow);
    page->AddChild(fNoteText);
    Remember("/Dialogs/LayerSettings/NoteTab/NoteText=Note text", fNoteText);
    AddCopyAllBox(page);
}

// Saving compares the field with the reference layer's text, not with the text of the layer being
// written. If the reference says "A", another selected note says "B" and the field still reads
// "A", the second note keeps its "B". An edit or the copy-all box replaces it.
void LayerDlog::Update_NoteTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    NoteLayer* note = AsNote(layer);
    if (!fNoteText || !note)
        return;
    if (!save) {
        fNoteText->SetValue(note->NoteText(), false, false);
        return;
    }
    NoteLayer* reference = AsNote(other);
    if (reference && (CopyAll(fCopyAll[kNoteTab]) || Edited(fNoteText, reference->NoteText(), false)))
        note->SetNoteText(fNoteText->Value());
}

// The layer is needed for its type alone: it decides whether the source buttons are made. The
// controls get their values later, from Update_AudioTab.
void LayerDlog::BuildAudioTab(ZavoLayer* layer)
{
    PF_LayoutView* page = NewPage(kAudioTab);
    auto& c = fAudio;
    // A set page tells Update_AudioTab and ChooseSourceAudio that the tab exists.
    c.page = page;
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    // An image layer takes its sound from its movie, so it gets no buttons for choosing or
    // revealing a file.
    if (layer->LayerType() == LT_AUDIO) {
        column->PushH(ALIGN_LEFT, 8);
        column->AddChild(new PF_Button(AppText("/Dialogs/LayerSettings/AudioTab/SourceAudio=Set Source Audio..."),
                                       kSetSourceAudio, 64, false, kFollow));
        column->AddChild(new PF_Button(
            AppText("/Dialogs/LayerSettings/AudioTab/RevealSourceAudio=Reveal Source Audio..."), kRevealSourceAudio,
            64, false, kFollow));
        column->Pop();
    }
    c.level = AddNumberField(column, "/Dialogs/LayerSettings/AudioTab/AudioLevel=Audio level",
                             PF_TextControl::FIELD_FLOAT, {nullptr, false, -1000, 1000}, 0, 64);
    c.spatial = AddCheckBox(column, "/Dialogs/LayerSettings/AudioTab/SpatialPositioning=Spatial positioning");
    auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/AudioTab/AudioSettings=Audio Settings"), kFollow);
    box->AddChild(column);
    page->AddChild(box);
    // The spoken text stands below the box.
    page->AddChild(new PF_StaticText(AppText("/Dialogs/LayerSettings/AudioTab/LipSyncText1=For more accurate "
                                             "lip-syncing, enter the spoken text below:"),
                                     TEXT_LEFT, kFollow));
    PF_TextControlConfig config;
    config.fWidth = 256;
    config.fFieldType = PF_TextControl::FIELD_MULTILINE;
    c.spokenText = new PF_TextControl(config, kFollow);
    c.spokenText->SetShapeForced(256, 256);
    page->AddChild(c.spokenText);
    Remember("/Dialogs/LayerSettings/AudioTab/LipSyncText1=For more accurate lip-syncing, enter the spoken text below:",
             c.spokenText);
    AddCopyAllBox(page);
}

// Loading fills the controls and resets the pending sound choice. Saving first applies a newly
// chosen file, then level, positioning and spoken text, each written when it differs from the
// reference layer or when copy-all is on.
void LayerDlog::Update_AudioTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fAudio;
    AudioLayer* sound = AsSound(layer);
    if (!c.page || !sound)
        return;
    if (!save) {
        // The pending path starts as the layer's own file, which on saving means that no new file
        // was chosen. Dropping the pending sound keeps a decode made for an earlier choice from
        // being given to this layer.
        fPendingAudioPath = sound->AudioFile();
        fPendingSound.reset();
        c.level->SetValue(sound->fAudioLevel.value, false, false);
        c.spatial->SetValue(sound->SpatialPositioning(), false, false);
        c.spokenText->SetValue(sound->AudioText(), false, false);
        return;
    }
    AudioLayer* reference = AsSound(other);
    // AsSound accepts both audio and image layers, so the types are compared as well: settings do
    // not pass from one kind to the other.
    if (!reference || layer->LayerType() != other->LayerType())
        return;
    // Copy-all forces the level, positioning and text, but not the file. The file is set when the
    // pending path differs from the reference's, meaning a new choice, and also from this layer's
    // own, so a layer that already has the chosen file does not load it again.
    const bool copyAll = CopyAll(fCopyAll[kAudioTab]);
    // An image layer's tab chooses no sound: its sound is its movie's, which the
    // Image tab may just have replaced.
    if (layer->LayerType() == LT_AUDIO && fPendingAudioPath != reference->AudioFile() &&
        fPendingAudioPath != sound->AudioFile())
        sound->SetAudioFile(fPendingAudioPath.Buffer(), false, false, nullptr, [&](const char* path, bool reversed) {
            // The other selected layers come first and take copies of the chosen
            // sound's one decode; the reference layer, last, takes the decode.
            if (!fPendingSound || reversed)
                return std::make_unique<PF_AudioExtractor>(path, reversed);
            // The move leaves fPendingSound null, so a request made after it takes the branch
            // above and decodes from the path. Moving before the other layers have had their
            // copies would cost each of them a decode of its own.
            return layer == other ? std::move(fPendingSound) : fPendingSound->Copy();
        });
    if (!StillHeld(sound) || !StillHeld(reference))
        return;  // deleted in a panel while a sound decoded
    const float level = RealOf(c.level);
    // A difference of up to 0.001 counts as untouched. The new level is set at this layer's own
    // current frame, which need not be the reference layer's.
    if (copyAll || std::fabs(level - reference->fAudioLevel.value) > 0.001f)
        sound->fAudioLevel.SetValue(sound->CurFrame(), level);
    if (copyAll || c.spatial->Value() != reference->SpatialPositioning())
        sound->SetSpatialPositioning(c.spatial->Value());
    if (copyAll || Edited(c.spokenText, reference->AudioText(), true))
        sound->SetAudioText(c.spokenText->Value());
}

// Works in two passes. A message without a path opens the file dialog, which is given this object
// and kSetSourceAudio; a message with a path decodes that file and keeps the result pending. The
// layer's sound is not changed here but when Update_AudioTab saves.
void LayerDlog::ChooseSourceAudio(PF_Message* message)
{
    if (!fAudio.page)
        return;
    if (!message->HasKey("path")) {
        PF_App::OpenFileDialog(DialogWindow(), AppText("/Dialogs/LayerSettings/SelectAudioFile=Select Audio File"),
                               this, kSetSourceAudio, kAudioTypes, nullptr, nullptr, false);
        return;
    }
    // A file the layer could not play is refused while the user chooses:
    // applied, it would silence the layer without a word. The sound decoded
    // here is the one the layer takes; a cancelled decode changes nothing.
    const PF_Path chosen(message->GetString("path").Buffer());
    std::unique_ptr<PF_AudioExtractor> sound;
    // The floating panels work while the sound decodes: the dialog may be
    // closed meanwhile, or show another layer, which the choice is not for.
    const PF_DeletionWatch self(static_cast<PF_Layer*>(this));
    // The document pointer is kept for comparison and never followed, so it does not matter if the
    // document is gone after the decode. The UUID is held in a string of its own, because the
    // member may change meanwhile.
    const ZavoDoc* asked = fDoc;
    const PF_String askedUUID = fReferenceUUID;
    const int result = AudioLayer::DecodeSound(chosen, false, fDecodeSound, &sound);
    // The deletion test has to come first: if the dialog is gone, reading its members in the later
    // tests would touch freed memory. On any mismatch the decoded sound is dropped with the local
    // pointer.
    if (self.Gone() || !fDoc || fDoc != asked || fReferenceUUID != askedUUID || !fAudio.page)
        return;
    // Tested before the general failure below, which would otherwise tell the user that a file is
    // unsupported when the decode was merely cancelled.
    if (result == AudioLayer::kDecodeCancelled)
        return;
    if (result != 0) {
        PF_SmartAlert::QuickAlert(
            DialogWindow(),
            AppText("/Windows/Layers/UnsupportedAudio=The selected audio file is not supported."), 1, nullptr,
            nullptr, nullptr);
        return;
    }
    // Path and sound are replaced together, after every early return, so a refused or cancelled
    // file leaves the earlier choice in place. Update_AudioTab hands out the sound for this path,
    // so the two must belong to the same file.
    fPendingAudioPath = chosen;
    fPendingSound = std::move(sound);
    if (fGeneral.name)
        fGeneral.name->SetValue(fPendingAudioPath.Name().Buffer(), true, false);
}
