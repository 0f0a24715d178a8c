// Transform Bone and Manipulate Bones on a two-bone arm drawn with Add Bone:
// the rest pose edited at frame 0, poses keyed later, inverse kinematics
// checked against the two-bone closed form worked out here.
#include "factorytoolsfixture.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

constexpr float kUpperLength = 0.4f, kForearmLength = 0.3f;

class FactoryBonePoseTest : public FactoryToolsTest {
protected:
    // The upper arm from (0, 0) to (0.4, 0), the forearm its child from
    // (0.4, 0) to (0.4, 0.3).
    void SetUp() override
    {
        FactoryToolsTest::SetUp();
        DragWith("PF_AddBone", {{0.0f, 0.0f}, {kUpperLength, 0.0f}});
        Click("PF_AddBone", {0.2f, 0.001f});  // the parent of the next bone
        DragWith("PF_AddBone", {{kUpperLength, 0.0f}, {kUpperLength, kForearmLength}});
        ASSERT_EQ(Skeleton()->CountBones(), 2);
        ASSERT_EQ(Bone(1)->fParent, 0);
    }
    M_Skeleton* Skeleton() { return static_cast<BoneLayer*>(fDoc.Layer(0))->Skeleton(); }
    M_Bone* Bone(int id) { return Skeleton()->Bone(id); }
    // A bone's base and tip as posed now.
    std::pair<PF_Vector2, PF_Vector2> Ends(int id)
    {
        Skeleton()->UpdateBoneMatrix(-1);
        PF_Vector2 base(0, 0), tip(Bone(id)->fLength, 0);
        Bone(id)->fMovedMatrix.Transform(base);
        Bone(id)->fMovedMatrix.Transform(tip);
        return {base, tip};
    }
    void ExpectEnds(int id, PF_Vector2 base, PF_Vector2 tip, const std::string& what)
    {
        const auto ends = Ends(id);
        ExpectNear(ends.first, base, (what + ": base of bone " + std::to_string(id)).c_str(), 1e-4f);
        ExpectNear(ends.second, tip, (what + ": tip of bone " + std::to_string(id)).c_str(), 1e-4f);
    }
};

// Angles equal up to whole turns.
void ExpectSameAngle(double actual, double expected, const char* what)
{
    EXPECT_NEAR(std::remainder(actual - expected, 2 * M_PI), 0.0, 1e-4) << what;
}

// At frame 0 the inner part of a bone moves it and its outer third turns and
// stretches it; the forearm goes along. Each drag is one undo step.
TEST_F(FactoryBonePoseTest, TransformBoneMovesAndStretchesTheRestPoseWithTheChildren)
{
    const struct {
        const char* what;
        Drag drag;
        PF_Vector2 upperBase, upperTip, forearmBase, forearmTip;
    } cases[] = {
        {"upper arm moved", {{0.1f, 0.001f}, {0.2f, 0.101f}}, {0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.4f}},
        {"upper arm stretched", {{0.35f, 0.001f}, {0.7f, 0.001f}}, {0, 0}, {0.75f, 0}, {0.75f, 0}, {0.75f, 0.3f}},
        {"upper arm turned and stretched", {{0.38f, 0.0f}, {-0.02f, 0.8f}}, {0, 0}, {0, 0.8f}, {0, 0.8f}, {-0.3f, 0.8f}},
        {"forearm turned and stretched", {{0.4f, 0.3f}, {0.8f, 0.3f}}, {0, 0}, {0.4f, 0}, {0.4f, 0}, {0.8f, 0.3f}},
    };
    const std::string before = State();
    for (const auto& c : cases) {
        DragWith("PF_TransformBone", c.drag);
        ExpectEnds(0, c.upperBase, c.upperTip, c.what);
        ExpectEnds(1, c.forearmBase, c.forearmTip, c.what);
        for (int id : {0, 1}) {
            EXPECT_EQ(Bone(id)->fAnimAngle.EditedChannel()->CountKeys(), 1) << c.what;
            EXPECT_EQ(Bone(id)->fAnimPos.EditedChannel()->CountKeys(), 1) << c.what;
        }
        fDoc.Undo();
        ExpectState(before, c.what);
    }
}

// At a later frame a drag turns the bone about its base, keyed there alone.
TEST_F(FactoryBonePoseTest, TransformBoneTurnsAndKeysAtLaterFrames)
{
    fDoc.SetCurFrame(24, false, kMuteHonoured);
    const std::string before = State();
    DragWith("PF_TransformBone", {{0.4f, 0.3f}, {0.1f, 0.0f}});
    EXPECT_TRUE(Bone(1)->fAnimAngle.HasKey(24));
    EXPECT_NEAR(Bone(1)->fAnimAngle.GetValue(24), M_PI, 1e-5);
    EXPECT_NEAR(Bone(1)->fAnimAngle.GetValue(0), M_PI / 2, 1e-5);
    EXPECT_FALSE(Bone(0)->fAnimAngle.HasKey(24));
    EXPECT_FALSE(Bone(1)->fAnimPos.HasKey(24));
    ExpectEnds(1, {0.4f, 0}, {0.1f, 0}, "turned");
    fDoc.Undo();
    ExpectState(before, "turned");
}

// With inverse kinematics on, both tools lead the forearm's tip to the
// pointer: the elbow where the law of cosines puts it, on the side it was
// bent to, or the arm straight towards a target out of reach. Both bones are
// keyed at the current frame, the rest pose kept; one undo step.
TEST_F(FactoryBonePoseTest, InverseKinematicsFollowsTheTwoBoneClosedForm)
{
    const float l1 = kUpperLength, l2 = kForearmLength;
    for (const char* tool : {"PF_TransformBone", "PF_ManipulateBones"}) {
        SetOption(tool, "ik", true);
        for (PF_Vector2 target : {PF_Vector2(0.3f, 0.3f), PF_Vector2(-0.2f, 0.45f), PF_Vector2(0.9f, 0.9f)}) {
            SCOPED_TRACE(std::string(tool) + " to " + std::to_string(target.x) + ", " + std::to_string(target.y));
            fDoc.SetCurFrame(24, false, kMuteHonoured);
            const std::string before = State();
            DragWith(tool, {{l1, l2}, target});

            const double d = std::hypot(target.x, target.y), toward = std::atan2(target.y, target.x);
            double upper = toward, bend = 0;  // out of reach: straight
            if (d < l1 + l2) {
                const double atShoulder = std::acos((d * d + l1 * l1 - l2 * l2) / (2 * d * l1));
                const double atElbow = std::acos((l1 * l1 + l2 * l2 - d * d) / (2 * l1 * l2));
                // The forearm was bent to the left (counter-clockwise): it stays so.
                upper = toward - atShoulder;
                bend = M_PI - atElbow;
            }
            ExpectSameAngle(Bone(0)->fAnimAngle.GetValue(24), upper, "upper arm");
            ExpectSameAngle(Bone(1)->fAnimAngle.GetValue(24), bend, "forearm");
            EXPECT_TRUE(Bone(0)->fAnimAngle.HasKey(24));
            EXPECT_TRUE(Bone(1)->fAnimAngle.HasKey(24));
            const PF_Vector2 elbow(l1 * std::cos(upper), l1 * std::sin(upper));
            const PF_Vector2 reached = d < l1 + l2 ? target
                                                   : PF_Vector2((l1 + l2) * std::cos(toward), (l1 + l2) * std::sin(toward));
            ExpectEnds(1, elbow, reached, "posed");
            EXPECT_NEAR(Bone(0)->fAnimAngle.GetValue(0), 0.0, 1e-6);
            EXPECT_NEAR(Bone(1)->fAnimAngle.GetValue(0), M_PI / 2, 1e-6);
            fDoc.Undo();
            ExpectState(before, "posed");
            fDoc.SetCurFrame(0, false, kMuteHonoured);
        }
    }
}

// The bar's fields: the angle keys at the current frame; the length is the
// rest length at frame 0, the child going along, and keys the scale later.
TEST_F(FactoryBonePoseTest, TransformBoneFieldsSetAngleAndLength)
{
    Click("PF_SelectBone", {0.2f, 0.001f});
    Type("PF_TransformBone", "length", 0.6);
    EXPECT_FLOAT_EQ(Bone(0)->fLength, 0.6f);
    ExpectEnds(1, {0.6f, 0}, {0.6f, 0.3f}, "rest length");

    fDoc.SetCurFrame(24, false, kMuteHonoured);
    const std::string before = State();
    Type("PF_TransformBone", "angle", 90.0);
    EXPECT_TRUE(Bone(0)->fAnimAngle.HasKey(24));
    ExpectEnds(0, {0, 0}, {0, 0.6f}, "typed angle");
    Type("PF_TransformBone", "length", 0.3);
    EXPECT_NEAR(Bone(0)->fAnimScale.GetValue(24), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(Bone(0)->fLength, 0.6f);
    EXPECT_NEAR(Bone(0)->fAnimScale.GetValue(0), 1.0, 1e-6);
    ExpectEnds(0, {0, 0}, {0, 0.3f}, "typed length");
    const std::string turned = State();
    for (double refused : {0.0, -1.0, std::nan(""), HUGE_VAL})
        Type("PF_TransformBone", "length", refused);
    for (double refused : {std::nan(""), -HUGE_VAL})
        Type("PF_TransformBone", "angle", refused);
    ExpectState(turned, "refused entries");
    fDoc.Undo();
    fDoc.Undo();
    ExpectState(before, "typed");
}

// Offset Bone slides a bone's rest place at frame 0 while what it controls
// stays: the forearm keeps its place in the layer, and every bone's point
// matrix leaves the drawing where it is. Only the frame-0 keys change; one
// undo step. At a later frame a press does nothing.
TEST_F(FactoryBonePoseTest, OffsetBoneMovesTheBoneAloneAtTheRestPose)
{
    fDoc.fCurrentTool = "PF_OffsetBone";
    const std::string before = State();
    DragWith("PF_OffsetBone", {{0.1f, 0.001f}, {0.15f, 0.101f}});
    ExpectEnds(0, {0.05f, 0.1f}, {0.45f, 0.1f}, "upper arm offset");
    ExpectEnds(1, {kUpperLength, 0}, {kUpperLength, kForearmLength}, "forearm left in place");
    for (int id : {0, 1}) {
        EXPECT_EQ(Bone(id)->fAnimPos.EditedChannel()->CountKeys(), 1) << id;
        EXPECT_EQ(Bone(id)->fAnimAngle.EditedChannel()->CountKeys(), 1) << id;
        for (PF_Vector2 point : {PF_Vector2(0.2f, 0.05f), PF_Vector2(0.45f, 0.25f), PF_Vector2(-0.3f, 0.4f)}) {
            PF_Vector2 moved = point;
            Bone(id)->fPtMatrix.Transform(moved);
            ExpectNear(moved, point, ("a point under bone " + std::to_string(id)).c_str(), 1e-5f);
        }
    }
    EXPECT_TRUE(Bone(0)->fSelected);
    fDoc.Undo();
    ExpectState(before, "offset");

    fDoc.SetCurFrame(24, false, kMuteHonoured);
    const std::string posed = State();
    DragWith("PF_OffsetBone", {{0.1f, 0.001f}, {0.15f, 0.101f}});
    ExpectState(posed, "a later frame");
    fDoc.Undo();  // the last bone's, had the press made no step of its own
    EXPECT_NE(State(), posed);
}

// A drag keys the angle it turned through: the upper arm keyed at -38
// degrees at frame 24 and dragged clockwise past straight down to up-left at
// frame 48 keys -225 degrees there, so that at frame 36 it points down-left,
// half-way along the drag, not up-right the other way round. So does a drag
// past half a turn at frame 0 that stretches the bone.
TEST_F(FactoryBonePoseTest, ADragPastHalfATurnKeysTheAngleItTurnedThrough)
{
    const auto at = [](float degrees, float radius) {
        const float a = degrees * static_cast<float>(M_PI) / 180.0f;
        return PF_Vector2(radius * std::cos(a), radius * std::sin(a));
    };
    const auto radians = [](double degrees) { return degrees * M_PI / 180.0; };
    // The pointer's way from the arm at -38 degrees clockwise to 135 degrees.
    std::vector<PF_Vector2> path;
    for (float degrees = -60.0f; degrees >= -220.0f; degrees -= 20.0f)
        path.push_back(at(degrees, 0.3f));
    const struct {
        const char* tool;
        int frame;
        float radius;  // of the press along the arm
    } kCases[] = {
        {"PF_ManipulateBones", 48, 0.3f},
        {"PF_TransformBone", 48, 0.3f},
        {"PF_TransformBone", 0, 0.35f},  // the outer third: a turn that stretches
    };
    const std::string before = State();
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.tool) + " at frame " + std::to_string(c.frame));
        Bone(0)->fAnimAngle.SetValue(c.frame == 0 ? 0 : 24, static_cast<float>(radians(-38)));
        fDoc.SetCurFrame(c.frame, false, kMuteHonoured);
        std::vector<PF_Vector2> way = path;
        for (PF_Vector2& p : way)
            p = p * (c.radius / 0.3f);
        DragWith(c.tool, {at(-38, c.radius), at(135, c.radius)}, way);
        // A turn goes with the pointer; a stretch with the tip, which the drag
        // carries by as much as the pointer moved.
        const PF_Vector2 tip = at(-38, kUpperLength) + at(135, c.radius) - at(-38, c.radius);
        const double end = c.frame == 0 ? std::atan2(tip.y, tip.x) - 2 * M_PI : radians(-225);
        EXPECT_NEAR(Bone(0)->fAnimAngle.GetValue(c.frame), end, 1e-3);
        if (c.frame != 0) {
            const double middle = Bone(0)->fAnimAngle.GetValue(36);
            EXPECT_GT(middle, radians(-180));  // down-left
            EXPECT_LT(middle, radians(-90));
        }
        fDoc.Undo();
        fDoc.SetCurFrame(0, false, kMuteHonoured);
        Bone(0)->fAnimAngle.Clear(0);
        Bone(0)->fAnimAngle.SetValue(0, 0.0f);
    }
    ExpectState(before, "every drag undone");
}

}  // namespace
