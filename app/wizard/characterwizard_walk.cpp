// The walk: a cycle keyed from key poses (hip bob and trunk bend directly,
// arms and legs through the skeleton's inverse kinematics), or the animation
// of an action document copied onto the character's bones.
#include "characterwizard.h"
#include "characterwizard_p.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using CharacterGeometry::Project;

namespace {

constexpr int kCycleInterp = 5;
// The longest cycle whose last key, a quarter cycle past its end, is still a
// frame number: a rate only a script can give a document would run past it.
constexpr float kLongestCycle = 1.6e9f;

int RoundHalfAway(float x)
{
    return x > 0 ? static_cast<int>(x + 0.5f) : -static_cast<int>(0.5f - x);
}

bool Facing(CharacterDirection d)
{
    return d == DIRECTION_FRONT || d == DIRECTION_BACK;
}

PF_Vector2 Moved(const M_Bone* bone)
{
    return Project(bone->fMovedMatrix, 0, 0);
}

// `angle` give or take whole turns, the one nearest `near`: a key that goes
// the short way from the angle the frame had, as its neighbours give it.
float Nearest(float angle, float near)
{
    return near + std::remainder(angle - near, 6.2831853f);
}

// Keys the bone's angle at the frame the short way from what the frame had.
void KeyAngle(M_Bone* bone, int frame, float angle)
{
    bone->fAnimAngle.SetValue(frame, Nearest(angle, bone->fAnimAngle.GetValue(frame)));
}

// How much shorter the character's bone is than the action's. An action bone
// of no length, a negative one or none that is a number gives its moves
// unscaled: dividing by it would fling the limb away or drop its moves.
float LengthRatio(const M_Bone* own, const M_Bone* theirs)
{
    const float length = theirs->fLength;
    return std::isfinite(length) && length >= M_Bone::kZeroLength ? own->fLength / length : 1.0f;
}

}  // namespace

void CharacterWizard::WalkKeyFrames(float stepsPerSecond, float fps, int keys[5])
{
    const float cycle = (1 / stepsPerSecond) * 2.5f * fps;
    const float C = cycle > 0 ? std::min(cycle, kLongestCycle) : 0;
    const float at[5] = {C / 4, 2 * C / 4, 3 * C / 4, C, C + C / 4};
    for (int i = 0; i < 5; ++i)
        keys[i] = RoundHalfAway(at[i]);
}

void CharacterWizard::AddBoneKey(int frame)
{
    for (int i = 0; i < fSkeleton->CountBones(); ++i) {
        M_Bone* bone = fSkeleton->Bone(i);
        if (bone->fAnimPos.CountKeys() >= 2)
            bone->fAnimPos.AddKey(frame);
        bone->fAnimAngle.AddKey(frame);
        if (bone->fAnimScale.CountKeys() >= 2)
            bone->fAnimScale.AddKey(frame);
    }
}

void CharacterWizard::SetBoneFrame(int frame)
{
    for (int i = 0; i < fSkeleton->CountBones(); ++i) {
        M_Bone* bone = fSkeleton->Bone(i);
        bone->fAnimPos.SetCurFrame(frame, kMuteHonoured);
        bone->fAnimAngle.SetCurFrame(frame, kMuteHonoured);
        bone->fAnimScale.SetCurFrame(frame, kMuteHonoured);
        bone->fFlipH.SetCurFrame(frame, kMuteHonoured);
        bone->fFlipV.SetCurFrame(frame, kMuteHonoured);
        bone->fPos = bone->fAnimPos.value;
        bone->fAngle = bone->fAnimAngle.value;
        bone->fScale = bone->fAnimScale.value;
        if (bone->fConstraints) {
            // A channel without keys reports it and counts from frame 0.
            const float rest = bone->fAnimAngle.GetValue(bone->fAnimAngle.GetKeyWhen(0));
            bone->fAngle = std::clamp(bone->fAngle, rest + bone->fMinConstraint, rest + bone->fMaxConstraint);
        }
    }
    fSkeleton->UpdateBoneMatrix(-1);
}

void CharacterWizard::AddBoneIKKeys(int frame, int boneIndex)
{
    M_Bone* bone = fSkeleton->Bone(boneIndex);
    KeyAngle(bone, frame, bone->fAngle);
    for (int parent = bone->fParent; parent >= 0;) {
        // Counting reports a parent the skeleton does not hold.
        const int inverseKinematicChildren = fSkeleton->CountBoneChildren(parent, true);
        M_Bone* ancestor = fSkeleton->Bone(parent);
        if (!ancestor || inverseKinematicChildren > 1)
            break;
        KeyAngle(ancestor, frame, ancestor->fAngle);
        parent = ancestor->fParent;
    }
    fSkeleton->UpdateBoneMatrix(-1);
}

void CharacterWizard::SwingArmAt(int frame, bool right, PF_Vector2 wrist, float angle)
{
    const float AL = ArmLength.value;
    const PF_Vector2 target(wrist.x + AL * std::sin(angle), wrist.y + AL - AL * std::cos(angle));
    const int forearm = fBoneIDs[right ? kForearmR : kForearmL];
    fSkeleton->IKAngleSolver(forearm, target, 1, false, false);
    AddBoneIKKeys(frame, forearm);
}

void CharacterWizard::PoseLegAt(int frame, bool right, PF_Vector2 target, bool level)
{
    const int shin = fBoneIDs[right ? kShinR : kShinL];
    fSkeleton->IKAngleSolver(shin, target, 1, false, false);
    AddBoneIKKeys(frame, shin);
    if (!level)
        return;
    M_Bone* foot = fBones[right ? kFootR : kFootL];
    const PF_Vector2 knee = Moved(fBones[right ? kShinR : kShinL]);
    const PF_Vector2 ankle = Moved(foot);
    const float theta = std::atan2(knee.y - ankle.y, ankle.x - knee.x);
    KeyAngle(foot, frame, foot->fAngle - (1.570796f - theta));
}

void CharacterWizard::CreateWalkCycle(CharacterDirection d)
{
    const float L = fLegFraction;
    // A step as long as the leg has no real hip drop: the step stays shorter.
    const float D = std::min(StepDistance.value * L, 0.999f * L);
    const float H = StepHeight.value * L, B = TorsoBend.value, AS = ArmSwing.value;
    const float fps = fTargetDoc ? fTargetDoc->Fps() : 24.0f;
    int k[5];
    WalkKeyFrames(std::max(StepsPerSecond.value, 1e-3f), fps, k);
    const int k1 = k[0], k2 = k[1], k3 = k[2], k4 = k[3], k5 = k[4];
    const auto cycle = [k1, k5](AnimChannel& channel) { channel.SetKeyInterp(k5, kCycleInterp, k5 - k1 - 1, -1); };
    const bool facing = Facing(d);
    const float lift = facing ? 0 : 0.15f * H;
    float b = -0.5f * B, t = B, e = 0.15f * B;
    if (d == DIRECTION_FRONT)
        b = 0.5f * B, t = 0.5f * B;
    else if (d == DIRECTION_BACK)
        b = -0.5f * B, t = -0.5f * B, e = -0.15f * B;

    const PF_Vector2 FR = Project(fBones[kFootR]->fRestMatrix, 0, 0), FL = Project(fBones[kFootL]->fRestMatrix, 0, 0);
    const PF_Vector2 WR = Project(fBones[kHandR]->fRestMatrix, 0, 0), WL = Project(fBones[kHandL]->fRestMatrix, 0, 0);
    const float drop = L - std::sqrt(std::max(L * L - D * D, 0.0f));

    M_Bone* root = fBones[kRoot];
    const PF_Vector2 P0 = root->fAnimPos.GetValue(0);
    const PF_Vector2 low(P0.x, P0.y - drop);
    const PF_Vector2 rootKeys[5] = {P0, low, P0, low, P0};
    for (int i = 0; i < 5; ++i)
        root->fAnimPos.SetValue(k[i], rootKeys[i]);
    cycle(root->fAnimPos);

    // Facing views bend to and fro around the rest angle (the head against the
    // trunk); turned views rock between two leans.
    const auto bend = [&](int role, float amount, bool head) {
        M_Bone* bone = fBones[role];
        const float a0 = bone->fAnimAngle.GetValue(0);
        const float s = head ? 1.0f : -1.0f;
        const float keys[5] = {facing ? a0 + s * amount : a0 + amount, facing ? a0 : a0 - amount,
                               facing ? a0 - s * amount : a0 + amount, facing ? a0 : a0 - amount,
                               facing ? a0 + s * amount : a0 + amount};
        for (int i = 0; i < 5; ++i)
            bone->fAnimAngle.SetValue(k[i], keys[i]);
        cycle(bone->fAnimAngle);
    };
    bend(kAbdomen, b, false);
    bend(kTorso, t, false);
    bend(kHead, e, true);

    AddBoneKey(k1);
    AddBoneKey(k3);
    SetBoneFrame(k2);
    SwingArmAt(k2, true, WR, d == DIRECTION_FRONT ? -AS / 5 : (d == DIRECTION_BACK ? AS / 5 : -AS));
    SwingArmAt(k2, false, WL, d == DIRECTION_FRONT ? -AS : AS);
    SetBoneFrame(k4);
    SwingArmAt(k4, true, WR, d == DIRECTION_BACK ? -AS : AS);
    SwingArmAt(k4, false, WL, d == DIRECTION_FRONT ? AS / 5 : (d == DIRECTION_BACK ? -AS / 5 : -AS));
    const auto closeCycle = [&](std::initializer_list<int> roles) {
        for (int role : roles)
            fBones[role]->fAnimAngle.SetValue(k5, fBones[role]->fAnimAngle.GetValue(k1));
        for (int role : roles)
            cycle(fBones[role]->fAnimAngle);
    };
    closeCycle({kHandR, kForearmR, kUpperArmR, kShoulderR, kHandL, kForearmL, kUpperArmL, kShoulderL});

    const PF_Vector2 R0 = P0;
    SetBoneFrame(k1);
    PoseLegAt(k1, true, PF_Vector2(FR.x + lift, FR.y + H), false);
    PoseLegAt(k1, false, FL, false);
    AddBoneKey(k1);
    SetBoneFrame(k2);
    const PF_Vector2 reach = d == DIRECTION_FRONT  ? PF_Vector2(R0.x - D, R0.y - 5 * L)
                             : d == DIRECTION_BACK ? PF_Vector2(R0.x + D, R0.y - 5 * L)
                                                   : PF_Vector2(FR.x + D, FR.y);
    PoseLegAt(k2, true, reach, true);
    PoseLegAt(k2, false, facing ? PF_Vector2(R0.x, R0.y - L) : PF_Vector2(FL.x - D, FL.y), true);
    AddBoneKey(k2);
    SetBoneFrame(k3);
    PoseLegAt(k3, true, FR, false);
    PoseLegAt(k3, false, PF_Vector2(FL.x + lift, FL.y + H), false);
    AddBoneKey(k3);
    SetBoneFrame(k4);
    PoseLegAt(k4, true, facing ? PF_Vector2(R0.x, R0.y - L) : PF_Vector2(FR.x - D, FR.y), true);
    const PF_Vector2 reachL = d == DIRECTION_FRONT  ? PF_Vector2(R0.x + D, R0.y - 5 * L)
                              : d == DIRECTION_BACK ? PF_Vector2(R0.x - D, R0.y - 5 * L)
                                                    : PF_Vector2(FL.x + D, FL.y);
    PoseLegAt(k4, false, reachL, true);
    AddBoneKey(k4);
    closeCycle({kFootR, kShinR, kThighR, kFootL, kShinL, kThighL});
    SetBoneFrame(0);
}

void CharacterWizard::InsertAction(ZavoDoc* source, CharacterDirection d)
{
    if (!source || d < DIRECTION_FRONT || d > DIRECTION_BACK)
        return;
    const char* const names[] = {"", "Front", "Front 3/4", "Side", "Back 3/4", "Back"};
    ZavoLayer* layer = source->LayerByName(names[d]);
    if (!layer || layer->LayerType() != LT_BONE)
        return;
    M_Skeleton* from = static_cast<BoneLayer*>(layer)->Skeleton();
    bool hasRoot = false;
    for (int i = 0; i < from->CountBones() && !hasRoot; ++i)
        hasRoot = std::strcmp(from->Bone(i)->Name().Buffer(), "Root") == 0;
    if (!hasRoot)
        return;
    const float half = 0.5f * HipWidth.value;
    const float s = Facing(d) ? half / 0.075f : (d == DIRECTION_SIDE ? 1.0f : half * 0.8660254f / 0.0649f);
    for (int role : {kRoot, kPelvis, kAbdomen, kTorso, kShoulderL, kUpperArmL, kForearmL, kHandL, kShoulderR,
                     kUpperArmR, kForearmR, kHandR, kThighL, kShinL, kFootL, kThighR, kShinR, kFootR, kHead}) {
        M_Bone* own = fBones[role];
        M_Bone* theirs = from->Bone(fBoneIDs[role]);
        if (!own || !theirs)
            continue;
        own->CopyAnimation(theirs, role == kRoot ? -1.0f : LengthRatio(own, theirs));
    }
    const float vertical = 2 * fLegFraction;
    for (AnimVec2* channel : {&fBones[kRoot]->fAnimPos, &fBones[kFootL]->fIKParentTarget,
                              &fBones[kFootR]->fIKParentTarget}) {
        for (int i = 1; i < channel->CountKeys(); ++i) {
            const PF_Vector2 v = channel->GetValueByID(i);
            channel->SetValueByID(i, PF_Vector2(v.x * s, v.y * vertical));
        }
    }
}
