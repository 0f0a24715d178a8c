/*
 * Checks that baking a timeline replaces motion that plain keys cannot reproduce by one step key
 * per frame, and leaves the rest alone. The usual path is to build a small document, step through
 * its frames to record the live values, bake, and compare the new keys with the record. The
 * recording has to come before the bake, which rewrites the channels it reads. Channels that must
 * stay untouched are compared by the layer's saved text or by their key count.
 */
#include "zavodoc.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "layertestsupport.h"
#include "m_bone.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two frames more than the last key of the test motions at frame 10, so the stretch after the last
// key is baked and compared too.
constexpr int kBakedFrames = 12;

// The saved text stands for the layer's whole saved state, so one string comparison notices a
// change in whichever channel it happens.
std::string LayerJSON(ZavoLayer& layer)
{
    ZavoDocWriter writer(false);
    layer.Save(writer, nullptr);
    return writer.text();
}

// A leaf layer whose rotation runs from 0 at frame 0 to 1 at frame 10, both keys
// with the given interpolation.
TestLayer* RotatingLayer(ZavoDoc& doc, const InterpSetting& setting)
{
    // The document is handed the layer, and the returned pointer is used only while that document
    // lives.
    auto* layer = new TestLayer;
    layer->SetName("spinner");
    layer->fRotationZ.SetValue(0, 0.0f);
    layer->fRotationZ.SetValue(10, 1.0f);
    layer->fRotationZ.SetKeyInterp(0, setting);
    layer->fRotationZ.SetKeyInterp(10, setting);
    doc.AddLayer(layer);
    return layer;
}

// Hold, interval and stagger get their neutral values, so the mode alone decides whether a channel
// needs baking. The tests then turn on one of them at a time.
InterpSetting Mode(int mode)
{
    InterpSetting s;
    s.interpMode = mode;
    s.hold = 0;
    s.interval = 1;
    s.stagger = false;
    return s;
}

// What the evaluation leaves in a channel at frames 1 to kBakedFrames.
template <typename Read>
std::vector<float> LiveValues(ZavoDoc& doc, Read read)
{
    std::vector<float> values;
    for (int f = 1; f <= kBakedFrames; ++f) {
        // The reader runs after the frame is evaluated. Frame f ends up at index f - 1, since
        // frame 0 is not recorded.
        doc.SetCurFrame(f, false, kMuteHonoured);
        values.push_back(read());
    }
    doc.SetCurFrame(0, false, kMuteHonoured);
    return values;
}

// Takes the values recorded before the bake. Besides the keys it checks that the bake's temporary
// action is gone from the channel.
void ExpectStepKeys(AnimVal& channel, const std::vector<float>& live)
{
    for (int f = 1; f <= kBakedFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_TRUE(channel.HasKey(f));
        InterpSetting s;
        channel.GetKeyInterp(f, s);
        EXPECT_EQ(s.interpMode, INTERP_STEP);
        EXPECT_FLOAT_EQ(s.val1, 0.1f);
        EXPECT_FLOAT_EQ(s.val2, 0.5f);
        EXPECT_FLOAT_EQ(channel.GetValue(f), live[size_t(f - 1)]);
    }
    EXPECT_EQ(channel.FindAction("_PF_Temp_Bake_"), -1);
}

}  // namespace

TEST(ZavoDocBaking, LinearLayersAndAnEmptyRangeChangeNothing)
{
    ZavoDoc doc;
    RotatingLayer(doc, Mode(INTERP_LINEAR));
    auto* group = new GroupLayer;
    group->SetName("group");
    auto* child = new TestLayer;
    child->SetName("child");
    child->fTranslation.SetValue(0, PF_Vector3(0, 0, 0));
    child->fTranslation.SetValue(8, PF_Vector3(1, 2, 0));
    child->fTranslation.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    // A shifted layer with linear keys is no reason to bake either.
    child->fTimingOffset = 3;
    group->AddLayer(child, false);
    doc.AddLayer(group);
    // An eased layer is baked by a range, but not by an empty one.
    TestLayer* eased = RotatingLayer(doc, Mode(INTERP_EASE));

    const std::string before[] = {LayerJSON(*doc.Layer(0)), LayerJSON(*group), LayerJSON(*eased)};
    // The empty ranges come first and are checked on the eased layer, the one that a real range
    // does change.
    doc.BakeTimeline(0);
    doc.BakeTimeline(-5);
    EXPECT_EQ(LayerJSON(*eased), before[2]);
    doc.BakeTimeline(kBakedFrames);
    EXPECT_EQ(LayerJSON(*doc.Layer(0)), before[0]);
    EXPECT_EQ(LayerJSON(*group), before[1]);
    EXPECT_NE(LayerJSON(*eased), before[2]);
    // Baking neither marks the document as changed nor leaves it on another frame, though it has
    // to evaluate a whole range of them.
    EXPECT_FALSE(doc.fDirty);
    EXPECT_EQ(doc.CurrentFrame(), 0);
}

TEST(ZavoDocBaking, InterpolationsPlainKeysCannotFollowGiveStepKeysAtEveryFrame)
{
    struct Case {
        const char* name;
        InterpSetting setting;
    };
    std::vector<Case> cases = {{"ease", Mode(INTERP_EASE)},       {"noisy", Mode(INTERP_NOISY)},
                               {"ease in", Mode(INTERP_EASE_IN)}, {"bezier", Mode(INTERP_BEZIER)},
                               {"bounce", Mode(INTERP_BOUNCE)},   {"elastic", Mode(INTERP_ELASTIC)}};
    // Linear keys alone are left unbaked, as the test above shows, so here the hold or the
    // interval itself must bring on the bake.
    Case hold{"hold", Mode(INTERP_LINEAR)};
    hold.setting.hold = 3;
    Case interval{"interval", Mode(INTERP_LINEAR)};
    interval.setting.interval = 2;
    Case stagger{"stagger", Mode(INTERP_SMOOTH)};
    stagger.setting.stagger = true;
    cases.insert(cases.end(), {hold, interval, stagger});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZavoDoc doc;
        TestLayer* layer = RotatingLayer(doc, c.setting);
        // Has to run before the bake; afterwards it would read the baked keys and the comparison
        // would prove nothing.
        const std::vector<float> live = LiveValues(doc, [&] { return layer->fRotationZ.value; });
        doc.BakeTimeline(kBakedFrames);
        ExpectStepKeys(layer->fRotationZ, live);
        // The untouched rows stay as they were: a single key, no action.
        EXPECT_EQ(layer->fTranslation.CountKeys(), 1);
        EXPECT_EQ(layer->fTranslation.CountActions(), 0);
    }
}

TEST(ZavoDocBaking, ColoursCompareAsBytesAndBakeAsStepKeys)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    layer->fLayerColor.SetValue(0, PF_ColorVector(0, 0, 0, 1));
    layer->fLayerColor.SetValue(10, PF_ColorVector(1, 0.5f, 0.25f, 1));
    layer->fLayerColor.SetKeyInterp(0, INTERP_EASE, 0.1f, 0.5f);
    layer->fLayerColor.SetKeyInterp(10, INTERP_EASE, 0.1f, 0.5f);
    doc.AddLayer(layer);
    // Collected by hand because the shared helper returns floats, while the evaluated colour is a
    // byte structure.
    std::vector<rgb_color> live;
    for (int f = 1; f <= kBakedFrames; ++f) {
        doc.SetCurFrame(f, false, kMuteHonoured);
        live.push_back(layer->fLayerColor.value);
    }
    doc.BakeTimeline(kBakedFrames);
    for (int f = 1; f <= kBakedFrames; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(layer->fLayerColor.GetKeyInterpMode(f), INTERP_STEP);
        // The key holds a float colour. Converting it to bytes before comparing lets differences
        // too small for a byte pass.
        const rgb_color baked = layer->fLayerColor.GetValue(f).AsColorStruct();
        const rgb_color& want = live[size_t(f - 1)];
        EXPECT_TRUE(baked == want);
    }
}

TEST(ZavoDocBaking, AProceduralBoneAngleGetsStepKeysWithItsLiveValues)
{
    ZavoDoc doc;
    auto* rig = new BoneLayer;
    rig->SetName("rig");
    M_Bone* driver = AddTestBone(rig->fSkeleton, "driver", -1);
    driver->fLength = 1.0f;
    driver->fAnimAngle.SetValue(0, 0.0f);
    driver->fAnimAngle.SetValue(10, 1.0f);
    driver->fAnimAngle.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    M_Bone* follower = AddTestBone(rig->fSkeleton, "follower", -1);
    follower->fLength = 1.0f;
    follower->fAnimAngle.SetValue(0, 0.5f);
    // Index 0 is the driver. The follower's angle is its own key plus twice the driver's: at frame
    // 5 that is 0.5 + 2 * 0.5 = 1.5, although the follower has a single key.
    follower->fAngleControlParent = 0;
    follower->fAngleControlScale = 2.0f;
    doc.AddLayer(rig);
    const std::vector<float> live = LiveValues(doc, [&] { return follower->fAngle; });
    ASSERT_FLOAT_EQ(live[4], 0.5f + 2 * 0.5f);  // the control moves it; its own keys do not

    doc.BakeTimeline(kBakedFrames);
    ExpectStepKeys(follower->fAnimAngle, live);
    // The driver's linear keys reproduce its motion: they stay two keys.
    EXPECT_EQ(driver->fAnimAngle.CountKeys(), 2);
}

TEST(ZavoDocBaking, KeysLandInTheActionTheDocumentHasCurrent)
{
    ZavoDoc doc;
    TestLayer* layer = RotatingLayer(doc, Mode(INTERP_LINEAR));
    // Making the action current sends the keys set below into "wave"; the two linear keys made
    // before stay on the main timeline.
    layer->ActivatePose("wave", true);
    layer->fRotationZ.SetValue(6, 2.0f);
    layer->fRotationZ.SetKeyInterp(6, INTERP_EASE, 0.1f, 0.5f);
    layer->fRotationZ.SetValue(12, 0.0f);

    doc.SetCurrentDocAction("wave");
    // The range ends at 8, between the action's keys at 6 and 12. The eased stretch starts at 6,
    // so frames 6 to 8 must become step keys inside "wave".
    doc.BakeTimeline(8);
    AnimChannel* action = layer->fRotationZ.ActionAt(layer->fRotationZ.FindAction("wave"));
    ASSERT_NE(action, nullptr);
    for (int f = 6; f <= 8; ++f)
        EXPECT_EQ(action->GetKeyInterpMode(f), INTERP_STEP) << f;
    EXPECT_EQ(layer->fRotationZ.FindAction("_PF_Temp_Bake_"), -1);
    // The document and the layer both return to the main timeline before its keys are counted.
    doc.SetCurrentDocAction("");
    layer->ActivatePose(nullptr, true);
    EXPECT_EQ(layer->fRotationZ.CountKeys(), 2);  // the main timeline keeps its own keys
}
