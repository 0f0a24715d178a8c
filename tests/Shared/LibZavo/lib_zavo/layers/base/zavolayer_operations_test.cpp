/*
 * Checks layer operations that change or read more than one piece of state: naming, type creation,
 * duplication, reference relinking, bone removal and rig reset. The cases build a small tree from
 * a group, bone layer or document, call one operation on it and then read the public fields
 * directly. Children are created with new and handed to AddLayer, which takes them over, so the
 * raw pointers kept here are for inspection. Layers returned by CreateLayer and DuplicateLayer
 * belong to the caller and go into a unique_ptr.
 */
#include "zavolayer.h"

#include "bonelayer.h"
#include "layertestsupport.h"
#include "meshlayer.h"

#include <gtest/gtest.h>

#include <memory>

// Double quotes are dropped, not escaped, and the text ends at the first carriage return or line
// feed, whichever comes first: "a\rb\nc" keeps "a". A null name is stored as the empty string.
TEST(ZavoLayerOperations, NamesLoseQuotesAndLaterLines)
{
    const struct {
        const char* given;
        const char* stored;
    } kCases[] = {
        {"Tree \"big\"\nsecond line", "Tree big"},
        {"one\r\ntwo", "one"},
        {"a\rb\nc", "a"},
        {nullptr, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        TestLayer layer;
        layer.SetName(c.given);
        EXPECT_STREQ(layer.Name(), c.stored);
    }
}

TEST(ZavoLayerOperations, RenamingASwitchChildRenamesItsSwitchKeys)
{
    TypedGroup group(LT_SWITCH);
    group.fSwitch.SetValue(0, "a");
    group.fSwitch.SetValue(10, "other");
    group.fSwitch.SetValue(20, "a");
    // The key at frame 1 is written while "pose" is active, so it belongs to that action. The
    // rename must reach it although the main timeline is active again by then.
    group.fSwitch.SetActivePose("pose");
    group.fSwitch.SetValue(1, "a");
    group.fSwitch.SetActivePose(nullptr);
    auto* child = new TestLayer;
    child->SetName("a");
    group.AddLayer(child);
    // The rename comes after AddLayer because the switch is found through the parent; the first
    // SetName ran on a layer without one.
    child->SetName("b");
    EXPECT_STREQ(group.fSwitch.GetValue(0), "b");
    EXPECT_STREQ(group.fSwitch.GetValue(10), "other");
    EXPECT_STREQ(group.fSwitch.GetValue(20), "b");
    group.fSwitch.SetActivePose("pose");
    EXPECT_STREQ(group.fSwitch.GetValue(1), "b");
}

TEST(ZavoLayerOperations, DescriptionNamesUUIDTypeAndName)
{
    MeshLayer layer;
    layer.SetName("Tree");
    // The type name is padded to nine characters: "Vector" gets three spaces and "Unknown" two
    // before the dash.
    const std::string expected = std::string("ZavoLayer ID: ") + layer.UUID() + " - Type: Vector   - Name: \"Tree\"";
    EXPECT_EQ(layer.Description(), expected);
    ZavoLayer base;
    EXPECT_NE(std::string(base.Description()).find("Type: Unknown  - "), std::string::npos);
    EXPECT_TRUE(base.IsSubClassOf("PF_Object"));
    EXPECT_TRUE(base.IsSubClassOf("ZavoLayer"));
    EXPECT_FALSE(base.IsSubClassOf(nullptr));
    EXPECT_FALSE(base.IsSubClassOf("MeshLayer"));
}

// Keys are compared with case and trailing space included, so "mul " is multiply while "mul" and
// "MUL " are not. A key without a match, the empty one too, gives BM_NORMAL.
TEST(ZavoLayerOperations, PsdBlendKeysMatchExactly)
{
    const struct {
        const char* key;
        int mode;
    } kCases[] = {
        {"norm", BM_NORMAL},      {"mul ", BM_MULTIPLY},    {"scrn", BM_SCREEN}, {"over", BM_OVERLAY},
        {"diff", BM_DIFFERENCE},  {"hue ", BM_HUE},         {"sat ", BM_SATURATION}, {"colr", BM_COLOR},
        {"lum ", BM_LUMINOSITY},  {"lddg", BM_ADD},         {"sLit", BM_SOFT_LIGHT}, {"div ", BM_COLOR_DODGE},
        {"mul", BM_NORMAL},       {"MUL ", BM_NORMAL},      {"", BM_NORMAL},     {"dark", BM_NORMAL},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ZavoLayer::PSDToZavoBlendMode(PF_String(c.key)), c.mode);
    }
}

TEST(ZavoLayerOperations, LegacyTypeNumbersMakeTheirClassesAndOthersVectorLayers)
{
    for (int type : {0, 1, -3, 12, 1000}) {
        SCOPED_TRACE(type);
        std::unique_ptr<ZavoLayer> layer(ZavoLayer::CreateLayer(type));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->LayerType(), LT_VECTOR);
    }
    // Counting through the types relies on LT_IMAGE to LT_TEXT being consecutive numbers.
    for (int type = LT_IMAGE; type <= LT_TEXT; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<ZavoLayer> layer(ZavoLayer::CreateLayer(type));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->LayerType(), type);
        EXPECT_EQ(layer->fEditOnly, type == LT_NOTE);
    }
}

TEST(ZavoLayerOperations, DuplicateGivesNewUUIDsAndKeepsReferencesAmongChildren)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* path = new TestLayer;
    auto* rider = new TestLayer;
    group->AddLayer(path);
    group->AddLayer(rider);
    rider->fFollowLayerUUID = path->fUUID;
    rider->fDistortionLayerUUID = path->fUUID;
    // The UUIDs were written by hand, so the pointers are resolved here; the copy below needs a
    // source whose links already work.
    group->RelinkLayerReferences(group);
    ASSERT_EQ(rider->fFollowingLayer, path);

    std::unique_ptr<ZavoLayer> copy(group->DuplicateLayer());
    auto* copiedGroup = static_cast<GroupLayer*>(copy.get());
    ASSERT_EQ(copiedGroup->CountLayers(), 2);
    ZavoLayer* copiedPath = copiedGroup->Layer(0);
    ZavoLayer* copiedRider = copiedGroup->Layer(1);
    EXPECT_STRNE(copy->UUID(), group->UUID());
    EXPECT_STRNE(copiedPath->UUID(), path->UUID());
    EXPECT_STRNE(copiedRider->UUID(), rider->UUID());
    // The copy is in no document, so its links must be matched inside the copied group. A link to
    // the original path would tie the two groups together.
    EXPECT_EQ(copiedRider->fFollowingLayer, copiedPath);
    EXPECT_EQ(copiedRider->fDistortionMeshLayer, copiedPath);
    EXPECT_STREQ(copiedRider->fFollowLayerUUID.Buffer(), copiedPath->UUID());
    // The source is untouched.
    EXPECT_EQ(rider->fFollowingLayer, path);
    EXPECT_EQ(group->CountLayers(), 2);
}

TEST(ZavoLayerOperations, RelinkWithoutADocumentKeepsTheUUIDs)
{
    TestLayer layer;
    layer.fFollowLayerUUID = "X";
    layer.RelinkLayerReferences(nullptr);
    // Without a document there is nowhere to search, so the UUID stays for a later attempt. The
    // layer below has a document, the search fails, and UUID, pointer and old numeric ID are all
    // cleared.
    EXPECT_STREQ(layer.fFollowLayerUUID.Buffer(), "X");
    ZavoDoc doc;
    auto* inDoc = new TestLayer;
    doc.AddLayer(inDoc);
    inDoc->fFollowLayerUUID = "nobody";
    inDoc->fFollowLayerID = 3;
    inDoc->RelinkLayerReferences(nullptr);
    EXPECT_TRUE(inDoc->fFollowLayerUUID.IsEmpty());
    EXPECT_EQ(inDoc->fFollowingLayer, nullptr);
    EXPECT_EQ(inDoc->fFollowLayerID, -1);
}

TEST(ZavoLayerOperations, DeletingABoneRebindsLayers)
{
    BoneLayer bones;
    AddTestBone(bones.fSkeleton, "B0", -1);
    AddTestBone(bones.fSkeleton, "B1", 0);
    AddTestBone(bones.fSkeleton, "B2", 1);
    AddTestBone(bones.fSkeleton, "B3", -1);
    AddTestBone(bones.fSkeleton, "B4", 2);
    AddTestBone(bones.fSkeleton, "B5", 4);
    const struct {
        int deleted;
        int bound;
        int after;
    } kCases[] = {{2, 5, 4}, {2, 2, 1}, {0, 0, -1}, {3, 1, 1}, {2, -1, -1}};
    // Ids above the deleted bone move down by one (5 becomes 4), a layer on the deleted bone goes
    // to that bone's parent (2 becomes 1, root 0 becomes -1), and lower ids stay. The second case
    // still finds parent 1 for bone 2, so DeleteParentBone leaves the skeleton itself unchanged.
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.deleted << " " << c.bound);
        auto* layer = new TestLayer;
        bones.AddLayer(layer);
        layer->fParentBone = c.bound;
        layer->DeleteParentBone(c.deleted);
        EXPECT_EQ(layer->fParentBone, c.after);
    }
    auto* flexible = new TestLayer;
    bones.AddLayer(flexible);
    for (int id : {1, 2, 5})
        flexible->AddToFlexiBoneSubset(id);
    flexible->fFlexiBoneElbow = true;
    // Bone 2 leaves the subset {1, 2, 5} and 5 slides to 4, giving {1, 4} with -1 as the end mark.
    // The elbow flag is cleared as well.
    flexible->DeleteParentBone(2);
    ASSERT_EQ(flexible->FlexiBoneCount(), 2);
    EXPECT_EQ(flexible->FlexiBoneIds()[0], 1);
    EXPECT_EQ(flexible->FlexiBoneIds()[1], 4);
    EXPECT_EQ(flexible->FlexiBoneIds()[2], -1);
    EXPECT_FALSE(flexible->fFlexiBoneElbow);
}

TEST(ZavoLayerOperations, ResetAllRiggingReachesChildren)
{
    GroupLayer group;
    auto* child = new TestLayer;
    group.AddLayer(child);
    child->fParentBone = 3;
    child->AddToFlexiBoneSubset(2);
    child->fFlexiBoneElbow = true;
    group.ResetAllRigging();
    EXPECT_EQ(child->fParentBone, -1);
    EXPECT_EQ(child->FlexiBoneCount(), 0);
    EXPECT_FALSE(child->fFlexiBoneElbow);
}

TEST(ZavoLayerOperations, BoundsAreTheUnitSquare)
{
    ZavoLayer layer;
    const PF_BBox box = layer.Bounds(17, false);
    // The box has no depth, yet a flat box must not count as empty.
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_VEC3(box.fMin, -0.5f, -0.5f, 0.0f);
    EXPECT_VEC3(box.fMax, 0.5f, 0.5f, 0.0f);
}
