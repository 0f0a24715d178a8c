/*
 * Turns one bone of a rig into a dial whose rotation plays an action named after the bone. The
 * constructor lays out the fields and remembers the bone by pointer and name; later steps look it
 * up again in the layer's skeleton through Bone(). UpdateData fills the fields from the static
 * settings or, on OK, reads them back and calls BuildDial, which relies on the ranges ValidateData
 * sets for the angles and the duration. BuildDial first resets the bone on the main timeline, then
 * keys its angle in one action or two.
 */
#include "smartdialdlog.h"
#include "dialogtext.h"
#include "dialognumber.h"

#include "bonelayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "pf_alert.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr float kLimit = 1000000.0f;
constexpr float kTiny = 0.000001f;
constexpr float kPi = 3.14159265358979f;
constexpr float kUpright = kPi / 2;

M_Skeleton* SkeletonOf(ZavoLayer* layer)
{
    return layer && layer->IsBoneType() ? static_cast<BoneLayer*>(layer)->Skeleton() : nullptr;
}

// A coordinate of a damaged rest matrix (not a number) counts as the origin's.
float RestCoordinate(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, -1e30f, 1e30f);
}

// Where the bone's base lies at rest: the origin through its rest matrix.
PF_Vector2 RestPosition(const PF_Matrix& rest)
{
    float w = rest.m[15];
    // The comparison is negated so that a w that is not a number is caught too, along with zero
    // and negative values. The replacement keeps the divisions below defined: m[12] = 2 with w = 0
    // gives about 2000000.
    if (!(w >= kTiny))
        w = 1.0f / 1000000.0f;
    return PF_Vector2(RestCoordinate(rest.m[12] / w), RestCoordinate(rest.m[13] / w));
}

}  // namespace

float SmartDialDlog::gMin = -90;
float SmartDialDlog::gMax = 90;
int SmartDialDlog::gDuration = 100;
bool SmartDialDlog::gSeparateActions = true;

SmartDialDlog::SmartDialDlog(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* layer, int bone, std::function<void()> onBuilt)
    : PF_Dialog(DialogText("/Dialogs/SmartDial/Title=Create Smart Dial"), owner),
      fDoc(doc),
      fLayer(doc, layer),
      fBone(SkeletonOf(layer) ? SkeletonOf(layer)->Bone(bone) : nullptr),
      fOnBuilt(std::move(onBuilt))
{
    fWindowName = "SmartDialDlog";
    // The name is copied while the bone is known to exist; BoneIndex later needs both pointer and
    // name to agree.
    if (fBone)
        fBoneName = fBone->Name();
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    // Labels and fields stand in two columns side by side and are matched by order alone: the
    // labels listed here and the fields listed below must keep the same sequence.
    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    for (const char* label : {"/Dialogs/SmartDial/Name=Name", "/Dialogs/SmartDial/MinimumAngle=Minimum angle",
                              "/Dialogs/SmartDial/MaximumAngle=Maximum angle",
                              "/Dialogs/SmartDial/Duration=Duration (frames)"})
        column->AddChild(new PF_StaticText(DialogText(label), TEXT_LEFT, kFollow));
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    fName = new PF_TextControl(48, "Smart Dial Name Goes Here", 0, PF_TextControl::FIELD_TEXT, kFollow);
    fMinimum = new PF_TextControl(48, "000.00", kAnglesChanged, PF_TextControl::FIELD_FLOAT, kFollow);
    fMaximum = new PF_TextControl(48, "000.00", kAnglesChanged, PF_TextControl::FIELD_UFLOAT, kFollow);
    fDuration = new PF_TextControl(48, "10000", 0, PF_TextControl::FIELD_UINT, kFollow);
    for (PF_TextControl* angle : {fMinimum, fMaximum}) {
        angle->SetConstantMessages(true);
        angle->SetWheelInc(5);
    }
    for (PF_TextControl* field : {fName, fMinimum, fMaximum, fDuration})
        column->AddChild(field);
    column->Pop();
    column->Pop();
    fSeparate = new PF_CheckBox(DialogText("/Dialogs/SmartDial/SeparateActionsForPositiveAndNegativeAngles=Separate "
                                           "actions for positive and negative angles"),
                                0, kFollow);
    column->AddChild(fSeparate);
    AddStandardOKAndCancelButtons(column);
    AddChild(column);
}

SmartDialDlog::~SmartDialDlog() = default;

float SmartDialDlog::ReadNumber(const char* text, bool* parsed)
{
    return ReadDialogNumber(text, kLimit, parsed);
}

PF_String SmartDialDlog::StoredName(const char* typed)
{
    std::string name(typed ? typed : "");
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    return PF_String(name.c_str());
}

bool SmartDialDlog::IsBoneLayer() const
{
    return Bone() != nullptr;
}

int SmartDialDlog::BoneIndex() const
{
    const M_Skeleton* skeleton = SkeletonOf(fLayer.Get());
    // The stored pointer is compared before any name is read, and the name comes from the
    // skeleton's own entry. If an earlier bone was deleted, a bone opened as number 5 is found at
    // 4.
    for (int i = 0; skeleton && fBone && i < skeleton->CountBones(); ++i)
        if (skeleton->Bone(i) == fBone && skeleton->Bone(i)->Name() == fBoneName)
            return i;
    return -1;
}

M_Bone* SmartDialDlog::Bone() const
{
    const int index = BoneIndex();
    return index >= 0 ? SkeletonOf(fLayer.Get())->Bone(index) : nullptr;
}

void SmartDialDlog::HandleMessage(PF_Message* message)
{
    if (message->fWhat != kAnglesChanged) {
        PF_Dialog::HandleMessage(message);
        return;
    }
    const float minimum = ReadNumber(fMinimum->Value());
    const float maximum = ReadNumber(fMaximum->Value());
    // Two actions need a range on both sides of zero: -90 to 90 enables the box, 0 to 90 does not.
    // BuildDial applies the same test.
    fSeparate->Enable(minimum < -kTiny && maximum > kTiny);
}

void SmartDialDlog::UpdateData(bool fromControls)
{
    if (!IsBoneLayer())
        return;
    M_Bone* bone = Bone();
    if (!fromControls) {
        fName->SetValue(bone->Name().Buffer(), true, false);
        fMinimum->SetValue(gMin, true, false);
        fMaximum->SetValue(gMax, true, false);
        fDuration->SetValue(PF_String::StringWithFormat("%d", gDuration).Buffer(), true, false);
        fSeparate->SetValue(gSeparateActions, true, false);
        // Sent by hand so that the box for separate actions is enabled or disabled to suit the
        // angles just filled in.
        SendMessage(kAnglesChanged);
        FocusFromKeyboard(fName);
        return;
    }
    const float minimum = ReadNumber(fMinimum->Value());
    const float maximum = ReadNumber(fMaximum->Value());
    if (std::fabs(maximum - minimum) < kTiny)
        return;
    // The layers panel stays usable while the dialog is up and may have locked the rig.
    if (ScriptInterface::CheckIfLocked(fLayer.Get(), true))
        return;
    gMin = minimum;
    gMax = maximum;
    gDuration = static_cast<int>(ReadNumber(fDuration->Value()));
    // With a range on one side of zero the box is disabled, so its state is not taken over and the
    // earlier choice is kept for the next dial.
    if (gMin < -kTiny && gMax > kTiny)
        gSeparateActions = fSeparate->Value();
    BuildDial(StoredName(fName->Value()));
}

// Angles and the duration are corrected in place; the name is checked
// without its quotes, as it will be stored.
bool SmartDialDlog::ValidateData()
{
    bool accepted = true;
    bool parsed = false;
    // A corrected angle is written back and the answer is false, so the new value can be seen
    // before it is used: -200 becomes -180, 10 becomes 0. Text without a number passes here and is
    // read as 0 in UpdateData.
    const float minimum = ReadNumber(fMinimum->Value(), &parsed);
    if (parsed && (minimum < -180 || minimum > 0)) {
        fMinimum->SetValue(minimum < -180 ? -180.0f : 0.0f, true, false);
        accepted = false;
    }
    const float maximum = ReadNumber(fMaximum->Value(), &parsed);
    if (parsed && (maximum < 0 || maximum > 180)) {
        fMaximum->SetValue(maximum < 0 ? 0.0f : 180.0f, true, false);
        accepted = false;
    }
    const float duration = ReadNumber(fDuration->Value(), &parsed);
    // At least 2 frames, because one action for both directions has keys at frame 1 and at the
    // last frame, and these must differ. Unlike the angles, a duration without a number is
    // corrected too.
    if (!parsed || duration < 2) {
        fDuration->SetValue("2", true, false);
        accepted = false;
    } else if (duration > 10000) {
        fDuration->SetValue("10000", true, false);
        accepted = false;
    }
    const PF_String name = StoredName(fName->Value());
    if (name.IsEmpty())
        return false;
    if (NameIsTaken(name)) {
        PF_DoAlert(Window(), 1, DialogText("/Dialogs/SmartDial/ThisNameIsAlreadyTaken=This name is already taken."),
                   nullptr, nullptr, DialogText("/Strings/OK=OK"), nullptr, nullptr);
        FocusFromKeyboard(fName);
        return false;
    }
    return accepted;
}

bool SmartDialDlog::NameIsTaken(const PF_String& name) const
{
    const M_Skeleton* skeleton = SkeletonOf(fLayer.Get());
    for (int i = 0; skeleton && i < skeleton->CountBones(); ++i)
        if (skeleton->Bone(i) != fBone && skeleton->Bone(i)->Name() == name)
            return true;
    return false;
}

// The action becomes the one edited. A dial made before on this bone left
// its angle keys there: the action starts again from the upright rest key,
// so it swings over this range and duration only. Its keys of other bones
// (what the dial drives) stay.
void SmartDialDlog::StartAction(M_Bone* bone, const char* action)
{
    // The action has to be active before the channel is cleared, so that the clearing and the new
    // key fall on this action.
    fLayer.Get()->ActivatePose(action, true);
    fDoc->SetCurrentDocAction(action);
    bone->fAnimAngle.Clear(0);
    bone->fAnimAngle.SetValue(0, kUpright);
}

// The angle key of the edited action, linear like its frame-0 and frame-1 keys.
void SmartDialDlog::KeyAction(M_Bone* bone, int frame, float angle)
{
    bone->fAnimAngle.SetValue(frame, angle);
    for (int key : {0, 1, gDuration})
        if (bone->fAnimAngle.HasKey(key))
            bone->fAnimAngle.SetKeyInterp(key, INTERP_LINEAR, 0.1f, 0.5f);
}

void SmartDialDlog::BuildDial(const PF_String& name)
{
    ZavoLayer* layer = fLayer.Get();
    // Fetched before SetName below: once the name changes, BoneIndex finds no match for fBoneName
    // and Bone() returns null.
    M_Bone* bone = Bone();
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, layer, false);
    // The dial rests on the main timeline; an action being edited keeps its keys of the bone.
    layer->ActivatePose(nullptr, false);
    bone->fStrength = 0;
    bone->fPhysicsRadius = 0;
    bone->SetName(name.Buffer());
    bone->fPos = RestPosition(bone->fRestMatrix);
    bone->fAnimPos.Clear(0);
    bone->fAnimPos.SetValue(0, bone->fPos);
    bone->fAngle = kUpright;
    bone->fAnimAngle.Clear(0);
    bone->fAnimAngle.SetValue(0, kUpright);
    bone->fConstraints = true;
    bone->fMinConstraint = gMin * kPi / 180;
    bone->fMaxConstraint = gMax * kPi / 180;
    // The layer takes the parent from this channel at every frame.
    bone->fParent = -1;
    bone->fAnimParent.Clear(0);
    bone->fAnimParent.SetValue(0, -1.0f);
    bone->ShowLabel(true);
    layer->SetQualityFlags(layer->QualityFlags() | LDQ_LABELS);
    // In radians: -90 and 90 degrees become about -1.571 and 1.571. Adding the upright angle to
    // each below makes the bone turn between 0 and 3.142.
    const float lo = bone->fMinConstraint, hi = bone->fMaxConstraint;
    const bool both = gMin < -kTiny && gMax > kTiny;
    const PF_String action = bone->Name();
    StartAction(bone, action.Buffer());
    if (both && !gSeparateActions) {
        // One action for both directions: for -90 to 90 over 100 frames the bone is upright at
        // frame 0, at 0 degrees at frame 1 and at 180 at frame 100, so frames 1 to 100 sweep the
        // whole range.
        KeyAction(bone, 1, lo + kUpright);
        KeyAction(bone, gDuration, hi + kUpright);
    } else if (!both) {
        // The side that differs from zero is taken: hi for 0 to 90, lo for -90 to 0.
        KeyAction(bone, gDuration, (hi > kTiny ? hi : lo) + kUpright);
    } else {
        KeyAction(bone, gDuration, hi + kUpright);
        // The negative side goes into a second action, named like the first with " 2" added. The
        // first is activated again afterwards, so the positive side is the one left being edited.
        StartAction(bone, (action + " 2").Buffer());
        KeyAction(bone, gDuration, lo + kUpright);
        layer->ActivatePose(action.Buffer(), true);
        fDoc->SetCurrentDocAction(action.Buffer());
    }
    if (fOnBuilt)
        fOnBuilt();
}
