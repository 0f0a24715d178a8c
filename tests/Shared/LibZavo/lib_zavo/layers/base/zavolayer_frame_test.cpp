/*
 * Checks how a layer turns a document frame into its own frame and what evaluating that frame sets
 * off, from channel values and sub-frame blending to physics bodies, respawns and motors. Most
 * tests key a few channels or offsets, call SetCurFrame and read the result from the layer or its
 * body. Outside actions, a layer's frame is the document frame plus the offsets of the layer and
 * its groups, and one table of cases drives such sums past the ends of the int range through
 * copying, posing, drawing, FBX export and bone dynamics. The last test builds whole documents and
 * asks whether their frames depend on earlier ones.
 */
#include "zavolayer.h"

#include "fbxanimlayer.h"
#include "fbxanimstack.h"
#include "fbxmanager.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "layertestsupport.h"
#include "m_dynamicsframe.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavoglobals.h"
#include "zavofbxexport.h"
#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"
#include "zavophysicsworld.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A layer with a 1 x 1 body of mass 1 inside a group that simulates it.
struct PhysicsScene {
    PhysicsScene()
    {
        group.fEnablePhysics.SetValue(0, true);
        group.AddLayer(layer);
        body = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, false);
        const PF_Vector2 square[] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        // The square has an area of 1, which gives the mass of 1. With it an impulse and the
        // change of velocity it causes are the same number, so tests can read one from the other.
        body->AddPolygon(square, 4, 1.0f, 0.3f, 0.5f);
        layer->fPhysicsBody = body;
    }
    // Members are destroyed in reverse order, so the group and its layer go while the world and
    // the body they point to still exist.
    ZavoPhysicsWorld world{PF_Vector2(0.0f, 0.0f)};
    GroupLayer group;
    TestLayer* layer = new TestLayer;  // owned by the group
    ZavoPhysicsBody* body = nullptr;
};

// The layer's frame kept from before its offset moved to the start of the range.
void KeepTheLastFrameAndShiftToTheStart(ZavoLayer& layer)
{
    layer.SetCurFrame(INT_MAX, false, kMuteHonoured);
    // Written straight to the field, because SetTimingOffset evaluates the layer again and the
    // kept frame would be lost. The next sum of the two is INT_MAX + INT_MIN = -1.
    layer.fTimingOffset = INT_MIN;
}

// A 4 x 4 software canvas.
struct SmallCanvas {
    SmallCanvas()
    {
        EXPECT_EQ(image.Initialize(4, 4, 32), 0);
        EXPECT_EQ(g.AttachToImage(&image), 0);
    }
    // Declared before the canvas, so it outlives the canvas attached to it.
    PF_BaseImage image;
    XGraphics g;
};

// The layer's curves and picture mesh, as the FBX export of a document writes them.
void ExportToFbx(ZavoLayer& layer)
{
    zfbx::FbxManager* manager = zfbx::FbxManager::Create();
    zfbx::FbxScene* scene = zfbx::FbxScene::Create(manager, "test");
    zfbx::FbxAnimLayer* base = zfbx::FbxAnimLayer::Create(scene, "Mainline");
    zfbx::FbxAnimStack::Create(scene, "Mainline")->AddMember(base);
    PF_Message options;
    options.SetPtr("FBX_Scene", scene);
    options.SetPtr("FBX_AnimBaseLayer", base);
    layer.ExportFBXGenerics(options, zfbx::FbxNode::Create(scene, layer.Name()));
    layer.ExportFBXAsTexturedMesh(options);
    manager->Destroy();
}

// One dynamics bone whose angle has its one key at `keyFrame`, stepped to the
// last frame from `layerFrame`.
void StepSwingingBone(int keyFrame, int layerFrame)
{
    M_Skeleton skeleton;
    M_Bone* bone = AddTestBone(skeleton, "tail", -1);
    bone->fLength = 1.0f;
    // Sets the current value directly, since the channel is not evaluated for a frame before the
    // step.
    bone->fBoneDynamics.value = true;
    // Moves the channel's first key instead of adding one, so no second key is left at another
    // frame.
    bone->fAnimAngle.SetKeyWhen(0, keyFrame);
    M_DynamicsFrame frame;
    // With these at INT_MAX, a key at -10 lies INT_MAX + 10 frames back, a distance an int cannot
    // hold. The layer frame is set apart from them, so that it can start at 0 or already be at the
    // end.
    frame.fDocFrame = frame.fLocalFrame = frame.fRequestedFrame = INT_MAX;
    frame.fLayerFrame = layerFrame;
    skeleton.StepDynamics(frame);
    EXPECT_TRUE(std::isfinite(bone->fDynAngle));
}

}  // namespace

TEST(ZavoLayerFrame, TimingOffsetsAddUpToTheFirstParticleLayer)
{
    GroupLayer outer;
    auto* group = new GroupLayer;
    outer.AddLayer(group);
    auto* layer = new TestLayer;
    group->AddLayer(layer);
    outer.fTimingOffset = 100;
    group->fTimingOffset = 2;
    layer->fTimingOffset = 3;
    // 5 + 3 + 2 + 100: the layer's own offset and those of both groups.
    EXPECT_EQ(layer->DocToLayerFrame(5), 110);
    // Document frame 0 is special: it maps to layer frame 0 whatever the offsets are.
    EXPECT_EQ(layer->DocToLayerFrame(0), 0);

    TypedGroup particles(LT_PARTICLE);
    particles.fTimingOffset = 50;
    auto* inner = new GroupLayer;
    particles.AddLayer(inner);
    auto* child = new TestLayer;
    inner->AddLayer(child);
    inner->fTimingOffset = 2;
    child->fTimingOffset = 3;
    // 5 + 3 + 2: the sum ends below the particle layer, whose own 50 is left out.
    EXPECT_EQ(child->DocToLayerFrame(5), 10);

    child->fCurrentAction = "walk";
    // In an action the offsets do not count at all, neither the layer's own 3 nor the group's 2.
    EXPECT_EQ(child->TotalTimingOffset(), 0);
}

// A layer evaluated again at the document frame it shows, after its offset
// changes or a child arrives, counts the offsets of its groups once, and at
// the document's frame 0 everything inside shows its own frame 0.
TEST(ZavoLayerFrame, ReevaluatingAShiftedLayerKeepsTheDocumentsFrame)
{
    const struct {
        const char* what;
        int docFrame;
        std::function<void(GroupLayer* group, ZavoLayer* child)> act;
        int childFrame;
    } cases[] = {
        {"the group's offset changes at frame 0", 0, [](GroupLayer* g, ZavoLayer*) { g->SetTimingOffset(7); }, 0},
        {"the child's offset changes at frame 0", 0, [](GroupLayer*, ZavoLayer* c) { c->SetTimingOffset(4); }, 0},
        {"the group is brought up to date at frame 0", 0, [](GroupLayer* g, ZavoLayer*) { g->UpdateCurFrame(false); },
         0},
        {"a child joins the group", 10, [](GroupLayer* g, ZavoLayer*) { g->AddLayer(new TestLayer); }, 15},
        {"the group's offset changes", 10, [](GroupLayer* g, ZavoLayer*) { g->SetTimingOffset(7); }, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        auto* child = new TestLayer;
        group->AddLayer(child);
        // Both offsets are set before the document is evaluated, so the first SetCurFrame already
        // shows the child at 10 + 5 + 3 = 18 in the cases at frame 10.
        group->SetTimingOffset(5);
        child->SetTimingOffset(3);
        doc.SetCurFrame(c.docFrame, false, kMuteHonoured);
        c.act(group, child);
        // When a layer has joined, this is the newcomer, which has no offset of its own: 10 + 5 =
        // 15. Otherwise it is the child, and with the group's offset at 7 it shows 10 + 7 + 3 =
        // 20.
        ZavoLayer* last = group->Layer(group->CountLayers() - 1);
        EXPECT_EQ(last->CurFrame(), c.childFrame);
    }
}

// A switch picking another child at the document's frame 0 leaves that child
// at its own frame 0, not at its offset.
TEST(ZavoLayerFrame, ASwitchShiftedInTimeLeavesItsChildAtFrameZero)
{
    ZavoDoc doc;
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    doc.AddLayer(switchLayer);
    auto* child = new TestLayer;
    child->SetName("A");
    switchLayer->AddLayer(child);
    switchLayer->SetTimingOffset(5);
    child->SetTimingOffset(3);
    doc.SetCurFrame(0, false, kMuteHonoured);
    // No SetCurFrame follows, so the switch itself has to bring the child to the right frame.
    // Adding the offsets here would leave it at 5 + 3 = 8.
    switchLayer->SetValue(0, "A");
    EXPECT_EQ(child->CurFrame(), 0);
}

// Frames and offsets from documents and scripts may lie anywhere in the int
// range: every frame plus offset stops at its ends instead of overflowing.
TEST(ZavoLayerFrame, FramesPlusOffsetsStopAtTheEndsOfTheRange)
{
    // Any frame above 5 passes the end when this is added, so the frames 10 and 20 used below both
    // land on INT_MAX.
    constexpr int kNearTheEnd = INT_MAX - 5;
    const PF_String pose("p1");
    const float one = 1.0f;
    const struct {
        const char* name;
        std::function<void()> run;
    } kCases[] = {
        {"copying a frame",
         [] {
             TestLayer layer;
             layer.fTimingOffset = kNearTheEnd;
             // The value sits where frame 10 ends up after the sum is stopped, so the copy has a
             // key to read.
             layer.fRotationZ.SetValue(INT_MAX, 4.0f);
             layer.CopyFrame(10, 20, false);
             // A wrapped sum would be negative, and its key would sort before the others and show
             // up at index 0.
             EXPECT_GE(layer.fRotationZ.fWhen[0], 0);  // no key wrapped round to the start
         }},
        {"copying from another layer",
         [] {
             TestLayer source, target;
             source.fRotationZ.SetValue(0, 0.0f);
             // The two source values differ, so a 2 in the target proves that the read stopped at
             // INT_MAX and did not fall back on the key at 0.
             source.fRotationZ.SetValue(INT_MAX, 2.0f);
             source.fTimingOffset = target.fTimingOffset = kNearTheEnd;
             target.CopyFrameFromLayer(10, 20, false, &source);
             EXPECT_FLOAT_EQ(target.fRotationZ.GetValue(INT_MAX), 2.0f);
             EXPECT_GE(target.fRotationZ.fWhen[0], 0);
         }},
        {"inserting a pose",
         [] {
             TestLayer layer;
             layer.fTimingOffset = kNearTheEnd;
             layer.InsertPose("p1", 10, false);
         }},
        {"blending poses",
         [&] {
             TestLayer layer;
             layer.ActivatePose("p1", true);
             // Keyed between the two ActivatePose calls, so the value belongs to the pose and not
             // to the layer's ordinary animation. That gives the blend below, with one pose at
             // full weight, something to apply.
             layer.fRotationZ.SetValue(1, 10.0f);
             layer.ActivatePose(nullptr, false);
             layer.fTimingOffset = kNearTheEnd;
             layer.BlendPosesWithMode(10, 0, 1, &pose, &one, nullptr);
         }},
        {"sorting by the camera",
         [] {
             GroupLayer group;
             // Set before sorting is switched on, so whatever frame the sort works out starts from
             // the lowest offset.
             group.fTimingOffset = INT_MIN;
             group.SetDepthSorted(true);
             group.DepthSort(nullptr);
         }},
        {"finding the physics key",
         [] {
             GroupLayer group;
             group.fTimingOffset = 10;
             group.fEnablePhysics.SetValue(INT_MAX, true);
             // The search runs in layer frames and the answer is given in document frames. INT_MAX
             // + 10 stops at INT_MAX and finds the key there, and taking the offset off again
             // gives INT_MAX - 10.
             EXPECT_EQ(group.MostRecentPhysicsKeyframe(INT_MAX), INT_MAX - 10);
             group.fEnablePhysics.SetValue(INT_MIN, true);
             // Document frame -1000 is layer frame -990, whose latest key is the one at INT_MIN.
             // Taking 10 off that stops at INT_MIN.
             EXPECT_EQ(group.MostRecentPhysicsKeyframe(-1000), INT_MIN);
         }},
        {"bringing the frame up to date",
         [] {
             TestLayer layer;
             KeepTheLastFrameAndShiftToTheStart(layer);
             layer.UpdateCurFrame(true);
             EXPECT_EQ(layer.CurFrame(), -1);  // the last frame, shifted
         }},
        {"drawing the cached picture",
         [] {
             TestLayer layer;
             KeepTheLastFrameAndShiftToTheStart(layer);
             // The picture must have pixels, so that there is something to draw.
             ASSERT_EQ(layer.fCachedImage.Initialize(4, 4, 32), 0);
             SmallCanvas canvas;
             layer.DrawMeWithCachedImage(nullptr, &canvas.g, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"scaling the effects",
         [] {
             ZavoDoc doc;
             auto* layer = new TestLayer;
             // The layer sits in a document here because PostRender is handed one.
             doc.AddLayer(layer);
             KeepTheLastFrameAndShiftToTheStart(*layer);
             SmallCanvas canvas;
             PF_BaseImage offscreen, scratch;
             ZavoRenderOptions options;
             layer->PostRender(&doc, &canvas.g, &canvas.image, &offscreen, &scratch, &options);
         }},
        {"exporting to FBX with the offset at the start",
         [] {
             TestLayer layer;
             layer.fTimingOffset = INT_MIN;
             // Taking the offset off a key at 5 asks for 5 - INT_MIN, which is past the last
             // frame.
             layer.fTranslation.SetValue(5, PF_Vector3{1.0f, 0.0f, 0.0f});
             layer.fAlpha.SetValue(5, 0.5f);
             ExportToFbx(layer);
         }},
        {"exporting to FBX keys at the last frame",
         [] {
             TestLayer layer;
             // No frame follows INT_MAX, so code that looks one past the last key would wrap. The
             // scale and visibility channels below also have a key at 0, so their two keys span
             // the whole range from 0 up.
             layer.fTranslation.SetValue(INT_MAX, PF_Vector3{1.0f, 0.0f, 0.0f});
             layer.fRotationZ.SetValue(INT_MAX, 1.0f);
             layer.fScale.SetValue(0, PF_Vector3{1.0f, 1.0f, 1.0f});
             layer.fScale.SetValue(INT_MAX, PF_Vector3{2.0f, 2.0f, 1.0f});
             layer.fVisibility.SetValue(0, true);
             layer.fVisibility.SetValue(INT_MAX, false);
             ExportToFbx(layer);
         }},
        {"exporting to FBX a switch child with the switch's offset at the start",
         [] {
             TypedGroup parent(LT_SWITCH);
             parent.fTimingOffset = INT_MIN;
             auto* layer = new TestLayer;
             layer->fName = "shown";
             parent.AddLayer(layer);
             // The switch key and the extreme offset belong to the parent, while only the child is
             // exported: what the child shows has to be worked out from the parent's channel.
             parent.fSwitch.SetValue(5, "shown");
             ExportToFbx(*layer);
         }},
        {"stepping bone dynamics at the last frame from a key before the start",
         [] { StepSwingingBone(-10, 0); }},
        {"stepping bone dynamics past the last frame", [] { StepSwingingBone(0, INT_MAX); }},
        {"exporting to FBX the document's camera keyed at the last frame",
         [] {
             ZavoDoc doc;
             doc.fCameraRoll.SetValue(INT_MAX, 1.0f);
             EXPECT_FALSE(ExportDocumentFBX(doc, nullptr, nullptr));  // built, not written
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(ZavoLayerFrame, ActionsDecideTheLayerFrame)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    doc.AddLayer(layer);
    layer->fTimingOffset = 4;
    layer->fCurrentAction = "walk";
    doc.fCurrentDocAction = "run";
    // The layer is in "walk" while the document plays "run", so it rests at its frame 0.
    EXPECT_EQ(layer->DocToLayerFrame(9), 0);
    doc.fCurrentDocAction = "walk";
    // With matching actions the document frame is used as it is: 9, not 9 + 4 = 13.
    EXPECT_EQ(layer->DocToLayerFrame(9), 9);
}

TEST(ZavoLayerFrame, KeepValuesOnlyRecordsTheFrame)
{
    TestLayer layer;
    layer.fAlpha.SetValue(10, 0.0f);
    layer.SetCurFrame(0, false, kMuteHonoured);
    // The second argument keeps the values: the frame moves to 10, but the key there is not read
    // and alpha stays at the 1 it had at frame 0.
    layer.SetCurFrame(10, true, kMuteHonoured);
    EXPECT_EQ(layer.CurFrame(), 10);
    EXPECT_FLOAT_EQ(layer.fAlpha.value, 1.0f);
    // The layer is already at frame 10, yet this call must still evaluate it. Returning early
    // because the frame is unchanged would leave alpha at 1.
    layer.SetCurFrame(10, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(layer.fAlpha.value, 0.0f);
}

TEST(ZavoLayerFrame, PlaybackSkipsConstantChannels)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    doc.AddLayer(layer);
    layer->fBlur.SetKeyInterp(0, 4, 0.1f, 0.5f);  // noisy: changes every frame
    doc.fPlaying = true;
    layer->SetCurFrame(3, false, kMuteHonoured);
    // During playback a channel is marked 1 when it is animated and 0 when it is constant; -1
    // means not decided.
    EXPECT_EQ(layer->fBlur.fAnimatedState, 1);
    EXPECT_EQ(layer->fNoise.fAnimatedState, 0);
    // A constant channel is skipped but still told the frame, so it does not look out of date.
    EXPECT_EQ(layer->fNoise.fCurFrame, 3);
    doc.fPlaying = false;
    layer->SetCurFrame(4, false, kMuteHonoured);
    // Outside playback the mark goes back to undecided, so a key added while editing is not missed
    // because of an old 0.
    EXPECT_EQ(layer->fNoise.fAnimatedState, -1);
}

TEST(ZavoLayerFrame, NudgesBecomeImpulsesAboveTheThreshold)
{
    const struct {
        float length;
        // At mass 1 the speed is five times the nudge: 0.002 gives 0.01. The shorter nudge would
        // give 0.0025, far above the tolerance of the check below, so its 0 shows that it was
        // dropped.
        float speed;
    } kCases[] = {{0.002f, 0.01f}, {0.0005f, 0.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        PhysicsScene scene;
        ASSERT_FLOAT_EQ(scene.body->Mass(), 1.0f);
        scene.layer->fPhysicsNudge.SetValue(5, PF_Vector2(c.length, 0.0f));
        scene.layer->SetCurFrame(4, false, kMuteHonoured);
        // One frame before the key nothing may happen yet; this also moves the layer to the frame
        // just before the nudge.
        EXPECT_FLOAT_EQ(scene.body->LinearVelocity().x, 0.0f);
        scene.layer->SetCurFrame(5, false, kMuteHonoured);
        EXPECT_NEAR(scene.body->LinearVelocity().x, c.speed, 1e-7);
    }
}

// However far the frame lies from the last respawn, one respawn catches up,
// and a frame before it, however far back, respawns nothing.
TEST(ZavoLayerFrame, RespawnsReachEveryFrame)
{
    PhysicsScene scene;
    scene.layer->fPhysicsOptions.fRespawnInterval = 1;
    scene.layer->fBodyStartPosition = PF_Vector2(2.0f, 3.0f);
    scene.layer->SetCurFrame(INT_MAX, false, kMuteHonoured);
    EXPECT_EQ(scene.layer->fLastRespawnFrame, INT_MAX);
    EXPECT_VEC2(scene.body->Position(), 2.0f, 3.0f);
    // Moved off the start position by hand, so that another respawn would show as a jump back to
    // (2, 3).
    scene.body->SetTransform(PF_Vector2(0.0f, 0.0f), 0.0f);
    scene.layer->SetCurFrame(INT_MIN, false, kMuteHonoured);
    EXPECT_EQ(scene.layer->fLastRespawnFrame, INT_MAX);
    EXPECT_VEC2(scene.body->Position(), 0.0f, 0.0f);
}

TEST(ZavoLayerFrame, RespawnsCatchUpInOneCall)
{
    PhysicsScene scene;
    scene.layer->fPhysicsOptions.fRespawnInterval = 10;
    scene.layer->fPhysicsOptions.fInitialVelocity = PF_Vector2(1.0f, 0.0f);
    scene.layer->fBodyStartPosition = PF_Vector2(2.0f, 3.0f);
    scene.world.Step(1.0f / 24.0f);
    scene.layer->SetCurFrame(35, false, kMuteHonoured);
    // With an interval of 10, frame 35 has passed 10, 20 and 30; one respawn stands for all three
    // and records the latest.
    EXPECT_EQ(scene.layer->fLastRespawnFrame, 30);
    EXPECT_VEC2(scene.body->Position(), 2.0f, 3.0f);
    // The initial velocity of 1 reaches the body as 5, the same factor as for nudges.
    EXPECT_VEC2(scene.body->LinearVelocity(), 5.0f, 0.0f);
    EXPECT_TRUE(scene.body->IsAwake());
    // A body that respawns asleep gets no initial velocity, although fInitialVelocity is still
    // set.
    scene.layer->fPhysicsOptions.fSleeping = true;
    scene.layer->SetCurFrame(40, false, kMuteHonoured);
    EXPECT_EQ(scene.layer->fLastRespawnFrame, 40);
    EXPECT_FALSE(scene.body->IsAwake());
    EXPECT_VEC2(scene.body->LinearVelocity(), 0.0f, 0.0f);
    // A jump across the int range respawns once, and a jump back none.
    scene.layer->fPhysicsOptions.fRespawnInterval = 1;
    scene.layer->SetCurFrame(INT_MAX, false, kMuteHonoured);
    EXPECT_EQ(scene.layer->fLastRespawnFrame, INT_MAX);
    scene.layer->SetCurFrame(INT_MIN, false, kMuteHonoured);
    EXPECT_EQ(scene.layer->fLastRespawnFrame, INT_MAX);
}

TEST(ZavoLayerFrame, BodiesStayValidOnlyUnderASimulatingGroup)
{
    PhysicsScene scene;
    // The nearest group is off, the one above it simulates.
    GroupLayer top;
    top.fEnablePhysics.SetValue(0, true);
    auto* middle = new GroupLayer;
    top.AddLayer(middle);
    auto* layer = new TestLayer;
    middle->AddLayer(layer);
    layer->fPhysicsBody = scene.body;
    layer->SetCurFrame(3, false, kMuteHonoured);
    // The search for a simulating group goes on past the middle group, which is off.
    EXPECT_EQ(layer->fPhysicsBody, scene.body);
    layer->fPhysicsOptions.fPhysicsEnabled = false;
    layer->SetCurFrame(4, false, kMuteHonoured);
    EXPECT_EQ(layer->fPhysicsBody, nullptr);
    // Baked physics in effect: the live body goes.
    top.fUseBakedPhysics = true;
    // Physics is switched on again and the body put back, so that only the baked flag can be what
    // clears the pointer this time.
    layer->fPhysicsOptions.fPhysicsEnabled = true;
    layer->fPhysicsBody = scene.body;
    layer->SetCurFrame(5, false, kMuteHonoured);
    EXPECT_EQ(layer->fPhysicsBody, nullptr);
}

TEST(ZavoLayerFrame, MotorsFollowTheirChannel)
{
    PhysicsScene scene;
    ZavoPhysicsJoint* joint = scene.world.CreatePivotJoint(scene.body, PF_Vector2(0.0f, 0.0f), true, 0.0f, 10.0f);
    ASSERT_NE(joint, nullptr);
    scene.layer->fPhysicsJoint = joint;
    scene.layer->fPhysicsOptions.fEnableMotor = true;
    // The speed is keyed on the channel alone and the joint is not touched: SetCurFrame has to
    // carry the value over to it.
    scene.layer->fPhysicsOptions.fMotorSpeed.SetValue(8, 2.0f);
    scene.layer->SetCurFrame(8, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(joint->MotorSpeed(), 2.0f);
}

TEST(ZavoLayerFrame, SubFramesBlendBetweenStoredValues)
{
    GroupLayer group;
    auto* child = new TestLayer;
    group.AddLayer(child);
    child->fLayerColor.SetValue(0, PF_ColorVector{1.0f, 0.0f, 0.0f, 1.0f});
    child->fLayerColor.SetValue(1, PF_ColorVector{0.0f, 0.0f, 1.0f, 0.5f});
    child->fTranslation.SetValue(1, PF_Vector3(2.0f, 4.0f, 0.0f));
    group.SetCurFrame(0, false, kMuteHonoured);
    // The order matters: true stores the values of the frame just evaluated as the start of the
    // blend, and false those of the next frame as its end. SetSubFrame then mixes the two without
    // evaluating keys. The calls go to the group and have to reach the child.
    group.PrepSubFrameValues(true);
    group.SetCurFrame(1, false, kMuteHonoured);
    group.PrepSubFrameValues(false);
    group.SetSubFrame(0.5f);
    const rgb_color c = child->fLayerColor.value;
    // Half of 255 is 127.5, rounded up to 128.
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 128);
    // Alpha comes out opaque although the second key holds 0.5.
    EXPECT_EQ(c.a, 255);
    // Halfway between the untouched (0, 0, 0) of frame 0 and the key's (2, 4, 0).
    EXPECT_VEC3(child->fTranslation.value, 1.0f, 2.0f, 0.0f);
}

TEST(ZavoLayerFrame, FollowingItselfEndsFollowing)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    doc.AddLayer(layer);
    layer->fFollowLayerUUID = layer->fUUID;
    layer->fFollowCurve = 2;
    layer->fFollowing.SetValue(10, 0.5f);
    layer->UpdateFollowingCurve();
    EXPECT_EQ(layer->fFollowingLayer, nullptr);
    EXPECT_EQ(layer->fFollowCurve, -1);
    // The key at frame 10 goes and one key is left, as the channel has nothing to follow any more.
    EXPECT_EQ(layer->fFollowing.CountKeys(), 1);
    // The stored UUID survives; what ends is the resolved layer and the curve number.
    EXPECT_FALSE(layer->fFollowLayerUUID.IsEmpty());
}

namespace {

// Gives each case a document that depends on nothing yet, so the one thing the case adds decides
// the answer. The mesh layer is child 0, which the script case relies on.
GroupLayer* AddGroupForHistory(ZavoDoc& doc)
{
    auto* group = new GroupLayer;
    group->AddLayer(MeshLayer::newMeshLayer());
    doc.AddLayer(group);
    return group;
}

// A bone layer whose one bone gets its dynamics switched on at `dynamicsFrom`
// (never when negative).
BoneLayer* MakeHistoryRig(int dynamicsFrom)
{
    auto* rig = new BoneLayer;
    M_Bone* bone = AddTestBone(rig->fSkeleton, "arm", -1);
    // A key far away is plain animation and can be evaluated at any frame by itself, so it must
    // not count as a dependence on earlier frames.
    bone->fAnimAngle.SetValue(1000000, 3.0f);
    if (dynamicsFrom >= 0)
        bone->fBoneDynamics.SetValue(dynamicsFrom, true);
    return rig;
}

}  // namespace

// What may show something else at a frame when the frames before it were not
// evaluated, from anywhere in the layer tree: renders walk such documents.
TEST(ZavoLayerFrame, WhatDependsOnEarlierFrames)
{
    // The switch is global and shared with other tests, so it is saved here and put back at the
    // end. The loop uses EXPECT and not ASSERT, since a failed ASSERT would return before the old
    // value is restored.
    const bool dynamics = ZavoGlobals::EnableBoneDynamics;
    ZavoGlobals::EnableBoneDynamics = true;
    const struct {
        const char* name;
        std::function<void(ZavoDoc&)> build;
        bool depends;
    } kCases[] = {
        {"nothing", [](ZavoDoc&) {}, false},
        {"a drawing keyed far apart",
         [](ZavoDoc& doc) {
             ZavoLayer* drawing = MeshLayer::newMeshLayer();
             drawing->fTranslation.SetValue(1000000, PF_Vector3(1.0f, 0.0f, 0.0f));
             doc.AddLayer(drawing);
         },
         false},
        {"a layer script deep inside a group",
         [](ZavoDoc& doc) { AddGroupForHistory(doc)->Layer(0)->SetLayerScript("/nowhere/wave.lua"); }, true},
        {"a plain group", [](ZavoDoc& doc) { AddGroupForHistory(doc); }, false},
        {"a group whose physics come on at frame 20",
         [](ZavoDoc& doc) { AddGroupForHistory(doc)->fEnablePhysics.SetValue(20, true); }, true},
        {"the same group playing its baked physics",
         [](ZavoDoc& doc) {
             GroupLayer* group = AddGroupForHistory(doc);
             group->fEnablePhysics.SetValue(20, true);
             // Baked motion is looked up by frame, so the physics key at 20 no longer matters.
             group->UseBakedPhysics(true);
         },
         false},
        {"a group sorted by depth", [](ZavoDoc& doc) { AddGroupForHistory(doc)->fDepthSort = true; }, true},
        {"a document sorted by depth",
         [](ZavoDoc& doc) {
             AddGroupForHistory(doc);
             doc.fDepthSort = true;
         },
         true},
        {"bones without dynamics", [](ZavoDoc& doc) { doc.AddLayer(MakeHistoryRig(-1)); }, false},
        {"a bone whose dynamics come on at frame 30", [](ZavoDoc& doc) { doc.AddLayer(MakeHistoryRig(30)); }, true},
        {"the same in a document that turns dynamics off",
         [](ZavoDoc& doc) {
             doc.AddLayer(MakeHistoryRig(30));
             // The document's own switch overrules the bone's key, even with the global one on.
             doc.fEnableBoneDynamics = false;
         },
         false},
        {"a bone whose dynamics come on in an action only",
         [](ZavoDoc& doc) {
             BoneLayer* rig = MakeHistoryRig(-1);
             AnimBool& channel = rig->fSkeleton.Bone(0)->fBoneDynamics;
             // The clone is taken before any key turns dynamics on, so the channel itself stays
             // off throughout and only the action named "wave" has them on. The answer has to look
             // through the stored actions, though none is playing.
             auto* action = static_cast<AnimBool*>(channel.Clone());
             action->fName = "wave";
             action->SetValue(12, true);
             channel.fActions.push_back(action);
             doc.AddLayer(rig);
         },
         true},
        {"a switch holding a rig with dynamics",
         [](ZavoDoc& doc) {
             ZavoLayer* mouth = SwitchLayer::newSwitchLayer();
             static_cast<GroupLayer*>(mouth)->AddLayer(MakeHistoryRig(0));
             doc.AddLayer(mouth);
         },
         true},
        {"particles inside a group",
         [](ZavoDoc& doc) { AddGroupForHistory(doc)->AddLayer(ParticleLayer::newParticleLayer()); }, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZavoDoc doc;
        c.build(doc);
        // No frame is evaluated before the question, so the answer must come from the keys:
        // physics that come on at frame 20 count although they are off at frame 0.
        EXPECT_EQ(doc.DependsOnEarlierFrames(), c.depends);
    }
    ZavoGlobals::EnableBoneDynamics = dynamics;
}
