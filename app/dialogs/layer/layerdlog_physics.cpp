// LayerDlog: the Physics tab; a group's simulation world, or the body
// options of a vector, bone or switch layer inside one.
#include "layerdlog.h"

#include "apptext.h"
#include "grouplayer.h"
#include "pf_anglewidget.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_divider.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"
#include "zavodoc.h"
#include "zavophysicsoptions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Builds one of two sets of controls, a group's or a body's, fills them from the layer and writes
// them back on save. Both sets live in fPhysics, where c.group tells which one was built. A fill
// records what each number field and dial reads as afterwards, and the save compares with that
// record to tell an edit from a value only rounded or clamped for display, so a fill must come
// before a save. EnablePhysics runs after the fill because it reads the check boxes just set.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr float kPi = std::numbers::pi_v<float>;
// Absolute, in the unit of the stored value, so it applies alike to a density and to a torque
// after its factor of 1000.
constexpr float kTolerance = 0.001f;
constexpr float kNoUpperBound = 1000000.0f;  // the most a field's text reads as
constexpr int kPhysicsFieldWidth = 64;

// The angle of the vector in radians. A zero vector has no direction, but atan2(0, 0) is 0, so the
// dial still gets a defined value.
float Direction(PF_Vector2 v)
{
    return LayerDlog::InTurn(std::atan2(v.y, v.x));
}

// The way back from dial and length to a vector: length 10 at pi/2 gives about (0, 10).
PF_Vector2 Polar(float length, float radians)
{
    return PF_Vector2(length * std::cos(radians), length * std::sin(radians));
}

// Compares each axis by itself; a NaN on either side makes the result false.
bool Near(PF_Vector2 a, PF_Vector2 b)
{
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
}

// A value left as shown is the reference's own, whatever it holds (an
// infinity a file gave, a script's NaN, which no comparison finds equal):
// only an edited value is compared.
bool Kept(bool edited, float value, float stored)
{
    return !edited || std::fabs(value - stored) <= kTolerance;
}

// The same rule for a vector, where edited means that its length field or its dial was touched.
bool Kept(bool edited, PF_Vector2 value, PF_Vector2 stored)
{
    return !edited || Near(value, stored);
}

// A line across the column between groups of body settings.
void AddDividerLine(PF_LayoutView* column)
{
    column->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);
}

}  // namespace

// The search stops at a bone or switch layer unless the layer is bound to a
// parent bone; any ancestor with physics switched on at a key ends it.
bool LayerDlog::WantsPhysicsTab(ZavoLayer* layer) const
{
    const int type = layer->LayerType();
    if (type == LT_GROUP)
        return true;
    if (type != LT_VECTOR && type != LT_BONE && type != LT_SWITCH)
        return false;
    // Walks outwards from the direct parent; a layer with no parent group falls through to false.
    for (GroupLayer* ancestor = layer->Parent(); ancestor; ancestor = ancestor->Parent()) {
        // Tested before the physics switch of the same ancestor, so an unbound layer gets no tab
        // even when the bone layer itself has physics enabled.
        if (ancestor->IsBoneType() && layer->LayerParentBone() < 0)
            return false;
        if (ancestor->IsPhysicsEnabled(-1))
            return true;
    }
    return false;
}

void LayerDlog::BuildPhysicsTab(ZavoLayer* layer)
{
    PF_LayoutView* page = NewPage(kPhysicsTab);
    auto& c = fPhysics;
    c.page = page;
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    const unsigned int real = PF_TextControl::FIELD_FLOAT, positive = PF_TextControl::FIELD_UFLOAT;
    if (layer->LayerType() == LT_GROUP) {
        // Settled here by the type of the layer the tab is built for; filling, saving and enabling
        // all branch on it, because the body controls are created only in the other branch.
        c.group = true;
        c.enabled = AddCheckBox(
            column, "/Dialogs/LayerSettings/PhysicsTab/EnablePhysicsAnimated=Enable physics (animated)", kPhysics);
        c.direction = AddDial(column, "/Dialogs/LayerSettings/PhysicsTab/GravityDirection=Gravity direction");
        c.magnitude = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/GravityMagnitude=Gravity magnitude",
                                     real, {nullptr, false, 0, 10000}, 0, kPhysicsFieldWidth);
        c.baked =
            AddCheckBox(column, "/Dialogs/LayerSettings/PhysicsTab/UseBakedPhysics=Use baked physics (advanced)");
    } else {
        c.enabled = AddCheckBox(column, "/Dialogs/LayerSettings/PhysicsTab/EnablePhysics=Enable physics", kPhysics);
        AddDividerLine(column);
        c.nonMoving =
            AddCheckBox(column, "/Dialogs/LayerSettings/PhysicsTab/NonMovingObject=Non-moving object", kPhysics);
        c.asleep = AddCheckBox(column, "/Dialogs/LayerSettings/PhysicsTab/StartAsleep=Start asleep");
        c.lifetime = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/Lifetime=Lifetime (frames)",
                                    PF_TextControl::FIELD_UINT, {nullptr, true, 0, kNoUpperBound}, 0,
                                    kPhysicsFieldWidth);
        AddDividerLine(column);
        // A length stands 32 pixels after the dial of its direction.
        column->PushH(ALIGN_TOP, 32);
        c.direction = AddDial(column, "/Dialogs/LayerSettings/PhysicsTab/InitialDirection=Initial direction");
        c.magnitude = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/InitialSpeed=Initial speed",
                                     positive, {nullptr, false, 0, 100}, 0, kPhysicsFieldWidth);
        column->Pop();
        AddDividerLine(column);
        // The lower bound is above zero, and FillBodyPhysics clamps to the same 0.01 to 100. Keep
        // the two in step: the bounds of each field are stated once here and again in the fill.
        c.density = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/Density=Density", positive,
                                   {nullptr, false, 0.01f, 100, "0.01"}, 0, kPhysicsFieldWidth);
        c.friction = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/Friction=Friction", positive,
                                    {nullptr, false, 0, 5}, 0, kPhysicsFieldWidth);
        c.springiness = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/Springiness=Springiness", positive,
                                       {nullptr, false, 0, 1}, 0, kPhysicsFieldWidth);
        LineUpFields({c.density, c.friction, c.springiness});
        AddDividerLine(column);
        c.pivot = AddCheckBox(column, "/Dialogs/LayerSettings/PhysicsTab/PivotOnOrigin=Pivot on origin", kPhysics);
        column->Indent(16);
        c.motor = AddCheckBox(column, "/Dialogs/LayerSettings/PhysicsTab/EnableMotor=Enable motor", kPhysics);
        column->Unindent(16);
        c.motorSpeed = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/MotorSpeed=Motor speed", real,
                                      {nullptr, false, -3600, 3600}, 0, kPhysicsFieldWidth);
        c.motorTorque = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/MotorTorque=Motor torque", positive,
                                       {nullptr, false, 0, 1000}, 0, kPhysicsFieldWidth);
        LineUpFields({c.motorSpeed, c.motorTorque});
        AddDividerLine(column);
        c.forceField = AddCheckBox(column, "/Dialogs/LayerSettings/PhysicsTab/ForceField=Force field", kPhysics);
        column->PushH(ALIGN_TOP, 32);
        c.forceDirection = AddDial(column, "/Dialogs/LayerSettings/PhysicsTab/ForceDirection=Force direction");
        c.forceMagnitude = AddNumberField(column, "/Dialogs/LayerSettings/PhysicsTab/ForceMagnitude=Force magnitude",
                                          positive, {nullptr, false, 0, 1000}, 0, kPhysicsFieldWidth);
        column->Pop();
    }
    auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/PhysicsTab/PhysicsSettings=Physics Settings"), kFollow);
    box->AddChild(column);
    page->AddChild(box);
    AddCopyAllBox(page);
}

void LayerDlog::Update_PhysicsTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fPhysics;
    if (!c.page || !layer)
        return;
    if (!save) {
        if (c.group)
            FillGroupPhysics(static_cast<GroupLayer*>(layer));
        else
            FillBodyPhysics(layer);
        EnablePhysics();
        return;
    }
    // The casts below depend on this: both layers must have the same type, and that type must fit
    // the set of controls that was built.
    if (layer->LayerType() != other->LayerType() || c.group != (layer->LayerType() == LT_GROUP))
        return;
    if (c.group)
        WriteGroupPhysics(static_cast<GroupLayer*>(layer), static_cast<GroupLayer*>(other));
    else if (WantsPhysicsTab(layer))
        WriteBodyPhysics(layer, other);  // a switch layer too: the world simulates it as it does a bone layer
}

bool LayerDlog::GroupPhysicsShown(GroupLayer* group) const
{
    // A negative document frame is folded to -1, the value WantsPhysicsTab and EnablePhysics pass
    // to ask about the group without naming a frame.
    const int frame = fDoc->CurrentFrame();
    return group->IsPhysicsEnabled(frame < 0 ? -1 : frame);
}

// A value beyond its field's range (a file's) shows at the bound, NaN (a
// script's) as 0 held to the range; the layer keeps it unless the field is edited.
void LayerDlog::ShowPhysicsNumber(PF_TextControl* field, float value, float low, float high)
{
    // NaN is replaced first because std::clamp would hand it back unchanged. A friction of 7 shows
    // as 5, and a NaN density shows as 0.01.
    field->SetValue(std::clamp(std::isnan(value) ? 0.0f : value, low, high), false, false);
    // Records the number read back from the field, not the one passed in, so rounding in the
    // field's text does not look like an edit.
    fPhysics.filled.emplace_back(field, RealOf(field));
}

// Compares the field with its reading right after the last fill. A field without a record counts
// as edited, so its number is used instead of the stored one.
bool LayerDlog::PhysicsFieldEdited(PF_TextControl* field) const
{
    for (const auto& [shown, value] : fPhysics.filled)
        if (shown == field)
            return std::fabs(RealOf(field) - value) > 0.000001f;
    return true;
}

// The field's number when the user edited it, else the value the layer holds.
float LayerDlog::PhysicsNumber(PF_TextControl* field, float stored) const
{
    return PhysicsFieldEdited(field) ? RealOf(field) : stored;
}

void LayerDlog::FillGroupPhysics(GroupLayer* group)
{
    auto& c = fPhysics;
    // The search in PhysicsFieldEdited stops at the first match, so entries left from an earlier
    // fill would hide the new ones.
    c.filled.clear();
    c.enabled->SetValue(GroupPhysicsShown(group), false, false);
    const PF_Vector2 gravity = group->PhysicsGravity();
    c.direction->SetValue(Direction(gravity), false, false);
    // Read back from the dial, since the save compares it exactly and any adjustment made by the
    // dial would otherwise pass for an edit.
    c.filledDirection = c.direction->Value();
    ShowPhysicsNumber(c.magnitude, gravity.Mag(), 0, 10000);
    c.baked->SetValue(group->UsingBakedPhysics(), false, false);
}

void LayerDlog::FillBodyPhysics(ZavoLayer* layer)
{
    auto& c = fPhysics;
    c.filled.clear();
    ZavoPhysicsOptions& o = layer->fPhysicsOptions;
    // Motor speed and force are channels read at this frame; the other options are plain values.
    const int f = layer->CurFrame();
    c.enabled->SetValue(o.fPhysicsEnabled, false, false);
    c.nonMoving->SetValue(o.fStaticBody, false, false);
    c.asleep->SetValue(o.fSleeping, false, false);
    // A negative interval shows as 0 but survives a save: with -1 stored and the field untouched,
    // WriteBodyPhysics takes -1 from the reference again.
    ShowPhysicsNumber(c.lifetime, static_cast<float>(std::max(o.fRespawnInterval, 0)), 0, kNoUpperBound);
    c.direction->SetValue(Direction(o.fInitialVelocity), false, false);
    c.filledDirection = c.direction->Value();
    ShowPhysicsNumber(c.magnitude, o.fInitialVelocity.Mag(), 0, 100);
    ShowPhysicsNumber(c.density, o.fDensity, 0.01f, 100);
    ShowPhysicsNumber(c.friction, o.fFriction, 0, 5);
    ShowPhysicsNumber(c.springiness, o.fRestitution, 0, 1);
    c.pivot->SetValue(o.fPivotOnOrigin, false, false);
    c.motor->SetValue(o.fEnableMotor, false, false);
    // Stored in radians and shown in degrees: pi/2 reads as 90. The save applies the inverse
    // factor.
    ShowPhysicsNumber(c.motorSpeed, o.fMotorSpeed.GetValue(f) * 180.0f / kPi, -3600, 3600);
    // Shown in thousands: a stored 25000 reads as 25, and WriteBodyPhysics multiplies an edited
    // number by 1000.
    ShowPhysicsNumber(c.motorTorque, o.fMotorTorque / 1000.0f, 0, 1000);
    c.forceField->SetValue(o.fForceObject, false, false);
    const PF_Vector2 force = o.fForceVector.GetValue(f);
    c.forceDirection->SetValue(Direction(force), false, false);
    c.filledForceDirection = c.forceDirection->Value();
    ShowPhysicsNumber(c.forceMagnitude, force.Mag(), 0, 1000);
}

void LayerDlog::WriteGroupPhysics(GroupLayer* group, GroupLayer* reference)
{
    auto& c = fPhysics;
    // Length and direction form one vector, so editing either rebuilds it from both controls. A
    // gravity of length 20000 shows as 10000; turning only the dial then writes length 10000,
    // while touching neither keeps the 20000.
    const bool gravityEdited = PhysicsFieldEdited(c.magnitude) || c.direction->Value() != c.filledDirection;
    const PF_Vector2 gravity = gravityEdited ? Polar(RealOf(c.magnitude), InTurn(c.direction->Value()))
                                             : reference->PhysicsGravity();
    // Compared with the reference, not with the group being written, so other selected groups keep
    // their own settings when the user changed nothing. Without copy-all, a gravity edit that ends
    // within the tolerance of the old vector is no change either.
    if (!CopyAll(fCopyAll[kPhysicsTab]) && c.enabled->Value() == GroupPhysicsShown(reference) &&
        Kept(gravityEdited, gravity, reference->PhysicsGravity()) &&
        c.baked->Value() == reference->UsingBakedPhysics())
        return;
    // The switch is keyed at the document's current frame. It and the gravity are set before the
    // baked flag, so both are in place when turning that on builds the world.
    group->EnablePhysics(fDoc->CurrentFrame(), c.enabled->Value());
    group->SetPhysicsGravity(gravity);
    group->UseBakedPhysics(c.baked->Value());  // turned on, it builds the world from frame 0
}

// Fields left as filled give the reference's own values, not their rounding.
void LayerDlog::WriteBodyPhysics(ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fPhysics;
    // When the layer is the reference itself, r and o below name the same object, so whatever is
    // needed from r is read before the first write to o.
    const ZavoPhysicsOptions& r = other->fPhysicsOptions;
    const bool velocityEdited = PhysicsFieldEdited(c.magnitude) || c.direction->Value() != c.filledDirection;
    const PF_Vector2 velocity =
        velocityEdited ? Polar(RealOf(c.magnitude), InTurn(c.direction->Value())) : r.fInitialVelocity;
    const int lifetime = PhysicsFieldEdited(c.lifetime) ? IntOf(c.lifetime) : r.fRespawnInterval;
    const float density = PhysicsNumber(c.density, r.fDensity);
    const float friction = PhysicsNumber(c.friction, r.fFriction);
    const float springiness = PhysicsNumber(c.springiness, r.fRestitution);
    const bool torqueEdited = PhysicsFieldEdited(c.motorTorque);
    const float torque = torqueEdited ? RealOf(c.motorTorque) * 1000.0f : r.fMotorTorque;
    // The motor speed has no comparison with the stored value: an edit of the field alone decides,
    // both for the test below and for setting the channel.
    const bool speedChanged = PhysicsFieldEdited(c.motorSpeed);
    const float forceDirection = InTurn(c.forceDirection->Value());
    const bool forceChanged =
        PhysicsFieldEdited(c.forceMagnitude) || c.forceDirection->Value() != c.filledForceDirection;
    // One difference is enough to write the whole set of plain options. Untouched numbers were
    // taken from r above, so they compare as kept even where the display was clamped.
    const bool unchanged =
        c.enabled->Value() == r.fPhysicsEnabled && c.nonMoving->Value() == r.fStaticBody &&
        c.asleep->Value() == r.fSleeping && lifetime == r.fRespawnInterval &&
        Kept(velocityEdited, velocity, r.fInitialVelocity) &&
        Kept(PhysicsFieldEdited(c.density), density, r.fDensity) &&
        Kept(PhysicsFieldEdited(c.friction), friction, r.fFriction) &&
        Kept(PhysicsFieldEdited(c.springiness), springiness, r.fRestitution) && c.pivot->Value() == r.fPivotOnOrigin &&
        c.motor->Value() == r.fEnableMotor && !speedChanged && Kept(torqueEdited, torque, r.fMotorTorque) &&
        c.forceField->Value() == r.fForceObject && !forceChanged;
    if (unchanged && !CopyAll(fCopyAll[kPhysicsTab]))
        return;
    ZavoPhysicsOptions& o = layer->fPhysicsOptions;
    o.fPhysicsEnabled = c.enabled->Value();
    o.fStaticBody = c.nonMoving->Value();
    o.fSleeping = c.asleep->Value();
    // For another selected layer this and the other plain options bring over the reference's
    // values, including those the user did not touch.
    o.fRespawnInterval = lifetime;
    o.fInitialVelocity = velocity;
    o.fDensity = density;
    o.fFriction = friction;
    o.fRestitution = springiness;
    o.fPivotOnOrigin = c.pivot->Value();
    o.fEnableMotor = c.motor->Value();
    o.fMotorTorque = torque;
    o.fForceObject = c.forceField->Value();
    // The two channels are set only after an edit, at the layer's own current frame, so neither
    // copy-all nor a change to another option adds a value to them.
    if (speedChanged)
        o.fMotorSpeed.SetValue(layer->CurFrame(), RealOf(c.motorSpeed) * kPi / 180.0f);
    if (forceChanged)
        o.fForceVector.SetValue(layer->CurFrame(), Polar(RealOf(c.forceMagnitude), forceDirection));
}

void LayerDlog::EnablePhysics()
{
    auto& c = fPhysics;
    if (!c.page)
        return;
    const bool on = c.enabled->Value();
    if (c.group) {
        c.direction->Enable(on);
        c.magnitude->Enable(on);
        auto* group = static_cast<GroupLayer*>(ReferenceLayer());
        // Depends on the group's stored switch, not on the check box, so ticking the box does not
        // by itself make this one available.
        c.baked->Enable(group && group->LayerType() == LT_GROUP && group->IsPhysicsEnabled(-1));
        return;
    }
    // A static body has no use for the motion settings. With physics on and non-moving ticked,
    // density, pivot and motor go grey while the force field stays available.
    const bool moving = on && !c.nonMoving->Value();
    c.nonMoving->Enable(on);
    // The list names PF_View* explicitly because the controls have different classes and no
    // element type could be deduced from them.
    for (PF_View* view : std::initializer_list<PF_View*>{c.asleep, c.lifetime, c.direction, c.magnitude, c.density,
                                                        c.friction, c.springiness, c.pivot})
        view->Enable(moving);
    // Each level needs the one above: the motor box needs a moving body with a pivot, and its
    // speed and torque also need the motor ticked.
    c.motor->Enable(moving && c.pivot->Value());
    c.motorSpeed->Enable(moving && c.pivot->Value() && c.motor->Value());
    c.motorTorque->Enable(moving && c.pivot->Value() && c.motor->Value());
    c.forceField->Enable(on);
    c.forceDirection->Enable(on && c.forceField->Value());
    c.forceMagnitude->Enable(on && c.forceField->Value());
}
