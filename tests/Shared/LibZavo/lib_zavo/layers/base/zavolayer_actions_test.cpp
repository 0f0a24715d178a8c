#include "zavolayer.h"

#include "bonelayer.h"
#include "layertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// A one-frame action (a morph): the value at frame 1 is the pose.
void AddMorph(ZavoLayer& layer, const char* name, float pose)
{
    layer.ActivatePose(name, true);
    layer.fRotationZ.SetValue(1, pose);
    layer.ActivatePose(nullptr, false);
}

// With `reordered` the Z rotation lists its actions in another order than the
// layer does (p1 deleted from the channel and made again).
float BlendedRotation(int mode, std::initializer_list<std::pair<const char*, float>> entries, float current,
                      bool reordered)
{
    TestLayer layer;
    AddMorph(layer, "p1", 10.0f);
    AddMorph(layer, "p2", 20.0f);
    if (reordered) {
        layer.fRotationZ.DeletePose("p1");
        AddMorph(layer, "p1", 10.0f);
        EXPECT_STREQ(layer.fRotationZ.ActionName(0), "p2");
    }
    layer.fRotationZ.SetValue(0, 1.0f);
    layer.fRotationZ.SetValue(5, current);
    std::vector<PF_String> names;
    std::vector<float> weights;
    for (const auto& [name, weight] : entries) {
        names.emplace_back(name);
        weights.push_back(weight);
    }
    EXPECT_TRUE(layer.BlendPosesWithMode(5, mode, static_cast<int>(names.size()), names.data(), weights.data(),
                                         nullptr));
    return layer.fRotationZ.GetValue(5);
}

}  // namespace

TEST(ZavoLayerActions, ActivatingCreatesOnlyWhenAsked)
{
    GroupLayer group;
    auto* child = new TestLayer;
    group.AddLayer(child);
    group.ActivatePose("wave", false);
    EXPECT_EQ(group.CountActions(), 0);
    EXPECT_TRUE(group.fCurrentAction.IsEmpty());
    EXPECT_EQ(child->CountActions(), 0);
    group.ActivatePose("wave", true);
    EXPECT_STREQ(group.fCurrentAction.Buffer(), "wave");
    ASSERT_EQ(child->CountActions(), 1);
    EXPECT_STREQ(child->fCurrentAction.Buffer(), "wave");
    EXPECT_EQ(child->fRotationZ.EditedChannel(), child->fRotationZ.ActionAt(0));
    // The switch keeps the channels' clean marks and leaves no marker key.
    group.fTranslation.SetRefClean(true);
    group.ActivatePose(nullptr, false);
    EXPECT_TRUE(group.fTranslation.fRefClean);
    EXPECT_FALSE(group.fTimelineMarkers.HasKey(0));
    EXPECT_TRUE(child->fCurrentAction.IsEmpty());
    // An empty name, as scripts pass it, is the main timeline too: never an action of no name.
    group.ActivatePose("wave", false);
    group.ActivatePose("", true);
    EXPECT_TRUE(group.fCurrentAction.IsEmpty());
    EXPECT_EQ(group.CountActions(), 1);
    EXPECT_EQ(child->CountActions(), 1);
    EXPECT_EQ(child->fRotationZ.EditedChannel(), &child->fRotationZ);
}

TEST(ZavoLayerActions, BlendModesWeighTheirPoses)
{
    const struct {
        const char* what;
        int mode;
        std::initializer_list<std::pair<const char*, float>> entries;
        float expected;
    } kCases[] = {
        {"absolute, weights below one keep the rest of the current value", 0, {{"p1", 0.3f}, {"p2", 0.2f}},
         0.3f * 10 + 0.2f * 20 + 0.5f * 4},
        {"absolute, weights above one are normalised", 0, {{"p1", 0.8f}, {"p2", 0.8f}}, (0.8f * 10 + 0.8f * 20) / 1.6f},
        {"relative to frame 0", 1, {{"p1", 0.5f}}, 1.0f + 0.5f * (10 - 1)},
        {"relative to current", 2, {{"p1", 0.5f}}, 4.0f + 0.5f * (10 - 1)},
    };
    for (const bool reordered : {false, true}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.what) + (reordered ? ", actions reordered" : ""));
            EXPECT_NEAR(BlendedRotation(c.mode, c.entries, 4.0f, reordered), c.expected, 1e-5);
        }
    }
}

TEST(ZavoLayerActions, NothingToBlendGivesFalse)
{
    TestLayer layer;
    AddMorph(layer, "p1", 10.0f);
    const PF_String names[] = {PF_String("p1")};
    const float tiny[] = {1e-7f};
    EXPECT_FALSE(layer.BlendPosesWithMode(5, 0, 1, names, tiny, nullptr));
    const float one[] = {1.0f};
    EXPECT_FALSE(layer.BlendPosesWithMode(5, 0, 0, names, one, nullptr));
    EXPECT_FALSE(layer.BlendPosesWithMode(5, 3, 1, names, one, nullptr));  // vector layers only
    EXPECT_FALSE(layer.BlendPosesWithMode(5, 4, 1, names, one, nullptr));  // bone layers only
}

namespace {

// A bone layer with bone B1 whose angle action "B1" turns it a quarter turn
// over `frames` frames, and a child whose Z rotation action "B1" reaches 1.
struct SmartBoneRig {
    SmartBoneRig(int frames, bool dial)
    {
        doc.AddLayer(bones);
        bones->AddLayer(child);
        bone = AddTestBone(bones->fSkeleton, "B1", -1);
        AddAction("B1", frames, kQuarterTurn, 1.0f);
        if (dial)
            AddAction("B1 2", frames, -kQuarterTurn, -1.0f);
        doc.SetCurFrame(3, false, kMuteHonoured);
    }
    void AddAction(const char* name, int frames, float angle, float rotation)
    {
        bones->fActions.emplace_back(name);
        bone->fAnimAngle.SetActivePose(name);
        bone->fAnimAngle.SetValue(frames, angle);
        bone->fAnimAngle.SetActivePose(nullptr);
        child->ActivatePose(name, true);
        child->fRotationZ.SetValue(frames, rotation);
        child->ActivatePose(nullptr, false);
    }
    float RotationAtAngle(float angle)
    {
        bone->fAngle = angle;
        child->SetCurFrame(3, false, kMuteHonoured);
        return child->fRotationZ.value;
    }
    ZavoDoc doc;
    BoneLayer* bones = new BoneLayer;
    TestLayer* child = new TestLayer;
    M_Bone* bone = nullptr;
};

}  // namespace

TEST(ZavoLayerActions, SmartBonesFollowTheBoneAngle)
{
    SmartBoneRig longAction(10, false);
    // Half way round the action's angles is half way through the action.
    EXPECT_NEAR(longAction.RotationAtAngle(kQuarterTurn / 2), 0.5f, 1e-4);
    EXPECT_NEAR(longAction.RotationAtAngle(0.0f), 0.0f, 1e-6);
    // The blend changes evaluated values only.
    EXPECT_EQ(longAction.child->fRotationZ.CountKeys(), 1);

    SmartBoneRig morph(1, false);
    EXPECT_NEAR(morph.RotationAtAngle(kQuarterTurn / 2), 0.5f, 1e-5);
    EXPECT_NEAR(morph.RotationAtAngle(kQuarterTurn * 1.5f), 1.0f, 1e-5);
    EXPECT_NEAR(morph.RotationAtAngle(-kQuarterTurn / 2), 0.0f, 1e-6);
}

TEST(ZavoLayerActions, DialsUseTheActionOnTheSideTheBoneTurned)
{
    SmartBoneRig dial(1, true);
    EXPECT_NEAR(dial.RotationAtAngle(kQuarterTurn / 3), 1.0f / 3, 1e-5);
    EXPECT_NEAR(dial.RotationAtAngle(-kQuarterTurn / 3), -1.0f / 3, 1e-5);
    // A layer editing the bone's action is not driven by it.
    dial.child->fCurrentAction = "B1";
    EXPECT_EQ(dial.child->BlendSmartBoneActions(3, 6), 0);
}

TEST(ZavoLayerActions, FrameZeroBlendsOnlyUnderBoneTools)
{
    SmartBoneRig rig(1, false);
    rig.doc.SetCurFrame(0, false, kMuteHonoured);
    rig.bone->fAngle = kQuarterTurn;
    EXPECT_EQ(rig.child->BlendSmartBoneActions(0, 6), -1);
    rig.doc.fCurrentTool = "PF_ManipulateBones";
    EXPECT_EQ(rig.child->BlendSmartBoneActions(0, 6), 1);
    EXPECT_NEAR(rig.child->fRotationZ.value, 1.0f, 1e-5);
}

// A smart bone's action moves, turns and scales the other bones of its skeleton.
TEST(ZavoLayerActions, SmartBoneActionsPoseTheOtherBones)
{
    ZavoDoc doc;
    auto* bones = new BoneLayer;
    doc.AddLayer(bones);
    M_Bone* smart = AddTestBone(bones->fSkeleton, "B1", -1);
    M_Bone* other = AddTestBone(bones->fSkeleton, "B2", -1);
    other->fAnimPos.SetValue(0, PF_Vector2(1.0f, 0.0f));
    other->fAnimScale.SetValue(0, 1.0f);
    bones->ActivatePose("B1", true);
    smart->fAnimAngle.SetValue(1, kQuarterTurn);
    other->fAnimPos.SetValue(1, PF_Vector2(1.5f, 0.25f));
    other->fAnimAngle.SetValue(1, 0.5f);
    other->fAnimScale.SetValue(1, 2.0f);
    bones->ActivatePose(nullptr, false);
    smart->fAnimAngle.SetValue(2, kQuarterTurn);  // the whole action at frame 2
    doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_NEAR(other->fPos.x, 1.5f, 1e-5);
    EXPECT_NEAR(other->fPos.y, 0.25f, 1e-5);
    EXPECT_NEAR(other->fAngle, 0.5f, 1e-5);
    EXPECT_NEAR(other->fScale, 2.0f, 1e-5);
}

// During playback the smart-bone blends remember which channels take part; a
// channel met for the first time while playing is looked at like any other
// (its remembered answer starts unknown), both at once and from then on.
TEST(ZavoLayerActions, AChannelFirstMetDuringPlaybackTakesPart)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    doc.AddLayer(layer);
    AddMorph(*layer, "p1", 10.0f);
    const PF_String names[] = {PF_String("p1")};
    const float half[] = {0.5f};
    const int frames[] = {1};
    doc.fPlaying = true;
    for (int frame = 5; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        layer->fRotationZ.value = 0.0f;
        EXPECT_TRUE(layer->BlendPosesWithMode(frame, 6, 1, names, half, frames));
        EXPECT_NEAR(layer->fRotationZ.value, 5.0f, 1e-5);
    }
}
