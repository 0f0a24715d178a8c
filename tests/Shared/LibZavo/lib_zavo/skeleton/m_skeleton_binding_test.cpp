#include "m_skeleton.h"

#include "skeletontestsupport.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

// Two separate bones along +x: 0 from (0, 0) and 1 from (0, 3), both length 1,
// evaluated at rest; then bone 0 turns a quarter turn and bone 1 moves up by 1.
struct TwoBones {
    explicit TwoBones(int mode)
    {
        s.fBindingMode = mode;
        a = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
        b = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 3.0f), 1.0f);
        EvaluateAt(s, 0);
        a->fAngle = kPi / 2.0f;
        b->fPos = PF_Vector2(0.0f, 4.0f);
        s.UpdateBoneMatrix(-1);
    }
    PF_Vector2 Moved(PF_Vector2 p)
    {
        PF_Vector2 result = p;
        s.FlexiTransform(p, result);
        return result;
    }
    M_Skeleton s;
    M_Bone* a;
    M_Bone* b;
};

void ExpectPoint(PF_Vector2 actual, PF_Vector2 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

}  // namespace

TEST(M_SkeletonBinding, OneBoneSetMovesEveryPointByThatBone)
{
    TwoBones rig(M_Skeleton::kFlexibleBinding);
    const int ids[] = {1, -1};
    rig.s.EnableFlexiBoneSet(ids, false);
    EXPECT_EQ(rig.s.fFlexiBoneCount, 1);
    EXPECT_EQ(rig.s.fFlexiSingleBone, 1);
    ExpectPoint(rig.Moved(PF_Vector2(0.5f, 0.0f)), PF_Vector2(0.5f, 1.0f));
    // The same id twice counts twice and takes the weighted path over one bone.
    const int twice[] = {1, 1, -1};
    rig.s.EnableFlexiBoneSet(twice, false);
    EXPECT_EQ(rig.s.fFlexiBoneCount, 2);
    EXPECT_EQ(rig.s.fFlexiSingleBone, -1);
    ExpectPoint(rig.Moved(PF_Vector2(0.5f, 0.0f)), PF_Vector2(0.5f, 1.0f));
}

TEST(M_SkeletonBinding, FlexibleBlendMatchesThePointwiseReference)
{
    // With strength 1 a bone's influence is its deformation weight, so the
    // blend of the individually moved points is an independent reference.
    TwoBones rig(M_Skeleton::kFlexibleBinding);
    rig.s.EnableFlexiBoneSet(nullptr, false);
    for (PF_Vector2 p : {PF_Vector2(0.5f, 0.0f), PF_Vector2(0.2f, 1.5f), PF_Vector2(-3.0f, 9.0f),
                         PF_Vector2(40.0f, -70.0f)}) {
        float wa = rig.s.BoneInfluence(0, p, false), wb = rig.s.BoneInfluence(1, p, false);
        const PF_Vector2 ma = Mapped(rig.a->fPtMatrix, p), mb = Mapped(rig.b->fPtMatrix, p);
        const PF_Vector2 expected((wa * ma.x + wb * mb.x) / (wa + wb), (wa * ma.y + wb * mb.y) / (wa + wb));
        ExpectPoint(rig.Moved(p), expected, 1e-4f);
    }
    // A point on a bone takes its full length as weight.
    rig.Moved(PF_Vector2(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(rig.a->fFlexiWeight, 1.0f);
}

TEST(M_SkeletonBinding, RegionBinding)
{
    TwoBones rig(M_Skeleton::kRegionBinding);
    rig.a->fStrength = 2.0f;  // region radius 1
    rig.s.EnableFlexiBoneSet(nullptr, false);
    // On bone 0's segment: weight 1 from it, and bone 1's region is far.
    EXPECT_FLOAT_EQ(rig.s.BoneInfluence(0, PF_Vector2(0.5f, 0.0f), false), 1.0f);
    ExpectPoint(rig.Moved(PF_Vector2(0.5f, 0.0f)), PF_Vector2(0.0f, 0.5f));
    // Half way to the edge: 1 - 3/4 + 2/8 = 0.5.
    EXPECT_FLOAT_EQ(rig.s.BoneInfluence(0, PF_Vector2(0.5f, 0.5f), false), 0.5f);
    // Outside every region: the bone whose region edge is nearest.
    ExpectPoint(rig.Moved(PF_Vector2(0.5f, 2.2f)), PF_Vector2(0.5f, 3.2f));
    ExpectPoint(rig.Moved(PF_Vector2(0.5f, -1.6f)), Mapped(rig.a->fPtMatrix, PF_Vector2(0.5f, -1.6f)));
}

TEST(M_SkeletonBinding, OtherModesAndEmptySkeletonsLeavePointsAlone)
{
    TwoBones rig(0);
    rig.s.EnableFlexiBoneSet(nullptr, false);
    ExpectPoint(rig.Moved(PF_Vector2(0.5f, 0.0f)), PF_Vector2(0.5f, 0.0f));
    EXPECT_EQ(rig.s.BoneInfluence(0, PF_Vector2(0.5f, 0.0f), false), 0.0f);
    M_Skeleton empty;
    PF_Vector2 kept(7.0f, 8.0f);
    empty.FlexiTransform(PF_Vector2(1.0f, 1.0f), kept);
    ExpectPoint(kept, PF_Vector2(7.0f, 8.0f));
}

TEST(M_SkeletonBinding, SetsSkipHiddenAndStrengthlessBones)
{
    TwoBones rig(M_Skeleton::kFlexibleBinding);
    rig.b->fStrength = 0.0f;
    const int ids[] = {0, 1, 5, -1, 1};
    rig.s.EnableFlexiBoneSet(ids, true);
    EXPECT_EQ(rig.s.fFlexiBoneCount, 1);
    EXPECT_FALSE(rig.b->fInFlexiSet);
    EXPECT_FALSE(rig.s.fFlexiElbow);
    M_BoneGroup* g = rig.s.AddGroup();
    g->AddBone(0);
    g->AddBone(1);
    g->fActiveBone.value = 1.0f;
    rig.s.EnableFlexiBoneSet(nullptr, true);
    EXPECT_FALSE(rig.a->fInFlexiSet);
    EXPECT_TRUE(rig.b->fInFlexiSet);
    EXPECT_FALSE(rig.s.fFlexiElbow);
}

TEST(M_SkeletonBinding, SmoothJointFoldsAroundTheElbow)
{
    M_Skeleton s;
    M_Bone* parent = AddRigBone(s, -1, 0.0f, PF_Vector2(0.0f, 0.0f), 1.0f);
    M_Bone* child = AddRigBone(s, 0, 0.0f, PF_Vector2(1.0f, 0.0f), 1.0f);
    EvaluateAt(s, 0);
    const int ids[] = {0, 1, -1};
    s.EnableFlexiBoneSet(ids, true);
    ASSERT_TRUE(s.fFlexiElbow);
    EXPECT_EQ(s.fFlexiElbowChild, child);
    EXPECT_EQ(s.fFlexiElbowParent, parent);
    auto moved = [&](PF_Vector2 p) {
        PF_Vector2 r = p;
        s.FlexiTransform(p, r);
        return r;
    };
    // A straight pair leaves every point where it is.
    for (PF_Vector2 p : {PF_Vector2(0.5f, 0.1f), PF_Vector2(1.05f, -0.2f), PF_Vector2(1.7f, 0.3f)})
        ExpectPoint(moved(p), p);
    // A quarter turn: well behind the joint nothing moves; well ahead the
    // point turns with the child about the joint.
    child->fAngle = kPi / 2.0f;
    s.UpdateBoneMatrix(-1);
    ExpectPoint(moved(PF_Vector2(0.5f, 0.1f)), PF_Vector2(0.5f, 0.1f));
    ExpectPoint(moved(PF_Vector2(1.5f, 0.1f)), PF_Vector2(0.9f, 0.5f));
    ExpectPoint(moved(PF_Vector2(1.5f, -0.1f)), PF_Vector2(1.1f, 0.5f));
    // On the outer side near the joint the point lies on the arc of radius h.
    const PF_Vector2 onArc = moved(PF_Vector2(1.0f, -0.1f));
    EXPECT_NEAR(std::hypot(onArc.x - 1.0f, onArc.y), 0.1f, 1e-5);
}

// The following matrix turns by the angle of the moved step: its cosine and
// sine as the C library gives them for atan2 of the step, for steps in every
// direction and of every scale, and exactly so for zero steps, whose angle
// depends on the zeros' signs.
TEST(M_SkeletonBinding, FollowingMatrixTurnsByTheStepsAngle)
{
    const PF_Vector2 p(0.4f, -0.7f), o(0.0f, 0.0f);  // at the origin, the steps stay as they are
    const float scales[] = {1e-20f, 1e-12f, 1e-3f, 1.0f, 1e12f, 1e20f};
    const PF_Vector2 directions[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f},
                                     {0.6f, 0.8f}, {-0.28f, 0.96f}, {-0.6f, -0.8f}, {0.96f, -0.28f}};
    std::vector<PF_Vector2> steps;
    for (float scale : scales)
        for (const PF_Vector2 d : directions)
            steps.emplace_back(scale * d.x, scale * d.y);
    const std::vector<PF_Vector2> zeros = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}};
    const std::vector<PF_Vector2>* sets[] = {&steps, &zeros};
    for (const std::vector<PF_Vector2>* set : sets) {
        for (const PF_Vector2 step : *set) {
            SCOPED_TRACE(testing::Message() << "step " << step.x << ", " << step.y);
            const PF_Vector2 ox(o.x + step.x, o.y + step.y);
            const PF_Vector2 dx(ox.x - o.x, ox.y - o.y);
            const PF_Matrix m = M_Skeleton::FollowingMatrix(p, o, ox, nullptr);
            const float angle = std::atan2(dx.y, dx.x);
            const float tolerance = set == &zeros ? 0.0f : 2.5e-7f;
            EXPECT_NEAR(m.m[0], std::cos(angle), tolerance);
            EXPECT_NEAR(m.m[1], std::sin(angle), tolerance);
            EXPECT_NEAR(m.m[4], -std::sin(angle), tolerance);
            EXPECT_NEAR(m.m[5], std::cos(angle), tolerance);
            ExpectPoint(Mapped(m, p), o, 1e-6f);
        }
    }
}

TEST(M_SkeletonBinding, FlexiMatrixIsRigid)
{
    TwoBones rig(M_Skeleton::kFlexibleBinding);
    rig.a->fScalingMode = 1;
    rig.b->fScalingMode = 1;
    rig.a->fScale = 2.0f;
    rig.b->fScale = 2.0f;
    rig.s.UpdateBoneMatrix(-1);
    rig.s.EnableFlexiBoneSet(nullptr, false);
    const PF_Vector2 p(0.6f, 1.0f);
    PF_Matrix m;
    rig.s.FlexiMatrix(p, &m);
    EXPECT_NEAR(m.m[0] * m.m[0] + m.m[1] * m.m[1], 1.0f, 1e-5);
    EXPECT_NEAR(m.m[4] * m.m[4] + m.m[5] * m.m[5], 1.0f, 1e-5);
    EXPECT_NEAR(m.m[0] * m.m[4] + m.m[1] * m.m[5], 0.0f, 1e-5);
    EXPECT_NEAR(m.m[0] * m.m[5] - m.m[1] * m.m[4], 1.0f, 1e-5);  // not mirrored
    ExpectPoint(Mapped(m, p), rig.Moved(p), 1e-4f);
    // A flipped bone in the set mirrors the matrix.
    rig.a->fFlipV.SetValue(5, true);
    rig.b->fFlipV.SetValue(5, true);
    EvaluateAt(rig.s, 5);
    rig.s.FlexiMatrix(PF_Vector2(0.6f, 0.05f), &m);
    EXPECT_LT(m.m[0] * m.m[5] - m.m[1] * m.m[4], 0.0f);
    // One bone in the set: its point matrix as it is.
    const int ids[] = {0, -1};
    rig.s.EnableFlexiBoneSet(ids, false);
    rig.s.FlexiMatrix(p, &m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], rig.a->fPtMatrix.m[i]);
}
