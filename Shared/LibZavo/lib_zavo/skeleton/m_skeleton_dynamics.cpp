// Bone dynamics: damped springs, drag and wind, one step per frame.
#include "m_skeleton.h"

#include "m_dynamicsframe.h"
#include "pf_memstream.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Simulates the angle of each dynamics bone as a damped spring pulled towards its posed angle, and
// writes the result back as the bone's angle. StepDynamics reads the matrices of the last pose
// pass, so the pose must be evaluated first, and it refreshes them once after all bones have
// stepped. The state lives on the bones; a one-frame forward step copies it aside for
// RestoreDynamicsStepBack. SaveDynamics and RestoreDynamics carry the same state through a stream.
constexpr float kPi = 3.1415927f;

bool TakesPart(const M_Bone& b)
{
    return b.fBoneDynamics.value && std::fabs(b.fLength) >= M_Bone::kZeroLength;
}

PF_Vector2 Affine(const PF_Matrix& m, float x, float y)
{
    return PF_Vector2(m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13]);
}

// Angle and channel value are set together so that readers of either see the simulated angle.
void SetAngle(M_Bone& b, float angle)
{
    b.fAngle = angle;
    b.fAnimAngle.value = angle;
}

// The frame of the angle key in effect at `frame` and its hold interval; an
// interval below 1 counts as 1, so that a document storing 0 integrates
// every frame instead of dividing by zero.
int KeyInterval(M_Bone& b, int frame, int* keyFrame)
{
    AnimChannel* angle = b.fAnimAngle.EditedChannel();
    const int id = angle->FindKey(frame);
    *keyFrame = angle->GetKeyWhen(id);
    InterpSetting s;
    angle->GetKeyInterpByID(id, s);
    return std::max(1, s.interval);
}

void KeepPrevious(M_Bone& b)
{
    b.fPrevDynBase = b.fDynBase;
    b.fPrevDynTip = b.fDynTip;
    b.fPrevDynAngle = b.fDynAngle;
    b.fPrevDynTorque = b.fDynTorque;
    b.fPrevDynVelocity = b.fDynVelocity;
    b.fPrevDynFlip = b.fDynFlip;
}

}  // namespace

// Starts the bone at rest in its posed angle. Taking the present flip keeps the next step from
// seeing a flip change.
void M_Skeleton::RestartDynamics(M_Bone* bone)
{
    bone->fDynAngle = bone->fAngle;
    bone->fDynTorque = 0.0f;
    bone->fDynVelocity = 0.0f;
    bone->fDynFlip = bone->ParentalFlipFactor();
}

void M_Skeleton::StepDynamics(const M_DynamicsFrame& frame)
{
    const float windDirection = frame.fWind.fDirection + (frame.fLayerHasFlip ? kPi : 0.0f);
    const float dt = frame.fTimeStep;
    bool moved = false;
    for (auto& bp : fBones) {
        if (!bp || !TakesPart(*bp))
            continue;
        M_Bone& b = *bp;
        moved = true;
        int keyFrame = 0;
        const int interval = KeyInterval(b, frame.fRequestedFrame, &keyFrame);
        // Between the steps of a held key the bone keeps its simulated angle: with a key at 10 and
        // interval 4, frames 10, 14 and 18 integrate and 11 to 13 hold. The subtraction is widened
        // so that distant frames cannot overflow.
        if ((static_cast<long long>(frame.fRequestedFrame) - keyFrame) % interval != 0) {
            SetAngle(b, b.fDynAngle);
            continue;
        }
        // Only a step of exactly one frame forward renews the saved state; 1LL avoids overflow at
        // the largest frame number.
        if (frame.fRequestedFrame == frame.fLayerFrame + 1LL)
            KeepPrevious(b);
        // The matrices are not refreshed inside this loop, so a parent that stepped earlier in it
        // does not yet move this base and tip.
        PF_Matrix world = frame.fLayerTransform;
        world.Multiply(b.fMovedMatrix);
        const PF_Vector2 base = Affine(world, 0.0f, 0.0f);
        const PF_Vector2 tip = Affine(world, b.fLength, 0.0f);
        const PF_Vector2 right = Affine(world, 1.0f, 0.0f);
        const PF_Vector2 up = Affine(world, 0.0f, 1.0f);
        const float bx = base.x - b.fDynBase.x, by = base.y - b.fDynBase.y;
        const bool baseMoved = bx * bx + by * by >= 1e-6f;
        // When the base has moved, the drag points from its new place to where the tip was, so the
        // bone trails behind. Otherwise it equals the bone's own direction and gives no torque.
        const PF_Vector2 drag = baseMoved ? PF_Vector2(b.fDynTip.x - base.x, b.fDynTip.y - base.y)
                                          : PF_Vector2(tip.x - base.x, tip.y - base.y);
        b.fDynBase = base;
        b.fDynTip = tip;
        // Base and tip are stored before this restart, so the first real step has a position to
        // compare with.
        if (frame.fLocalFrame <= frame.fStartFrame) {
            RestartDynamics(&b);
            continue;
        }
        const float flip = b.ParentalFlipFactor();
        float torque = 0.0f;
        // If the flip changed sign since the last step, the jump in angle is no real motion, so
        // this step applies no torque; the velocity carries on.
        if ((flip >= 0.0f) == (b.fDynFlip >= 0.0f)) {
            const float a = std::atan2(tip.y - base.y, tip.x - base.x);
            const float ca = std::cos(a), sa = std::sin(a);
            // Turning the drag into the bone's frame first gives the signed difference directly,
            // within half a turn, without wrapping two angles.
            const float delta = std::atan2(ca * drag.y - sa * drag.x, ca * drag.x + sa * drag.y);
            torque = b.fTorqueForce * 100.0f * delta;
            float spring = b.fSpringForce;
            if (b.fWindDynamics) {
                // Sampling further upwind as the wind time grows makes the turbulence drift with
                // the wind.
                const PF_Vector2 sample(base.x - frame.fWindTime * std::cos(windDirection),
                                        base.y - frame.fWindTime * std::sin(windDirection));
                const float windAngle = windDirection + frame.fWind.TurbulentAngle(sample);
                const float windStrength = frame.fWind.TurbulentStrength(sample);
                float absolute = b.fDynAngle;
                bool halving = true;
                // The count bounds the walk up the parents, so a cycle among them cannot hang it.
                int steps = CountBones();
                for (const M_Bone* a2 = Bone(b.fParent); a2 && steps-- > 0; a2 = Bone(a2->fParent)) {
                    absolute += a2->fBoneDynamics.value ? a2->fDynAngle : a2->fAngle;
                    // Each ancestor in an unbroken run with both dynamics and wind halves the
                    // spring: two leave a quarter. The first one without ends the halving, but the
                    // angle is still summed up to the root.
                    halving = halving && a2->fBoneDynamics.value && a2->fWindDynamics;
                    if (halving)
                        spring *= 0.5f;
                }
                // The wind turns the bone most when it stands across the wind and not at all when
                // it lies along it.
                torque -= std::sin(absolute - windAngle) * b.fLength * windStrength;
            }
            // In a mirrored world, angles turn the other way, so the torque measured there changes
            // sign. Spring and damping are added afterwards because they already use the bone's
            // own angles.
            if ((up.y - base.y) * (right.x - base.x) - (up.x - base.x) * (right.y - base.y) < 0.0f)
                torque = -torque;
            torque += (b.fAngle - b.fDynAngle) * spring * 150.0f - b.fDynVelocity * b.fDampingForce * 3.0f;
            torque = std::clamp(torque, -10000.0f, 10000.0f);
        }
        b.fDynTorque = torque;
        b.fDynFlip = flip;
        // Length 1 gives an inertia of 5; lengths of 0.05 or less share the floor of 0.25, which
        // keeps the division below bounded.
        const float inertia = std::max(b.fLength / 0.2f, 0.25f);
        // The velocity is updated before the angle uses it; this order keeps a spring steadier
        // than moving by the old velocity.
        b.fDynVelocity += torque / inertia * dt;
        b.fDynAngle += b.fDynVelocity * dt;
        if (b.fConstraints) {
            // The limits are relative to the angle at frame 0. Passing one reflects the bone: with
            // an upper limit of 1, an angle of 1.2 becomes 0.8 and the velocity reverses.
            const float a0 = b.fAnimAngle.GetValue(0);
            const float lo = a0 + b.fMinConstraint, hi = a0 + b.fMaxConstraint;
            if (b.fDynAngle < lo) {
                b.fDynAngle = 2.0f * lo - b.fDynAngle;
                b.fDynVelocity = -b.fDynVelocity;
            } else if (b.fDynAngle > hi) {
                b.fDynAngle = 2.0f * hi - b.fDynAngle;
                b.fDynVelocity = -b.fDynVelocity;
            }
        }
        SetAngle(b, b.fDynAngle);
    }
    if (moved) {
        // Fixed angles depend on the ancestors' new angles and feed the matrices, so they come
        // first.
        EvaluateFixedAngleBones();
        UpdateBoneMatrix(-1);
    }
}

void M_Skeleton::RestoreDynamicsStepBack()
{
    bool restored = false;
    for (auto& bp : fBones) {
        if (!bp || !TakesPart(*bp))
            continue;
        M_Bone& b = *bp;
        b.fDynBase = b.fPrevDynBase;
        b.fDynTip = b.fPrevDynTip;
        b.fDynAngle = b.fPrevDynAngle;
        b.fDynTorque = b.fPrevDynTorque;
        b.fDynVelocity = b.fPrevDynVelocity;
        b.fDynFlip = b.fPrevDynFlip;
        // The displayed angle comes from fPrevAngle, which KeepPrevious does not write, rather
        // than from the restored simulation angle.
        SetAngle(b, b.fPrevAngle);
        restored = true;
    }
    if (restored) {
        EvaluateFixedAngleBones();
        UpdateBoneMatrix(-1);
    }
}

// Writes the bone count, then eight numbers for each bone with dynamics on, in list order. Bones
// of zero length are included, unlike in StepDynamics, and RestoreDynamics must filter and order
// in the same way.
void M_Skeleton::SaveDynamics(PF_MemStream* stream) const
{
    if (!stream->IsOpen())
        stream->OpenWrite(128);
    stream->Rewind();
    const std::string count = std::to_string(CountBones()) + "\n";
    stream->WriteBytes(count.data(), static_cast<int>(count.size()));
    auto number = [&](float v, const char* after) {
        stream->WriteFloat(v);
        stream->WriteBytes(after, 1);
    };
    for (const auto& bp : fBones) {
        if (!bp || !bp->fBoneDynamics.value)
            continue;
        const M_Bone& b = *bp;
        number(b.fDynBase.x, " ");
        number(b.fDynBase.y, " ");
        number(b.fDynTip.x, " ");
        number(b.fDynTip.y, " ");
        number(b.fDynAngle, " ");
        number(b.fDynTorque, " ");
        number(b.fDynVelocity, "\n");
        number(b.fDynFlip, "\n");
    }
}

void M_Skeleton::RestoreDynamics(PF_MemStream* stream)
{
    if (!stream->IsOpen())
        return;
    stream->Rewind();
    int count = 0;
    // A different bone count leaves the present state alone. The numbers carry no bone ids, so the
    // same bones must also have dynamics on as when they were saved.
    if (!stream->ReadInt(&count) || count != CountBones())
        return;
    auto pair = [&](PF_Vector2& v) {
        float x = 0.0f, y = 0.0f;
        // A point is replaced only when both coordinates could be read.
        if (stream->ReadFloat(&x) && stream->ReadFloat(&y))
            v = PF_Vector2(x, y);
    };
    for (auto& bp : fBones) {
        if (!bp || !bp->fBoneDynamics.value)
            continue;
        M_Bone& b = *bp;
        pair(b.fDynBase);
        pair(b.fDynTip);
        for (float* field : {&b.fDynAngle, &b.fDynTorque, &b.fDynVelocity, &b.fDynFlip})
            stream->ReadFloat(field);
    }
}
