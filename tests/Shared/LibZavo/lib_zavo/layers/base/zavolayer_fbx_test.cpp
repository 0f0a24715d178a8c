/*
 * Checks what layers leave behind in an FBX scene. FbxExportScene builds a scene with a main
 * animation layer and one more for each named action, and passes them to the exporter in an
 * options message; its Export makes a node and runs the shared layer export on it. The tests read
 * the curves back through Keys and Times and compare ticks, values and interpolation. Frames turn
 * into time at 24 per second, lengths are scaled by 100 and angles go from radians to degrees. The
 * remaining tests cover bind poses, mirroring, image file names and a whole bone layer.
 */
#include "zavolayer.h"

#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxanimstack.h"
#include "fbxcluster.h"
#include "fbxmesh.h"
#include "fbxpose.h"
#include "fbxskin.h"
#include "fbxmanager.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxskeleton.h"
#include "pf_memstream.h"
#include "interpsetting.h"
#include "layertestsupport.h"
#include "m_bone.h"
#include "zavofbxexport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace zfbx;

// FBX time is counted in whole ticks. At 24 frames per second a frame is exactly 1924423250 ticks,
// so key times can be compared for equality.
constexpr int64_t kTicksPerSecond = 46186158000LL;

// Rounds to the nearest tick, because fractions such as 10.0 / 24 are not exact in binary: frame
// 10 must come out as 19244232500. Cutting off instead could land one tick short.
int64_t TicksAt(double seconds)
{
    return std::llround(seconds * double(kTicksPerSecond));
}

struct KeyView {
    int64_t ticks;
    float value;
    int interpolation;
};

// Copies the keys out of a curve. A null curve gives an empty list, so a curve that was never made
// shows up as a wrong size and not as a crash.
std::vector<KeyView> Keys(FbxAnimCurve* curve)
{
    std::vector<KeyView> out;
    if (curve)
        for (int i = 0; i < curve->KeyGetCount(); ++i)
            out.push_back({curve->KeyGetTime(i).Get(), curve->KeyGetValue(i), curve->KeyGetInterpolation(i)});
    return out;
}

// Only the key times, for tests that care when keys occur but not what they hold.
std::vector<int64_t> Times(FbxAnimCurve* curve)
{
    std::vector<int64_t> out;
    for (const KeyView& k : Keys(curve))
        out.push_back(k.ticks);
    return out;
}

// A scene with the main animation layer and named action layers, and the options the
// document export hands every layer.
class FbxExportScene {
public:
    explicit FbxExportScene(std::vector<const char*> actionNames = {})
    {
        // The scene comes first, since AddLayer creates its objects in it.
        scene = FbxScene::Create(manager.get(), "test");
        base = AddLayer("Mainline");
        for (const char* name : actionNames) {
            FbxAnimLayer* layer = AddLayer(name);
            actionLayers.push_back(layer);
            // Action layers are registered under the action's name, the same name that
            // ActivatePose takes on a layer.
            actions.SetPtr(name, layer);
        }
        options.SetPtr("FBX_Scene", scene);
        options.SetPtr("FBX_AnimBaseLayer", base);
        // The options keep the address of this member, so the fixture must stay alive and in place
        // while layers are exported.
        options.SetPtr("FBX_AnimLayerList", &actions);
        // Turns layer units into scene units: a translation of 0.5 becomes 50.
        options.Set("FBX_GlobalScale", 100.0f);
    }

    // Exports one layer and returns its node. The node is created without a parent; the exporter
    // attaches it to the scene root, to FBX_ParentNode or to an offset node under a bone, and the
    // tests check which.
    FbxNode* Export(ZavoLayer& layer)
    {
        FbxNode* node = FbxNode::Create(scene, layer.fName.Buffer());
        TagFbxObjectAsOrviaStudio(node);
        layer.ExportFBXGenerics(options, node);
        return node;
    }

    struct ManagerDeleter {
        // The manager is released through its own Destroy and not through delete. The scene and
        // layer pointers below are plain references that the fixture doesn't free.
        void operator()(FbxManager* m) const { m->Destroy(); }
    };
    std::unique_ptr<FbxManager, ManagerDeleter> manager{FbxManager::Create()};
    FbxScene* scene = nullptr;
    FbxAnimLayer* base = nullptr;
    std::vector<FbxAnimLayer*> actionLayers;
    PF_Message actions;
    PF_Message options;

private:
    // Gives each animation layer a stack of its own with the same name, so the main animation and
    // every action are separate.
    FbxAnimLayer* AddLayer(const char* name)
    {
        FbxAnimStack* stack = FbxAnimStack::Create(scene, name);
        FbxAnimLayer* layer = FbxAnimLayer::Create(scene, name);
        stack->AddMember(layer);
        return layer;
    }
};

TEST(ZavoLayerFbx, KeysOnlyAtFrameZeroGiveTranslationAndRotationCurvesClosedTenFramesLater)
{
    FbxExportScene fbx;
    TestLayer layer;
    layer.fName = "A";
    layer.fTranslation.SetValue(0, PF_Vector3{0.5f, -0.25f, 0});
    layer.fRotationZ.SetValue(0, 3.14159265f / 2);
    FbxNode* node = fbx.Export(layer);

    // No FBX_ParentNode was set in the options, so the node goes directly under the scene root.
    EXPECT_EQ(node->GetParent(), fbx.scene->GetRootNode());
    const FbxDouble3 t = node->LclTranslation.GetDouble3();
    EXPECT_NEAR(t.x, 50, 1e-4);
    EXPECT_NEAR(t.y, -25, 1e-4);
    EXPECT_NEAR(node->LclRotation.GetDouble3().z, 90, 1e-4);
    // A channel with its only key at frame 0 still gets a curve with two keys: its own, and a
    // closing one ten frames after the last key.
    const std::vector<int64_t> closing = {0, TicksAt(10.0 / 24)};
    EXPECT_EQ(Times(node->LclTranslation.GetCurve(fbx.base, "X")), closing);
    const auto rotation = Keys(node->LclRotation.GetCurve(fbx.base, "Z"));
    ASSERT_EQ(rotation.size(), 2u);
    EXPECT_NEAR(rotation[1].value, 90, 1e-4);
    EXPECT_EQ(rotation[1].interpolation, FbxAnimCurveDef::eInterpolationConstant);
    // Scale, flips and visibility were left untouched, so no curve node may exist for them.
    EXPECT_FALSE(node->LclScaling.GetCurveNode(fbx.base));
    EXPECT_FALSE(node->Visibility.GetCurveNode(fbx.base));
}

TEST(ZavoLayerFbx, KeyInterpolationsFollowTheChannelModes)
{
    FbxExportScene fbx;
    TestLayer layer;
    // One key for each interpolation mode. A key's mode describes the stretch that follows it, so
    // the modes must arrive on the same keys and not shifted by one.
    layer.fTranslation.SetValue(0, PF_Vector3{0, 0, 0});
    layer.fTranslation.SetValue(5, PF_Vector3{1, 0, 0});
    layer.fTranslation.SetValue(9, PF_Vector3{2, 0, 0});
    layer.fTranslation.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    layer.fTranslation.SetKeyInterp(5, INTERP_STEP, 0, 0);
    layer.fTranslation.SetKeyInterp(9, INTERP_SMOOTH, 0, 0);
    FbxNode* node = fbx.Export(layer);
    const auto keys = Keys(node->LclTranslation.GetCurve(fbx.base, "X"));
    // Three keys of the layer plus the closing key, ten frames after the last: 9 + 10 = 19.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].interpolation, FbxAnimCurveDef::eInterpolationLinear);
    EXPECT_EQ(keys[1].interpolation, FbxAnimCurveDef::eInterpolationConstant);
    EXPECT_EQ(keys[2].interpolation, FbxAnimCurveDef::eInterpolationCubic);
    EXPECT_EQ(keys[3].ticks, TicksAt(19.0 / 24));
    EXPECT_NEAR(keys[1].value, 100, 1e-3);
}

TEST(ZavoLayerFbx, FlipKeysGiveConstantScaleKeysAndAClosingKey)
{
    FbxExportScene fbx;
    TestLayer layer;
    layer.fScale.SetValue(0, PF_Vector3{2, 1, 1});
    layer.fFlipH.SetValue(0, false);
    // FBX has no flip channel here, so the flip goes into the sign of the X scale: 2 until frame
    // 12, then -2. The scale itself has a single key; the second key time comes from the flip, and
    // the closing key lies at 12 + 10 = 22.
    layer.fFlipH.SetValue(12, true);
    FbxNode* node = fbx.Export(layer);
    const auto keys = Keys(node->LclScaling.GetCurve(fbx.base, "X"));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].ticks, TicksAt(12.0 / 24));
    EXPECT_EQ(keys[2].ticks, TicksAt(22.0 / 24));
    EXPECT_FLOAT_EQ(keys[0].value, 2);
    EXPECT_FLOAT_EQ(keys[1].value, -2);
    EXPECT_FLOAT_EQ(keys[2].value, -2);
    // The sign has to jump. An interpolated change from 2 to -2 would squash the layer through
    // zero between the keys.
    EXPECT_EQ(keys[1].interpolation, FbxAnimCurveDef::eInterpolationConstant);
    EXPECT_EQ(keys[2].interpolation, FbxAnimCurveDef::eInterpolationConstant);
}

TEST(ZavoLayerFbx, VisibilityKeysHideThroughScaleAndCloseTenFramesLater)
{
    FbxExportScene fbx;
    TestLayer layer;
    layer.fVisibility.SetValue(0, false);
    layer.fVisibility.SetValue(10, true);
    FbxNode* node = fbx.Export(layer);
    const auto visibility = Keys(node->Visibility.GetCurve(fbx.base));
    ASSERT_EQ(visibility.size(), 3u);
    EXPECT_EQ((std::vector<float>{visibility[0].value, visibility[1].value, visibility[2].value}),
              (std::vector<float>{0, 1, 1}));
    EXPECT_EQ(visibility[2].ticks, TicksAt(20.0 / 24));
    // Hiding is written twice, as visibility and as a tiny scale, and both curves have the same
    // number of keys.
    const auto scale = Keys(node->LclScaling.GetCurve(fbx.base, "Y"));
    ASSERT_EQ(scale.size(), 3u);
    // A millionth and not zero: a scale of zero would leave the node's matrix without an inverse.
    EXPECT_FLOAT_EQ(scale[0].value, 0.000001f);
    EXPECT_FLOAT_EQ(scale[1].value, 1);
    EXPECT_FLOAT_EQ(scale[2].value, 1);
}

TEST(ZavoLayerFbx, SwitchKeysDecideVisibilityOfTheSwitchChildren)
{
    FbxExportScene fbx;
    TypedGroup switchLayer(LT_SWITCH);
    auto* shown = new TestLayer;
    shown->fName = "A";
    switchLayer.AddLayer(shown);
    // The switch names the child to show. The child is called "A", so it is visible from frame 0
    // and hidden from frame 24, when the switch moves to "B". The closing key at 24 + 10 = 34
    // repeats the hidden state.
    switchLayer.fSwitch.SetValue(0, "A");
    switchLayer.fSwitch.SetValue(24, "B");
    FbxNode* node = fbx.Export(*shown);
    const auto visibility = Keys(node->Visibility.GetCurve(fbx.base));
    ASSERT_EQ(visibility.size(), 3u);
    EXPECT_EQ((std::vector<int64_t>{visibility[0].ticks, visibility[1].ticks, visibility[2].ticks}),
              (std::vector<int64_t>{0, TicksAt(1.0), TicksAt(34.0 / 24)}));
    EXPECT_EQ((std::vector<float>{visibility[0].value, visibility[1].value, visibility[2].value}),
              (std::vector<float>{1, 0, 0}));
}

TEST(ZavoLayerFbx, TimingOffsetsOfLayerAndGroupsShiftKeyTimes)
{
    FbxExportScene fbx;
    GroupLayer group;
    group.fTimingOffset = 3;
    auto* layer = new TestLayer;
    layer->fTimingOffset = 5;
    group.AddLayer(layer);
    // The offsets of the layer and its group add up, 5 + 3 = 8, and are subtracted from the key's
    // frame: 10 becomes 2, and the closing key follows at 12. Times before zero are kept as they
    // are.
    layer->fTranslation.SetValue(10, PF_Vector3{1, 0, 0});
    FbxNode* node = fbx.Export(*layer);
    // Frame 0 (the channel's own first key) lies 8 frames before the layer's start.
    EXPECT_EQ(Times(node->LclTranslation.GetCurve(fbx.base, "X")),
              (std::vector<int64_t>{TicksAt(-8.0 / 24), TicksAt(2.0 / 24), TicksAt(12.0 / 24)}));
}

TEST(ZavoLayerFbx, EveryActionGetsItsOwnCurvesFromItsOwnKeys)
{
    FbxExportScene fbx({"walk", "run"});
    TestLayer layer;
    layer.fRotationZ.SetValue(0, 0.0f);
    // From here on, new keys go to the action's own set of keys instead of the main one.
    layer.ActivatePose("walk", true);
    layer.fRotationZ.SetValue(4, 1.0f);
    layer.ActivatePose("run", true);
    layer.fRotationZ.SetValue(2, -1.0f);
    // Returns the channels to their main keys before the export, which is also the state that the
    // last check expects to find again.
    layer.ActivatePose(nullptr, false);
    FbxNode* node = fbx.Export(layer);
    ASSERT_TRUE(node->LclRotation.GetCurve(fbx.base, "Z"));
    const auto walk = Keys(node->LclRotation.GetCurve(fbx.actionLayers[0], "Z"));
    const auto run = Keys(node->LclRotation.GetCurve(fbx.actionLayers[1], "Z"));
    ASSERT_FALSE(walk.empty());
    ASSERT_FALSE(run.empty());
    // The actions have their keys at different frames, 4 and 2, so equal times would mean that one
    // action's keys had been used for both.
    EXPECT_NE(Times(node->LclRotation.GetCurve(fbx.actionLayers[0], "Z")),
              Times(node->LclRotation.GetCurve(fbx.actionLayers[1], "Z")));
    // The last key is the closing one, so the action's own last key is the one before it. One
    // radian is about 57.3 degrees.
    EXPECT_NEAR(walk[walk.size() - 2].value, 180.0 / 3.14159265, 1e-3);
    EXPECT_NEAR(run[run.size() - 2].value, -180.0 / 3.14159265, 1e-3);
    // The channels show their own keys again afterwards.
    EXPECT_EQ(layer.fRotationZ.CountKeys(), 1);
}

TEST(ZavoLayerFbx, ALayerOnOneBoneHangsUnderAnOffsetNodeOfThatBone)
{
    FbxExportScene fbx;
    BoneLayer bones;
    // Makes a chain: the first bone gets parent -1, which means none, and each later one hangs on
    // the bone before it.
    for (int i = 0; i < 3; ++i)
        AddTestBone(bones.fSkeleton, "b", i - 1);
    FbxNode* boneNode = FbxNode::Create(fbx.scene, "bone 2");
    fbx.scene->GetRootNode()->AddChild(boneNode);
    M_Bone* bone = bones.fSkeleton.Bone(2);
    // The bone's node is set by hand here, because only the layer is exported and not the bone
    // layer that would otherwise fill it in.
    bone->fFbxNode = boneNode;
    bone->fRestMatrix.Identity();
    bone->fRestMatrix.Translate(0.5f, 0.25f, 0);
    bone->fRestMatrix.Rotate(2, 3.14159265f / 2);
    auto* bound = new TestLayer;
    auto* free = new TestLayer;
    bones.AddLayer(bound);
    bones.AddLayer(free);
    bound->fParentBone = 2;
    // A parent bone of -1 means that the layer is bound to no single bone. It then goes under
    // FBX_ParentNode, while the bound layer must pass that node over.
    free->fParentBone = -1;
    FbxNode* parent = FbxNode::Create(fbx.scene, "parent");
    fbx.options.SetPtr("FBX_ParentNode", parent);

    FbxNode* boundNode = fbx.Export(*bound);
    ASSERT_TRUE(boundNode->GetParent());
    FbxNode* offset = boundNode->GetParent();
    EXPECT_EQ(offset->GetName(), "");
    EXPECT_EQ(offset->GetParent(), boneNode);
    // The offset node holds the inverse of the bone's rest placement, so a rest angle of +90
    // degrees appears as -90.
    EXPECT_NEAR(offset->LclRotation.GetDouble3().z, -90, 1e-3);
    EXPECT_NEAR(offset->LclTranslation.GetDouble3().x, -50, 1e-3);
    // The offset never moves, yet its rotation has a curve with two keys.
    EXPECT_EQ(Keys(offset->LclRotation.GetCurve(fbx.base, "Z")).size(), 2u);
    // The offset node undoes the bone's rest placement: the bone's rest point maps back
    // onto the bone node's origin.
    const FbxVector4 p = offset->EvaluateLocalTransform().MultT(FbxVector4(50, 25, 0));
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);

    EXPECT_EQ(fbx.Export(*free)->GetParent(), parent);
}

TEST(ZavoLayerFbx, BindPosesOnlyForSkinnedMeshesWithAncestorsFirst)
{
    FbxExportScene fbx;
    FbxScene* scene = fbx.scene;
    FbxNode* hip = FbxNode::Create(scene, "hip");
    FbxNode* thigh = FbxNode::Create(scene, "thigh");
    FbxNode* shin = FbxNode::Create(scene, "shin");
    scene->GetRootNode()->AddChild(hip);
    hip->AddChild(thigh);
    hip->AddChild(shin);
    FbxNode* bare = FbxNode::Create(scene, "bare");
    FbxNode* unskinned = FbxNode::Create(scene, "unskinned");
    unskinned->SetNodeAttribute(FbxMesh::Create(scene, "m0"));
    FbxNode* skinned = FbxNode::Create(scene, "skinned");
    FbxMesh* mesh = FbxMesh::Create(scene, "m1");
    skinned->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(skinned);
    FbxSkin* skin = FbxSkin::Create(scene, "");
    // The skin links shin before thigh, the reverse of their order under hip. The expected list
    // can therefore tell whether the pose follows the skin's clusters or the node tree.
    for (FbxNode* bone : {shin, thigh}) {
        FbxCluster* cluster = FbxCluster::Create(scene, "");
        cluster->SetLink(bone);
        skin->AddCluster(cluster);
    }
    mesh->AddDeformer(skin);

    // A node with no attribute and a mesh with no skin are both passed over, leaving the scene
    // without a pose.
    ZavoLayer::StoreFBXBindPose(scene, bare);
    ZavoLayer::StoreFBXBindPose(scene, unskinned);
    EXPECT_EQ(scene->GetPoseCount(), 0);
    ZavoLayer::StoreFBXBindPose(scene, skinned);
    ASSERT_EQ(scene->GetPoseCount(), 1);
    FbxPose* pose = scene->GetPose(0);
    EXPECT_TRUE(pose->IsBindPose());
    EXPECT_EQ(pose->GetName(), "skinned");
    std::vector<FbxNode*> order;
    for (int i = 0; i < pose->GetCount(); ++i)
        order.push_back(pose->GetNode(i));
    // Root and hip are not linked to the skin but come in as ancestors, ahead of the bones that
    // need them. Each node is listed once, although shin and thigh share both ancestors, and the
    // mesh's own node is last.
    EXPECT_EQ(order, (std::vector<FbxNode*>{scene->GetRootNode(), hip, shin, thigh, skinned}));
}

TEST(ZavoLayerFbx, FlipIsAMirroringTransform)
{
    // Only an odd number of negative axes mirrors. With -1, -1, 1 the two signs cancel out and
    // leave a half turn, while 1, -2, 1 does mirror, whatever the size of the factor.
    const struct {
        PF_Vector3 scale;
        bool flip;
    } cases[] = {{{-1, 1, 1}, true}, {{-1, -1, 1}, false}, {{1, 1, 1}, false}, {{1, -2, 1}, true}};
    for (const auto& c : cases) {
        TestLayer layer;
        layer.fScale.SetValue(0, c.scale);
        EXPECT_EQ(layer.LayerHasFlip(), c.flip) << c.scale.x << "," << c.scale.y;
    }
}

TEST(ZavoLayerFbx, SafeImageNamesStayInsideTheFolder)
{
    // Slashes, backslashes and control characters turn into underscores, and so do dots at the
    // start. In "../../etc/passwd" the second pair of dots stays, since it no longer stands
    // between separators. An empty name becomes "layer", and letters outside ASCII are kept.
    const struct {
        const char* layer;
        const char* file;
    } cases[] = {
        {"Arm", "Arm"},
        {"../../etc/passwd", "___.._etc_passwd"},
        {"..", "__"},
        {".hidden", "_hidden"},
        {"a/b\\c", "a_b_c"},
        {"tab\there\n", "tab_here_"},
        {"", "layer"},
        {"Größe", "Größe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FbxSafeImageName(c.layer), c.file) << c.layer;
    // In UTF-8 the last letter takes two bytes, the 100th and 101st, so a cut after 100 bytes
    // would leave half of it. The whole letter is dropped and 99 bytes remain.
    const std::string longName = std::string(99, 'x') + "é";  // the cut would split "é"
    EXPECT_EQ(FbxSafeImageName(longName), std::string(99, 'x'));
}

}  // namespace

TEST(BoneLayerFbx, LimbNodesWithColoursRestPlacementCurvesAndChildren)
{
    // The action "wave" gets no keys of its own below, yet the bone must still receive curves on
    // its animation layer.
    FbxExportScene fbx({"wave"});
    BoneLayer rig;
    rig.fName = "rig";
    const int tags[] = {1, 0, 7, 6};
    for (int i = 0; i < 4; ++i) {
        M_Bone* bone = AddTestBone(rig.fSkeleton, ("b" + std::to_string(i)).c_str(), i - 1);
        bone->SetTags(tags[i]);
    }
    M_Bone* first = rig.fSkeleton.Bone(0);
    first->fAnimPos.SetValue(0, PF_Vector2(0.25f, 0.5f));
    // Only x changes, from 0.25 to 1.0; the X curve checked at the end has these two key times
    // plus the closing one.
    first->fAnimPos.SetValue(24, PF_Vector2(1.0f, 0.5f));
    first->fAnimAngle.SetValue(0, 3.14159265f / 2);
    auto* child = new TestLayer;
    child->fName = "child";
    child->fVisible = false;  // invisible children are skipped
    rig.AddLayer(child, false);
    PF_MemStream stream;
    stream.OpenWrite(16);
    rig.Export(&stream, 6, fbx.options);

    // The export leaves each bone's node in fFbxNode. All the checks below go through it, so a
    // missing node has to stop the test.
    ASSERT_NE(first->fFbxNode, nullptr);
    auto* node0 = static_cast<FbxNode*>(first->fFbxNode);
    // The bone layer has a node of its own, which sits between the scene root and the first bone.
    auto* layerNode = node0->GetParent();
    ASSERT_NE(layerNode, nullptr);
    EXPECT_EQ(layerNode->GetName(), "rig");
    EXPECT_EQ(layerNode->GetParent(), fbx.scene->GetRootNode());
    // The chain: each bone under its parent bone.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(static_cast<FbxNode*>(rig.fSkeleton.Bone(i)->fFbxNode)->GetParent(),
                  static_cast<FbxNode*>(rig.fSkeleton.Bone(i - 1)->fFbxNode));
    // The position at frame 0, (0.25, 0.5), scaled by 100; the angle of half pi becomes 90
    // degrees.
    const FbxDouble3 t = node0->LclTranslation.GetDouble3();
    EXPECT_NEAR(t.x, 25, 1e-4);
    EXPECT_NEAR(t.y, 50, 1e-4);
    EXPECT_NEAR(node0->LclRotation.GetDouble3().z, 90, 1e-3);
    // Limb colours by tag: tag 1 red, tags 0 and 7 keep the default, tag 6 purple.
    const double expected[4][3] = {{220 / 255.0, 64 / 255.0, 64 / 255.0}, {0.8, 0.8, 0.8}, {0.8, 0.8, 0.8},
                                   {192 / 255.0, 96 / 255.0, 240 / 255.0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The cast gives null when the attribute is absent or is not a skeleton, so the assertion
        // below covers both.
        auto* limb = dynamic_cast<zfbx::FbxSkeleton*>(static_cast<FbxNode*>(rig.fSkeleton.Bone(i)->fFbxNode)
                                                            ->GetNodeAttribute());
        ASSERT_NE(limb, nullptr);
        const zfbx::FbxColor c = limb->GetLimbNodeColor();
        EXPECT_NEAR(c.r, expected[i][0], 1e-6);
        EXPECT_NEAR(c.g, expected[i][1], 1e-6);
        EXPECT_NEAR(c.b, expected[i][2], 1e-6);
    }
    // A bone that is not sampled: its keys at 0 and 24 and a constant key at 34, on the
    // main layer and on the action's.
    const std::vector<int64_t> keys = {0, TicksAt(24.0 / 24), TicksAt(34.0 / 24)};
    EXPECT_EQ(Times(node0->LclTranslation.GetCurve(fbx.base, "X")), keys);
    EXPECT_EQ(Keys(node0->LclTranslation.GetCurve(fbx.base, "X")).back().interpolation,
              FbxAnimCurveDef::eInterpolationConstant);
    // The action has no keys for this bone, but its layer has a curve all the same.
    EXPECT_NE(node0->LclTranslation.GetCurve(fbx.actionLayers[0], "X"), nullptr);
    // Exporting an action switches the channel to that action for a while; afterwards none may
    // remain active.
    EXPECT_EQ(first->fAnimPos.fActiveAction, nullptr);
    // The entry reads as a null pointer again, so the bone layer's node doesn't stay behind as the
    // parent of whatever is exported next.
    EXPECT_EQ(fbx.options.FindText("FBX_ParentNode"), std::string("0"));
}
