// The skeleton of every view: the measures derived from the proportions, the
// nineteen bones, and each view's rest pose and joint limits.
#include "characterwizard.h"

#include "m_bone.h"
#include "m_skeleton.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoThirds = 0.666667f;  // the literals, not exact thirds
constexpr float kOneThird = 0.333333f;
constexpr float kPi = 3.14159265f;
// The smallest measure a division may meet: proportions come from files too.
constexpr float kSmallest = 1e-4f;

// One bone of the table. The role selects the slot in fBones and fBoneIDs, which is independent of
// the row.
struct BoneSpec {
    int role;
    // Passed through Text for every bone but the root, whose name is used as written.
    const char* name;
    // The root has -1. A parent's row comes before those of its children.
    int parent;  // skeleton index
};

// In creation order: the skeleton index of a bone is its row.
const BoneSpec kBones[] = {
    {CharacterWizard::kRoot, "Root", -1},
    {CharacterWizard::kPelvis, "/CharacterWizard/Pelvis=Pelvis", 0},
    {CharacterWizard::kAbdomen, "/CharacterWizard/Abdomen=Abdomen", 0},
    {CharacterWizard::kTorso, "/CharacterWizard/Torso=Torso", 2},
    {CharacterWizard::kShoulderL, "/CharacterWizard/ShoulderL=Shoulder L", 3},
    {CharacterWizard::kUpperArmL, "/CharacterWizard/UpperArmL=Upper Arm L", 4},
    {CharacterWizard::kForearmL, "/CharacterWizard/ForearmL=Forearm L", 5},
    {CharacterWizard::kHandL, "/CharacterWizard/HandL=Hand L", 6},
    {CharacterWizard::kShoulderR, "/CharacterWizard/ShoulderR=Shoulder R", 3},
    {CharacterWizard::kUpperArmR, "/CharacterWizard/UpperArmR=Upper Arm R", 8},
    {CharacterWizard::kForearmR, "/CharacterWizard/ForearmR=Forearm R", 9},
    {CharacterWizard::kHandR, "/CharacterWizard/HandR=Hand R", 10},
    {CharacterWizard::kThighL, "/CharacterWizard/ThighL=Thigh L", 1},
    {CharacterWizard::kShinL, "/CharacterWizard/ShinL=Shin L", 12},
    {CharacterWizard::kFootL, "/CharacterWizard/FootL=Foot L", 13},
    {CharacterWizard::kThighR, "/CharacterWizard/ThighR=Thigh R", 1},
    {CharacterWizard::kShinR, "/CharacterWizard/ShinR=Shin R", 15},
    {CharacterWizard::kFootR, "/CharacterWizard/FootR=Foot R", 16},
    {CharacterWizard::kHead, "/CharacterWizard/Head=Head", 3},
};

float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

void Place(M_Bone* bone, PF_Vector2 position, float degrees)
{
    bone->fAnimPos.SetValue(0, position);
    bone->fAnimAngle.SetValue(0, Radians(degrees));
}

// For the turned views, whose shoulder angles are computed in radians.
void PlaceRadians(M_Bone* bone, PF_Vector2 position, float radians)
{
    bone->fAnimPos.SetValue(0, position);
    bone->fAnimAngle.SetValue(0, radians);
}

// Position of a value within its range: 0.2 between 0.1 and 0.5 gives 0.25. The result is not
// clamped, so a value outside the range gives less than 0 or more than 1.
float Fraction(const CharacterParameter& p)
{
    return (p.value - p.minimum) / std::max(p.maximum - p.minimum, kSmallest);
}

}  // namespace

// Adjusts proportions that don't fit together, for every type but the mannequin. ComputeMeasures
// copies the arm width into fArmWidths, so a correction made after it would not reach the limbs.
void CharacterWizard::CorrectParameters()
{
    if (CharacterType == kMannequin)
        return;
    const float m = ArmWidth.maximum;
    // Narrow shoulders allow thin arms only. With a maximum of 0.08 the limit is 0.01 at the
    // narrowest shoulders, 0.045 halfway and 0.08 at the widest.
    const float limit = m / 8 + (m - m / 8) * Fraction(ShoulderWidth);
    if (ArmWidth.value > limit)
        ArmWidth.value = limit;
    // The belly must be at least as wide as one hip width plus one leg width.
    if (HipWidth.value + LegWidth.value > BellyWidth.value)
        BellyWidth.value = HipWidth.value + LegWidth.value;
}

// Turns the proportions into the measures the skeleton and the artwork share, so it has to run
// before BuildBoneHierarchy.
void CharacterWizard::ComputeMeasures(ZavoDoc* target)
{
    fTargetDoc = target;
    // The three heights count only in relation to each other: 1, 3 and 4 give fractions of 0.125,
    // 0.375 and 0.5.
    fTotalHeight = std::max(HeadHeight.value + TorsoHeight.value + LegLength.value, kSmallest);
    fHeadFraction = HeadHeight.value / fTotalHeight;
    // A creature's head shrinks relative to its share as HeadHeight rises, down to a quarter at
    // the maximum. The torso and leg fractions are not rescaled to fill the difference.
    if (CharacterType == kCreature)
        fHeadFraction *= 1 - 0.75f * Fraction(HeadHeight);
    fTorsoFraction = TorsoHeight.value / fTotalHeight;
    fLegFraction = LegLength.value / fTotalHeight;
    // Without a target document the frame height counts as 1, which leaves LineWidth undivided.
    const int frameHeight = target ? std::max(target->Height(), 1) : 1;
    fDocLineWidth = LineWidth / static_cast<float>(frameHeight);
    // Dividing by the scale cancels its effect on the line: at a scale of 0.5 the stored width
    // doubles.
    if (ScaleCompensation)
        fDocLineWidth /= std::max(Scale.value, kSmallest);
    // Widths at the start, the middle joint and the end of a limb. Muscles below 1 thin the joint,
    // higher values don't widen it: a width of 0.1 with muscles 0.6 gives 0.1, 0.045 and 0.05.
    const auto widths = [](float width, float muscles, float out[3]) {
        out[0] = width;
        out[1] = 0.75f * width * (muscles < 1 ? muscles : 1.0f);
        out[2] = 0.5f * width;
    };
    widths(ArmWidth.value, ArmMuscles.value, fArmWidths);
    widths(LegWidth.value, LegMuscles.value, fLegWidths);
}

// Creates the bones, then fills in lengths, positions and physics radii from the fractions of
// ComputeMeasures. PoseView later overwrites the positions and sets the angles.
void CharacterWizard::BuildBoneHierarchy(M_Skeleton* skeleton)
{
    fSkeleton = skeleton;
    // The row is stored as the bone's ID and parents are given as rows, so the skeleton must be
    // empty on entry.
    for (int index = 0; index < static_cast<int>(std::size(kBones)); ++index) {
        const BoneSpec& spec = kBones[index];
        M_Bone* bone = skeleton->AddBone(0);
        bone->SetName(spec.parent < 0 ? spec.name : Text(spec.name));
        bone->fParent = spec.parent;
        bone->fStrength = spec.parent < 0 ? 0.0f : 0.1f;
        bone->fAnimParent.SetValue(0, static_cast<float>(spec.parent));
        fBones[spec.role] = bone;
        fBoneIDs[spec.role] = index;
    }
    const float T = fTorsoFraction, L = fLegFraction, H = fHeadFraction;
    // Lengths are read back for the children's positions, so a parent has to be set before the
    // bones attached to its end.
    const auto set = [this](int role, float length, PF_Vector2 position) {
        fBones[role]->fLength = length;
        fBones[role]->fAnimPos.SetValue(0, position);
    };
    set(kRoot, T * kTwoThirds, {0, 0});
    set(kPelvis, std::min(L * 0.5f, T * kOneThird), {0, 0});
    set(kAbdomen, T * kOneThird, {0, 0});
    const float abdomen = fBones[kAbdomen]->fLength;
    set(kTorso, CharacterType == kCreature ? abdomen : kTwoThirds * T, {abdomen, 0});
    // A creature's torso is as long as its abdomen, so the length is read back from the bone. The
    // head starts a quarter of it beyond the torso's end, which leaves room for the neck.
    const float torso = fBones[kTorso]->fLength;
    set(kHead, H, {1.25f * torso, 0});
    set(kShoulderL, ShoulderWidth.value * 0.5f, {torso, 0});
    set(kShoulderR, ShoulderWidth.value * 0.5f, {torso, 0});
    set(kUpperArmL, ArmLength.value * 0.5f, {-0.5f * ShoulderWidth.value, 0});
    set(kUpperArmR, ArmLength.value * 0.5f, {0.5f * ShoulderWidth.value, 0});
    set(kForearmL, ArmLength.value * 0.5f, {fBones[kUpperArmL]->fLength, 0});
    set(kForearmR, ArmLength.value * 0.5f, {fBones[kUpperArmR]->fLength, 0});
    set(kHandL, HandLength.value, {fBones[kForearmL]->fLength, 0});
    set(kHandR, HandLength.value, {fBones[kForearmR]->fLength, 0});
    set(kThighL, L * 0.5f, {0, -0.5f * HipWidth.value});
    set(kThighR, L * 0.5f, {0, 0.5f * HipWidth.value});
    set(kShinL, L * 0.5f, {fBones[kThighL]->fLength, 0});
    set(kShinR, L * 0.5f, {fBones[kThighR]->fLength, 0});
    set(kFootL, FootLength.value, {fBones[kShinL]->fLength, 0});
    set(kFootR, FootLength.value, {fBones[kShinR]->fLength, 0});

    fBones[kRoot]->fPhysicsRadius = 0;
    fBones[kPelvis]->fPhysicsRadius = 0;
    fBones[kAbdomen]->fPhysicsRadius = fBones[kTorso]->fPhysicsRadius = 0.5f * BellyWidth.value;
    fBones[kHead]->fPhysicsRadius = 0.5f * fBones[kHead]->fLength * MiddleHeadScale.value;
    // The upper and lower bones take the mean of the widths at their ends, the hand or foot the
    // end width itself.
    const auto limb = [this](int upper, int lower, int end, const float widths[3]) {
        fBones[upper]->fPhysicsRadius = (widths[0] + widths[1]) / 2;
        fBones[lower]->fPhysicsRadius = (widths[1] + widths[2]) / 2;
        fBones[end]->fPhysicsRadius = widths[2];
    };
    limb(kUpperArmL, kForearmL, kHandL, fArmWidths);
    limb(kUpperArmR, kForearmR, kHandR, fArmWidths);
    limb(kThighL, kShinL, kFootL, fLegWidths);
    limb(kThighR, kShinR, kFootR, fLegWidths);
    skeleton->fBindingMode = 1;
    // Divides each radius by the fourth root of 0.004 times the bone's length, so short bones gain
    // the most: a length of 0.25 multiplies the radius by about 5.6. This works in place and must
    // therefore run once, after all radii are set.
    for (int i = 0; i < skeleton->CountBones(); ++i) {
        M_Bone* bone = skeleton->Bone(i);
        bone->fPhysicsRadius /= std::sqrt(std::sqrt(std::max(bone->fLength, kSmallest) * 4 * 0.001f));
    }
}

// Sets position and angle of all bones at frame 0 for one view. Angles are relative to the parent.
// The bone matrices are not refreshed here but at the end of ConstrainView.
void CharacterWizard::PoseView(CharacterDirection direction)
{
    M_Bone** b = fBones;
    const float torso = b[kTorso]->fLength;
    // A creature's arms attach a quarter of the way up the torso, a human's at its end.
    const float S = CharacterType == kCreature ? 0.25f * torso : torso;
    const float shoulder = 0.5f * ShoulderWidth.value, hip = 0.5f * HipWidth.value;
    // The root's 180 degrees and the abdomen's -90 add up to 90, the pelvis comes to 270. Spine
    // and legs thus grow in opposite directions from the same point.
    Place(b[kRoot], {0, 0}, 180);
    Place(b[kPelvis], {0, 0}, 90);
    Place(b[kAbdomen], {0, 0}, -90);
    Place(b[kTorso], {b[kAbdomen]->fLength, 0}, 0);
    Place(b[kHead], {1.25f * torso, 0}, 0);
    // Attaches a bone to the end of its parent.
    const auto follow = [b](int role, int parent, float degrees) {
        Place(b[role], {b[parent]->fLength, 0}, degrees);
    };
    if (direction == DIRECTION_FRONT || direction == DIRECTION_BACK) {
        // The sign flips the side on which left and right appear. The feet are the exception:
        // their angles differ between front and back and are chosen separately.
        const float s = direction == DIRECTION_BACK ? 1.0f : -1.0f;  // the back mirrors the front
        Place(b[kShoulderL], {S, 0}, s * 90);
        Place(b[kUpperArmL], {shoulder, 0}, s * 60);
        follow(kForearmL, kUpperArmL, s * 40);
        follow(kHandL, kForearmL, -s * 6);
        Place(b[kShoulderR], {S, 0}, -s * 90);
        Place(b[kUpperArmR], {shoulder, 0}, -s * 60);
        follow(kForearmR, kUpperArmR, -s * 40);
        follow(kHandR, kForearmR, s * 6);
        Place(b[kThighL], {0, s * -hip}, -s * 7);
        follow(kShinL, kThighL, s * 15);
        follow(kFootL, kShinL, direction == DIRECTION_BACK ? -140 : 70);
        Place(b[kThighR], {0, s * hip}, s * 7);
        follow(kShinR, kThighR, -s * 15);
        follow(kFootR, kShinR, direction == DIRECTION_BACK ? 140 : -70);
        return;
    }
    // A sideways offset s seen by a camera 10 degrees above a character turned
    // by 30 (three-quarter views) or 80 degrees (side): along and across the parent.
    const auto turned = [direction](float s) -> PF_Vector2 {
        if (direction == DIRECTION_BACK_34)
            return {(s * 0.5f) * -0.1736482f, -(s * 0.8660254f)};
        if (direction == DIRECTION_SIDE)
            return {(s * 0.9848077f) * 0.1736482f, -(s * 0.1736482f)};
        // An offset of 0.1 becomes about 0.0087 along the parent and -0.0866 across it.
        return {(s * 0.5f) * 0.1736482f, -(s * 0.8660254f)};
    };
    const float leftSign = direction == DIRECTION_BACK_34 ? 1.0f : -1.0f;
    const PF_Vector2 left = turned(leftSign * shoulder);
    const float length = std::sqrt(left.x * left.x + left.y * left.y);
    // turned gives offsets in the pelvis frame, which points opposite to the torso's. The angle is
    // therefore the direction of the offset turned by half a circle: for the front three-quarter
    // view it is about -84 degrees.
    const float sigma = -kPi / 2 - std::atan2(left.x, left.y);
    // The right shoulder points the opposite way. Choosing the sign by view keeps its angle within
    // half a turn of zero, about 96 degrees in the front three-quarter view.
    const float sigmaR = direction == DIRECTION_BACK_34 ? sigma - kPi : sigma + kPi;
    // The shoulders are foreshortened for the view. The front and back branch doesn't set these
    // lengths and relies on those from BuildBoneHierarchy, so a skeleton posed for a turned view
    // can't simply be posed again for the front.
    b[kShoulderL]->fLength = b[kShoulderR]->fLength = length;
    PlaceRadians(b[kShoulderL], {S, 0}, sigma);
    PlaceRadians(b[kShoulderR], {S, 0}, sigmaR);
    // Subtracting the shoulder's angle cancels it, so both arms hang at 165 degrees to the torso
    // whatever the shoulder's slant.
    PlaceRadians(b[kUpperArmL], {length, 0}, Radians(165) - sigma);
    PlaceRadians(b[kUpperArmR], {length, 0}, Radians(165) - sigmaR);
    Place(b[kThighL], turned(leftSign * hip), 6);
    Place(b[kThighR], turned(-leftSign * hip), 6);
    // Both sides bend the same way here, unlike in the front and back views, where they mirror
    // each other.
    for (const auto& [role, parent, degrees] :
         {std::tuple{kForearmL, kUpperArmL, 35.0f}, {kHandL, kForearmL, 10.0f}, {kForearmR, kUpperArmR, 35.0f},
          {kHandR, kForearmR, 10.0f}, {kShinL, kThighL, -12.0f}, {kFootL, kShinL, 94.0f},
          {kShinR, kThighR, -12.0f}, {kFootR, kShinR, 94.0f}})
        follow(role, parent, degrees);
}

// Gives every bone but the root its range of movement for the view, then refreshes the matrices.
// It belongs after PoseView, whose values the refresh has to pick up.
void CharacterWizard::ConstrainView(CharacterDirection direction)
{
    // Pairs of minimum and maximum in degrees.
    struct Limits {
        int role;
        float back[2], front[2], threeQuarter[2], side[2];
    };
    constexpr float kNone = 1000;  // no limit in that view
    // Between front and back the hands, shins and feet swap sides: the left bone's range in one
    // view is the negated range of the right bone in the same view.
    static const Limits kLimits[] = {
        {kAbdomen, {-20, 20}, {-20, 20}, {-20, 20}, {-45, 20}},
        {kPelvis, {-20, 20}, {-20, 20}, {-20, 20}, {-45, 45}},
        {kTorso, {-70, 70}, {-70, 70}, {-140, 30}, {-140, 30}},
        {kHead, {-70, 70}, {-70, 70}, {-110, 50}, {-110, 50}},
        {kShoulderL, {-10, 10}, {-10, 10}, {-10, 10}, {-20, 45}},
        {kUpperArmL, {-150, 150}, {-150, 150}, {-80, 210}, {-80, 210}},
        {kForearmL, {kNone, 0}, {kNone, 0}, {-30, 140}, {-30, 140}},
        {kHandL, {-40, 120}, {-120, 40}, {-70, 70}, {-70, 70}},
        {kShoulderR, {-10, 10}, {-10, 10}, {-10, 10}, {-90, 10}},
        {kUpperArmR, {-150, 150}, {-150, 150}, {-80, 210}, {-80, 210}},
        {kForearmR, {kNone, 0}, {kNone, 0}, {-30, 140}, {-30, 140}},
        {kHandR, {-120, 40}, {-40, 120}, {-70, 70}, {-70, 70}},
        {kThighL, {-70, 70}, {-70, 70}, {-50, 150}, {-50, 150}},
        {kShinL, {-10, 160}, {-160, 10}, {-160, 10}, {-160, 10}},
        {kFootL, {-20, 120}, {-40, 70}, {-90, 40}, {-90, 40}},
        {kThighR, {-70, 70}, {-70, 70}, {-50, 150}, {-50, 150}},
        {kShinR, {-160, 10}, {-10, 160}, {-160, 10}, {-160, 10}},
        {kFootR, {-120, 20}, {-70, 40}, {-90, 40}, {-90, 40}},
    };
    for (const Limits& l : kLimits) {
        // Both three-quarter views share one column, the fallback of this choice.
        const float* range = direction == DIRECTION_BACK    ? l.back
                             : direction == DIRECTION_FRONT ? l.front
                             : direction == DIRECTION_SIDE  ? l.side
                                                            : l.threeQuarter;
        // Only the first number marks a missing limit; the second is then ignored. This leaves the
        // forearms unlimited from the front and from behind.
        if (range[0] == kNone)
            continue;
        M_Bone* bone = fBones[l.role];
        bone->fConstraints = true;
        bone->fMinConstraint = Radians(range[0]);
        bone->fMaxConstraint = Radians(range[1]);
    }
    fSkeleton->UpdateBoneMatrix(-1);
}
