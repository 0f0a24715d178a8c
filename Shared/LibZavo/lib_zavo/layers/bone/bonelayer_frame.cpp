// Bringing a bone layer to a frame: the bone channels, smart bones, IK locks
// and target bones, the pose its physics world gives, and bone dynamics, which
// integrate from one frame to the next (so skipped frames are caught up).
#include "bonelayer.h"

#include "interpsetting.h"
#include "m_dynamicsframe.h"
#include "saturatedframe.h"
#include "workersettings.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831855f;
// Must equal the scale the bodies are built with in bonelayer_physics.cpp: impulses are multiplied
// by it here, and body positions are divided by it on the way back to layer units.
constexpr float kPhysicsScale = 5.0f;
// The solver's budget while the document does not play, and the value a play starts from before
// AdaptIKIterations lowers it.
constexpr int kIdleIKIterations = 16;
constexpr int kBlendSlot4 = 2;  // fSmartBoneBlendState slots of blend kinds 4 and 5
constexpr int kBlendSlot5 = 3;
// The longest dynamics walk frame by frame: every frame the window can type is
// caught up with by stepping.
constexpr long long kMaxDynamicsCatchUpFrames = 1000000;
// Farther ahead the dynamics start over this many frames before the frame,
// long enough for damped bones to swing out.
constexpr int kDynamicsSettleFrames = 1000;

// FindKey gives the key in effect, which may lie before the frame or after it, so its time is
// compared with the frame. The empty channel is ruled out first because there would be no fWhen
// entry to read.
bool HasKeyAt(const AnimChannel& channel, int frame)
{
    const AnimChannel* keys = channel.EditedChannel();
    return keys->fNumKeys > 0 && keys->fWhen[keys->FindKey(frame)] == frame;
}

// The value of the key in effect at a frame (the last at or before it, or the first).
float KeyInEffect(AnimVal& channel, int frame)
{
    const AnimChannel* keys = channel.EditedChannel();
    // A channel without keys still has a value, so parents and targets that were never keyed
    // resolve too.
    if (keys->fNumKeys == 0)
        return channel.value;
    return static_cast<AnimVal*>(channel.EditedChannel())->GetValueByID(keys->FindKey(frame));
}

// Uses just the 2D part of the matrix, with x in elements 0 and 1, y in 4 and 5 and the shift in
// 12 and 13. With no turn or scale and a shift of (3, 4), the point (1, 2) goes to (4, 6).
PF_Vector2 Affine(const PF_Matrix& m, PF_Vector2 p)
{
    return PF_Vector2(m.m[0] * p.x + m.m[4] * p.y + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[13]);
}

// Transform writes its result into its argument, so the point is taken by value and the caller's
// copy stays as it was.
PF_Vector2 Projected(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

}  // namespace

// What one SetCurFrame call shares between the frames it walks through. EvaluateOneFrame clears
// stepBack and startOver on the way, so the same run object has to be passed for the whole walk.
struct BoneLayer::FrameRun {
    bool frameOnly = false;
    handleMuted muted = kMuteHonoured;
    int requested = 0;  // local frame asked for (h)
    int previous = 0;   // the layer's frame at entry
    PF_String action;
    bool dynamics = false;
    bool stepBack = false;
    bool startOver = false;  // the walk's first frame restarts the dynamics
};

// Under a particle layer SetCurFrame evaluates the requested frame alone and does no catching up.
bool BoneLayer::HasParticleAncestor() const
{
    for (const GroupLayer* a = Parent(); a; a = a->Parent())
        if (a->LayerType() == LT_PARTICLE)
            return true;
    return false;
}

// Reads the switch values the bones hold now, and SetCurFrame asks before the channels move, so
// the answer describes the frame the layer is leaving. Bones of nearly zero length do not count.
bool BoneLayer::DynamicsPresent() const
{
    if (!Doc() || !Doc()->fEnableBoneDynamics || Doc()->SimulationHeld() || !WorkerSettings::BoneDynamicsEnabled())
        return false;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        const M_Bone* b = fSkeleton.Bone(i);
        if (b && b->fBoneDynamics.value && std::fabs(b->fLength) >= M_Bone::kZeroLength)
            return true;
    }
    return false;
}

// Looser than DynamicsPresent: it asks whether a bone's switch can be on at all, and it ignores a
// held simulation and the bones' lengths.
bool BoneLayer::DynamicsCanRun() const
{
    if (!Doc() || !Doc()->fEnableBoneDynamics || !WorkerSettings::BoneDynamicsEnabled())
        return false;
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        if (const M_Bone* b = fSkeleton.Bone(i); b && b->fBoneDynamics.CanBeOn())
            return true;
    return false;
}

// A dynamic bone swings on from where it was at the frame before.
bool BoneLayer::DependsOnEarlierFrames() const
{
    return GroupLayer::DependsOnEarlierFrames() || DynamicsCanRun();
}

// Walks from the frame after the layer's own to the requested one, then hands over to the group.
// With the layer at 10, no offset and 15 requested, ahead is 5 and frames 11 to 15 are evaluated.
// Without dynamics, or on a jump back, the requested frame is evaluated alone.
void BoneLayer::SetCurFrame(int frame, bool frameOnly, handleMuted muted)
{
    FrameRun run;
    run.frameOnly = frameOnly;
    run.muted = muted;
    run.requested = DocToLayerFrame(frame);
    run.previous = SimulatedFrame();
    // Set once, at the requested frame, so the frames caught up with on the way feel the wind of
    // the requested frame and not their own.
    for (AnimVal* wind : {&fWindDirection, &fWindStrength, &fWindTurbulentAmplitude, &fWindTurbulentFrequency})
        wind->SetCurFrame(run.requested, muted);
    run.action = fCurrentAction;
    run.dynamics = DynamicsPresent();

    // Computed in 64 bits, since the difference of two int frames can exceed the int range.
    const long long ahead = static_cast<long long>(run.requested) - run.previous;
    long long first = frame;
    if (run.dynamics && ahead > 1 && !HasParticleAncestor()) {
        // Far ahead (a script, an offset near the int range) the dynamics start
        // over shortly before the frame instead of stepping every frame on the way.
        run.startOver = ahead - 1 > kMaxDynamicsCatchUpFrames;
        // For frame 15 and ahead 5 this gives 15 - 4 = 11. When starting over it gives frame -
        // 1000, so 1001 frames are evaluated, the first of them restarting the dynamics.
        first = Saturated(frame - (run.startOver ? kDynamicsSettleFrames : ahead - 1));
    } else if (run.dynamics) {
        // Exactly one frame back can be undone from the stored step. A longer jump back neither
        // restores nor integrates, unless it lands at or before the start frame, where the
        // dynamics begin again.
        run.stepBack = ahead == -1;
    }
    fCurFrame = run.previous;  // frames looked at during a hold are not stepped from
    // The counter is wider than int so that it can pass a frame at the very end of the int range
    // and end the loop.
    for (long long f = first; f <= frame; ++f) {
        const int v = DocToLayerFrame(static_cast<int>(f));
        EvaluateOneFrame(run, static_cast<int>(f), v);
        // Moves the layer along with the walk. EvaluateOneFrame integrates when v is one past
        // CurFrame(), so without this just the first frame of a catch-up would be stepped.
        fCurFrame = v;
    }
    // The walk moved fCurFrame, and the group's own update has to start from the frame the layer
    // had at entry.
    fCurFrame = run.previous;
    GroupLayer::SetCurFrame(frame, frameOnly, muted);
}

// Evaluates one frame, f in document time and v in layer time. The order matters: parents,
// channels, pose, smart bones, IK, physics world, dynamics. Later stages overwrite or read what
// earlier ones left in fPos, fAngle and the bone matrices, which is why targets and smart bones
// may run a second time at the end.
void BoneLayer::EvaluateOneFrame(FrameRun& run, int f, int v)
{
    AdaptIKIterations();
    (void)ValidateBonePhysics(f);
    const int start = Doc() ? Doc()->StartFrame() : 1;
    // At or before the start frame the dynamics begin anew instead of being restored; clearing the
    // flag lets the branch that steps them run.
    if (v <= start)
        run.stepBack = false;
    // The ValidateBonePhysics call above has already cleared the body pointers if no world is in
    // effect, so the nudge cannot reach bodies of a world that is gone.
    ApplyNudge(f, v);
    if (!run.frameOnly)
        for (int g = 0; g < fSkeleton.CountGroups(); ++g) {
            fSkeleton.Group(g)->fActiveBone.EnableInterpolation(false);
            fSkeleton.Group(g)->fActiveBone.SetCurFrame(v, run.muted);
        }
    // Parents are settled before the pose, also in a frame-only run. The key in effect is used
    // because a value blended between two parent keys would name some other bone.
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        if (M_Bone* b = fSkeleton.Bone(i))
            b->fParent = M_Skeleton::ParentNamedByKey(KeyInEffect(b->fAnimParent, v));
    // Has to come before the channels and the pose overwrite fAngle. The 1LL keeps the sum from
    // overflowing at the largest int frame.
    if (v == CurFrame() + 1LL && !run.stepBack)
        for (int i = 0; i < fSkeleton.CountBones(); ++i)
            if (M_Bone* b = fSkeleton.Bone(i))
                b->fPrevAngle = b->fAngle;
    if (fSkeleton.CountGroups() > 0)
        fSkeleton.MarkGroupVisibilityUnknown();
    if (!run.frameOnly)
        SetBoneChannels(v, run.muted);
    TakeBonePose(v, false);
    ApplyMotorSpeed(f);
    const bool blended = !run.frameOnly && BlendSmartBones(f);
    fSkeleton.EvaluateFixedAngleBones();
    // The locks and targets below read fMovedMatrix, so the matrices must match the pose before
    // any solving starts.
    fSkeleton.UpdateBoneMatrix(-1);

    bool locked = false, targeted = false;
    // Frames before document frame 1 keep their pose without locks or targets.
    if (f >= 1 && fSkeleton.CountBones() > 0) {
        locked = ApplyIKLocks(v);
        targeted = ApplyTargets(v, run.action);
    }
    bool changed = false;
    // Static bodies are not moved by the world, so their bones keep the animated pose.
    if (ValidateBonePhysics(f) && f > 0 && !fPhysicsOptions.fStaticBody)
        changed = DriveBonesFromWorld(f);
    fSkeleton.EvaluateFixedAngleBones();
    fSkeleton.UpdateBoneMatrix(-1);

    if (run.stepBack) {
        fSkeleton.RestoreDynamicsStepBack();
        // Integration needs consecutive frames. After a jump that was not walked the dynamics are
        // left alone, except at the start frame or when starting over.
        changed = true;
    } else if (run.dynamics && (v == CurFrame() + 1LL || v <= start || run.startOver)) {
        M_DynamicsFrame step = DynamicsFrame(f, v, run.requested);
        if (run.startOver)  // as at the start frame
            step.fStartFrame = v;
        // Cleared after one use, so that the remaining frames of the walk swing on from the
        // restarted one.
        run.startOver = false;
        fSkeleton.StepDynamics(step);
        ++fDynamicsStepCount;
        changed = true;
    }
    // Keys are recorded here, before targets and smart bones get their second pass.
    if (!run.frameOnly)
        RecordPhysics(f, v);
    // Physics or dynamics may have moved the target bones or the chains reaching for them, so the
    // earlier solution no longer fits.
    if (changed && targeted)
        (void)ApplyTargets(v, run.action);
    // Smart bones were blended from the angles before IK, physics and dynamics, so they are
    // blended again from the final ones. The call stands last in the condition and is thus skipped
    // when nothing could have changed.
    if (!run.frameOnly && (locked || targeted || (changed && blended)) && BlendSmartBones(f)) {
        fSkeleton.EvaluateFixedAngleBones();
        fSkeleton.UpdateBoneMatrix(-1);
    }
}

// While playback runs below half the document's rate, each evaluated frame takes two iterations
// off, down to 2. At 24 fps with 10 reached, 16 becomes 14, then 12 and so on. The count does not
// rise again during the play; it returns to 16 once the play has ended.
void BoneLayer::AdaptIKIterations()
{
    const ZavoDoc* doc = Doc();
    const bool playing = doc && doc->fPlaying;
    if (!playing || fIKIterations < 2) {
        fIKIterations = kIdleIKIterations;
        return;
    }
    if (doc->fPlaybackFps > 0.0f && doc->fPlaybackFps < doc->Fps() / 2.0f)
        fIKIterations = fIKIterations < 4 ? 2 : fIKIterations - 2;
}

// Sets the channels without posing the bones; TakeBonePose reads their values afterwards.
void BoneLayer::SetBoneChannels(int v, handleMuted muted)
{
    const bool preview = ZavoGlobals::FBXPreviewActive();
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b)
            continue;
        const bool dynamicsBefore = b->fBoneDynamics.value;
        const float angleBefore = b->fAngle;
        b->fAnimPos.SetCurFrame(v, muted);
        b->fAnimAngle.SetCurFrame(v, muted);
        // In the FBX preview scale and flips stay at their frame 0 values, while position and
        // angle still follow the frame.
        b->fAnimScale.SetCurFrame(preview ? 0 : v, muted);
        b->fFlipH.SetCurFrame(preview ? 0 : v, muted);
        b->fFlipV.SetCurFrame(preview ? 0 : v, muted);
        // Parent and target channels hold numbers that stand for bones, so values between two keys
        // would name the wrong one.
        b->fAnimParent.EnableInterpolation(false);
        b->fAnimParent.SetCurFrame(v, muted);
        b->fTargetBone.EnableInterpolation(false);
        b->fTargetBone.SetCurFrame(v, muted);
        b->fIKLock.SetCurFrame(v, muted);
        b->fIKParentTarget.SetCurFrame(v, muted);
        b->fIKGlobalAngle.SetCurFrame(v, muted);
        b->fBoneDynamics.SetCurFrame(v, muted);
        b->fPhysicsMotorSpeed.SetCurFrame(v, muted);
        // When the switch changes at this frame, the dynamics restart from the angle the bone had
        // before its channels were set, and the present angle is put back afterwards.
        if (b->fBoneDynamics.value != dynamicsBefore) {
            const float angleNow = b->fAngle;
            b->fAngle = angleBefore;
            fSkeleton.RestartDynamics(b);
            b->fAngle = angleNow;
        }
    }
}

// A root bone moved by the physics world is exempt from its angle limits. Child bones with a body
// get theirs through the joint limits as well.
bool BoneLayer::ConstraintsApply(const M_Bone& bone) const
{
    return bone.fConstraints && !(bone.fParent < 0 && bone.fPhysicsBody && !fPhysicsOptions.fStaticBody);
}

// fromChannels: direct lookups at the frame; otherwise the channels' current values.
void BoneLayer::TakeBonePose(int v, bool fromChannels)
{
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b)
            continue;
        b->fPos = fromChannels ? b->fAnimPos.GetValue(v) : b->fAnimPos.value;
        b->fAngle = fromChannels ? b->fAnimAngle.GetValue(v) : b->fAnimAngle.value;
        b->fScale = fromChannels ? b->fAnimScale.GetValue(v) : b->fAnimScale.value;
        if (ConstraintsApply(*b)) {
            const float a0 = b->fAnimAngle.GetValue(0);
            // The limits are relative to the angle at frame 0: with 1.0 there, a minimum of -0.5
            // and a maximum of 0.25, the angle stays within 0.5 and 1.25. The inner max keeps the
            // upper bound from falling below the lower one, which std::clamp does not allow.
            b->fAngle = std::clamp(b->fAngle, a0 + b->fMinConstraint, std::max(a0 + b->fMinConstraint,
                                                                               a0 + b->fMaxConstraint));
        }
    }
}

// Poses the skeleton straight from its keys at a layer frame, without IK, smart bones, physics or
// dynamics and without moving the channels. BuildPhysicsBodies uses it to visit the build frame
// and to come back.
void BoneLayer::UpdateSkeletonFrame(int frame)
{
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        if (M_Bone* b = fSkeleton.Bone(i))
            b->fParent = M_Skeleton::ParentNamedByKey(KeyInEffect(b->fAnimParent, frame));
    TakeBonePose(frame, true);
    fSkeleton.EvaluateFixedAngleBones();
    fSkeleton.UpdateBoneMatrix(-1);
}

bool BoneLayer::BlendSmartBones(int docFrame)
{
    const bool playing = Doc() && Doc()->fPlaying;
    bool changed = false;
    for (const auto& [kind, slot] : {std::pair{4, kBlendSlot4}, std::pair{5, kBlendSlot5}}) {
        int& remembered = fSmartBoneBlendState[static_cast<size_t>(slot)];
        // During a play a kind whose last definite result was 0 is skipped, which saves evaluating
        // it on each frame.
        if (playing && remembered == 0)
            continue;
        const int result = BlendSmartBoneActions(docFrame, kind);
        if (result == 0 || result == 1)
            remembered = result;
        // Outside a play the memory is wiped, so the next play tries both kinds afresh.
        if (!playing)
            remembered = -1;
        changed = changed || result == 1;
    }
    return changed;
}

// ---- IK locks and target bones ----

void BoneLayer::KeyLockChain(M_Bone* bone, int frame)
{
    // Keys the bone and then its parents upwards, up to but not including the first one with two
    // or more children, whose angle also carries other branches. The step counter ends the walk
    // even if the parents form a loop.
    bone->fAnimAngle.SetValue(frame, bone->fAngle);
    int steps = fSkeleton.CountBones();
    for (int p = bone->fParent; p >= 0 && steps-- > 0;) {
        M_Bone* a = fSkeleton.Bone(p);
        if (!a || fSkeleton.CountBoneChildren(p, false) >= 2)
            break;
        a->fAnimAngle.SetValue(frame, a->fAngle);
        p = a->fParent;
    }
}

// For each locked bone the parent chain is turned until the bone's base reaches fIKParentTarget,
// then the bone itself is turned to fIKGlobalAngle. Root bones are skipped, as they have no parent
// chain to turn.
bool BoneLayer::ApplyIKLocks(int v)
{
    bool applied = false;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b || b->fParent < 0 || !fSkeleton.Bone(b->fParent) || !b->fIKLock.GetValue(v))
            continue;
        applied = true;
        // Stepped keys hold the target still between two keys, so a locked bone does not drift.
        // Pose keys are left as they are.
        for (AnimChannel* c : {static_cast<AnimChannel*>(&b->fIKParentTarget), static_cast<AnimChannel*>(&b->fIKGlobalAngle)})
            for (int k = 0; k < c->CountKeys(); ++k)
                if (c->GetKeyInterpModeByID(k) != INTERP_POSE)
                    c->SetKeyInterpByID(k, INTERP_STEP, -1.0f, -1.0f);
        // The first locked frame: the chain is keyed with its angles from before the solving.
        if (WorkerSettings::AutoLockKeys() && HasKeyAt(b->fIKLock, v) && !b->fIKLock.GetValue(v - 1))
            KeyLockChain(b, v);
        fSkeleton.IKAngleSolver(b->fParent, b->fIKParentTarget.GetValue(v), fIKIterations, true, true);
        // The solver changed angles up the chain; base and tip would be read from the old pose
        // without this.
        fSkeleton.UpdateBoneMatrix(-1);
        const PF_Vector2 base = Projected(b->fMovedMatrix, PF_Vector2(0.0f, 0.0f));
        const PF_Vector2 tip = Projected(b->fMovedMatrix, PF_Vector2(b->fLength, 0.0f));
        float w = std::atan2(tip.y - base.y, tip.x - base.x);
        const float g = b->fIKGlobalAngle.GetValue(v);
        // Brings w to within one turn of g: for g = 10 and w = 1 the gap of 9 exceeds 6.28, so w
        // becomes 7.28 and the gap 2.72. The count of 64 ends the loop when the angles are too
        // large for a turn to make a difference.
        for (int turns = 0; g - w > kTwoPi && turns < 64; ++turns)
            w += kTwoPi;
        for (int turns = 0; g - w < -kTwoPi && turns < 64; ++turns)
            w -= kTwoPi;
        b->fAngle += g - w;
        // Folds the angle back into 0 to one turn, so 7.0 becomes about 0.72.
        for (int turns = 0; b->fAngle > kTwoPi && turns < 64; ++turns)
            b->fAngle -= kTwoPi;
        for (int turns = 0; b->fAngle < 0.0f && turns < 64; ++turns)
            b->fAngle += kTwoPi;
        // The last locked frame: a key at the next frame releases the lock, so the solved angles
        // are keyed here while they still hold.
        if (WorkerSettings::AutoLockKeys() && HasKeyAt(b->fIKLock, v + 1) && !b->fIKLock.GetValue(v + 1)) {
            fSkeleton.UpdateBoneMatrix(-1);
            KeyLockChain(b, v);
        }
    }
    if (applied)
        fSkeleton.UpdateBoneMatrix(-1);
    return applied;
}

// True when the action bears the name of the bone or of one of its ancestors, alone or followed by
// " 2". For a bone Arm under Body, the actions "Arm", "Arm 2", "Body" and "Body 2" all switch its
// target off.
bool BoneLayer::TargetIgnored(int bone, const PF_String& action) const
{
    if (action.IsEmpty())
        return false;
    int steps = fSkeleton.CountBones();
    for (const M_Bone* b = fSkeleton.Bone(bone); b && steps-- >= 0; b = fSkeleton.Bone(b->fParent)) {
        const PF_String& name = b->fName;
        if (std::strcmp(action.Buffer(), name.Buffer()) == 0)
            return true;
        const size_t n = std::strlen(name.Buffer());
        if (std::strncmp(action.Buffer(), name.Buffer(), n) == 0 && std::strcmp(action.Buffer() + n, " 2") == 0)
            return true;
    }
    return false;
}

bool BoneLayer::ApplyTargets(int v, const PF_String& action)
{
    bool applied = false;
    for (int j = 0; j < fSkeleton.CountBones(); ++j) {
        M_Bone* b = fSkeleton.Bone(j);
        if (!b)
            continue;
        // In a frame-only run the channels have not been moved to v, so the value is then looked
        // up from the keys instead.
        const float raw = b->fTargetBone.EditedChannel()->fCurFrame == v ? b->fTargetBone.value
                                                                          : KeyInEffect(b->fTargetBone, v);
        const int t = fSkeleton.BoneNamedByTarget(raw);
        // A bone without a target, or aimed at itself, is left to its own angle.
        if (t < 0 || t == j || TargetIgnored(j, action))
            continue;
        const PF_Vector2 point = Projected(fSkeleton.Bone(t)->fMovedMatrix, PF_Vector2(0.0f, 0.0f));
        fSkeleton.IKAngleSolver(j, point, fIKIterations, true, true);
        // Controlled bones follow the angles just solved, before the next bone reads its target's
        // matrix.
        fSkeleton.UpdateControlledBones();
        applied = true;
    }
    return applied;
}

// ---- Dynamics and wind ----

M_DynamicsFrame BoneLayer::DynamicsFrame(int docFrame, int localFrame, int requested) const
{
    M_DynamicsFrame d;
    d.fDocFrame = docFrame;
    d.fLocalFrame = localFrame;
    d.fRequestedFrame = requested;
    d.fLayerFrame = CurFrame();
    const ZavoDoc* doc = Doc();
    d.fStartFrame = doc ? doc->StartFrame() : 1;
    // A missing document or rate falls back to 24 fps, which keeps the divisions below valid. At
    // 24 fps the time step is about 0.042 s, and document frame 48 has a wind time of 2 s.
    const float fps = doc && doc->Fps() > 0.0f ? doc->Fps() : 24.0f;
    d.fTimeStep = 1.0f / fps;
    d.fWindTime = doc ? static_cast<float>(docFrame) / fps : 0.0f;
    bool flip = false;
    // Each flip mirrors the layer and two mirrorings cancel out: a horizontal flip here under a
    // parent flipped vertically gives false.
    for (const ZavoLayer* a = this; a; a = a->Parent())
        flip = flip != (a->fFlipH.value != a->fFlipV.value);
    d.fLayerHasFlip = flip;
    const_cast<BoneLayer*>(this)->GetFullTransform(docFrame, &d.fLayerTransform, nullptr);
    d.fWind.fDirection = fWindDirection.value;
    d.fWind.fStrength = fWindStrength.value;
    d.fWind.fTurbulentAmplitude = fWindTurbulentAmplitude.value;
    d.fWind.fTurbulentFrequency = fWindTurbulentFrequency.value;
    return d;
}

// The turbulence drifts downwind with the document's time, as the bones' own
// wind samples it; while the document does not play the wind is steady.
bool BoneLayer::WindBlowsAt(PF_Vector2 point, M_Wind* wind, PF_Vector2* sample) const
{
    // On false neither output is written, so callers must fall back to the plain wind values.
    if (!fDoc || !fDoc->fPlaying)
        return false;
    const float direction = fWindDirection.value;
    const float time = fDoc->Fps() > 0.0f ? static_cast<float>(fDoc->CurrentFrame()) / fDoc->Fps() : 0.0f;
    *sample = PF_Vector2(point.x - time * std::cos(direction), point.y - time * std::sin(direction));
    wind->fStrength = fWindStrength.value;
    wind->fTurbulentAmplitude = fWindTurbulentAmplitude.value;
    wind->fTurbulentFrequency = fWindTurbulentFrequency.value;
    return true;
}

float BoneLayer::EvaluateWindTurbulentAngle(PF_Vector2 point)
{
    M_Wind wind;
    PF_Vector2 sample;
    if (!WindBlowsAt(point, &wind, &sample))
        return fWindDirection.value;
    // WindBlowsAt leaves the direction out of the wind it fills in, so it is added here to the
    // turbulent deviation.
    return fWindDirection.value + wind.TurbulentAngle(sample);
}

float BoneLayer::EvaluateWindTurbulentStrength(PF_Vector2 point)
{
    M_Wind wind;
    PF_Vector2 sample;
    if (!WindBlowsAt(point, &wind, &sample))
        return fWindStrength.value;
    return wind.TurbulentStrength(sample);
}

// ---- Physics steps of the evaluation ----

void BoneLayer::ApplyNudge(int f, int v)
{
    // Asks for a key exactly at this frame, so a nudge kicks once and not on each frame after its
    // key.
    if (f < 1 || !HasKeyAt(fPhysicsNudge, v))
        return;
    const PF_Vector2 n = fPhysicsNudge.GetValue(v);
    if (n.x * n.x + n.y * n.y <= 1e-6f)
        return;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        // Root bodies alone get the impulse; the joints pass the motion on to the children.
        if (b && b->fParent < 0 && b->fPhysicsBody)
            b->fPhysicsBody->ApplyLinearImpulse(PF_Vector2(n.x * kPhysicsScale, n.y * kPhysicsScale));
    }
}

void BoneLayer::ApplyMotorSpeed(int f)
{
    // Drives the pivot joint that AddBoneBody makes for a root bone. One call is enough, so the
    // first root with a body ends the loop.
    if (f < 1 || !fPhysicsJoint || !fPhysicsOptions.fEnableMotor)
        return;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        const M_Bone* b = fSkeleton.Bone(i);
        if (b && b->fParent < 0 && b->fPhysicsBody) {
            fPhysicsJoint->SetMotorSpeed(fPhysicsOptions.fMotorSpeed.value);
            return;
        }
    }
}

bool BoneLayer::DriveBonesFromWorld(int f)
{
    GroupLayer* world = PhysicsWorldGroup(f);
    if (!world)
        return false;
    const AnimChannel* keys = world->fEnablePhysics.EditedChannel();
    const int k = keys->fNumKeys > 0 ? keys->fWhen[keys->FindKey(world->DocToLayerFrame(f))] : 0;
    // The layer frame just before the physics switch key in effect, where the bodies were at rest.
    // With offsets of 5 for the layer and 2 for the world and the key at 10, this is 5 - 1 + 10 -
    // 2 = 12.
    const int x0 = Saturated(static_cast<long long>(TotalTimingOffset()) - 1 + k - world->TotalTimingOffset());
    bool moved = false;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b || !b->fPhysicsBody)
            continue;
        b->fPos = b->fAnimPos.GetValue(x0);
        // Bodies are created with angle 0, so a body's angle is the turn since the start and has
        // to be added to the bone's angle at that frame.
        b->fAngle = b->fAnimAngle.GetValue(x0);
        if (auto* joint = b->fPhysicsJoint) {
            const float speed = b->fPhysicsMotorSpeed.value;
            if (!b->fPhysicsReturnToZero) {
                joint->SetMotorSpeed(speed);
            } else {
                // The motor pulls back in proportion to the joint's angle. A speed of 6.28 gives s
                // = 2, so a joint bent by 0.5 gets -1.0; a speed of 0 still gives s = 0.1.
                const float s = std::clamp(std::fabs(speed) / 3.1415927f, 0.1f, 3.0f);
                const float motor = -s * joint->JointAngle();
                joint->SetMotorSpeed(motor);
                // A sleeping body would not react to the new motor speed. Close to zero it is left
                // to sleep.
                if (std::fabs(motor) > 1e-6f)
                    b->fPhysicsBody->SetAwake(true);
            }
        }
    }
    PF_Matrix back = fPhysicsBase;
    back.Invert();
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b || !b->fPhysicsBody)
            continue;
        const PF_Vector2 p = b->fPhysicsBody->Position();
        // Until its turn below, the bone holds a position and angle in layer space, not relative
        // to its parent; the cleared flag marks it as not converted yet.
        b->fMatrixUpdated = false;
        b->fPos = Affine(back, PF_Vector2(p.x / kPhysicsScale, p.y / kPhysicsScale));
        b->fAngle += b->fPhysicsBody->Angle();
        moved = true;
    }
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (b && b->fPhysicsBody && b->fParent < 0)
            fSkeleton.UpdateBoneMatrix(i);
    }
    // A child may be stored before its parent, so the passes repeat until one converts nothing.
    // Each pass takes the bones whose parent already has a current matrix, since the inverse of
    // that matrix is needed.
    for (bool found = true; found;) {
        found = false;
        for (int i = 0; i < fSkeleton.CountBones(); ++i) {
            M_Bone* b = fSkeleton.Bone(i);
            M_Bone* parent = b ? fSkeleton.Bone(b->fParent) : nullptr;
            if (!b || !b->fPhysicsBody || !parent || b->fMatrixUpdated || !parent->fMatrixUpdated)
                continue;
            PF_Matrix inverse = parent->fMovedMatrix;
            inverse.Invert();
            PF_Vector2 local = Projected(inverse, b->fPos);
            // Keeps the position finite when the parent's matrix is nearly flat and its inverse
            // blows up.
            local.x = std::clamp(local.x, -1e30f, 1e30f) - b->fOffset.x;
            local.y = std::clamp(local.y, -1e30f, 1e30f) - b->fOffset.y;
            b->fPos = local;
            // Takes the parent's own turn off, leaving the bend between the two. A start angle of
            // 0.3 with body angles of 0.5 and 0.2 gives 0.6.
            if (parent->fPhysicsBody)
                b->fAngle -= parent->fPhysicsBody->Angle();
            fSkeleton.UpdateBoneMatrix(i);
            found = true;
        }
    }
    return moved;
}

void BoneLayer::RecordPhysics(int f, int v)
{
    // Only a play records (see MeshLayer::SetCurFrame).
    const bool playing = Doc() && Doc()->fPlaying;
    // Rendering moves the bones but leaves the document's keys untouched.
    if (!playing || fSkeleton.CountBones() == 0 || f <= 0 || fPhysicsOptions.fStaticBody || fRendering ||
        !ValidateBonePhysics(f))
        return;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b || !b->fPhysicsBody)
            continue;
        // These keys change the channels that DriveBonesFromWorld reads its start pose from, which
        // is why KeyRestPose pins the frame before them.
        b->fAnimPos.SetValue(v, b->fPos);
        b->fAnimAngle.SetValue(v, b->fAngle);
        MarkModified();  // recorded under the physics group's undo step (see ZavoLayer::RecordPhysicsKeys)
    }
}
