/*
 * Shows one number field for a sound layer's level and writes it back as a key. UpdateData(false)
 * fills the field from the layer's current frame; UpdateData(true) stores the typed number there.
 * ValidateData and the storing both read the text through ReadLevel, so they judge the same
 * number. The layer is fetched anew on each transfer, and without a sound layer both directions do
 * nothing.
 */
#include "audioleveldlog.h"
#include "dialogtext.h"
#include "dialognumber.h"

#include "audiolayer.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// The layer when it plays sound (an image layer is an audio layer).
AudioLayer* SoundLayer(ZavoLayer* layer)
{
    if (!layer || (layer->LayerType() != LT_AUDIO && layer->LayerType() != LT_IMAGE))
        return nullptr;
    // The cast is unchecked, so the layer type test above must come first.
    return static_cast<AudioLayer*>(layer);
}

}  // namespace

AudioLevelDlog::AudioLevelDlog(PF_Wnd* owner, ZavoDoc* doc)
    : PF_Dialog(DialogText("/Dialogs/AudioLevelDlog/Title=Audio Level"), owner),
      fDoc(doc),
      fLayer(doc, doc ? doc->SelLayer() : nullptr)
{
    fWindowName = "AudioLevelDlog";
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/AudioLevelDlog/Level=Level"), TEXT_LEFT, kFollow));
    fLevel = new PF_TextControl(48, "0000.0000", 0, PF_TextControl::FIELD_UFLOAT, kFollow);
    fLevel->SetWheelInc(0.1f);
    column->AddChild(fLevel);
    column->Pop();
    AddStandardOKAndCancelButtons(column);
    AddChild(column);
}

AudioLevelDlog::~AudioLevelDlog() = default;

float AudioLevelDlog::ReadLevel(const char* text, bool* parsed)
{
    return ReadDialogNumber(text, kLimit, parsed);
}

void AudioLevelDlog::UpdateData(bool fromControls)
{
    AudioLayer* layer = SoundLayer(fLayer.Get());
    if (!layer)
        return;
    if (!fromControls) {
        fLevel->SetValue(layer->fAudioLevel.GetValue(layer->CurFrame()), true, false);
        FocusFromKeyboard(fLevel);
        return;
    }
    // The layers panel stays usable while the dialog is up and may have locked the layer.
    if (ScriptInterface::CheckIfLocked(layer, true))
        return;
    // The undo step is prepared before the level changes, so that it can hold the old value.
    fDoc->PrepUndo(nullptr, layer, true);
    fDoc->SetDirty();
    layer->fAudioLevel.SetValue(layer->CurFrame(), ReadLevel(fLevel->Value()));
}

// Text that is no number passes (and stores 0); numbers must lie in 0..1000.
bool AudioLevelDlog::ValidateData()
{
    bool parsed = false;
    const float level = ReadLevel(fLevel->Value(), &parsed);
    if (!parsed)
        return true;
    // A number out of range is replaced in the field by the nearest bound and the check fails:
    // 1500 becomes 1000, -3 becomes 0.
    if (level < 0 || level > AudioLayer::kHighestLevel) {
        fLevel->SetValue(level < 0 ? 0.0f : AudioLayer::kHighestLevel, true, false);
        return false;
    }
    return true;
}
