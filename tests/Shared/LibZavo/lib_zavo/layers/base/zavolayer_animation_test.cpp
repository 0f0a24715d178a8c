/*
 * Tests how a layer's key frames and named actions are edited: clearing, adding, copying and
 * resetting keys, then inserting, renaming, reordering and deleting actions, with short checks of
 * user tags and channel info at the end. Each test builds its own objects, sets them up directly,
 * calls the layer's methods and reads the result back. Several tests count on a fresh channel
 * already holding a key at frame 0, so one SetValue at another frame gives two keys. Keys set
 * while an action is active belong to that action, so the tests switch back with a null name
 * before they use the main timeline.
 */
#include "zavolayer.h"

#include "bonelayer.h"
#include "layertestsupport.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

namespace {

// An action whose keys run from frame 1 to `last`.
void AddAction(ZavoLayer& layer, const char* name, int last, float value)
{
    // Passing true makes the action if the layer lacks it. The two keys then go into the action;
    // without the closing call with a null name, later SetValue calls would still write there.
    layer.ActivatePose(name, true);
    layer.fRotationZ.SetValue(1, 0.0f);
    layer.fRotationZ.SetValue(last, value);
    layer.ActivatePose(nullptr, false);
}

std::vector<int> KeyFrames(const AnimChannel& channel)
{
    // Frames come out in the channel's own index order, so one vector comparison checks the count,
    // the frames and their order together.
    std::vector<int> frames;
    for (int i = 0; i < channel.CountKeys(); ++i)
        frames.push_back(channel.GetKeyWhen(i));
    return frames;
}

std::vector<std::string> Actions(const ZavoLayer& layer)
{
    // The names are copied into strings, so the list does not depend on the layer's own storage.
    std::vector<std::string> names;
    for (int i = 0; i < layer.CountActions(); ++i)
        names.emplace_back(layer.ActionName(i));
    return names;
}

}  // namespace

TEST(ZavoLayerAnimation, ClearingAndDeletingLeaveSingleKeysAlone)
{
    TestLayer layer;
    layer.fBlur.SetValue(0, 0.5f);  // one key only
    for (int f : {0, 10, 20, 30})
        layer.fAlpha.SetValue(f, f / 100.0f);

    // With the third argument false the keys after frame 15 go: 0, 10, 20, 30 becomes 0, 10.
    layer.ClearAnimation(false, 15, false, false);
    EXPECT_EQ(KeyFrames(layer.fAlpha), (std::vector<int>{0, 10}));
    for (int f : {20, 30})
        layer.fAlpha.SetValue(f, f / 100.0f);
    // With true the other side goes, but the key at frame 0 stays: 0, 10, 20, 30 becomes 0, 20,
    // 30.
    layer.ClearAnimation(false, 15, true, false);
    EXPECT_EQ(KeyFrames(layer.fAlpha), (std::vector<int>{0, 20, 30}));
    EXPECT_EQ(KeyFrames(layer.fBlur), (std::vector<int>{0}));

    // The second key has to be there before key 0 is deleted, because a channel keeps its last
    // key. This leaves fBlur with one key away from frame 0, so the next call meets a single key
    // exactly at the frame it deletes.
    layer.fBlur.SetValue(20, 0.7f);
    layer.fBlur.DeleteKey(0);
    ASSERT_EQ(KeyFrames(layer.fBlur), (std::vector<int>{20}));
    layer.DeleteKeysAtFrame(false, 20);
    EXPECT_EQ(KeyFrames(layer.fBlur), (std::vector<int>{20}));  // a single key stays
    EXPECT_EQ(KeyFrames(layer.fAlpha), (std::vector<int>{0, 30}));
}

// The last argument of ClearAnimation decides about channels that still follow the referenced
// layer. With true, fAlpha keeps its keys at 0, 10 and 20; with false it is cut to the one at 0.
// fBlur is not marked as following and is cut in both cases.
TEST(ZavoLayerAnimation, ClearingAReferencedLayerKeepsFollowersOnlyForTheDocument)
{
    for (const bool keep : {true, false}) {
        TestLayer layer;
        ZavoLayerRef ref;
        ref.fSameDoc = true;
        ref.fLayerUUID = "SOURCE";
        layer.SetLayerRefInfo(ref);
        for (int f : {0, 10, 20}) {
            layer.fAlpha.SetValue(f, 1.0f);
            layer.fBlur.SetValue(f, 0.1f);
        }
        layer.fAlpha.SetRefClean(true);  // still follows the source
        layer.ClearAnimation(false, 5, false, keep);
        EXPECT_EQ(layer.fAlpha.CountKeys(), keep ? 3 : 1) << keep;
        EXPECT_EQ(layer.fBlur.CountKeys(), 1) << keep;
    }
}

// AddKey at frame 5 adds a translation key even though that channel holds a single key. fBlur,
// also with one key, gets a second only when animatedOnly is false, while fAlpha is already
// animated and goes from two keys to three in both cases.
TEST(ZavoLayerAnimation, AddKeyKeysTransformsAlwaysAndOthersByAnimation)
{
    struct Case {
        bool animatedOnly;
        int translationKeys, blurKeys, alphaKeys;
    };
    for (const Case& c : {Case{true, 2, 1, 3}, Case{false, 2, 2, 3}}) {
        TestLayer layer;
        layer.fAlpha.SetValue(10, 0.5f);  // keys at 0 and 10
        // The only key is not removed, so translation starts with one key and must end with two.
        layer.fTranslation.DeleteKey(0);
        layer.AddKey(5, false, c.animatedOnly);
        EXPECT_EQ(layer.fTranslation.CountKeys(), c.translationKeys) << c.animatedOnly;
        EXPECT_EQ(layer.fBlur.CountKeys(), c.blurKeys) << c.animatedOnly;
        EXPECT_EQ(layer.fAlpha.CountKeys(), c.alphaKeys) << c.animatedOnly;
        // Halfway between 1.0 at frame 0 and 0.5 at frame 10: the new key takes the value already
        // shown there, so adding it does not change the curve at that frame.
        EXPECT_FLOAT_EQ(layer.fAlpha.GetValue(5), 0.75f);
    }
}

// Timing offsets add up down the tree. For the child, 2 + 3 = 5, so copying frame 10 to 20 reads
// its layer frame 15 and writes 25. The true argument takes the children along.
TEST(ZavoLayerAnimation, CopyFrameShiftsByTheTimingOffsetAndQuantisesColours)
{
    GroupLayer group;
    auto* layer = new TestLayer;
    group.AddLayer(layer);
    group.fTimingOffset = 2;
    layer->fTimingOffset = 3;
    layer->fRotationZ.SetValue(15, 4.0f);
    layer->fLayerColor.SetValue(15, PF_ColorVector{0.5f, 0.5f, 0.5f, 1.0f});
    group.CopyFrame(10, 20, true);
    EXPECT_TRUE(layer->fRotationZ.HasKey(25));
    EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(25), 4.0f);
    const PF_ColorVector c = layer->fLayerColor.GetValue(25);
    // Colours pass through 8 bits: 0.5 * 255 = 127.5, which rounds to 128, so the copy is 128/255
    // and not exactly 0.5.
    EXPECT_FLOAT_EQ(c.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    // The group itself has offset 2 only: its key lands at layer frame 22.
    EXPECT_TRUE(group.fRotationZ.HasKey(22));
}

TEST(ZavoLayerAnimation, CopyFrameFromLayerCopiesSharedRowsWithTheirInterpolation)
{
    TestLayer source;
    GroupLayer target;  // a different class with the same common rows
    source.fRotationZ.SetValue(0, 0.0f);
    source.fRotationZ.SetValue(8, 2.0f);
    source.fRotationZ.SetKeyInterp(8, 3, 0.1f, 0.5f);
    source.fBlur.SetValue(0, 0.2f);  // one key: not copied
    source.fAlpha.SetValue(0, 1.0f);
    source.fAlpha.SetValue(10, 0.0f);
    source.fTimingOffset = 2;
    // The source's offset of 2 turns frame 6 into its layer frame 8. The target has no offset, so
    // its keys land at 30.
    target.CopyFrameFromLayer(6, 30, false, &source);
    EXPECT_FLOAT_EQ(target.fRotationZ.GetValue(30), 2.0f);
    // Rotation has a real key at source frame 8, so its interpolation mode comes along. fAlpha has
    // none there and gets the interpolated value with the default mode.
    EXPECT_EQ(target.fRotationZ.GetKeyInterpMode(30), 3);
    EXPECT_FALSE(target.fBlur.HasKey(30));
    ASSERT_TRUE(target.fAlpha.HasKey(30));
    EXPECT_FLOAT_EQ(target.fAlpha.GetValue(30), source.fAlpha.GetValue(8));  // between the source's keys
    EXPECT_EQ(target.fAlpha.GetKeyInterpMode(30), ZavoGlobals::DefaultInterp);
}

TEST(ZavoLayerAnimation, DeleteFrameAsksEverySingleKeyChannel)
{
    TestLayer layer;
    // After the next line fBlur's only key is the one at frame 7, the frame to be deleted.
    layer.fBlur.SetValue(7, 0.5f);
    layer.fBlur.DeleteKey(0);
    layer.fAlpha.SetValue(7, 0.5f);
    layer.DeleteFrame(7, false);
    EXPECT_FALSE(layer.fAlpha.HasKey(7));
    EXPECT_EQ(layer.fBlur.CountKeys(), 1);  // the channel decides to keep its last key
}

TEST(ZavoLayerAnimation, ResetAndUnmute)
{
    TestLayer layer;
    layer.fAlpha.SetValue(0, 1.0f);
    layer.fAlpha.SetValue(10, 0.2f);
    layer.fBlur.SetValue(0, 0.3f);
    layer.fAlpha.Mute(true);
    layer.SetCurFrame(10, false, kMuteIgnored);
    layer.UnMuteAllChannels(false, false);
    EXPECT_FALSE(layer.fAlpha.IsMuted());
    // Resetting brings back the value of frame 0 over the whole timeline: fAlpha reads 1.0 at
    // frame 10 instead of 0.2, and the unanimated fBlur keeps its 0.3.
    layer.ResetAnimation(false, true);
    EXPECT_FLOAT_EQ(layer.fAlpha.GetValue(10), 1.0f);
    EXPECT_FLOAT_EQ(layer.fBlur.GetValue(10), 0.3f);
}

TEST(ZavoLayerAnimation, ActionsAreInsertedRenamedDeletedAndMeasured)
{
    GroupLayer group;
    auto* child = new TestLayer;
    group.AddLayer(child);
    AddAction(*child, "walk", 12, 3.0f);
    ASSERT_EQ(group.CountActions(), 0);

    // The group lacks "walk": renaming stops there, deleting goes on to the children.
    group.RenamePose("walk", "run");
    EXPECT_EQ(Actions(*child), (std::vector<std::string>{"walk"}));
    // A group without the action itself reports the duration found in its children, and 0 when
    // nobody has it.
    EXPECT_EQ(group.PoseDuration("walk"), 12);
    EXPECT_EQ(group.PoseDuration("nothing"), 0);

    child->RenamePose("walk", "run");
    EXPECT_EQ(Actions(*child), (std::vector<std::string>{"run"}));
    EXPECT_EQ(child->fRotationZ.FindAction("run"), 0);
    EXPECT_EQ(child->PoseDuration("run"), 12);

    child->InsertPose("run", 20, false);
    // Frame 1 of the action lands on the insertion frame, so its key at 12 lands on 20 + 12 - 1 =
    // 31.
    EXPECT_FLOAT_EQ(child->fRotationZ.GetValue(31), 3.0f);
    child->ActivatePose("run", false);
    const int keys = child->fRotationZ.CountKeys();
    child->InsertPose("run", 40, false);  // an action is not inserted into itself
    EXPECT_EQ(child->fRotationZ.CountKeys(), keys);

    group.DeletePose("run");
    EXPECT_TRUE(Actions(*child).empty());
    EXPECT_EQ(child->fRotationZ.FindAction("run"), -1);
    // Deleting the active action also clears the layer's current action name, so it does not go on
    // naming something that is gone.
    EXPECT_TRUE(child->fCurrentAction.IsEmpty());
}

// The named action is placed right after the second one; a null or empty second name means the
// front. An unknown name, or an action placed after itself, changes nothing. Pose values travel
// with their actions: moving "a" after "c" turns 1, 2, 3, 4 into 2, 3, 1, 4.
TEST(ZavoLayerAnimation, ReorderMovesActionsAndTheirPoseValues)
{
    struct Case {
        const char* name;
        const char* after;
        std::vector<std::string> order;
        std::vector<int> poses;
    };
    const Case cases[] = {
        {"c", nullptr, {"c", "a", "b", "d"}, {3, 1, 2, 4}},
        {"c", "", {"c", "a", "b", "d"}, {3, 1, 2, 4}},
        {"a", "c", {"b", "c", "a", "d"}, {2, 3, 1, 4}},
        {"d", "a", {"a", "d", "b", "c"}, {1, 4, 2, 3}},
        {"x", "a", {"a", "b", "c", "d"}, {1, 2, 3, 4}},
        {"b", "b", {"a", "b", "c", "d"}, {1, 2, 3, 4}},
        {"d", "d", {"a", "b", "c", "d"}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TestLayer layer;
        int pose = 1;
        for (const char* name : {"a", "b", "c", "d"}) {
            layer.ActivatePose(name, true);
            layer.fActionPoses[pose - 1] = pose;
            ++pose;
        }
        layer.ActivatePose(nullptr, false);
        layer.ReorderPose(c.name, c.after);
        EXPECT_EQ(Actions(layer), c.order) << c.name << " after " << (c.after ? c.after : "null");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(layer.ActionPose(i), c.poses[i]) << c.name;
    }
}

// Only the first kMaxActionPoses actions have a pose key; one moved across
// that bound takes its key (or its lack of one) along.
TEST(ZavoLayerAnimation, ReorderAcrossThePoseKeyLimitKeepsEachActionsKey)
{
    // Indices 0 to last make kMaxActionPoses + 2 actions, so the final two have no pose key.
    // Moving the last to the front puts a 0 in slot 0 and shifts the others up by one; moving the
    // first to the end pulls a keyless action into the last slot, which must then read 0.
    const int last = ZavoLayer::kMaxActionPoses + 1;
    const struct {
        int moved, after;  // action indices; -1 is the front
        int keyOfFirst, keyOfSecond, keyOfLastPoseSlot;
    } cases[] = {
        {last, -1, 0, 'a', 'a' + (ZavoLayer::kMaxActionPoses - 2) % 26},
        {0, last, 'a' + 1, 'a' + 2, 0},
    };
    for (const auto& c : cases) {
        TestLayer layer;
        std::vector<std::string> names;
        for (int i = 0; i <= last; ++i) {
            names.push_back("act" + std::to_string(i));
            layer.ActivatePose(names.back().c_str(), true);
            if (i < ZavoLayer::kMaxActionPoses)
                layer.fActionPoses[static_cast<size_t>(i)] = 'a' + i % 26;
        }
        layer.ActivatePose(nullptr, false);
        layer.ReorderPose(names[static_cast<size_t>(c.moved)].c_str(),
                          c.after < 0 ? nullptr : names[static_cast<size_t>(c.after)].c_str());
        SCOPED_TRACE(testing::Message() << "moved " << c.moved);
        EXPECT_EQ(layer.ActionPose(0), c.keyOfFirst);
        EXPECT_EQ(layer.ActionPose(1), c.keyOfSecond);
        EXPECT_EQ(layer.ActionPose(ZavoLayer::kMaxActionPoses - 1), c.keyOfLastPoseSlot);
    }
}

// An action counts as a smart bone action when its name is that of a bone, with or without a
// number after it. "Arm 2" matches the bone "Arm", but "Leg 2" has no bone, although the action
// exists. The child looks in the skeleton of the bone layer above it, and the bone layer in its
// own.
TEST(ZavoLayerAnimation, SmartBoneActionsFollowTheControllingSkeleton)
{
    BoneLayer bones;
    AddTestBone(bones.fSkeleton, "Arm", -1);
    auto* child = new TestLayer;
    bones.AddLayer(child);
    for (const char* name : {"Arm", "Arm 2", "Wave", "Leg 2"})
        AddAction(*child, name, 5, 1.0f);
    AddAction(bones, "Arm 2", 5, 1.0f);
    EXPECT_TRUE(child->IsSmartBonePose("Arm"));
    EXPECT_TRUE(child->IsSmartBonePose("Arm 2"));
    EXPECT_FALSE(child->IsSmartBonePose("Wave"));
    EXPECT_FALSE(child->IsSmartBonePose("Leg 2"));
    EXPECT_FALSE(child->IsSmartBonePose("Unknown"));
    EXPECT_FALSE(child->IsSmartBonePose(""));
    EXPECT_TRUE(bones.IsSmartBonePose("Arm 2"));
}

TEST(ZavoLayerAnimation, UserTagsAreTrimmed)
{
    TestLayer layer;
    // Only the ends are trimmed; the space after the comma stays. Null gives an empty string.
    layer.SetUserTags(" \t hero, walk \n");
    EXPECT_STREQ(layer.UserTags(), "hero, walk");
    layer.SetUserTags(nullptr);
    EXPECT_STREQ(layer.UserTags(), "");
}

TEST(ZavoLayerAnimation, InitChannelInfoResetsToTheDefaults)
{
    // The fields start away from their defaults, so the checks on the names, the count and
    // clickEditable cannot pass unless the call writes them.
    ZavoLayerChannel info;
    info.name = "Something";
    info.groupName = "Group";
    info.subChannelCount = 7;
    info.clickEditable = false;
    info.separableDimensions = true;
    ZavoLayer::InitChannelInfo(&info);
    EXPECT_STREQ(info.name.Buffer(), "");
    EXPECT_STREQ(info.groupName.Buffer(), "");
    EXPECT_EQ(info.subChannelCount, 1);
    EXPECT_TRUE(info.clickEditable);
    EXPECT_TRUE(info.separableDimensions);
}
