/*
 * Poses small bone rigs and checks where their matrices carry points. The usual path is AddRigBone
 * to build the rig, EvaluateAt to set current values and the rest pose from the channels, a direct
 * edit of a current value, then UpdateBoneMatrix and a look through Mapped. The edit has to follow
 * EvaluateAt, which overwrites position, angle, scale and parent from the keys. Bones name each
 * other by their index in the skeleton, with -1 for no parent.
 */
#include "m_skeleton.h"

#include "skeletontestsupport.h"
#include "zavoglobals.h"

#include <cmath>

namespace {

void ExpectPoint(PF_Vector2 actual, float x, float y, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

// Base + a along the direction + b across it (to the left).
PF_Vector2 Along(PF_Vector2 base, float angle, float a, float b)
{
    return PF_Vector2(base.x + a * std::cos(angle) - b * std::sin(angle),
                      base.y + a * std::sin(angle) + b * std::cos(angle));
}

}  // namespace

TEST(M_SkeletonPose, RootBoneMatrices)
{
    M_Skeleton s;
    M_Bone* b = AddRigBone(s, -1, kHalfPi, PF_Vector2(1.0f, 0.0f), 1.0f);
    EvaluateAt(s, 0);
    b->fScale = 2.0f;
    s.UpdateBoneMatrix(-1);
    // The bone points up from (1, 0), so its local point (1, 0) lands at 0 + 2 * 1 = 2 in y.
    ExpectPoint(Mapped(b->fMovedMatrix, PF_Vector2(1.0f, 0.0f)), 1.0f, 2.0f);
    // Points double along the bone about its base.
    ExpectPoint(Mapped(b->fPtMatrix, PF_Vector2(1.0f, 0.0f)), 1.0f, 0.0f);
    // (1, 1) lies 1 along the bone and goes to 2; (2, 1) also lies 1 to the side, and that
    // sideways part stays 1.
    ExpectPoint(Mapped(b->fPtMatrix, PF_Vector2(1.0f, 1.0f)), 1.0f, 2.0f);
    ExpectPoint(Mapped(b->fPtMatrix, PF_Vector2(2.0f, 1.0f)), 2.0f, 2.0f);
    b->fScale = 1.0f;
    s.UpdateBoneMatrix(-1);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix: back at scale 1 the pose equals
    // the rest pose, so points must not move.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(b->fPtMatrix.m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6) << i;
    // The rest segment comes from the frame-0 evaluation.
    ExpectPoint(b->fRestBase, 1.0f, 0.0f);
    // Base plus length 1 along the bone, untouched by the scale of 2 set in between.
    ExpectPoint(b->fRestTip, 1.0f, 1.0f);
}

TEST(M_SkeletonPose, ParentScaleStretchesTheChildPosition)
{
    for (float parentLength : {1.0f, 0.0f}) {
        SCOPED_TRACE(parentLength);
        M_Skeleton s;
        M_Bone* p = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), parentLength);
        M_Bone* c = AddRigBone(s, 0, 0.0f, PF_Vector2(1.0f, 0.5f), 1.0f);
        EvaluateAt(s, 0);
        p->fScale = 2.0f;
        s.UpdateBoneMatrix(-1);
        // Along the parent only, unless the parent has no length.
        const float y = parentLength > 0.0f ? 0.5f : 1.0f;
        // The child sits at (1, 0.5) on a parent of scale 2. With a length, only x doubles, giving
        // (2, 0.5); with length 0 both parts double, giving (2, 1).
        ExpectPoint(Mapped(c->fMovedMatrix, PF_Vector2(0.0f, 0.0f)), 2.0f, y);
        // The child's own matrix carries no factor 2.
        ExpectPoint(Mapped(c->fMovedMatrix, PF_Vector2(1.0f, 0.0f)), 3.0f, y);
    }
}

TEST(M_SkeletonPose, ScalingModes)
{
    struct Case {
        int mode;
        float scale, along, across;
    };
    // The last two numbers are the expected factors along and across the bone. Mode 0 leaves the
    // width alone, mode 1 scales it equally and mode 2 divides by the scale; at scale 0 the floor
    // gives 1 / (1 - 0.99) = 100 instead of a division by zero.
    const Case cases[] = {
        {0, 3.0f, 3.0f, 1.0f},
        {1, 3.0f, 3.0f, 3.0f},
        {2, 3.0f, 3.0f, 1.0f / 3.0f},
        {2, 0.0f, 0.0f, 100.0f},  // the -0.99 floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        M_Skeleton s;
        const PF_Vector2 base(0.5f, -1.0f);
        M_Bone* b = AddRigBone(s, -1, 0.5f, base, 1.0f);
        b->fScalingMode = c.mode;
        EvaluateAt(s, 0);
        b->fScale = c.scale;
        s.UpdateBoneMatrix(-1);
        // The probe lies off the bone's axis, so that both factors show in one point.
        const PF_Vector2 moved = Mapped(b->fPtMatrix, Along(base, 0.5f, 0.25f, 0.125f));
        const PF_Vector2 expected = Along(base, 0.5f, 0.25f * c.along, 0.125f * c.across);
        ExpectPoint(moved, expected.x, expected.y, 1e-4f);
    }
}

TEST(M_SkeletonPose, FlipsMirrorAboutTheRestSegment)
{
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
        M_Skeleton s;
        M_Bone* b = AddRigBone(s, -1, 0.0f, PF_Vector2(1.0f, 1.0f), 2.0f);
        EvaluateAt(s, 0);
        (horizontal ? b->fFlipH : b->fFlipV).SetValue(5, true);
        (horizontal ? b->fFlipH : b->fFlipV).SetValue(0, true);  // rewritten as false by the evaluation
        EvaluateAt(s, 5);
        // The base is (1, 1) and the bone runs along x. A horizontal flip turns the offset 0.5
        // along it into -0.5, a vertical one turns 0.25 across it into -0.25.
        const PF_Vector2 moved = Mapped(b->fPtMatrix, PF_Vector2(1.5f, 1.25f));
        if (horizontal)
            ExpectPoint(moved, 0.5f, 1.25f);
        else
            ExpectPoint(moved, 1.5f, 0.75f);
        EXPECT_FALSE(b->fFlipH.GetValue(0));
        EXPECT_FALSE(b->fFlipV.GetValue(0));
    }
}

TEST(M_SkeletonPose, ControlParents)
{
    M_Skeleton s;
    M_Bone* driver = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    M_Bone* driven = AddRigBone(s, -1, 1.0f, PF_Vector2(2.0f, 0.0f), 1.0f);
    // The driven angle is 1 + 2 * turn, held within 0.5 of its rest angle 1. A turn of 0.1 gives
    // 1.2 freely, while 2 would give 5 and stops at 1.5.
    driven->fAngleControlParent = 0;
    driven->fAngleControlScale = 2.0f;
    driven->fConstraints = true;
    driven->fMinConstraint = -0.5f;
    driven->fMaxConstraint = 0.5f;
    driven->fPosControlParent = 0;
    driven->fPosControlScale = PF_Vector2(1.0f, -1.0f);
    driven->fScaleControlParent = 0;
    driven->fScaleControlScale = 0.5f;
    EvaluateAt(s, 0);
    for (float turn : {-1.0f, -0.2f, 0.1f, 2.0f}) {
        driver->fAngle = turn;
        s.UpdateBoneMatrix(-1);
        EXPECT_NEAR(driven->fAngle, std::clamp(1.0f + 2.0f * turn, 0.5f, 1.5f), 1e-6);
    }
    driver->fPos = PF_Vector2(0.5f, 0.25f);
    driver->fScale = 3.0f;
    s.UpdateBoneMatrix(-1);
    // Position adds the driver's move times the control scale: 2 + 0.5 and 0 - 0.25. Scale adds
    // half of the driver's change: 1 + 0.5 * (3 - 1) = 2.
    ExpectPoint(driven->fPos, 2.5f, -0.25f);
    EXPECT_FLOAT_EQ(driven->fScale, 2.0f);
    // Scale control is skipped in this mode: otherwise a driver scale of 5 would give 1 + 0.5 * 4
    // = 3. The flag is global and must be put back for later tests.
    ZavoGlobals::FBXPreviewMode = true;
    driver->fScale = 5.0f;
    s.UpdateBoneMatrix(-1);
    ZavoGlobals::FBXPreviewMode = false;
    EXPECT_FLOAT_EQ(driven->fScale, 2.0f);
}

TEST(M_SkeletonPose, ParentSwitchReanchorsTheRestPose)
{
    M_Skeleton s;
    AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 5.0f), 1.0f);
    M_Bone* b = AddRigBone(s, 0, 0.0f, PF_Vector2(1.0f, 0.0f), 1.0f);
    b->fAnimParent.SetValue(10, 1.0f);
    b->fAnimPos.SetValue(10, PF_Vector2(2.0f, 0.0f));
    // Stepping keeps the old position until the parent changes at frame 10, rather than sliding
    // towards a position meant for the other parent.
    b->fAnimPos.SetKeyInterp(0, INTERP_STEP, 0.0f, 0.0f);
    EvaluateAt(s, 0);
    EvaluateAt(s, 12);
    EXPECT_EQ(b->fParent, 1);
    ExpectPoint(Mapped(b->fRestMatrix, PF_Vector2(0.0f, 0.0f)), 2.0f, 5.0f);
    // The point matrix carries the old rest base to the new one.
    ExpectPoint(Mapped(b->fPtMatrix, PF_Vector2(1.0f, 0.0f)), 2.0f, 5.0f);
    // The rest segment stays that of frame 0.
    ExpectPoint(b->fRestBase, 1.0f, 0.0f);
}

TEST(M_SkeletonPose, FixedAngleBoneIgnoresItsParentsTurn)
{
    M_Skeleton s;
    M_Bone* p = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    M_Bone* c = AddRigBone(s, 0, 0.2f, PF_Vector2(1.0f, 0.0f), 1.0f);
    c->fFixedAngle = true;
    p->fAnimAngle.SetValue(4, 0.3f);
    EvaluateAt(s, 4);
    // The local angle takes back the parent's turn of 0.3, so the sum in the world stays 0.2.
    EXPECT_NEAR(c->fAngle, 0.2f - 0.3f, 1e-6);
    const PF_Vector2 base = Mapped(c->fMovedMatrix, PF_Vector2(0.0f, 0.0f));
    const PF_Vector2 tip = Mapped(c->fMovedMatrix, PF_Vector2(1.0f, 0.0f));
    EXPECT_NEAR(std::atan2(tip.y - base.y, tip.x - base.x), 0.2f, 1e-5);
}

TEST(M_SkeletonPose, OneBoneUpdateKeepsTheParentsLastPass)
{
    M_Skeleton s;
    M_Bone* p = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    M_Bone* c = AddRigBone(s, 0, 0.0f, PF_Vector2(1.0f, 0.0f), 1.0f);
    EvaluateAt(s, 0);
    p->fAngle = kHalfPi;
    // Updating bone 1 alone reuses the parent matrix of the previous pass, so the parent's new
    // angle shows only after the full update with -1.
    s.UpdateBoneMatrix(1);
    ExpectPoint(Mapped(c->fMovedMatrix, PF_Vector2(0.0f, 0.0f)), 1.0f, 0.0f);
    s.UpdateBoneMatrix(-1);
    ExpectPoint(Mapped(c->fMovedMatrix, PF_Vector2(0.0f, 0.0f)), 0.0f, 1.0f);
    // Never computed: the whole chain is computed first.
    M_Skeleton fresh;
    AddRigBone(fresh, -1, kHalfPi, PF_Vector2(0.0f, 0.0f), 1.0f);
    M_Bone* child = AddRigBone(fresh, 0, 0.0f, PF_Vector2(1.0f, 0.0f), 1.0f);
    fresh.UpdateBoneMatrix(1);
    ExpectPoint(Mapped(child->fMovedMatrix, PF_Vector2(0.0f, 0.0f)), 0.0f, 1.0f);
}

TEST(M_SkeletonPose, ParentalFlipFactorCountsEveryAncestorFlip)
{
    M_Skeleton s;
    M_Bone* a = AddRigBone(s, -1, 0.0f, PF_Vector2(), 1.0f);
    M_Bone* b = AddRigBone(s, 0, 0.0f, PF_Vector2(), 1.0f);
    M_Bone* c = AddRigBone(s, 1, 0.0f, PF_Vector2(), 1.0f);
    // The current value is set directly because no frame is evaluated here. Horizontal and
    // vertical flips count alike: one gives -1, two cancel to 1.
    a->fFlipH.value = true;
    EXPECT_EQ(c->ParentalFlipFactor(), -1.0f);
    b->fFlipV.value = true;
    EXPECT_EQ(c->ParentalFlipFactor(), 1.0f);
    c->fFlipH.value = true;  // its own flip does not count
    EXPECT_EQ(c->ParentalFlipFactor(), 1.0f);
    EXPECT_EQ(a->ParentalFlipFactor(), 1.0f);
    // A bone outside any skeleton has no ancestors to ask, and gets the neutral factor.
    M_Bone loose(0);
    EXPECT_EQ(loose.ParentalFlipFactor(), 1.0f);
}
