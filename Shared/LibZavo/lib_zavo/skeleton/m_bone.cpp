/*
 * Builds, copies and queries a single bone whose pose and settings sit partly in plain fields and
 * partly in keyed channels. The constructor seeds the channels with default keys, and the copy
 * constructor starts from that state before taking over the source's values. Colour tag, label
 * flag and arc-solver flag have two homes, plain fields or bits in the motor-speed channel's
 * frame-0 key, and fLegacyTagStorage decides which one the accessors use. Visibility and flip
 * queries climb the parent chain through the owning skeleton, so they need fOwnerSkeleton set and
 * give a neutral answer without it.
 */
#include "m_bone.h"

#include "m_skeleton.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The default angle, a quarter turn in radians; fAngle starts at the same value in the header.
constexpr float kHalfPi = 1.5707964f;
// Layout of the packed integer: the low eight bits hold the tag, and the next two bits are the
// flags. Tag 3 with the label on and the arc solver off is 3 + 256 = 259.
constexpr int kTagBits = 0xff;
constexpr int kLabelBit = 1 << 8;
constexpr int kArcSolverBit = 1 << 9;

// Every key but the first of `source` onto `target`, values mapped by `map`,
// with the source key's interpolation.
template <class Channel, class Map>
void CopyKeys(Channel& target, Channel& source, Map map)
{
    // Starting at 1 leaves the target's own first key alone. Keys that the target already has at
    // other frames are not removed here.
    for (int k = 1; k < source.CountKeys(); ++k) {
        const int frame = source.GetKeyWhen(k);
        target.SetValue(frame, map(source.GetValue(frame)));
        InterpSetting s;
        source.GetKeyInterp(frame, s);
        target.SetKeyInterp(frame, s);
    }
}

template <class Channel>
void CopyKeys(Channel& target, Channel& source)
{
    CopyKeys(target, source, [](auto v) { return v; });
}

bool AnySelected(AnimChannel& channel)
{
    for (int k = 0; k < channel.CountKeys(); ++k)
        if (channel.IsKeySelectedByID(k))
            return true;
    return false;
}

void DeselectAll(AnimChannel& channel)
{
    for (int k = channel.CountKeys() - 1; k >= 0; --k)
        channel.SetKeySelectedByID(k, false);
}

}  // namespace

M_Bone::M_Bone(int frame)
{
    // These two channels hold bone indices. A value blended between keys for bones 2 and 6 would
    // pass through 4, an unrelated bone.
    fTargetBone.EnableInterpolation(false);
    fTargetBone.SetValue(0, -1.0f);
    fAnimParent.EnableInterpolation(false);
    // fParent still has its initial -1 here, so a new bone starts with no animated parent.
    fAnimParent.SetValue(0, static_cast<float>(fParent));
    fPhysicsMotorSpeed.SetValue(0, 0.0f);
    fBoneDynamics.SetValue(0, false);

    fAnimPos.SetCurFrame(frame, kMuteHonoured);
    fAnimPos.SetValue(frame, PF_Vector2());
    fAnimAngle.SetCurFrame(frame, kMuteHonoured);
    fAnimAngle.SetValue(frame, kHalfPi);
    fAnimScale.SetCurFrame(frame, kMuteHonoured);
    fAnimScale.SetValue(frame, 1.0f);
    fFlipH.SetCurFrame(frame, kMuteHonoured);
    fFlipH.SetValue(frame, false);
    fFlipV.SetCurFrame(frame, kMuteHonoured);
    fFlipV.SetValue(frame, false);
    fIKLock.SetCurFrame(frame, kMuteHonoured);
    fIKLock.SetValue(frame, false);

    if (frame != 0) {
        // The animation starts where the bone was made.
        AnimChannel* const started[] = {&fAnimPos, &fAnimAngle, &fAnimScale, &fFlipH, &fFlipV,
                                        &fTargetBone, &fIKLock, &fIKParentTarget, &fIKGlobalAngle,
                                        &fBoneDynamics};
        // The motor-speed and animated-parent channels are not in the list and keep their frame-0
        // keys, which the packed tags and FixAnimParentAtFrameZero rely on.
        for (AnimChannel* channel : started) {
            // Adding before deleting keeps the channel from running out of keys in between. For
            // frame 10 it has keys at 0 and 10 for a moment, then only at 10.
            channel->AddKey(frame);
            channel->DeleteKey(0);
        }
    }
}

// Delegating to the frame-0 constructor gives the members not assigned below their fresh state,
// such as a null owner and an unknown group visibility. A new setting or channel must be added to
// this list by hand, or copies silently get its default.
M_Bone::M_Bone(const M_Bone& other)
    : M_Bone(0)
{
    fName = other.fName;
    fSelected = other.fSelected;
    fHidden = other.fHidden;
    fShy = other.fShy;
    fParent = other.fParent;
    fAngleControlParent = other.fAngleControlParent;
    fAngleControlScale = other.fAngleControlScale;
    fPosControlParent = other.fPosControlParent;
    fPosControlScale = other.fPosControlScale;
    fScaleControlParent = other.fScaleControlParent;
    fScaleControlScale = other.fScaleControlScale;
    fLength = other.fLength;
    fStrength = other.fStrength;
    fIgnoredByIK = other.fIgnoredByIK;
    fPhysicsRadius = other.fPhysicsRadius;
    fPhysicsReturnToZero = other.fPhysicsReturnToZero;
    fPhysicsMotorSpeed = other.fPhysicsMotorSpeed;
    fPhysicsTorque = other.fPhysicsTorque;
    fPhysicsLockTip = other.fPhysicsLockTip;
    fTags = other.fTags;
    fShowLabel = other.fShowLabel;
    fArcSolver = other.fArcSolver;
    fOffset = other.fOffset;
    fFixedAngle = other.fFixedAngle;
    fScalingMode = other.fScalingMode;
    fConstraints = other.fConstraints;
    fMinConstraint = other.fMinConstraint;
    fMaxConstraint = other.fMaxConstraint;
    fSquashStretchScaling = other.fSquashStretchScaling;
    fMaxAutoScaling = other.fMaxAutoScaling;
    fPos = other.fPos;
    fAngle = other.fAngle;
    fScale = other.fScale;
    fAnimPos = other.fAnimPos;
    fAnimAngle = other.fAnimAngle;
    fAnimScale = other.fAnimScale;
    fFlipH = other.fFlipH;
    fFlipV = other.fFlipV;
    fTargetBone = other.fTargetBone;
    fAnimParent = other.fAnimParent;
    fIKLock = other.fIKLock;
    fIKParentTarget = other.fIKParentTarget;
    fIKGlobalAngle = other.fIKGlobalAngle;
    fBoneDynamics = other.fBoneDynamics;
    fWindDynamics = other.fWindDynamics;
    fTorqueForce = other.fTorqueForce;
    fSpringForce = other.fSpringForce;
    fDampingForce = other.fDampingForce;
    fInFlexiSet = other.fInFlexiSet;
    fMatrixUpdated = other.fMatrixUpdated;
    // The flag must travel together with the plain tag fields and fPhysicsMotorSpeed, because it
    // tells the copy which of them holds the current tags.
    fLegacyTagStorage = other.fLegacyTagStorage;
}

M_Bone::~M_Bone()
{
    fScriptMark.Release(this, sizeof(*this));
}

// ---- Packed tags ----------------------------------------------------------

int M_Bone::PackedTags()
{
    InterpSetting s;
    fPhysicsMotorSpeed.GetKeyInterp(0, s);
    return s.tags;
}

void M_Bone::SetPackedTags(int packed)
{
    // The record is read first so that only its tags change and the key's other interpolation
    // settings are written back as they were.
    InterpSetting s;
    fPhysicsMotorSpeed.GetKeyInterp(0, s);
    s.tags = packed;
    fPhysicsMotorSpeed.SetKeyInterp(0, s);
}

// Moves the plain values into the packed record before the bone switches to it,
// so that a legacy save keeps what was set while the values were plain.
void M_Bone::PackPlainTags()
{
    // A bone already in packed mode must not run the rest, because its plain fields may be out of
    // date and would overwrite the current bits.
    if (fLegacyTagStorage)
        return;
    // The ten bits are cleared before the OR so that old ones cannot mix with the new values; bits
    // above them are kept.
    int packed = PackedTags() & ~(kTagBits | kLabelBit | kArcSolverBit);
    packed |= fTags & kTagBits;
    if (fShowLabel)
        packed |= kLabelBit;
    if (fArcSolver)
        packed |= kArcSolverBit;
    SetPackedTags(packed);
    fLegacyTagStorage = true;
}

int M_Bone::Tags()
{
    return fLegacyTagStorage ? PackedTags() & kTagBits : fTags;
}

void M_Bone::SetTags(int tags)
{
    if (!fLegacyTagStorage) {
        fTags = tags;
        return;
    }
    // Only the tag byte is replaced, so the flags survive: 259 with the new tag 5 becomes 256 + 5
    // = 261. A tag above 255 loses its high bits here, while plain storage keeps the whole number.
    SetPackedTags((PackedTags() & ~kTagBits) | (tags & kTagBits));
}

bool M_Bone::IsLabelShowing()
{
    return fLegacyTagStorage ? (PackedTags() & kLabelBit) != 0 : fShowLabel;
}

void M_Bone::ShowLabel(bool on)
{
    if (!fLegacyTagStorage) {
        fShowLabel = on;
        return;
    }
    SetPackedTags(on ? PackedTags() | kLabelBit : PackedTags() & ~kLabelBit);
}

bool M_Bone::IsArcSolverEnabled()
{
    return fLegacyTagStorage ? (PackedTags() & kArcSolverBit) != 0 : fArcSolver;
}

void M_Bone::EnableArcSolver(bool on)
{
    if (!fLegacyTagStorage) {
        fArcSolver = on;
        return;
    }
    SetPackedTags(on ? PackedTags() | kArcSolverBit : PackedTags() & ~kArcSolverBit);
}

// ---- Queries ----------------------------------------------------------------

bool M_Bone::IsZeroLength() const
{
    return std::fabs(fLength) < kZeroLength;
}

float M_Bone::DisplayWidth(float viewScale) const
{
    // The share of the longest drawn length first, then the width: in single
    // precision the other order differs in the last bit, and overflows to
    // not-a-number for a huge bone at a tiny scale.
    const float a = 200.0f / viewScale;
    // At a view scale of 100 the cap is 2, so a bone of length 0.25 gets 0.25 / 2 * 10 = 1.25,
    // which is 0.0125 after the final division. Lengths at or over the cap all give 10, and a
    // zero-length bone gets a fixed 16.
    const float w = IsZeroLength() ? 16.0f : std::min(a, fLength) / a * 10.0f;
    return w / viewScale;
}

bool M_Bone::IsGroupVisible(bool quiet)
{
    if (!fOwnerSkeleton)
        return true;
    // The atomic is read once, so the test and the returned answer agree even if another thread
    // changes the cache in between.
    const int known = fGroupVisibility;
    if (known == 0 || known == 1)
        return known == 1;
    // The walk up the parents is bounded by the bone count, so a parent cycle
    // made by a script ends instead of recursing without end.
    M_Skeleton& skeleton = *fOwnerSkeleton;
    // The chain begins with this bone and stops at the first ancestor with a known answer, so
    // cached results higher up are reused.
    std::vector<M_Bone*> chain{this};
    for (M_Bone* b = skeleton.Bone(fParent);
         b && b->fGroupVisibility < 0 && static_cast<int>(chain.size()) <= skeleton.CountBones();
         b = skeleton.Bone(b->fParent))
        chain.push_back(b);
    // From the topmost unknown ancestor down, each bone decides on its own
    // groups once its parent is known. The answer is the one worked out here:
    // another caller may mark the cache unknown meanwhile.
    bool visible = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        M_Bone* bone = *it;
        const M_Bone* parent = skeleton.Bone(bone->fParent);
        // Only a parent known to be hidden hides its children. A missing parent, a bone that is
        // its own parent, and one still unknown because a cycle cut the walk short all count as
        // visible.
        const bool parentVisible = !parent || parent == bone || parent->fGroupVisibility != 0;
        if (!parentVisible) {
            visible = false;
            bone->fGroupVisibility = 0;
            continue;
        }
        // Finding the bone's index costs a walk of the skeleton: a skeleton
        // without groups has no holder to find it in.
        const int index = skeleton.CountGroups() > 0 ? skeleton.IndexOfBone(bone) : -1;
        // The first group in skeleton order that contains the bone decides; later groups holding
        // the same bone are not asked.
        M_BoneGroup* holder = nullptr;
        for (int g = 0; g < skeleton.CountGroups() && !holder; ++g)
            if (skeleton.Group(g)->ContainsBoneID(index))
                holder = skeleton.Group(g);
        // A bone in an enabled group shows only while it is the group's active bone. A disabled
        // group hides nothing.
        visible = !holder || holder->GetActiveBone(quiet) == bone || !holder->fEnabled;
        bone->fGroupVisibility = visible ? 1 : 0;
    }
    // The last bone handled in the loop is the one asked about, since it was put into the chain
    // first.
    return visible;
}

void M_Bone::CopyAnimation(M_Bone* source, float positionScale)
{
    if (std::fabs(positionScale) > 1e-6f) {
        if (positionScale < 0.0f) {
            CopyKeys(fAnimPos, source->fAnimPos);
        } else {
            // Both rest positions are read before any key is written. With source rest x 1, key x
            // 1.5, scale 2 and own rest x 0.2, the copied key gets (1.5 - 1) * 2 + 0.2 = 1.2.
            const PF_Vector2 sourceRest = source->fAnimPos.GetValue(0);
            const PF_Vector2 ownRest = fAnimPos.GetValue(0);
            CopyKeys(fAnimPos, source->fAnimPos, [&](PF_Vector2 v) {
                return PF_Vector2((v.x - sourceRest.x) * positionScale + ownRest.x,
                                  (v.y - sourceRest.y) * positionScale + ownRest.y);
            });
        }
    }
    CopyKeys(fAnimAngle, source->fAnimAngle);
    CopyKeys(fAnimScale, source->fAnimScale);
    CopyKeys(fFlipH, source->fFlipH);
    CopyKeys(fFlipV, source->fFlipV);
    // Bone indices are copied unchanged, here and for the animated parent, so they name the
    // intended bones only if both skeletons number them alike.
    CopyKeys(fTargetBone, source->fTargetBone);
    CopyKeys(fAnimParent, source->fAnimParent);
    CopyKeys(fIKLock, source->fIKLock);
    CopyKeys(fIKParentTarget, source->fIKParentTarget);
    CopyKeys(fIKGlobalAngle, source->fIKGlobalAngle);
    CopyKeys(fBoneDynamics, source->fBoneDynamics);
}

std::array<AnimChannel*, 11> M_Bone::KeyedChannels()
{
    // The list must fill all eleven slots. A shorter one still compiles and leaves null pointers
    // at the end, which the loops over it would dereference.
    return {&fPhysicsMotorSpeed, &fAnimPos, &fAnimAngle, &fAnimScale, &fFlipH, &fFlipV,
            &fTargetBone, &fIKLock, &fIKParentTarget, &fIKGlobalAngle, &fBoneDynamics};
}

bool M_Bone::HasSelectedKeys()
{
    const auto channels = KeyedChannels();
    return std::any_of(channels.begin(), channels.end(), [](AnimChannel* c) { return AnySelected(*c); });
}

void M_Bone::DeselectKeys()
{
    for (AnimChannel* c : KeyedChannels())
        DeselectAll(*c);
}

long long M_Bone::CountKeys()
{
    long long keys = 0;
    for (AnimChannel* c : KeyedChannels())
        keys += c->CountKeys();
    return keys;
}

void M_Bone::SetName(const char* name)
{
    std::string cleaned;
    for (const char* c = name ? name : ""; *c; ++c)
        if (*c != '"')
            cleaned += *c;
    fName = cleaned.c_str();
}

float M_Bone::ParentalFlipFactor() const
{
    if (!fOwnerSkeleton)
        return 1.0f;
    float factor = 1.0f;
    // The step count ends the walk when the parents form a cycle.
    int steps = fOwnerSkeleton->CountBones();
    for (const M_Bone* a = fOwnerSkeleton->Bone(fParent); a && steps-- > 0; a = fOwnerSkeleton->Bone(a->fParent)) {
        // Each flip reverses the sign, so a bone flipped both ways cancels itself out. The bone's
        // own flips are not counted, and the channels must already be at the frame of interest.
        if (a->fFlipH.value)
            factor = -factor;
        if (a->fFlipV.value)
            factor = -factor;
    }
    return factor;
}
