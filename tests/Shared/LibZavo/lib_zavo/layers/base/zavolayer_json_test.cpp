/*
 * Exercises how a layer fills itself from JSON text: each test hands a literal or built string to
 * LoadLayerJSON and then looks at the layer's members and accessors. TestLayer is the layer in
 * every test but the last, which loads a plain ZavoLayer and expects false. No state passes
 * between the tests, since each builds its own layers; where old contents matter, the test sets
 * them before loading.
 */
#include "zavolayer.h"

#include "layertestsupport.h"
#include "pf_documentreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The count bounds the copy, so the -1 that ends the id array is not part of the result.
std::vector<int> Subset(const ZavoLayer& layer)
{
    return std::vector<int>(layer.FlexiBoneIds(), layer.FlexiBoneIds() + layer.FlexiBoneCount());
}

}  // namespace

TEST(ZavoLayerJSON, EmptyObjectKeepsEveryDefault)
{
    TestLayer layer;
    // The text is copied into a string, because comparing UUID() with a pointer kept from before
    // the load could match even after the text had changed.
    const std::string uuid = layer.UUID();
    const uint64_t stamp = layer.ModifiedStamp();
    ASSERT_TRUE(LoadLayerJSON(layer, "{}"));
    EXPECT_EQ(layer.UUID(), uuid);
    EXPECT_TRUE(layer.fVisible);
    EXPECT_EQ(layer.fQualityFlags, 0xFFE);
    EXPECT_FALSE(layer.fTimelineMarkers.HasKey(0));
    // Loading counts as a modification even when the object names no key at all.
    EXPECT_GT(layer.ModifiedStamp(), stamp);
}

TEST(ZavoLayerJSON, ReadsCommonKeysAroundTheClassKeys)
{
    TestLayer layer;
    ASSERT_TRUE(LoadLayerJSON(layer, R"({
        "name": "Arm", "uuid": "U-1", "metadata": {"k": "v"}, "label_col": 3, "origin": {"x": 0.5, "y": -0.25},
        "parent_bone": 2, "visible": false, "scale_normalization": 2.0, "face_camera_mode": 5, "blend_mode": 4,
        "timing_offset": 7, "random_num": 42, "layer_ref_uuid": "R", "layer_ref_mod_date": 99,
        "transforms": {"rotation_z": {"type":"Val","when":[0,10],"val":[0.0,1.5],
                       "interp":[{"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0},
                                 {"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0}]}},
        "layer_shadow": {"clip_to_group": true},
        "physics": {"respawn": 10, "velocity": {"x": 1.0, "y": 2.0}, "density": 3.0},
        "layer_user_tags": "t"})"));
    EXPECT_STREQ(layer.Name(), "Arm");
    EXPECT_STREQ(layer.UUID(), "U-1");
    EXPECT_STREQ(layer.fMetadata.GetString("k").Buffer(), "v");
    EXPECT_EQ(layer.fLabelCol, 3);
    EXPECT_VEC2(layer.fOrigin, 0.5f, -0.25f);
    EXPECT_EQ(layer.fParentBone, 2);
    EXPECT_FALSE(layer.fVisible);
    EXPECT_FLOAT_EQ(layer.fScaleNormalization, 2.0f);
    EXPECT_EQ(layer.fFaceCameraMode, 5);
    // The file stores the blend mode as a number, so 4 has to go on meaning BM_ADD; renumbering
    // the modes would change how stored layers look.
    EXPECT_EQ(layer.fBlendMode, BM_ADD);
    EXPECT_EQ(layer.fTimingOffset, 7);
    EXPECT_EQ(layer.fRandomNum, 42);
    EXPECT_STREQ(layer.LayerRef().fLayerUUID.Buffer(), "R");
    EXPECT_EQ(layer.LayerRef().fModDate, 99u);
    // "when" and "val" are parallel arrays: the second entry puts 1.5 at frame 10.
    EXPECT_FLOAT_EQ(layer.fRotationZ.GetValue(10), 1.5f);
    EXPECT_TRUE(layer.fShadowClipToGroup);
    EXPECT_EQ(layer.fPhysicsOptions.fRespawnInterval, 10);
    EXPECT_VEC2(layer.fPhysicsOptions.fInitialVelocity, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(layer.fPhysicsOptions.fDensity, 3.0f);
    EXPECT_STREQ(layer.fLayerUserTags.Buffer(), "t");
}

TEST(ZavoLayerJSON, FlexiBoneSubsetsSplitAtBars)
{
    // A repeated id is dropped, so "3|7|3" gives 3 and 7. An empty piece ends the list, so "3||7"
    // gives only 3. A piece that is no number counts as 0, so "x|5" gives 0 and 5.
    const struct {
        const char* json;
        std::vector<int> ids;
        bool elbow;
    } kCases[] = {
        {R"({"flexi_bone_subset": "3|7|3", "flexi_bone_elbow": true})", {3, 7}, true},
        {R"({"flexi_bone_subset": "3||7"})", {3}, false},
        {R"({"flexi_bone_subset": "x|5"})", {0, 5}, false},
        {R"({"flexi_bone_subset": ""})", {}, false},
        {R"({"flexi_bone_elbow": true})", {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.json);
        TestLayer layer;
        // The layer starts with id 9 and the elbow on, so every case also shows that loading
        // resets both. The last case names no subset and still ends with an empty list, and the
        // cases without the elbow key end with it off.
        layer.AddToFlexiBoneSubset(9);
        layer.fFlexiBoneElbow = true;
        ASSERT_TRUE(LoadLayerJSON(layer, c.json));
        EXPECT_EQ(Subset(layer), c.ids);
        EXPECT_EQ(layer.fFlexiBoneElbow, c.elbow);
        if (layer.FlexiBoneCount() > 0) {
            // One entry past the counted ids holds -1, so the ids 3 and 7 are stored as 3, 7, -1.
            // It is checked only for lists that hold something.
            EXPECT_EQ(layer.FlexiBoneIds()[layer.FlexiBoneCount()], -1);
        }
    }
}

TEST(ZavoLayerJSON, ActionsBeyondTheLimitKeepNoPose)
{
    std::string json = R"({"actions": [)";
    // Action i gets pose i + 1, so a pose stored at the wrong index shows up as a wrong number.
    // The nameless-pose entry added after the loop makes 131 actions.
    for (int i = 0; i < 130; ++i)
        json += std::string(i ? "," : "") + R"({"name": "a)" + std::to_string(i) + R"(", "pose": )" +
                std::to_string(i + 1) + "}";
    json += R"(, {"name": "nopose"}]})";
    TestLayer layer;
    ASSERT_TRUE(LoadLayerJSON(layer, json));
    ASSERT_EQ(layer.CountActions(), 131);
    EXPECT_STREQ(layer.ActionName(129), "a129");
    EXPECT_EQ(layer.ActionPose(0), 1);
    EXPECT_EQ(layer.ActionPose(127), 128);
    // Index 127 is the last one with a pose, 128. The actions after it keep their names, but their
    // poses read as 0 instead of 129 and 130.
    EXPECT_EQ(layer.ActionPose(128), 0);
    EXPECT_EQ(layer.ActionPose(129), 0);
}

// A damaged file may name an action twice or not at all: the layer keeps the
// first of each name, with its own pose key.
TEST(ZavoLayerJSON, EmptyAndRepeatedActionNamesArePassedOver)
{
    TestLayer layer;
    ASSERT_TRUE(LoadLayerJSON(layer, R"({"actions": [{"name": "", "pose": 65}, {"name": "walk", "pose": 87},
        {"name": "walk", "pose": 49}, {"name": "a/b\u0001\n", "pose": 82}, {"name": ""}]})"));
    ASSERT_EQ(layer.CountActions(), 2);
    EXPECT_STREQ(layer.ActionName(0), "walk");
    // 'W' is 87, the pose of the first "walk". The 65 of the nameless entry and the 49 of the
    // second "walk" must neither replace it nor slide on to the next action.
    EXPECT_EQ(layer.ActionPose(0), 'W');
    EXPECT_STREQ(layer.ActionName(1), "a/b\x01\n");
    EXPECT_EQ(layer.ActionPose(1), 'R');
}

TEST(ZavoLayerJSON, WrongKindsThrowTheTypeMismatch)
{
    // The second string is the kind the reader wanted, not the one it found. Nothing is converted
    // on the way: the number 1 does not pass for a bool, nor the string "1" for a double, and an
    // animated channel must be an object even if it holds a single value.
    const struct {
        const char* json;
        const char* expected;
    } kCases[] = {
        {R"({"layer_shadow": {"threshold": 1}})", "OBJECT"},
        {R"({"transforms": {"scale": 2.0}})", "OBJECT"},
        {R"({"scale_normalization": "1"})", "DOUBLE"},
        {R"({"visible": 1})", "BOOL"},
        {R"({"name": false})", "STRING"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.json);
        TestLayer layer;
        try {
            (void)LoadLayerJSON(layer, c.json);
            // Reached only if the load returns, so a kind that is silently accepted fails the test
            // too.
            ADD_FAILURE() << "no exception";
        } catch (const PF_DocumentReader::TypeMismatch& mismatch) {
            EXPECT_STREQ(mismatch.fExpected.Buffer(), c.expected);
        }
    }
}

TEST(ZavoLayerJSON, RereadingEmptiesMetadataAndKeepsAbsentMembers)
{
    TestLayer layer;
    layer.fVisible = false;
    layer.fMetadata.Set("old", "1");
    layer.fScriptData.Set("old", "1");
    // The text names only metadata, yet the script data is emptied along with it. The visible flag
    // is absent as well and keeps the false set above instead of going back to true.
    ASSERT_TRUE(LoadLayerJSON(layer, R"({"metadata": {}})"));
    EXPECT_EQ(layer.fMetadata.CountKeys(), 0);
    EXPECT_EQ(layer.fScriptData.CountKeys(), 0);
    EXPECT_FALSE(layer.fVisible);
}

TEST(ZavoLayerJSON, FileReferenceWinsOverThePlainPath)
{
    TestLayer layer;
    ASSERT_TRUE(LoadLayerJSON(
        layer, R"({"hsv_image_fileref": {"relativeTo": "absolute", "path": "/data/a.png"}, "hsv_image_path": "/data/b.png",
                   "layer_script_path": "/data/s.lua"})"));
    EXPECT_STREQ(layer.fHsvImagePath.Buffer(), "/data/a.png");
    // With no file reference beside it, the plain path is used. Reading the path does not load the
    // script, so the loaded flag stays false.
    EXPECT_STREQ(layer.fLayerScriptPath.Buffer(), "/data/s.lua");
    EXPECT_FALSE(layer.fLayerScriptLoaded);
}

TEST(ZavoLayerJSON, TheBaseClassReadsNoClassKeys)
{
    ZavoLayer layer;
    // A false result does not mean an untouched layer: the name has been taken over by then, while
    // visible still has its default.
    EXPECT_FALSE(LoadLayerJSON(layer, R"({"name": "n", "visible": false})"));
    EXPECT_STREQ(layer.Name(), "n");
    EXPECT_TRUE(layer.fVisible);
}
