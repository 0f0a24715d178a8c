/*
 * Tests a bone layer from saving and loading through frame evaluation to channel rows and export.
 * The helpers turn a layer into text and back, so that a second save can be compared with the
 * first, and TwoBoneLayer supplies the arm most tests pose. Setting a frame is what moves values
 * from the channels into the bones, so a test keys its channels, sets the frame and then reads
 * angles or matrices. Bone dynamics, and the keys added for IK locks, depend on process-wide
 * switches in ZavoGlobals; tests that turn one on turn it off again for those that follow.
 * Dynamics also carry state from frame to frame, so the order in which frames are visited is part
 * of those tests.
 */
#include "bonelayer.h"

#include "layertestsupport.h"
#include "pf_memstream.h"
#include "svgtext.h"
#include "zavodocwriter.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string SaveJSON(ZavoLayer& layer)
{
    ZavoDocWriter writer(false);
    layer.Save(writer, nullptr);
    return writer.text();
}

std::string SaveLegacy(ZavoLayer& layer, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(1024);
    // The version has to be on the stream before Save runs, as the layer gets it from nowhere else
    // here.
    stream.fVersion = version;
    layer.Save(&stream);
    // Copies the bytes by their count before the stream goes out of scope, so the text needs no
    // terminating zero.
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

bool LoadLegacy(ZavoLayer& layer, const std::string& text, int version, PF_String* error = nullptr)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    const bool ok = layer.Load(&stream);
    // The stream is local, so its error is copied out before returning, after a successful load as
    // well as a failed one.
    if (error)
        *error = stream.fError;
    return ok;
}

// Two bones, the second a child of the first, with an animated angle.
BoneLayer* TwoBoneLayer()
{
    // Returns a layer the caller must own or add to a document. Both bones are 1 long and the
    // lower one starts at the upper one's tip, so at frame 0 the arm lies along x from 0 to 2, and
    // at frame 10 the lower bone has turned by 1 radian.
    auto* layer = new BoneLayer;
    layer->fName = "arm";
    M_Bone* upper = AddTestBone(layer->fSkeleton, "upper", -1);
    upper->fLength = 1.0f;
    M_Bone* lower = AddTestBone(layer->fSkeleton, "lower", 0);
    lower->fLength = 1.0f;
    lower->fAnimPos.SetValue(0, PF_Vector2(1.0f, 0.0f));
    lower->fAnimAngle.SetValue(10, 1.0f);
    return layer;
}

// ---- Class and storage ----

TEST(BoneLayerStorage, NewLayersHaveTheirDefaults)
{
    BoneLayer layer;
    EXPECT_EQ(layer.fSkeleton.CountBones(), 0);
    EXPECT_FLOAT_EQ(layer.fWindDirection.GetValue(0), 0.0f);
    EXPECT_FLOAT_EQ(layer.fWindStrength.GetValue(0), 100.0f);
    EXPECT_FLOAT_EQ(layer.fWindTurbulentAmplitude.GetValue(0), 0.8f);
    EXPECT_FLOAT_EQ(layer.fWindTurbulentFrequency.GetValue(0), 2.0f);
    EXPECT_TRUE(layer.fGrandpaBone);
    // A new layer has no iteration count until a frame is set. Without a document that then gives
    // 16, as a later test checks.
    EXPECT_EQ(layer.fIKIterations, -1);
    EXPECT_NE(layer.fQualityFlags & LDQ_WIREFRAME, 0);
    EXPECT_EQ(layer.LayerType(), 4);
    EXPECT_STREQ(layer.ClassName(), "BoneLayer");
    // The layer must answer to its own name and to those of its base classes. The match is
    // case-sensitive, and a class beside it in the tree or a null name gives false.
    const std::pair<const char*, bool> classes[] = {{"BoneLayer", true}, {"GroupLayer", true}, {"ZavoLayer", true},
                                                    {"PF_Object", true}, {"SwitchLayer", false}, {"bonelayer", false}};
    for (const auto& [name, expected] : classes)
        EXPECT_EQ(layer.IsSubClassOf(name), expected) << name;
    EXPECT_FALSE(layer.IsSubClassOf(nullptr));
}

TEST(BoneLayerStorage, ACopyHasTheSkeletonAndWindButNoGroupPhysics)
{
    std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
    layer->fEnablePhysics.SetValue(5, true);
    layer->fWindStrength.SetValue(7, 3.0f);
    layer->fGrandpaBone = false;
    std::unique_ptr<ZavoLayer> copy(layer->Clone());
    auto* bones = static_cast<BoneLayer*>(copy.get());
    ASSERT_EQ(bones->fSkeleton.CountBones(), 2);
    EXPECT_STREQ(bones->fSkeleton.Bone(1)->Name().Buffer(), "lower");
    EXPECT_FLOAT_EQ(bones->fWindStrength.GetValue(7), 3.0f);
    EXPECT_FALSE(bones->fGrandpaBone);
    // The original has a physics key at 5 and the copy keeps just the one default key, which is
    // off.
    EXPECT_EQ(bones->fEnablePhysics.CountKeys(), 1);
    EXPECT_FALSE(bones->fEnablePhysics.GetValue(5));
    EXPECT_EQ(bones->CurFrame(), 0);
}

TEST(BoneLayerStorage, JSONKeysComeInOrderAndRoundTrip)
{
    std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
    layer->AddLayer(new GroupLayer);
    const std::string json = SaveJSON(*layer);
    size_t last = 0;
    for (const char* key : {"\"type\":\"BoneLayer\"", "\"expanded\"", "\"group_mask\"", "\"depth_sort\"",
                            "\"distance_sort\"", "\"layer_ordering\"", "\"skeleton\"", "\"grandpa_bone\"",
                            "\"wind\"", "\"direction\"", "\"strength\"", "\"turbulence_amplitude\"",
                            "\"turbulence_frequency\"", "\"layers\""}) {
        // The search starts where the previous key was found, so a key that stands too early in
        // the text is not found and fails the test.
        const size_t at = json.find(key, last);
        ASSERT_NE(at, std::string::npos) << key;
        last = at;
    }
    const std::string own = json.substr(0, json.find("\"layers\""));  // the child group writes its own
    for (const char* absent : {"enable_physics", "gravity", "use_baked_physics", "modification_date", "camera_"})
        EXPECT_EQ(own.find(absent), std::string::npos) << absent;

    BoneLayer loaded;
    ASSERT_TRUE(LoadLayerJSON(loaded, json));
    EXPECT_EQ(loaded.fSkeleton.CountBones(), 2);
    EXPECT_EQ(loaded.CountLayers(), 1);
    // Saving the loaded layer again compares everything in the text at once, including fields the
    // checks above leave out.
    EXPECT_EQ(SaveJSON(loaded), json);
}

TEST(BoneLayerStorage, JSONWithoutOptionalKeysKeepsDefaultsAndLoadsWithPhysicsOff)
{
    GroupLayer group;
    group.fEnablePhysics.SetValue(0, true);
    std::string json = SaveJSON(group);
    // Renaming the type makes a bone layer's text that lacks the skeleton, the grandpa setting and
    // the wind. The 12 characters replaced are the ten of the name and its two quotes.
    json.replace(json.find("\"GroupLayer\""), 12, "\"BoneLayer\"");
    BoneLayer loaded;
    loaded.fGrandpaBone = true;
    ASSERT_TRUE(LoadLayerJSON(loaded, json));
    EXPECT_TRUE(loaded.fGrandpaBone);
    EXPECT_FLOAT_EQ(loaded.fWindStrength.GetValue(0), 100.0f);
    // The text does switch physics on at frame 0, and the loaded layer still ends with one key
    // that is off.
    EXPECT_FALSE(loaded.fEnablePhysics.GetValue(0));
    EXPECT_EQ(loaded.fEnablePhysics.CountKeys(), 1);
}

TEST(BoneLayerStorage, LegacyRoundTripKeepsGrandpaBonesInTheLayersOwnMetadata)
{
    for (bool grandpa : {false, true}) {
        SCOPED_TRACE(grandpa);
        std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
        layer->fGrandpaBone = grandpa;
        layer->fWindDirection.SetValue(3, 0.5f);
        layer->AddLayer(new GroupLayer);
        const std::string text = SaveLegacy(*layer, 60);
        // The setting travels in the metadata block of the text, but saving must not leave the key
        // behind in the layer itself. Loading takes it out again too, so the metadata holds the
        // same entries before and after.
        EXPECT_FALSE(layer->fMetadata.HasKey("PF_GrandpaBones"));
        EXPECT_NE(text.find("### bone layer values"), std::string::npos);
        // The bone layer's own block has no physics switch (its child group's has).
        EXPECT_EQ(text.substr(0, text.find("### sub-layers")).find("enable_physics"), std::string::npos);
        BoneLayer loaded;
        PF_String error;
        ASSERT_TRUE(LoadLegacy(loaded, text, 60, &error)) << error.Buffer();
        EXPECT_EQ(loaded.fGrandpaBone, grandpa);
        EXPECT_FALSE(loaded.fMetadata.HasKey("PF_GrandpaBones"));
        ASSERT_EQ(loaded.fSkeleton.CountBones(), 2);
        EXPECT_EQ(loaded.fSkeleton.Bone(1)->fParent, 0);
        EXPECT_FLOAT_EQ(loaded.fWindDirection.GetValue(3), 0.5f);
        EXPECT_EQ(loaded.CountLayers(), 1);
        EXPECT_EQ(SaveLegacy(loaded, 60), text);
    }
}

TEST(BoneLayerStorage, LegacyGatesAndErrors)
{
    // Without a metadata block the bones reach nested layers; an old plain
    // physics switch is read and then cleared.
    BoneLayer plain;
    // Set to false first, so the true found after loading must come from the load and not from the
    // default.
    plain.fGrandpaBone = false;
    ASSERT_TRUE(LoadLegacy(plain, "{\n\tenable_physics true\n\texpanded true\n}\n", 22));
    EXPECT_TRUE(plain.fGrandpaBone);
    EXPECT_TRUE(plain.fExpanded);
    EXPECT_FALSE(plain.fEnablePhysics.GetValue(0));

    // Each text breaks at one keyword. Numbers such as 218 belong to the message itself, since
    // these texts are three lines long, whereas the 2 after frobnicate is its line in the text.
    const std::pair<const char*, const char*> failures[] = {
        {"{\n\texpanded maybe\n}\n", "lib_zavo/bonelayer, line 218."},
        {"{\n\tgroup_mask x\n}\n", "lib_zavo/bonelayer, line 219."},
        {"{\n\tlayer_type x\n}\n", "lib_zavo/bonelayer, line 245."},
        {"{\n\tgravity 1 x\n}\n", "lib_zavo/bonelayer, line 240."},
        {"{\n\tname \"b\"\n\tskeleton\n\t{\n\t\tbogus\n}\n", "at line 4"},
        {"{\n\tfrobnicate 3\n}\n", "Unknown keyword: frobnicate at line 2"},
    };
    for (const auto& [text, message] : failures) {
        SCOPED_TRACE(text);
        BoneLayer layer;
        PF_String error;
        EXPECT_FALSE(LoadLegacy(layer, text, 60, &error));
        EXPECT_NE(std::string(error.Buffer()).find(message), std::string::npos) << error.Buffer();
    }
}

TEST(BoneLayerStorage, MediaDescriptorsWrapTheGroupBranch)
{
    BoneLayer layer;
    layer.fName = "rig";
    std::vector<PF_Message> list;
    layer.GatherMediaFileDescriptors(&list);
    // The starts and ends nest like brackets, with the bone layer's own type 4 outermost, so a
    // reader of the list can match each end to its start.
    const std::pair<const char*, int> expected[] = {{"LStart", 4}, {"LStart", 3}, {"LStart", 0},
                                                    {"LEnd", 0},   {"LEnd", 3},   {"LEnd", 4}};
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        PF_String node, name;
        int type = -1;
        ASSERT_TRUE(list[i].Get("NodeType", &node));
        ASSERT_TRUE(list[i].Get("LayerType", &type));
        ASSERT_TRUE(list[i].Get("BranchName", &name));
        EXPECT_STREQ(node.Buffer(), expected[i].first);
        EXPECT_EQ(type, expected[i].second);
        EXPECT_STREQ(name.Buffer(), "rig");
    }
    // A null list is accepted and ignored. The check is that the call returns.
    layer.GatherMediaFileDescriptors(nullptr);
}

// ---- Frame evaluation ----

// A document holding one bone layer whose swinging bone has dynamics: its base
// moves right from frame 0 to frame 60, so its tip lags behind.
struct DynamicsRig {
    DynamicsRig()
    {
        // The switch is global, and the destructor clears it. With two rigs in one test, the first
        // to be destroyed also ends dynamics for the other.
        ZavoGlobals::EnableBoneDynamics = true;
        layer = new BoneLayer;
        M_Bone* bone = AddTestBone(layer->fSkeleton, "tail", -1);
        bone->fLength = 1.0f;
        // An angle of -π/2 makes the tail hang straight down. This is its only angle key, so a
        // different angle later on comes from the dynamics.
        bone->fAnimAngle.SetValue(0, -1.5707964f);
        bone->fAnimPos.SetValue(60, PF_Vector2(6.0f, 0.0f));
        bone->fBoneDynamics.SetValue(0, true);
        doc.AddLayer(layer);
        doc.SetCurFrame(0, false, kMuteHonoured);
    }
    ~DynamicsRig() { ZavoGlobals::EnableBoneDynamics = false; }
    void Go(int frame) { doc.SetCurFrame(frame, false, kMuteHonoured); }
    float Angle() const { return layer->fSkeleton.Bone(0)->fAngle; }

    ZavoDoc doc;
    BoneLayer* layer;
};

TEST(BoneLayerFrame, DynamicsCatchUpStepBackAndJumpBack)
{
    DynamicsRig rig;
    rig.Go(10);
    // Reset after the walk to frame 10, so that the jump to 40 is counted alone: 40 - 10 = 30
    // steps.
    rig.layer->fDynamicsStepCount = 0;
    rig.Go(40);
    EXPECT_EQ(rig.layer->fDynamicsStepCount, 30);
    EXPECT_EQ(rig.layer->CurFrame(), 40);
    const float animated40 = rig.layer->fSkeleton.Bone(0)->fAnimAngle.GetValue(40);
    EXPECT_GT(std::fabs(rig.Angle() - animated40), 1e-3f);  // the tip lags

    // The same document evaluated only up to 39 shows what stepping back restores.
    DynamicsRig reference;
    reference.Go(10);
    reference.Go(39);
    rig.Go(39);
    // Going back by one frame takes no step. The angle must equal the reference exactly, without a
    // tolerance, because the state of frame 39 is restored rather than computed anew.
    EXPECT_EQ(rig.layer->fDynamicsStepCount, 30);
    EXPECT_EQ(rig.Angle(), reference.Angle());

    // A jump back of 19 frames is too far to restore, so the dynamics are dropped and the bone
    // shows its animated angle, again without a step.
    rig.Go(20);
    EXPECT_EQ(rig.layer->fDynamicsStepCount, 30);
    EXPECT_FLOAT_EQ(rig.Angle(), rig.layer->fSkeleton.Bone(0)->fAnimAngle.GetValue(20));

    // Forward by one: one step.
    rig.Go(21);
    EXPECT_EQ(rig.layer->fDynamicsStepCount, 31);
}

// Every frame the window reaches is caught up with frame by frame; farther
// ahead the dynamics start over 1,000 frames before the frame.
TEST(BoneLayerFrame, DynamicsFarAheadStartOverShortlyBeforeTheFrame)
{
    constexpr int kLongestWalk = 1000000;
    constexpr int kSettle = 1000;
    // From frame 10 a distance of 1,000,001 is still walked in full, while 1,000,002 starts over.
    // The count kSettle + 1 is the number of frames from to - 1000 up to to, both included. The
    // rows at INT_MAX guard the arithmetic at the end of the range, where adding even one frame
    // would overflow an int.
    const struct {
        const char* name;
        int from;
        int to;
        int steps;
    } kCases[] = {
        {"the farthest frame caught up with", 10, 10 + kLongestWalk + 1, kLongestWalk + 1},
        {"just past it", 10, 10 + kLongestWalk + 2, kSettle + 1},
        {"the last int frame", 10, INT_MAX, kSettle + 1},
        {"one frame on at the end", INT_MAX - 1, INT_MAX, 1},
        {"the last int frame again", INT_MAX, INT_MAX, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DynamicsRig rig;
        // Reaching the start frame can take many steps of its own, so the counter is cleared
        // afterwards.
        rig.Go(c.from);
        rig.layer->fDynamicsStepCount = 0;
        rig.Go(c.to);
        EXPECT_EQ(rig.layer->fDynamicsStepCount, c.steps);
        EXPECT_EQ(rig.layer->CurFrame(), c.to);
        // Long after its base stopped at frame 60 the tail hangs at rest.
        EXPECT_NEAR(rig.Angle(), -1.5707964f, 1e-3f);
    }
}

TEST(BoneLayerFrame, WithoutADocumentThereIsNoDynamicsAndSixteenIterations)
{
    ZavoGlobals::EnableBoneDynamics = true;
    std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
    layer->fSkeleton.Bone(1)->fBoneDynamics.SetValue(0, true);
    layer->SetCurFrame(30, false, kMuteHonoured);
    ZavoGlobals::EnableBoneDynamics = false;
    EXPECT_EQ(layer->fDynamicsStepCount, 0);
    EXPECT_EQ(layer->fIKIterations, 16);
    // Frame 30 lies past the last key at 10, so the bone holds that key's angle of 1, untouched by
    // dynamics although both switches are on.
    EXPECT_FLOAT_EQ(layer->fSkeleton.Bone(1)->fAngle, 1.0f);
}

// A parent key that is not a number (from a script or a blend) leaves the
// bone without a parent at that frame, as such a key read from a file does,
// instead of hanging it under bone 0.
TEST(BoneLayerFrame, AParentKeyThatIsNoNumberNamesNoParent)
{
    // Converting a NaN or an infinity to int is undefined in C++, so a key like these has to be
    // caught before it becomes a bone index.
    for (const float key : {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY}) {
        SCOPED_TRACE(key);
        std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
        // Gives the key of 2 at frame 5 a real bone to name. That frame is checked first and shows
        // that parent keys work before the bad one is reached.
        AddTestBone(layer->fSkeleton, "other", -1);
        M_Bone* lower = layer->fSkeleton.Bone(1);
        lower->fAnimParent.SetValue(0, 0.0f);
        lower->fAnimParent.SetValue(5, 2.0f);
        lower->fAnimParent.SetValue(7, key);
        layer->SetCurFrame(5, false, kMuteHonoured);
        EXPECT_EQ(lower->fParent, 2);
        // Asks for the parent at frame 7 while the layer stands at 5, so the look-up by frame must
        // reject the key as well as the evaluation does.
        EXPECT_EQ(layer->fSkeleton.ParentAtFrame(lower, 7), -1);
        layer->SetCurFrame(7, false, kMuteHonoured);
        EXPECT_EQ(lower->fParent, -1);
    }
}

TEST(BoneLayerFrame, TargetsApplyFromFrameOneUnlessTheActionNamesTheBone)
{
    // The lower bone reaches for a third, free bone above the chain.
    struct Case {
        int frame;
        const char* action;
        bool reaches;
    };
    // The target has no effect at frame 0. At frame 1 it is also held off by an action named after
    // the bone, or after its parent with a 2 behind the name, while a 3 behind the name does not
    // count as naming the bone.
    const Case cases[] = {{0, "", false}, {1, "", true}, {1, "lower", false}, {1, "upper 2", false},
                          {1, "lower 3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " " + c.action);
        std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
        layer->fSkeleton.Bone(1)->fAnimAngle.Clear(0);
        M_Bone* goal = AddTestBone(layer->fSkeleton, "goal", -1);
        // The goal is within reach: the lower bone starts at (1, 0) and is 1 long, so a quarter
        // turn puts its tip on (1, 1).
        goal->fAnimPos.SetValue(0, PF_Vector2(1.0f, 1.0f));
        // The channel holds a bone index as a float, and 2 is the goal, the third bone added.
        layer->fSkeleton.Bone(1)->fTargetBone.SetValue(0, 2.0f);
        layer->fCurrentAction = c.action;
        layer->SetCurFrame(c.frame, false, kMuteHonoured);
        const M_Bone* lower = layer->fSkeleton.Bone(1);
        // In a bone's own space the base is the origin and the tip lies at its length along x. The
        // moved matrix takes it to the layer, where it can be compared with the goal.
        PF_Vector2 tip(lower->fLength, 0.0f);
        lower->fMovedMatrix.Transform(tip);
        const bool reached = std::hypot(tip.x - 1.0f, tip.y - 1.0f) < 1e-3f;
        EXPECT_EQ(reached, c.reaches) << tip.x << " " << tip.y;
    }
}

TEST(BoneLayerFrame, IKLocksKeyTheirChainAndHoldTheGlobalAngle)
{
    ZavoGlobals::AutoLockKeys = true;
    std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
    M_Bone* lower = layer->fSkeleton.Bone(1);
    lower->fIKLock.SetValue(5, true);
    // The lock lasts from frame 5 until it is keyed off at 8. Frame 5 is where it begins and where
    // its keys are expected.
    lower->fIKLock.SetValue(8, false);
    // The target is for the parent's tip. The upper bone is 1 long and starts at the origin, so it
    // must turn by a quarter to reach (0, 1).
    lower->fIKParentTarget.SetValue(0, PF_Vector2(0.0f, 1.0f));
    lower->fIKGlobalAngle.SetValue(0, 0.25f);
    layer->SetCurFrame(5, false, kMuteHonoured);
    EXPECT_TRUE(layer->fSkeleton.Bone(0)->fAnimAngle.EditedChannel()->FindKey(5) > 0);
    // The key at index 0 belongs to frame 0, so finding 5 at index 1 shows that the lock added a
    // key. On the lower bone it goes in between the existing keys at 0 and 10.
    EXPECT_EQ(layer->fSkeleton.Bone(0)->fAnimAngle.EditedChannel()->fWhen[1], 5);
    EXPECT_EQ(lower->fAnimAngle.EditedChannel()->fWhen[1], 5);
    // The parent's tip reaches the target and the locked bone keeps its world angle.
    PF_Vector2 base(0.0f, 0.0f), tip(1.0f, 0.0f), parentTip(1.0f, 0.0f);
    lower->fMovedMatrix.Transform(base);
    lower->fMovedMatrix.Transform(tip);
    layer->fSkeleton.Bone(0)->fMovedMatrix.Transform(parentTip);
    EXPECT_NEAR(parentTip.x, 0.0f, 1e-3f);
    EXPECT_NEAR(parentTip.y, 1.0f, 1e-3f);
    // The angle is measured from the moved base to the moved tip, so it includes the parent's
    // turn. The lower bone's own angle has to make up for that turn to keep 0.25.
    EXPECT_NEAR(std::atan2(tip.y - base.y, tip.x - base.x), 0.25f, 1e-4f);
    // Frame 0 applies no lock.
    layer->SetCurFrame(0, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(layer->fSkeleton.Bone(0)->fAngle, 0.0f);
    // Needed for the tests that follow, as the switch is global. The checks above don't return
    // early, so this line is reached even when one fails.
    ZavoGlobals::AutoLockKeys = false;
}

TEST(BoneLayerFrame, UpdateSkeletonFrameLeavesTheChannelsAlone)
{
    std::unique_ptr<BoneLayer> layer(TwoBoneLayer());
    layer->SetCurFrame(2, false, kMuteHonoured);
    const int channelFrame = layer->fSkeleton.Bone(1)->fAnimAngle.fCurFrame;
    const float channelValue = layer->fSkeleton.Bone(1)->fAnimAngle.value;
    // Poses the bones at frame 10 while the channels stay at frame 2. A caller can look at another
    // frame's pose without moving the animation's current frame or values.
    layer->UpdateSkeletonFrame(10);
    EXPECT_FLOAT_EQ(layer->fSkeleton.Bone(1)->fAngle, 1.0f);
    EXPECT_EQ(layer->fSkeleton.Bone(1)->fAnimAngle.fCurFrame, channelFrame);
    EXPECT_FLOAT_EQ(layer->fSkeleton.Bone(1)->fAnimAngle.value, channelValue);
}

TEST(BoneLayerFrame, ResetAllRiggingRestoresNestedControl)
{
    BoneLayer layer;
    layer.fGrandpaBone = false;
    layer.fParentBone = 3;
    layer.ResetAllRigging();
    EXPECT_TRUE(layer.fGrandpaBone);
    EXPECT_EQ(layer.fParentBone, -1);
}

// ---- Channels ----

int Subs(BoneLayer& layer, int index, bool visibleOnly)
{
    // A count of 0 means that the row exists at that index but has nothing to show.
    ZavoLayerChannel info;
    layer.GetChannelInfo(index, &info, visibleOnly);
    return info.subChannelCount;
}

TEST(BoneLayerChannels, AnEmptyLayerHasNoBoneRows)
{
    BoneLayer layer;
    EXPECT_EQ(layer.NumChannels(), 94);
    for (int i = 2; i <= 61; ++i) {
        // Row 13 counts bone groups rather than bones, and rows 26 and 28 have sub-channels
        // without any bone, as checked below, so these are left out of the empty rows.
        if (i == 13 || (i >= 26 && i <= 28))
            continue;
        EXPECT_EQ(Subs(layer, i, false), 0) << i;
        EXPECT_EQ(layer.Channel(i, 0, nullptr, false), nullptr) << i;
    }
    EXPECT_EQ(Subs(layer, 0, false), 1);
    EXPECT_EQ(Subs(layer, 26, false), 1);
    EXPECT_EQ(Subs(layer, 28, false), 2);
    EXPECT_EQ(layer.Channel(28, 1, nullptr, false), &layer.fWindTurbulentFrequency);
    EXPECT_EQ(layer.Channel(28, 0, nullptr, false), &layer.fWindTurbulentAmplitude);
}

TEST(BoneLayerChannels, HiddenBonesCountOnlyWithoutVisibleOnly)
{
    BoneLayer layer;
    for (const char* name : {"a", "b", "c"})
        AddTestBone(layer.fSkeleton, name, -1);
    layer.fSkeleton.Bone(2)->fHidden = true;
    EXPECT_EQ(Subs(layer, 3, false), 3);
    EXPECT_EQ(Subs(layer, 3, true), 2);
    // With bone 2 hidden, the visible listing ends after sub-channels 0 and 1, and asking past its
    // end gives null.
    EXPECT_EQ(layer.Channel(3, 2, nullptr, true), nullptr);
    EXPECT_EQ(layer.Channel(3, 2, nullptr, false), &layer.fSkeleton.Bone(2)->fAnimAngle);
    EXPECT_EQ(Subs(layer, 8, false), 9);
    // Row 8 has three sub-channels per bone. Sub-channel 4 is bone 4 / 3 = 1 with remainder 1,
    // which is the parent target.
    EXPECT_EQ(layer.Channel(8, 4, nullptr, false), &layer.fSkeleton.Bone(1)->fIKParentTarget);
    // Selected rows list the selected bones only.
    layer.fSkeleton.Bone(1)->fSelected = true;
    EXPECT_EQ(Subs(layer, 15, false), 1);
    EXPECT_EQ(layer.Channel(16, 0, nullptr, false), &layer.fSkeleton.Bone(1)->fAnimPos);
}

// A walk over every channel asks each bone row for every bone in turn; the rows
// that list all bones find them without testing each one, and must still give
// the bones the visibility-aware listing gives while every bone is visible,
// past an emptied slot too.
TEST(BoneLayerChannels, EveryBoneRowGivesTheBonesOfTheVisibleListingPastAnEmptySlot)
{
    BoneLayer layer;
    for (const char* name : {"a", "b", "c", "d"})
        AddTestBone(layer.fSkeleton, name, -1);
    // With the second argument set, the bone goes but its slot stays: the count is still 4 and
    // Bone(1) is null. Code that goes through the bones by index has to allow for that.
    layer.fSkeleton.DeleteBone(1, 1);
    ASSERT_EQ(layer.fSkeleton.CountBones(), 4);
    ASSERT_EQ(layer.fSkeleton.Bone(1), nullptr);
    const struct {
        // A row's index and how many sub-channels it has for each bone. The expected counts are
        // multiples of three, the number of bones left.
        int row;
        int perBone;
    } rows[] = {{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 3}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        ASSERT_EQ(Subs(layer, r.row, false), 3 * r.perBone);
        // Runs one past the last sub-channel on purpose, so that both look-ups must also agree on
        // null at the end.
        for (int sub = 0; sub <= 3 * r.perBone; ++sub)
            EXPECT_EQ(layer.Channel(r.row, sub, nullptr, false), layer.Channel(r.row, sub, nullptr, true)) << sub;
    }
    EXPECT_EQ(layer.Channel(3, 0, nullptr, false), &layer.fSkeleton.Bone(0)->fAnimAngle);
    EXPECT_EQ(layer.Channel(3, 1, nullptr, false), &layer.fSkeleton.Bone(2)->fAnimAngle);
    // Sub-channel 8 is listed bone 8 / 3 = 2 with remainder 2. The emptied slot is not counted, so
    // listed bone 2 is the one at index 3, and remainder 2 is its global angle.
    EXPECT_EQ(layer.Channel(8, 8, nullptr, false), &layer.fSkeleton.Bone(3)->fIKGlobalAngle);
    EXPECT_EQ(layer.Channel(3, 3, nullptr, false), nullptr);
}

// The walk over all channels visits the bone rows in one pass over the bones;
// it must give what looking each sub-channel up through Channel gives, on a
// skeleton with an emptied slot, a group, a selected and a tagged bone.
TEST(BoneLayerChannels, TheWalkGivesEveryRowsChannelsAsTheirLookUpDoes)
{
    ZavoDoc doc;
    auto* layer = new BoneLayer;
    doc.AddLayer(layer);
    for (const char* name : {"a", "b", "c", "d", "e"})
        AddTestBone(layer->fSkeleton, name, -1);
    layer->fSkeleton.DeleteBone(1, 1);
    layer->fSkeleton.AddGroup()->AddBone(2);
    layer->fSkeleton.Bone(3)->fSelected = true;
    layer->fSkeleton.Bone(4)->SetTags(2);
    using Visit = std::tuple<AnimChannel*, int, int>;
    std::vector<Visit> walked, looked;
    // The tag rows come before the row that counts the tagged bones: the
    // first walk after tagging settles the counts.
    layer->ForEachChannel(&doc, true, [](AnimChannel*, const ZavoLayerChannel&, int) {});
    // Records the channel, its row's ID and the sub-channel in the order of the visits, so the
    // comparison at the end covers the order as well as the contents.
    layer->ForEachChannel(&doc, true, [&](AnimChannel* c, const ZavoLayerChannel& info, int sub) {
        walked.emplace_back(c, info.channelID, sub);
    });
    ZavoLayerChannel info;
    info.infoOnly = true;
    // Rows are taken from the last index down to match the order of the walk. Going upwards would
    // give the same visits but unequal vectors.
    for (int index = layer->NumChannels() - 1; index >= 0; --index) {
        info.noTotal = true;
        layer->GetChannelInfo(index, &info, false);
        // Some rows are not part of walks, so they are left out of the looked-up list too.
        if (!info.TakesPartInWalks())
            continue;
        for (int sub = 0; sub < info.subChannelCount; ++sub)
            if (AnimChannel* c = layer->Channel(index, sub, &doc, false))
                looked.emplace_back(c, info.channelID, sub);
    }
    // Keeps the comparison from passing on two empty lists. Four bones are left with 12 channels
    // each, so the bones alone give 48.
    EXPECT_GT(walked.size(), 4u * 12u);
    EXPECT_EQ(walked, looked);
}

TEST(BoneLayerChannels, GroupRowsFollowTheParentChain)
{
    BoneLayer layer;
    AddTestBone(layer.fSkeleton, "root", -1);
    AddTestBone(layer.fSkeleton, "child", 0);
    AddTestBone(layer.fSkeleton, "loose", -1);
    M_BoneGroup* group = layer.fSkeleton.AddGroup();
    // An empty group gives no bone channels in row 2 but does have its own active-bone channel in
    // row 13.
    EXPECT_EQ(Subs(layer, 2, false), 0);  // a group holding no bone
    EXPECT_EQ(Subs(layer, 13, false), 1);
    group->AddBone(0);
    EXPECT_EQ(Subs(layer, 2, false), 24);  // the root and, through it, the child
    // Each bone takes 12 sub-channels in this row, so 12 + 10 = 22 is channel 10 of the second
    // bone, the child, although only the root was added to the group.
    EXPECT_EQ(layer.Channel(2, 12 + 10, nullptr, false), &layer.fSkeleton.Bone(1)->fIKParentTarget);
    EXPECT_EQ(layer.Channel(13, 0, nullptr, false), &group->fActiveBone);
    EXPECT_EQ(Subs(layer, 14, false), 0);
    layer.fSkeleton.Bone(0)->fSelected = true;
    // Only the root is selected, yet both bones are listed with 12 channels each, because row 14
    // follows the parent chain from the selected bone as row 2 does from the group's.
    EXPECT_EQ(Subs(layer, 14, false), 24);
    EXPECT_EQ(Subs(layer, 25, false), 1);
    EXPECT_EQ(layer.Channel(25, 0, nullptr, false), &group->fActiveBone);
}

TEST(BoneLayerChannels, ColourTagRows)
{
    BoneLayer layer;
    for (int i = 0; i < 3; ++i)
        AddTestBone(layer.fSkeleton, "red", -1)->SetTags(1);
    AddTestBone(layer.fSkeleton, "coral", -1)->SetTags(11);
    layer.fSkeleton.Bone(0)->fHidden = true;
    EXPECT_EQ(Subs(layer, 3, false), 4);  // refreshes the tag counts
    // Three bones have tag 1, but the hidden one is left out of the tag count even without
    // visibleOnly, unlike in row 3, which counts all four bones.
    EXPECT_EQ(Subs(layer, 59, false), 2);
    EXPECT_EQ(Subs(layer, 61, true), 2);
    EXPECT_EQ(Subs(layer, 29, false), 1);
    EXPECT_EQ(layer.Channel(59, 0, nullptr, false), &layer.fSkeleton.Bone(0)->fAnimAngle);
    // With visibleOnly the hidden bone 0 is passed over, so sub-channel 0 moves on to bone 1.
    EXPECT_EQ(layer.Channel(59, 0, nullptr, true), &layer.fSkeleton.Bone(1)->fAnimAngle);
    EXPECT_EQ(layer.Channel(60, 1, nullptr, true), &layer.fSkeleton.Bone(2)->fAnimPos);
    EXPECT_EQ(layer.Channel(31, 0, nullptr, true), &layer.fSkeleton.Bone(3)->fAnimScale);
    // Each tag has three rows, angle, position and scale, and the tags run backwards: tag 1 starts
    // at row 59 and tag 11 at row 62 - 3 × 11 = 29. The IDs run the other way, 10054 plus the tag
    // plus 13 for each kind, so the position row of tag 11 has 10054 + 11 + 13 = 10078.
    const std::pair<int, int> ids[] = {{29, 10065}, {30, 10078}, {31, 10091}, {59, 10055}, {60, 10068}, {61, 10081}};
    for (const auto& [index, id] : ids) {
        ZavoLayerChannel info;
        // With infoOnly set, the ID is filled in but the name stays empty, which spares a walk the
        // work of building names.
        info.infoOnly = true;
        layer.GetChannelInfo(index, &info, false);
        EXPECT_EQ(info.channelID, id) << index;
        EXPECT_TRUE(info.name.IsEmpty());
        EXPECT_FALSE(info.graphable);
    }
    ZavoLayerChannel red;
    layer.GetChannelInfo(61, &red, false);
    EXPECT_STREQ(red.name.Buffer(), "Red Bone Scale");
    EXPECT_FALSE(red.singleChannel);  // double height
    ZavoLayerChannel cadet;
    layer.GetChannelInfo(32, &cadet, false);
    EXPECT_STREQ(cadet.name.Buffer(), "Cadet Blue Bone Angle");
}

TEST(BoneLayerChannels, TheGroupAndBaseRowsFollow)
{
    BoneLayer layer;
    GroupLayer group;
    ZavoLayerChannel mine, theirs;
    // The 60 rows from 2 to 61 are put in front of the group's, so row 62 here is row 2 of a plain
    // group. The group adds two rows of its own, so row 64 here is row 2 of the base layer.
    layer.GetChannelInfo(62, &mine, false);
    group.GetChannelInfo(2, &theirs, false);
    EXPECT_EQ(mine.channelID, theirs.channelID);
    EXPECT_EQ(layer.Channel(62, 0, nullptr, false), &layer.fLayerOrdering);
    EXPECT_EQ(layer.Channel(63, 0, nullptr, false), &layer.fEnablePhysics);
    layer.GetChannelInfo(64, &mine, false);
    group.ZavoLayer::GetChannelInfo(2, &theirs, false);
    EXPECT_EQ(mine.channelID, theirs.channelID);
    EXPECT_EQ(layer.Channel(64, 0, nullptr, false), &layer.fTranslation);
    layer.GetChannelInfo(93, &mine, false);
    EXPECT_NE(mine.channelID, 0);
    layer.GetChannelInfo(-1, &mine, false);
    // The same info still held a non-zero ID from row 93, so an index out of range must clear it
    // and not just leave it alone.
    EXPECT_EQ(mine.channelID, 0);
    EXPECT_EQ(layer.Channel(-1, 0, nullptr, false), nullptr);
}

// ---- Export ----

std::string Export(ZavoLayer& layer, int type)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    PF_Message message;
    // The cast is not checked, so the layer passed in has to be a GroupLayer or derived from it.
    // The types used below are 3 for HTML5, 4 for the skeleton's JSON and 7 for SVG.
    static_cast<GroupLayer&>(layer).Export(&stream, type, message);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

TEST(BoneLayerExport, HTML5BakesDynamicsAtOddFramesAndLeavesTheDocumentAsItWas)
{
    ZavoGlobals::EnableBoneDynamics = true;
    ZavoDoc doc;
    BoneLayer* layer = TwoBoneLayer();
    layer->fTranslation.SetValue(10, PF_Vector3(1.0f, 0.0f, 0.0f));
    layer->fSkeleton.Bone(0)->fAnimPos.SetValue(10, PF_Vector2(2.0f, 0.0f));
    layer->fSkeleton.Bone(1)->fBoneDynamics.SetValue(0, true);
    doc.AddLayer(layer);
    // Frame 4 is neither the start nor a frame that baking keys, so finding the layer at 4
    // afterwards shows that the export put it back.
    doc.SetCurFrame(4, false, kMuteHonoured);
    ASSERT_EQ(layer->AnimDuration(), 10);
    EXPECT_FALSE(layer->BakesAngles(0));
    EXPECT_TRUE(layer->BakesAngles(1));
    // The saved text and the current angle are taken before the export and compared exactly after
    // it. The text covers the stored keys, and the angle covers the dynamics, which the text does
    // not hold.
    const std::string before = SaveJSON(*layer);
    const float angle = layer->fSkeleton.Bone(1)->fAngle;
    const std::string html = Export(*layer, 3);
    ZavoGlobals::EnableBoneDynamics = false;
    // Searching backwards from position 0 finds the text only at the very start. Lines of this
    // export end in a backslash before the line break, so the expected strings hold both.
    EXPECT_EQ(html.rfind("{\"_pfType_\":\"BoneLayer\",\\\n", 0), 0u) << html.substr(0, 40);
    // The baked bone gets keys at the first frame, the odd frames and the last frame, 10. The bone
    // without dynamics keeps its single key at 0.
    EXPECT_NE(html.find("\"animAngle\":{\"_pfType_\":\"AnimVal\",\\\n\"when\":[0,1,3,5,7,9,10]"), std::string::npos);
    EXPECT_NE(html.find("\"animAngle\":{\"_pfType_\":\"AnimVal\",\\\n\"when\":[0]"), std::string::npos);
    EXPECT_NE(html.find("\"parent\":-1"), std::string::npos);
    EXPECT_EQ(SaveJSON(*layer), before);
    EXPECT_EQ(layer->CurFrame(), 4);
    EXPECT_EQ(layer->fSkeleton.Bone(1)->fAngle, angle);
}

// Baking steps through other frames; at frame 0 a bone layer shifted in time
// is put back with what it holds at their own frame 0, not at their offsets.
TEST(BoneLayerExport, HTML5AtFrameZeroLeavesAShiftedLayersChildrenAtFrameZero)
{
    ZavoGlobals::EnableBoneDynamics = true;
    ZavoDoc doc;
    BoneLayer* layer = TwoBoneLayer();
    layer->fSkeleton.Bone(0)->fAnimPos.SetValue(10, PF_Vector2(2.0f, 0.0f));
    layer->fSkeleton.Bone(1)->fBoneDynamics.SetValue(0, true);
    doc.AddLayer(layer);
    auto* child = new TestLayer;
    layer->AddLayer(child);
    // Both layers get different offsets, 5 and 3, before the document goes to frame 0, so putting
    // either one back at a shifted frame would show up below.
    layer->SetTimingOffset(5);
    child->SetTimingOffset(3);
    doc.SetCurFrame(0, false, kMuteHonoured);
    // Makes sure the export really steps through other frames. Without baking there would be
    // nothing to put back and the checks below would prove nothing.
    ASSERT_TRUE(layer->BakesAngles(1));
    (void)Export(*layer, 3);
    ZavoGlobals::EnableBoneDynamics = false;
    EXPECT_EQ(layer->CurFrame(), 0);
    EXPECT_EQ(child->CurFrame(), 0);
}

TEST(BoneLayerExport, SkeletonJSONIsStandardJSON)
{
    BoneLayer layer;
    M_Bone* root = AddTestBone(layer.fSkeleton, "a'b", -1);
    root->fLength = 1.0f;
    root->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0.0f));
    // Angles are stored in radians and exported in degrees, so π/2 comes out as 90.
    root->fAnimAngle.SetValue(0, 1.5707964f);
    // The name holds a double quote and a backslash, which JSON requires to be escaped, in the
    // bone's own entry and when a child names it as parent. The apostrophe in the root's name has
    // to stay as it is.
    M_Bone* child = AddTestBone(layer.fSkeleton, "c\"d\\e", 0);
    child->fLength = 0.25f;
    child->fAnimPos.SetValue(0, PF_Vector2(1.0f, -0.125f));
    EXPECT_EQ(Export(layer, 4), "{\n\"bones\": [\n"
                                "\t{\"name\":\"a'b\",\"length\":1,\"x\":0.5,\"y\":0,\"rotation\":90},\n"
                                "\t{\"name\":\"c\\\"d\\\\e\",\"parent\":\"a'b\",\"length\":0.25,\"x\":1,\"y\":-0.125,"
                                "\"rotation\":0}\n"
                                "]\n}\n");
    // Without bones the export must still give a complete object with an empty array.
    BoneLayer empty;
    EXPECT_EQ(Export(empty, 4), "{\n\"bones\": [\n]\n}\n");
}

TEST(BoneLayerExport, SVGGroupsAndEditOnlyLayers)
{
    GroupLayer group;
    group.fName = "g";
    auto* layer = new BoneLayer;
    // The name holds characters that would break an XML attribute, so the ID built from it must
    // contain none of them.
    layer->fName = "rig <&> \"x\"";
    group.AddLayer(layer);
    const std::string outer = SVGText::Id(group.Name(), group.UUID());
    const std::string inner = SVGText::Id(layer->Name(), layer->UUID());
    EXPECT_EQ(inner.find_first_of("\"<&> "), std::string::npos) << inner;
    EXPECT_EQ(Export(group, 7), "<g id=\"" + outer + "\">\n<g id=\"" + inner + "\">\n</g>\n</g>\n");
    // An edit-only layer must write nothing at all, not even empty brackets or tags, in each of
    // the three formats.
    layer->fEditOnly = true;
    for (int type : {3, 4, 7})
        EXPECT_EQ(Export(*layer, type), "") << type;
}

}  // namespace

// The wind a script asks for: steady while the document stands; while it plays,
// the turbulence drifts downwind with time, one second carrying it one unit.
TEST(BoneLayerFrame, ScriptsSeeTheWindTheBonesFeel)
{
    ZavoDoc doc;
    // At 24 frames per second, frame 24 is exactly one second after frame 0.
    doc.SetFps(24.0f);
    auto* layer = new BoneLayer;
    doc.AddLayer(layer);
    const float direction = 0.5f;
    layer->fWindDirection.SetValue(0, direction);
    layer->fWindStrength.SetValue(0, 2.0f);
    layer->fWindTurbulentAmplitude.SetValue(0, 1.0f);
    layer->fWindTurbulentFrequency.SetValue(0, 3.0f);
    layer->SetCurFrame(0, false, kMuteHonoured);
    const PF_Vector2 p(0.3f, -0.2f);
    const auto at = [&](int frame, PF_Vector2 point, bool playing) {
        // Play is switched on before the frame is set, so the evaluation at that frame already
        // sees it, and off again after both values are read.
        doc.fPlaying = playing;
        doc.SetCurFrame(frame, false, kMuteHonoured);
        const std::pair<float, float> wind(layer->EvaluateWindTurbulentAngle(point),
                                           layer->EvaluateWindTurbulentStrength(point));
        doc.fPlaying = false;
        return wind;
    };
    // Without play, the keyed direction and strength come back exactly, at either frame, with no
    // turbulence added.
    EXPECT_EQ(at(0, p, false), std::make_pair(direction, 2.0f));
    EXPECT_EQ(at(24, p, false), std::make_pair(direction, 2.0f));
    const auto still = at(0, p, true);
    EXPECT_NE(still.first, direction);  // turbulence while playing
    EXPECT_NE(still.second, 2.0f);
    // One unit along the wind: with a direction of 0.5 the point moves by about (0.878, 0.479),
    // from (0.3, -0.2) to about (1.178, 0.279). The distance is 1 although the strength is 2, so
    // the drift does not grow with the strength.
    const PF_Vector2 downwind(p.x + std::cos(direction), p.y + std::sin(direction));
    const auto later = at(24, downwind, true);
    // The turbulence felt at p at the start must have reached this point one second later, with
    // the same angle and strength apart from rounding.
    EXPECT_NEAR(later.first, still.first, 1e-5f);
    EXPECT_NEAR(later.second, still.second, 1e-5f);
}
