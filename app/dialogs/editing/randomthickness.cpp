/*
 * Spreads noise-based line widths over the selected points of one layer and previews them live.
 * The constructor fixes the target layer and opens the preview before any width is written; field
 * changes and the Randomize button then go through HandleMessage to Apply, which rewrites the
 * widths from the fields and fSeed. OnEndDialog either cancels that preview or converts it to an
 * undo step. The range last applied stays in gMin and gMax for the next dialog.
 */
#include "randomthickness.h"

#include "apptext.h"
#include "fieldnumbers.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_button.h"
#include "pf_layoutview.h"
#include "pf_math.h"
#include "pf_message.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kFieldChanged = 6601;
constexpr int kRandomize = 6602;

// Both fields send the same message, since Apply reads the two of them together whichever one
// changed.
PF_TextControl* PercentField()
{
    auto* field = new PF_TextControl(48, "000.00", kFieldChanged, PF_TextControl::FIELD_UFLOAT, kFollow);
    field->SetWheelInc(1);
    field->SetConstantMessages(true);
    return field;
}

}  // namespace

float RandomThickness::gMin = 0.5f;
float RandomThickness::gMax = 2.0f;
std::function<uint32_t()> RandomThickness::gSeedSource = [] { return static_cast<uint32_t>(clock()); };

// Gives null without a document or a current layer. A switch layer returned for want of an active
// child is no vector layer, so Apply leaves it alone.
ZavoLayer* RandomThickness::TargetLayer(ZavoDoc* doc)
{
    ZavoLayer* layer = doc ? doc->SelLayer() : nullptr;
    if (layer && layer->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(layer)->IsFBFLayer()) {
        if (ZavoLayer* child = static_cast<SwitchLayer*>(layer)->ActiveChild(doc->CurrentFrame()))
            return child;
    }
    return layer;
}

int RandomThickness::Run(ZavoDoc* doc, PF_Wnd* owner)
{
    auto* dialog = new RandomThickness(owner, doc);
    return dialog->DoModal();
}

// fKeyedInLayerTime reads fTarget, so fTarget must stay declared before it in the class: members
// are initialised in declaration order. The test of fTarget.Get() comes first so that doc is used
// only when a target was found.
RandomThickness::RandomThickness(PF_Wnd* owner, ZavoDoc* doc)
    : PF_Dialog(AppText("/Dialogs/RandomLineWidth/Title=Random Line Width"), owner),
      fDoc(doc),
      fTarget(doc, TargetLayer(doc)),
      fSeed(gSeedSource()),
      fKeyedInLayerTime(fTarget.Get() && fTarget.Get() == doc->SelLayer())
{
    fWindowName = "RandomThicknessDlog";
    if (ZavoLayer* target = fTarget.Get()) {
        doc->BeginPreviewingChanges(target);
        fPreviewing = true;
    }
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_TOP, 8);
    column->PushV(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/RandomLineWidth/MinimumPercent=Minimum percent"), TEXT_LEFT, kFollow));
    column->AddChild(new PF_StaticText(AppText("/Dialogs/RandomLineWidth/MaximumPercent=Maximum percent"), TEXT_LEFT, kFollow));
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    fMinimum = PercentField();
    fMaximum = PercentField();
    column->AddChild(fMinimum);
    column->AddChild(fMaximum);
    column->Pop();
    column->Pop();
    column->AddChildWithOptions(
        new PF_Button(AppText("/Dialogs/RandomLineWidth/Randomize=Randomize"), kRandomize, 0, false, kFollow), ALIGN_FILL, 0);
    AddStandardOKAndCancelButtons(column);
    column->DoLayout();
    AddChild(column);
}

void RandomThickness::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kRandomize:
        // Only this button draws a new seed. A field change keeps the old one, so the noise
        // pattern stays put while its range moves.
        fSeed = gSeedSource();
        UpdateData(true);
        return;
    case kFieldChanged:
        UpdateData(true);
        return;
    default:
        PF_Dialog::HandleMessage(message);
    }
}

void RandomThickness::UpdateData(bool save)
{
    if (save) {
        Apply();
        return;
    }
    fMinimum->SetValue(gMin * 100.0f, true, false);
    fMaximum->SetValue(gMax * 100.0f, true, false);
    FocusFromKeyboard(fMinimum);
    // Filling the fields is followed by a change message sent by hand, so the preview shows widths
    // as soon as the dialog opens.
    PF_Message apply(kFieldChanged);
    HandleMessage(&apply);
}

void RandomThickness::Apply()
{
    ZavoLayer* target = fTarget.Get();
    if (!target || target->LayerType() != LT_VECTOR)
        return;
    // The layers panel stays usable while the dialog is up and may have locked the layer.
    if (ScriptInterface::CheckIfLocked(target, true))
        return;
    const float low = static_cast<float>(FieldNumbers::FloatOf(fMinimum) / 100.0);
    const float high = static_cast<float>(FieldNumbers::FloatOf(fMaximum) / 100.0);
    // Equal percentages leave the widths and the remembered range as they were last applied.
    if (std::fabs(low - high) < 0.000001f)
        return;
    gMin = low;
    gMax = high;

    M_Mesh* mesh = static_cast<MeshLayer*>(target)->Mesh();
    // The bounds start inside out so that the first selected point replaces all four. With nothing
    // selected they stay that way, which does no harm because the second loop then skips every
    // point.
    float left = 1000000, right = -1000000, bottom = 1000000, top = -1000000;
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        const M_Point* point = mesh->Point(i);
        if (!point->fSelected)
            continue;
        left = std::min(left, point->fPos.x);
        right = std::max(right, point->fPos.x);
        bottom = std::min(bottom, point->fPos.y);
        top = std::max(top, point->fPos.y);
    }
    // Points in one vertical line would make the division below 0 / 0. Widening the box puts them
    // in its middle: x = 3 for all gives about 2.999 to 3.001, and so 0.5. The height is treated
    // likewise.
    if (right - left < 0.000001f) {
        left -= 0.001f;
        right += 0.001f;
    }
    if (top - bottom < 0.000001f) {
        bottom -= 0.001f;
        top += 0.001f;
    }
    // Seeding on each pass makes z depend on fSeed alone. All points share that z, a single slice
    // through the 3D noise, so points close together get similar widths.
    srandom(fSeed);
    const float z = static_cast<float>(static_cast<double>(random()) * std::ldexp(1.0, -31));
    const float centre = (low + high) / 2;
    const float halfRange = (high - low) / 2;
    const int frame = KeyFrame(target);
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        if (!point->fSelected)
            continue;
        const PF_Vector3 at((point->fPos.x - left) / (right - left), (point->fPos.y - bottom) / (top - bottom), z);
        // With a range of 0.5 to 2 the centre is 1.25 and the half range 0.75: noise of 0.4 gives
        // 1.55, while 1.2 would give 2.15 and is cut to 2.
        const float w = PF_Math::Noise(at, 1, 10) * halfRange + centre;
        const float width = w < low ? low : std::min(w, high);
        point->fWidth.value = width;
        point->fWidth.SetValue(frame, width);
    }
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    TellOwner(AppMessage::kRedrawViews);
}

// The frame the drawing layer shows: the document frame in its own time (its
// rest frame at frame 0), or frame 0 inside a frame-by-frame switch layer.
int RandomThickness::KeyFrame(ZavoLayer* target) const
{
    // With a switch layer's child as target the widths are keyed at frame 0, whatever frame the
    // document shows.
    return fKeyedInLayerTime ? target->DocToLayerFrame(fDoc->CurrentFrame()) : 0;
}

// A corrected field is applied as a typed one is, so the canvas shows the
// range the fields now hold.
bool RandomThickness::ValidateData()
{
    const bool valid = CorrectRange();
    if (!valid)
        Apply();
    return valid;
}

bool RandomThickness::CorrectRange()
{
    double low = 0;
    bool valid = true;
    if (FieldNumbers::ReadFloat(fMinimum, &low) && (low < 0 || low > 9900)) {
        fMinimum->SetValue(low < 0 ? 0.0f : 9900.0f, true, false);
        valid = false;
    }
    // The minimum is read again because it may just have been corrected, and the maximum must not
    // fall below the new value: 12000 and 100 become 9900 and 9900.
    low = FieldNumbers::FloatOf(fMinimum);
    const double high = FieldNumbers::FloatOf(fMaximum);
    if (high < low) {
        fMaximum->SetValue(static_cast<float>(low), true, false);
        return false;
    }
    if (high > 10000) {
        fMaximum->SetValue(10000.0f, true, false);
        return false;
    }
    return valid;
}

void RandomThickness::OnEndDialog(int result)
{
    // Only the preview this dialog opened ends here; another one stays open.
    // A layer locked meanwhile gets back the widths it had, as on Cancel.
    const ZavoLayer* target = fTarget.Get();
    // The lock is checked before the result, so OK on a layer locked meanwhile cancels the preview
    // too.
    const bool locked = target && target->fLocked;
    if (fPreviewing && (result == kCancel || locked)) {
        fDoc->CancelPreview(true);
    } else if (fPreviewing && result == kOK) {
        fDoc->SetDirty();
        fDoc->ConvertPreviewToUndo();
    }
    // Cleared once the preview has been dealt with, so a further call cannot end it twice.
    fPreviewing = false;
    TellOwner(AppMessage::kRedrawViews);
    PF_Dialog::OnEndDialog(result);
}

void RandomThickness::TellOwner(int what)
{
    if (PF_Wnd* owner = OwnerOfDialog()) {
        PF_Message message(what);
        owner->HandleMessage(&message);
    }
}
