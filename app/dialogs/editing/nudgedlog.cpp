/*
 * Writes a direction and an amount, combined into one 2D vector, as a key on the selected layers
 * at the current frame. UpdateData(false) loads the controls from two static members;
 * UpdateData(true) hands over to Apply, which stores the controls back there before it touches the
 * document. Apply does not check the amount's range again, so ValidateData has to run first.
 */
#include "nudgedlog.h"

#include "apptext.h"
#include "fieldnumbers.h"
#include "pf_angleknob.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "saturatedframe.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr float kTwoPi = 6.2831855f;

// Brings an angle into one turn: -1.5 becomes about 4.783. Negative infinity would never leave the
// first loop and NaN would pass through both, so non-finite input gives 0. Adding comes before
// subtracting because a tiny negative angle can round up to exactly kTwoPi, which the second loop
// takes to 0.
float NormalisedAngle(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    while (angle < 0)
        angle += kTwoPi;
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    return std::clamp(angle, 0.0f, kTwoPi);
}

}  // namespace

float NudgeDlog::fSavedDirection = 0.0f;
float NudgeDlog::fSavedMagnitude = 2.0f;

int NudgeDlog::Run(ZavoDoc* doc, PF_Wnd* owner)
{
    auto* dialog = new NudgeDlog(owner, doc);
    return dialog->DoModal();
}

NudgeDlog::NudgeDlog(PF_Wnd* owner, ZavoDoc* doc)
    : PF_Dialog(AppText("/Dialogs/NudgeDlog/Title=Physics Nudge"), owner), fDoc(doc)
{
    fWindowName = "NudgeDlog";
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_CENTER, 8);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/NudgeDlog/Direction=Direction"), TEXT_LEFT, kFollow));
    fDirection = new PF_AngleKnob;
    column->AddChild(fDirection);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/NudgeDlog/Amount=Amount"), TEXT_LEFT, kFollow));
    fAmount = new PF_TextControl(64, "1000.00", 0, PF_TextControl::FIELD_FLOAT, kFollow);
    column->AddChild(fAmount);
    column->Pop();
    AddStandardOKAndCancelButtons(column);
    column->DoLayout();
    AddChild(column);
}

void NudgeDlog::UpdateData(bool save)
{
    if (save) {
        Apply();
        return;
    }
    fDirection->SetValue(fSavedDirection, true, false);
    fAmount->SetValue(fSavedMagnitude, true, false);
    FocusFromKeyboard(fAmount);
}

// An amount of 1500 becomes 1000; one below 0.01, or text that does not read as a number, becomes
// 0.01. The result is false even though the field now holds an accepted amount.
bool NudgeDlog::ValidateData()
{
    double amount = 0;
    const bool reads = FieldNumbers::ReadFloat(fAmount, &amount);
    if (reads && amount >= 0.01 && amount <= 1000)
        return true;
    fAmount->SetValue(reads && amount > 1000 ? 1000.0f : 0.01f, true, false);
    return false;
}

void NudgeDlog::Apply()
{
    fSavedDirection = NormalisedAngle(fDirection->Value());
    fSavedMagnitude = static_cast<float>(FieldNumbers::FloatOf(fAmount));
    const PF_Vector2 nudge(std::cos(fSavedDirection) * fSavedMagnitude, std::sin(fSavedDirection) * fSavedMagnitude);
    if (!fDoc)
        return;
    fDoc->PrepMultiUndo(true);
    fDoc->SetDirty();
    const int count = fDoc->CountSelectedLayers(nullptr);
    if (count <= 0)
        return;
    std::vector<ZavoLayer*> layers;
    for (int i = 0; i < count; ++i)
        layers.push_back(count > 1 ? fDoc->GetSelectedLayer(i) : fDoc->SelLayer());
    const int frame = fDoc->CurrentFrame();
    for (ZavoLayer* layer : layers) {
        // The panels stay usable while the dialog runs: a locked layer may
        // have joined the selection since the command tested the current one.
        if (!layer || layer->fLocked)
            continue;
        // The key sits at the layer's own frame: document frame 24 with an offset of 10 gives 34.
        // Adding in long long keeps the sum from overflowing before Saturated narrows it.
        layer->fPhysicsNudge.SetValue(Saturated(static_cast<long long>(frame) + layer->TotalTimingOffset()), nudge);
        layer->SetCurFrame(frame, false, kMuteHonoured);
    }
}
