// What tools and scripts ask of a skeleton and do to it by bone id: lookups,
// selection, the bone hierarchy and IK chains, groups, locks and flips. Every
// walk up the parents is bounded by the bone count: a cyclic or missing
// parent ends it as a root would.
#include "m_skeleton.h"

#include "interpsetting.h"
#include "m_bonegroup.h"
#include "pf_anglewrap.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kFar = 1000000.0f;

// Brings the angle into 0 to one full turn, both ends included: -0.5 becomes 5.78. The first call
// bounds the loops, which could not end for a float so large that taking a turn away changes
// nothing.
float WrappedAngle(float a)
{
    a = PF_AngleWithinFewTurns(a);
    while (a > kTwoPi)
        a -= kTwoPi;
    while (a < 0.0f)
        a += kTwoPi;
    return a;
}

PF_Vector2 Placed(const PF_Matrix& matrix, PF_Vector2 p)
{
    matrix.Transform(p);
    return p;
}

PF_Vector2 Base(const M_Bone& bone)
{
    return Placed(bone.fMovedMatrix, PF_Vector2(0.0f, 0.0f));
}

PF_Vector2 Tip(const M_Bone& bone)
{
    return Placed(bone.fMovedMatrix, PF_Vector2(bone.fLength, 0.0f));
}

float DistanceToSegment(PF_Vector2 p, PF_Vector2 base, PF_Vector2 tip)
{
    PF_Vector2 along = tip - base;
    const float length = along.Mag();
    // Base and tip coincide in a bone of no length; a fixed direction avoids dividing by zero.
    along = length < 0.000001f ? PF_Vector2(0.0f, 1.0f) : along * (1.0f / length);
    // t is how far along the bone the point lies. For a bone from (0, 0) to (2, 0), the point (3,
    // 1) has t = 3, past the tip, and is 1.41 from it; (1, 1) has t = 1, and the cross product
    // below gives 1.
    const float t = (p - base).Dot(along);
    if (t < 0.0f)
        return (p - base).Mag();
    if (t > length)
        return (p - tip).Mag();
    const PF_Vector2 d = p - base;
    return std::fabs(d.x * along.y - d.y * along.x);
}

}  // namespace

// Gives -1 for a missing bone, a root or a parent id out of range. The id returned may still name
// an empty slot, so a caller that needs the bone must test it.
int M_Skeleton::ParentID(int id) const
{
    const M_Bone* bone = Bone(id);
    const int parent = bone ? bone->fParent : -1;
    return parent >= 0 && parent < CountBones() ? parent : -1;
}

int M_Skeleton::CountVisibleBones()
{
    int count = 0;
    for (const auto& bone : fBones)
        if (bone && !bone->fHidden && bone->IsGroupVisible(false))
            ++count;
    return count;
}

M_Bone* M_Skeleton::BoneByName(const char* name) const
{
    for (const auto& bone : fBones)
        if (bone && name && std::strcmp(bone->fName.Buffer(), name) == 0)
            return bone.get();
    return nullptr;
}

int M_Skeleton::SelectedBoneID() const
{
    for (int id = 0; id < CountBones(); ++id)
        if (Bone(id) && Bone(id)->fSelected)
            return id;
    return -1;
}

void M_Skeleton::SelectNone()
{
    for (const auto& bone : fBones)
        if (bone)
            bone->fSelected = false;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

void M_Skeleton::SelectAll()
{
    for (const auto& bone : fBones)
        if (bone)
            bone->fSelected = true;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

void M_Skeleton::SelectInverse()
{
    for (const auto& bone : fBones)
        if (bone)
            bone->fSelected = !bone->fSelected;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

// An id without a parent is its own root. For a valid id the result stays in range, so
// SelectConnected can index with it.
int M_Skeleton::RootOf(int id) const
{
    int steps = CountBones();
    while (ParentID(id) >= 0 && steps-- > 0)
        id = ParentID(id);
    return id;
}

void M_Skeleton::SelectConnected()
{
    // With 1 and 2 under 0 and 3 on its own, a selected 2 marks root 0, and the second loop then
    // selects 0, 1 and 2 but not 3.
    std::vector<bool> selectedRoot(fBones.size(), false);
    for (int id = 0; id < CountBones(); ++id)
        if (Bone(id) && Bone(id)->fSelected)
            selectedRoot[static_cast<size_t>(RootOf(id))] = true;
    for (int id = 0; id < CountBones(); ++id)
        if (Bone(id) && selectedRoot[static_cast<size_t>(RootOf(id))])
            Bone(id)->fSelected = true;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}

void M_Skeleton::MakeBoneNameUnique(int id)
{
    M_Bone* bone = Bone(id);
    if (!bone) {
        ZavoConsole::PrintError("M_Skeleton:MakeBoneNameUnique - out of range");
        return;
    }
    const std::string base = bone->fName.Buffer();
    int counter = 2;
    // A new name may match a bone already passed, so the scan repeats until one finds no match.
    // Beside "Arm" and "Arm 2", another "Arm" becomes "Arm 2" and then "Arm 3".
    for (bool renamed = true; renamed;) {
        renamed = false;
        for (int k = 0; k < CountBones(); ++k) {
            const M_Bone* other = Bone(k);
            if (k == id || !other || std::strcmp(other->fName.Buffer(), bone->fName.Buffer()) != 0)
                continue;
            bone->fName = (base + " " + std::to_string(counter++)).c_str();
            renamed = true;
        }
    }
}

// Tests the same fields as IsEligible in the IK solver; the two have to agree on which bones a
// chain may hold.
bool M_Skeleton::IsIKChild(const M_Bone& bone, int parent) const
{
    return bone.fParent == parent && bone.fAngleControlParent < 0 && bone.fPosControlParent < 0 &&
           bone.fScaleControlParent < 0 && !bone.fBoneDynamics.value && !bone.fIgnoredByIK;
}

int M_Skeleton::GetFirstChildBone(int id, bool ikOnly) const
{
    if (id < 0 || id >= CountBones()) {
        ZavoConsole::PrintError("M_Skeleton:GetFirstChildBone - out of range");
        return -1;
    }
    for (int k = 0; k < CountBones(); ++k) {
        const M_Bone* child = Bone(k);
        if (child && child->fParent == id && (!ikOnly || IsIKChild(*child, id)))
            return k;
    }
    return -1;
}

bool M_Skeleton::IsBoneChild(int parentID, int childID) const
{
    if (parentID < 0 || childID < 0)
        return false;
    int steps = CountBones();
    for (int id = childID; id >= 0 && steps-- >= 0; id = ParentID(id))
        if (id == parentID)
            return true;
    return false;
}

// Climbs from the child and gives up at a parent with more than one IK child. That holds for
// parentID itself too, since its children are counted before it is compared.
bool M_Skeleton::IsBoneIKChild(int parentID, int childID) const
{
    if (parentID < 0 || childID < 0)
        return false;
    int steps = CountBones();
    for (int id = childID; steps-- >= 0;) {
        if (id == parentID)
            return true;
        const int parent = ParentID(id);
        if (parent < 0 || CountBoneChildren(parent, true) > 1)
            return false;
        id = parent;
    }
    return false;
}

bool M_Skeleton::IsAncestorSelected(int id) const
{
    if (id < 0 || id >= CountBones()) {
        ZavoConsole::PrintError("M_Skeleton:IsAncestorSelected - out of range");
        return false;
    }
    // A parent id may name a slot a kept-slot deletion emptied: the walk ends there.
    int steps = CountBones();
    for (int a = ParentID(id); a >= 0 && steps-- > 0; a = ParentID(a))
        if (const M_Bone* ancestor = Bone(a); ancestor && ancestor->fSelected)
            return true;
    return false;
}

// Measures against the moved matrices, so they must be current. Ties go to the lower id, and a
// point 1000000 or more away from every bone gives -1.
int M_Skeleton::NearestBone(PF_Vector2 point) const
{
    int nearest = -1;
    float best = kFar;
    for (int id = 0; id < CountBones(); ++id) {
        const M_Bone* bone = Bone(id);
        if (!bone)
            continue;
        const float d = DistanceToSegment(point, Base(*bone), Tip(*bone));
        if (d < best) {
            best = d;
            nearest = id;
        }
    }
    return nearest;
}

// Goes down the chain while each bone has exactly one IK child. A bone's own target is looked up
// before its children are counted, so a target on a branching bone is still found.
int M_Skeleton::TargetOfBoneChain(int id, int frame) const
{
    if (id < 0 || id >= CountBones()) {
        ZavoConsole::PrintError("M_Skeleton:TargetOfBoneChain - out of range");
        return 0;
    }
    int steps = CountBones();
    for (int bone = id; bone >= 0 && steps-- >= 0;) {
        const int target = TargetOfBone(bone, frame);
        if (target >= 0)
            return target;
        if (CountBoneChildren(bone, true) != 1)
            return -1;
        bone = GetFirstChildBone(bone, true);
    }
    return -1;
}

M_BoneGroup* M_Skeleton::GroupHolding(int id) const
{
    for (const auto& group : fGroups)
        if (group && group->ContainsBoneID(id))
            return group.get();
    return nullptr;
}

M_BoneGroup* M_Skeleton::GroupForBone(int id, bool inherited) const
{
    if (id < 0)
        return nullptr;
    int steps = CountBones();
    // Without inheritance the step gives -1, so only the bone itself is looked up; with it the
    // nearest ancestor in a group decides.
    for (int bone = id; bone >= 0 && steps-- >= 0; bone = inherited ? ParentID(bone) : -1)
        if (M_BoneGroup* group = GroupHolding(bone))
            return group;
    return nullptr;
}

bool M_Skeleton::IsBoneInAGroup(int id) const
{
    return GroupHolding(id) != nullptr;
}

bool M_Skeleton::IsBoneActiveInAGroup(int id) const
{
    const M_BoneGroup* group = GroupHolding(id);
    if (!group || group->CountBones() == 0)
        return false;
    // An index outside the group falls back to the first bone: 5 in a group of three becomes 0.
    // Empty groups have returned above, so entry 0 exists.
    int active = InterpSetting::Nearest(group->fActiveBone.value);
    if (active < 0 || active >= group->CountBones())
        active = 0;
    return group->fBoneIDs[static_cast<size_t>(active)] == id;
}

// Records the parent's tip and the bone's global angle from the moved matrices, so those must be
// up to date for the frame. A bone without a parent is left as it is, with no error printed.
void M_Skeleton::LockBone(int id, int frame)
{
    M_Bone* bone = Bone(id);
    if (!bone) {
        ZavoConsole::PrintError("M_Skeleton:LockBone - out of range");
        return;
    }
    const M_Bone* parent = Bone(ParentID(id));
    if (!parent)
        return;
    bone->fIKLock.SetValue(frame, true);
    bone->fIKParentTarget.SetValue(frame, Tip(*parent));
    const PF_Vector2 along = Tip(*bone) - Base(*bone);
    bone->fIKGlobalAngle.SetValue(frame, WrappedAngle(std::atan2(along.y, along.x)));
}

void M_Skeleton::UnlockBone(int id, int frame)
{
    M_Bone* bone = Bone(id);
    if (!bone) {
        ZavoConsole::PrintError("M_Skeleton:UnlockBone - out of range");
        return;
    }
    bone->fIKLock.SetValue(frame, false);
    // Target and angle are written with the values they already have at this frame, so that
    // unlocking alters neither there.
    bone->fIKParentTarget.SetValue(frame, bone->fIKParentTarget.GetValue(frame));
    bone->fIKGlobalAngle.SetValue(frame, bone->fIKGlobalAngle.GetValue(frame));
}

namespace {

// Negates every key of a descendant's angle, then keeps the keys within half a
// turn of the frame-0 one, which is brought into 0 to 2π. The keys are those of
// the action being edited; they are written through the channel, which gives
// the first key to the channel and all its actions alike.
void MirrorAngles(AnimVal& angle)
{
    const AnimChannel& keys = *angle.EditedChannel();
    // Keys of 0.5 at frame 0 and 1.0 later become 5.78, the reference, and -1.0, which lies more
    // than half a turn below it and so becomes 5.28. Without a key at frame 0 the reference stays
    // 0.
    float reference = 0.0f;
    for (int k = 0; k < keys.CountKeys(); ++k) {
        float value = PF_AngleWithinFewTurns(-angle.GetValueByID(k));
        if (keys.GetKeyWhen(k) == 0) {
            value = WrappedAngle(value);
            reference = value;
        } else {
            while (value > reference + kPi)
                value -= kTwoPi;
            while (value < reference - kPi)
                value += kTwoPi;
        }
        angle.SetValueByID(k, value);
    }
}

// Negates every key of a child's position, through the channel as the angles
// are. A position split into its dimensions shows the keys of its dimension
// channels, which hold keys of their own: those are negated too.
void MirrorPosition(AnimVec2& position)
{
    for (int key = 0; key < position.EditedChannel()->CountKeys(); ++key)
        position.SetValueByID(key, position.GetValueByID(key) * -1.0f);
    for (int d = 0; AnimVal* dimension = position.DimensionChannel(d); ++d)
        for (int key = 0; key < dimension->CountKeys(); ++key)
            dimension->SetValueByID(key, -dimension->GetValueByID(key));
}

}  // namespace

void M_Skeleton::FlipBone(int id, bool turnBone)
{
    M_Bone* bone = Bone(id);
    if (!bone) {
        ZavoConsole::PrintError("FlipBone - out of range");
        return;
    }
    // Half a turn here and the negated positions below cancel out for a direct child at frame 0:
    // one at (0.3, 0) goes to (-0.3, 0) in coordinates turned about, which is the same place.
    if (turnBone)
        bone->fAnimAngle.SetValue(0, WrappedAngle(bone->fAnimAngle.GetValue(0) + kPi));
    for (int k = 0; k < CountBones(); ++k) {
        M_Bone* other = Bone(k);
        // The bone has to be skipped: IsBoneChild(id, id) is true, so its own angles would be
        // mirrored too.
        if (!other || k == id)
            continue;
        // Only direct children have positions in this bone's coordinates; angles are mirrored at
        // every depth below it.
        if (other->fParent == id)
            MirrorPosition(other->fAnimPos);
        if (IsBoneChild(id, k))
            MirrorAngles(other->fAnimAngle);
    }
}
