#include "m_skeleton.h"

#include "skeletontestsupport.h"
#include "zavoglobals.h"

#include <cmath>
#include <vector>

namespace {

PF_Vector2 TipOf(const M_Bone& b)
{
    return Mapped(b.fMovedMatrix, PF_Vector2(b.fLength, 0.0f));
}

PF_Vector2 BaseOf(const M_Bone& b)
{
    return Mapped(b.fMovedMatrix, PF_Vector2(0.0f, 0.0f));
}

float Distance(PF_Vector2 a, PF_Vector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

float DirectionOf(const M_Bone& b)
{
    const PF_Vector2 base = BaseOf(b), tip = TipOf(b);
    return std::atan2(tip.y - base.y, tip.x - base.x);
}

// A two-bone arm of lengths 1 and 1 from the origin, bent to the left.
struct Arm {
    Arm()
    {
        upper = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
        lower = AddRigBone(s, 0, 0.5f, PF_Vector2(1.0f, 0.0f), 1.0f);
        EvaluateAt(s, 0);
    }
    M_Skeleton s;
    M_Bone* upper;
    M_Bone* lower;
};

// A chain of `count` bones of length 1 along +x from the origin.
struct Chain {
    explicit Chain(int count)
    {
        for (int i = 0; i < count; ++i)
            AddRigBone(s, i - 1, 0.0f, PF_Vector2(i == 0 ? 0.0f : 1.0f, 0.0f), 1.0f);
        EvaluateAt(s, 0);
    }
    M_Bone* Last() { return s.Bone(s.CountBones() - 1); }
    M_Skeleton s;
};

}  // namespace

TEST(M_SkeletonIK, DirectAimTurnsAndStretchesOneBone)
{
    struct Case {
        float maxScaling;
        bool stretch;
        float scale;
    };
    const Case cases[] = {{3.0f, true, 2.0f}, {1.0f, true, 1.0f}, {3.0f, false, 1.0f}};
    for (const Case& c : cases) {
        M_Skeleton s;
        M_Bone* b = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
        b->fMaxAutoScaling = c.maxScaling;
        EvaluateAt(s, 0);
        s.IKAngleSolver(0, PF_Vector2(0.0f, 2.0f), 4, true, c.stretch);
        EXPECT_NEAR(b->fAngle, kHalfPi, 1e-6);
        EXPECT_FLOAT_EQ(b->fScale, c.scale);
    }
    // Under the FBX preview nothing stretches.
    M_Skeleton s;
    M_Bone* b = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    b->fMaxAutoScaling = 3.0f;
    EvaluateAt(s, 0);
    ZavoGlobals::FBXPreviewMode = true;
    s.IKAngleSolver(0, PF_Vector2(0.0f, 2.0f), 4, true, true);
    ZavoGlobals::FBXPreviewMode = false;
    EXPECT_FLOAT_EQ(b->fScale, 1.0f);
}

TEST(M_SkeletonIK, TwoBonesReachAndKeepTheElbowSide)
{
    for (float bend : {0.5f, -0.5f}) {
        SCOPED_TRACE(bend);
        Arm arm;
        arm.lower->fAngle = bend;
        arm.s.UpdateBoneMatrix(-1);
        const PF_Vector2 target(1.5f * std::cos(0.7f), 1.5f * std::sin(0.7f));
        arm.s.IKAngleSolver(1, target, 0, true, false);
        EXPECT_LT(Distance(TipOf(*arm.lower), target), 1e-4f);
        EXPECT_EQ(std::sin(arm.lower->fAngle) > 0.0f, bend > 0.0f);
    }
}

TEST(M_SkeletonIK, UnreachableTargetsAreAimedAt)
{
    const PF_Vector2 target(0.0f, 3.0f);
    // The closed form, and the descent with an unreachable target.
    for (bool twoBone : {true, false}) {
        SCOPED_TRACE(twoBone);
        Arm arm;
        arm.s.IKAngleSolver(1, target, 16, twoBone, false);
        EXPECT_NEAR(DirectionOf(*arm.upper), kHalfPi, 2e-3);
        EXPECT_NEAR(DirectionOf(*arm.lower), kHalfPi, 2e-3);
    }
    // Stretching up to the largest auto scaling reaches it.
    Arm arm;
    arm.upper->fMaxAutoScaling = 2.0f;
    arm.lower->fMaxAutoScaling = 2.0f;
    arm.s.IKAngleSolver(1, target, 16, true, true);
    EXPECT_LT(Distance(TipOf(*arm.lower), target), 1e-4f);
    EXPECT_FLOAT_EQ(arm.upper->fScale, 1.5f);
}

TEST(M_SkeletonIK, ConstrainedClosedFormIsRefinedByDescent)
{
    Arm arm;
    arm.upper->fConstraints = true;
    arm.upper->fMinConstraint = -0.1f;
    arm.upper->fMaxConstraint = 0.1f;
    const PF_Vector2 target(0.8f, 1.2f);
    arm.s.IKAngleSolver(1, target, 16, true, false);
    EXPECT_LE(arm.upper->fAngle, 0.1f + 1e-6f);
    // The descent brings the tip as near as the limit allows: the second bone
    // points at the target from the limited joint.
    const PF_Vector2 joint = BaseOf(*arm.lower);
    EXPECT_NEAR(DirectionOf(*arm.lower), std::atan2(target.y - joint.y, target.x - joint.x), 1e-3);
}

TEST(M_SkeletonIK, DescentReachesWithinTheStopDistance)
{
    Chain chain(4);
    const PF_Vector2 target(1.0f, 2.5f);
    chain.s.IKAngleSolver(3, target, 16, true, false);
    // Stops once the tip is within 0.0018 of the target.
    EXPECT_LT(Distance(TipOf(*chain.Last()), target), 0.0018f);
    // No iterations: the descent changes nothing.
    Chain still(3);
    still.s.IKAngleSolver(2, target, 0, true, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(still.s.Bone(i)->fAngle, 0.0f);
}

TEST(M_SkeletonIK, ArcSolutionCurlsTheChainToTheTarget)
{
    Chain chain(5);
    chain.Last()->EnableArcSolver(true);
    const PF_Vector2 target(2.0f, 1.0f);
    chain.s.IKAngleSolver(4, target, 16, true, false);
    EXPECT_LT(Distance(TipOf(*chain.Last()), target), 0.0018f);
    EXPECT_FALSE(chain.s.fIKArcSolving);
}

TEST(M_SkeletonIK, ChainEnds)
{
    // A parent with two IK children ends the chain below it.
    {
        Chain chain(3);
        AddRigBone(chain.s, 0, 1.0f, PF_Vector2(1.0f, 0.0f), 1.0f);
        EvaluateAt(chain.s, 0);
        chain.s.IKAngleSolver(2, PF_Vector2(1.0f, 1.5f), 16, true, false);
        EXPECT_EQ(chain.s.Bone(0)->fAngle, 0.0f);
        EXPECT_NE(chain.s.Bone(1)->fAngle, 0.0f);
    }
    // A parent locked by zero constraints leaves the bone alone in its chain.
    {
        Chain chain(2);
        M_Bone* parent = chain.s.Bone(0);
        parent->fConstraints = true;
        parent->fMinConstraint = 0.0f;
        parent->fMaxConstraint = 0.0f;
        chain.s.IKAngleSolver(1, PF_Vector2(1.0f, 1.0f), 16, true, false);
        EXPECT_EQ(parent->fAngle, 0.0f);
        EXPECT_NEAR(chain.Last()->fAngle, kHalfPi, 1e-5);
    }
    // A chain longer than 32 bones is solved over its lowest 32.
    {
        Chain chain(40);
        chain.s.IKAngleSolver(39, PF_Vector2(35.0f, 5.0f), 4, true, false);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(chain.s.Bone(i)->fAngle, 0.0f) << i;
        EXPECT_NE(chain.s.Bone(8)->fAngle, 0.0f);
    }
}

TEST(M_SkeletonIK, UnsuitableBonesAreNeverSolved)
{
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        Arm arm;
        M_Bone& b = *arm.lower;
        switch (kind) {
        case 0: b.fFixedAngle = true; break;
        case 1: b.fIgnoredByIK = true; break;
        case 2: b.fBoneDynamics.value = true; break;
        case 3: b.fPosControlParent = 0; break;
        default: b.fLength = 0.0f; break;
        }
        arm.s.IKAngleSolver(1, PF_Vector2(0.0f, 1.5f), 16, true, false);
        EXPECT_EQ(b.fAngle, 0.5f);
        EXPECT_EQ(arm.upper->fAngle, 0.0f);
    }
    Arm arm;
    arm.s.IKAngleSolver(7, PF_Vector2(0.0f, 1.5f), 16, true, false);
    arm.s.IKAngleSolver(-1, PF_Vector2(0.0f, 1.5f), 16, true, false);
    EXPECT_EQ(arm.upper->fAngle, 0.0f);
}

// A solve recomputes the branch it moves, the chain and the bones below it,
// and no other: a bone of the other arm keeps the matrices of the angle it
// had at the last whole pass, while the moved branch matches a whole pass.
TEST(M_SkeletonIK, SolveRecomputesOnlyTheBranchItMoves)
{
    struct Case {
        int aimed;
        int outside;  // a bone off the aimed bone's branch
        bool twoBone;
    };
    // Torso 0 with two arms: upper arm 1, forearm 2 and hand 3; and arm 4.
    const Case kCases[] = {{2, 4, true}, {3, 4, false}, {4, 3, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "aimed " << c.aimed);
        M_Skeleton s;
        AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
        AddRigBone(s, 0, 0.5f, PF_Vector2(1.0f, 0.0f), 1.0f);
        AddRigBone(s, 1, 0.5f, PF_Vector2(1.0f, 0.0f), 1.0f);
        AddRigBone(s, 2, 0.2f, PF_Vector2(1.0f, 0.0f), 0.5f);
        AddRigBone(s, 0, -0.5f, PF_Vector2(1.0f, 0.0f), 1.0f);
        EvaluateAt(s, 0);
        M_Bone& outside = *s.Bone(c.outside);
        const float angle = outside.fAngle;
        outside.fAngle = angle + 1.0f;
        s.IKAngleSolver(c.aimed, PF_Vector2(1.2f, 1.6f), 8, c.twoBone, false);
        std::vector<PF_Matrix> solved;
        for (int i = 0; i < s.CountBones(); ++i)
            solved.push_back(s.Bone(i)->fMovedMatrix);
        outside.fAngle = angle;
        s.UpdateBoneMatrix(-1);
        for (int i = 0; i < s.CountBones(); ++i)
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(solved[i].m[k], s.Bone(i)->fMovedMatrix.m[k]) << "bone " << i << " entry " << k;
    }
}
