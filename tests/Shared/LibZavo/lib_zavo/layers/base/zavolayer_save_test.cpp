/*
 * Layers are built by class name, written as JSON text, loaded into fresh layers and written
 * again, and the texts are compared. A small scanner takes the outermost member names from a text,
 * so the tests can check which keys appear and in what order without a JSON parser. The table of
 * common keys serves both the order check and the key counts, so a change to the saved keys has to
 * be matched there. Later tests set single fields, references or actions and look for exact
 * fragments of the text, which ties them to its spacing and member order.
 */
#include "grouplayer.h"
#include "layertestsupport.h"
#include "zavodoc.h"
#include "zavodocwriter.h"
#include "zavolayerfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The names are handed to the factory as they stand, so a class added here gets the whole round
// trip with no further code.
const char* const kClasses[] = {"SwitchLayer", "GroupLayer", "ImageLayer",    "AudioLayer", "TextLayer", "MeshLayer",
                                "Mesh3DLayer", "ParticleLayer", "PatchLayer", "BoneLayer",  "NoteLayer"};

// A null docPath gives a writer with no file path, the form most tests use. Passing a path matters
// even though only the text is read back: the layer leaves out "secondary_selection" in that case.
std::string SaveToText(ZavoLayer& layer, const char* docPath = nullptr)
{
    std::unique_ptr<ZavoDocWriter> writer = docPath ? std::make_unique<ZavoDocWriter>(docPath, nullptr, false)
                                                    : std::make_unique<ZavoDocWriter>(false);
    layer.Save(*writer, nullptr);
    return writer->text();
}

// The member names of the outermost object, in order.
std::vector<std::string> TopLevelKeys(const std::string& json)
{
    // One pass with a depth counter and a string flag. For {"a":{"b":1},"c":2} the result is a, c:
    // "b" closes at depth 2 and is dropped. The input must be well-formed, since nothing here
    // checks that brackets match or that strings end.
    std::vector<std::string> keys;
    int depth = 0;
    bool inString = false;
    std::string current;
    bool expectingKey = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // An escaped character is taken as it is and skipped, so the quote in \"one\" does not
            // end the string. Escapes are not translated: \n would add the letter n, which does no
            // harm while keys are plain names.
            if (c == '\\') {
                current += json[++i];
            } else if (c == '"') {
                inString = false;
                // A string at depth 1 may also be a value, as in "name":"x", so the flag decides.
                // It is set after the opening brace or a comma and cleared by the colon.
                if (depth == 1 && expectingKey)
                    keys.push_back(current);
            } else {
                current += c;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
            // The flag is set for nested objects too, but their strings fail the depth test. It
            // may still be set when a nested object closes, which is harmless because a comma or
            // closing brace comes next.
            expectingKey = c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',') {
            expectingKey = depth == 1 || expectingKey;
            if (depth == 1)
                expectingKey = true;
        } else if (c == ':') {
            if (depth == 1)
                expectingKey = false;
        }
    }
    return keys;
}

// The keys of an object less those the layer's class writes itself, "type" aside.
std::vector<std::string> CommonKeysOf(ZavoLayer& layer, std::vector<std::string> keys)
{
    ZavoDocWriter own(false);
    own.startObject();
    layer.SaveSelf(own);
    own.endObject();
    for (const std::string& key : TopLevelKeys(own.text()))
        if (key != "type")
            std::erase(keys, key);
    return keys;
}

// The order is the one the layer must write. An unconditional key added to the layer belongs here
// at its place; a conditional one also changes the number subtracted in ConditionalKeys.
const std::vector<std::string> kCommonKeys = {
    "name", "uuid", "secondary_selection", "label_col", "quality_flags", "animated_layer_effects", "origin",
    "parent_bone", "visible", "shown_in_timeline", "consolidated_channels", "render_only", "edit_only",
    "ignored_by_layer_picker", "scale_compensation", "scale_normalization", "rotate_to_follow", "face_camera",
    "face_camera_mode", "masking", "mask_expansion", "blend_mode", "camera_immune", "dof_immune", "locked",
    "layer_ref_uuid", "layer_ref_fileref", "layer_ref_path", "layer_ref_same_doc", "layer_ref_mod_date",
    "flexi_bone_subset", "flexi_bone_elbow", "metadata", "script_data", "application_data", "hsv_image_fileref",
    "hsv_image_path", "timing_offset", "follow_layer_uuid", "follow_curve", "follow_bending",
    "distortion_layer_uuid", "random_num", "layer_script_fileref", "layer_script_path", "transforms",
    "layer_effects", "layer_shadow", "layer_shading", "perspective_shadow", "motion_blur", "layer_outline",
    "layer_color", "timeline_markers", "physics", "actions", "layer_user_comments", "layer_user_tags"};

// The common keys among `keys`, checked to come in the table's order.
void ExpectCommonOrder(const std::vector<std::string>& keys)
{
    // Holds the lowest index still allowed. After "uuid" (index 1) it is 2, so a following "name"
    // (index 0) fails, and so does a second "uuid". Keys missing from the table are skipped, which
    // lets a class's own members stand among the common ones.
    size_t next = 0;
    for (const std::string& key : keys) {
        auto it = std::find(kCommonKeys.begin(), kCommonKeys.end(), key);
        if (it == kCommonKeys.end())
            continue;
        const size_t index = static_cast<size_t>(it - kCommonKeys.begin());
        EXPECT_GE(index, next) << key << " out of order";
        next = index + 1;
    }
}

// Texts this long print badly: the first difference and its surroundings.
void ExpectSameText(const std::string& a, const std::string& b)
{
    if (a == b)
        return;
    // If one text is the start of the other, the loop stops at the shorter length. The start of
    // the excerpt is never past i, so both substr calls stay in range.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const size_t from = i > 80 ? i - 80 : 0;
    ADD_FAILURE() << "texts differ at " << i << ":\n" << a.substr(from, 160) << "\n" << b.substr(from, 160);
}

bool Has(const std::vector<std::string>& keys, const char* key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// Equal bytes after a reload mean that whatever the first save wrote was read back and written in
// the same form. A value that the save leaves out altogether would not be noticed, so selected
// keys are checked as well.
TEST(ZavoLayerSave, EveryClassSavesLoadsAndSavesTheSameBytes)
{
    for (const char* name : kClasses) {
        SCOPED_TRACE(name);
        std::unique_ptr<ZavoLayer> layer(ZavoLayerFactory::createObject(name));
        // The quotes in the name make both the writer and the reader deal with escapes.
        layer->SetName("layer \"one\"");
        layer->fTranslation.SetValue(12, PF_Vector3(1.0f, 2.0f, 0.5f));
        layer->fAlpha.SetValue(3, 0.25f);
        layer->fMetadata.Set("k", "v");
        // Added as 3 and then 1, so the expected "3|1" shows that the subset keeps the order of
        // adding and is not sorted.
        layer->AddToFlexiBoneSubset(3);
        layer->AddToFlexiBoneSubset(1);
        layer->fFlexiBoneElbow = true;
        layer->ActivatePose("wave", true);
        layer->ActivatePose(nullptr, true);
        // A child gives the "layers" array some content, so nested layers go through the round
        // trip too.
        if (layer->IsGroupType())
            static_cast<GroupLayer*>(layer.get())->AddLayer(ZavoLayerFactory::createObject("NoteLayer"));
        const std::string first = SaveToText(*layer);

        std::unique_ptr<ZavoLayer> again(ZavoLayerFactory::createObject(name));
        // A failed load ends the whole test, so the classes after this one in the list are not
        // tried.
        ASSERT_TRUE(LoadLayerJSON(*again, first));
        const std::string second = SaveToText(*again);
        ExpectSameText(first, second);

        const std::vector<std::string> keys = TopLevelKeys(first);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), "type");
        ExpectCommonOrder(keys);
        EXPECT_TRUE(Has(keys, "actions"));
        EXPECT_TRUE(Has(keys, "metadata"));
        EXPECT_EQ(Has(keys, "layers"), layer->IsGroupType());
        EXPECT_NE(first.find("\"flexi_bone_subset\":\"3|1\""), std::string::npos);
    }
}

TEST(ZavoLayerSave, ConditionalKeys)
{
    std::unique_ptr<ZavoLayer> layer(ZavoLayerFactory::createObject("MeshLayer"));
    // MeshLayer's own keys are taken out first, leaving the common ones and "type" to be counted.
    std::vector<std::string> snapshot = CommonKeysOf(*layer, TopLevelKeys(SaveToText(*layer)));
    EXPECT_TRUE(Has(snapshot, "secondary_selection"));
    EXPECT_FALSE(Has(snapshot, "locked"));
    for (const char* absent : {"metadata", "script_data", "application_data", "hsv_image_fileref",
                               "hsv_image_path", "layer_script_fileref", "layer_script_path", "actions"})
        EXPECT_FALSE(Has(snapshot, absent)) << absent;
    // The table has 58 keys. Nine are conditional, "locked" and the eight in the loop above, so 58
    // - 9 + 1 gives 50.
    EXPECT_EQ(snapshot.size(), kCommonKeys.size() - 9 + 1);  // "type" and every unconditional key

    std::vector<std::string> file = TopLevelKeys(SaveToText(*layer, "/tmp/doc.zavoproj"));
    EXPECT_FALSE(Has(file, "secondary_selection"));

    // Each of these fields brings back keys that were absent before. The two paths account for two
    // keys each, a fileref and a path, so seven of the nine conditional keys return and the count
    // is 58 + 1 - 2 = 57.
    layer->fLocked = true;
    layer->fHsvImagePath = PF_Path("/tmp/hsv.png");
    layer->fLayerScriptPath = PF_Path("/tmp/script.lua");
    layer->fScriptData.Set("x", "1");
    layer->fApplicationData.Set("y", "2");
    const std::string text = SaveToText(*layer);
    std::vector<std::string> full = CommonKeysOf(*layer, TopLevelKeys(text));
    EXPECT_EQ(full.size(), kCommonKeys.size() + 1 - 2);  // no metadata, no actions
    EXPECT_NE(text.find("\"locked\":true"), std::string::npos);
    ExpectCommonOrder(full);

    // An empty subset writes the empty text and no elbow, whatever the flag says.
    layer->fFlexiBoneElbow = true;
    const std::string empty = SaveToText(*layer);
    EXPECT_NE(empty.find("\"flexi_bone_subset\":\"\",\"flexi_bone_elbow\":false"), std::string::npos);
}

// An unlocked layer writes no "locked" key, and loading leaves a field alone when its key is
// absent. Only an explicit false unlocks the target, as the second load shows with an object
// holding that single member.
TEST(ZavoLayerSave, UnlockedObjectsLeaveALockedLayerLocked)
{
    std::unique_ptr<ZavoLayer> source(ZavoLayerFactory::createObject("PatchLayer"));
    const std::string unlocked = SaveToText(*source);
    std::unique_ptr<ZavoLayer> target(ZavoLayerFactory::createObject("PatchLayer"));
    target->fLocked = true;
    ASSERT_TRUE(LoadLayerJSON(*target, unlocked));
    EXPECT_TRUE(target->fLocked);
    ASSERT_TRUE(LoadLayerJSON(*target, R"({"locked": false})"));
    EXPECT_FALSE(target->fLocked);
}

TEST(ZavoLayerSave, PoseKeysStopAfterTheFirst128Actions)
{
    std::unique_ptr<ZavoLayer> layer(ZavoLayerFactory::createObject("NoteLayer"));
    // The names run from a0 to a129, two past the limit, and go straight into the list without
    // passing through ActivatePose.
    for (int i = 0; i < 130; ++i)
        layer->fActions.push_back(PF_String(("a" + std::to_string(i)).c_str()));
    layer->fActionPoses.fill('P');
    const std::string text = SaveToText(*layer);
    // 'P' is 80 in ASCII. Index 127 is the last to carry its pose key; a128 and a129 are still
    // saved, but with 0.
    EXPECT_NE(text.find("{\"name\":\"a127\",\"pose\":80}"), std::string::npos);
    EXPECT_NE(text.find("{\"name\":\"a128\",\"pose\":0}"), std::string::npos);
    EXPECT_NE(text.find("{\"name\":\"a129\",\"pose\":0}"), std::string::npos);
    std::unique_ptr<ZavoLayer> again(ZavoLayerFactory::createObject("NoteLayer"));
    ASSERT_TRUE(LoadLayerJSON(*again, text));
    ASSERT_EQ(again->CountActions(), 130);
    EXPECT_EQ(again->ActionPose(127), 'P');
    EXPECT_EQ(again->ActionPose(129), 0);
}

TEST(ZavoLayerSave, SameDocumentReferencesFollowTheirSourcesNewUUID)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    ZavoLayer* source = ZavoLayerFactory::createObject("NoteLayer");
    group->AddLayer(source);
    ZavoLayer* ref = ZavoLayerFactory::createObject("NoteLayer");
    doc.AddLayer(ref);
    ZavoLayerRef record;
    // The record holds both the source's UUID at this moment and a pointer to the source. Once the
    // UUID is changed below, only the pointer can lead to the new one.
    record.fSameDoc = true;
    record.fLayerUUID = source->fUUID;
    record.fSourceLayer = source;
    ref->SetLayerRefInfoSilent(record);

    source->fUUID = "RENEWED";
    EXPECT_NE(SaveToText(*ref).find("\"layer_ref_uuid\":\"RENEWED\""), std::string::npos);

    // The removed layer now belongs to the unique_ptr and is still alive, so its UUID can be
    // changed. The reference must no longer follow it and keeps the last UUID it had while the
    // source was in the document.
    std::unique_ptr<ZavoLayer> gone(group->RemoveLayer(0));
    gone->fUUID = "GONE";
    EXPECT_NE(SaveToText(*ref).find("\"layer_ref_uuid\":\"RENEWED\""), std::string::npos);
}

TEST(ZavoLayerSave, FollowedAndDistortingLayersSaveTheirCurrentUUIDs)
{
    ZavoDoc doc;
    ZavoLayer* curve = ZavoLayerFactory::createObject("MeshLayer");
    ZavoLayer* mesh = ZavoLayerFactory::createObject("MeshLayer");
    ZavoLayer* layer = ZavoLayerFactory::createObject("ImageLayer");
    doc.AddLayer(curve);
    doc.AddLayer(mesh);
    doc.AddLayer(layer);
    // Only the pointers are set, so the UUIDs in the text must come from the layers they point to.
    // The numeric follow ID is not involved and is still 0 after the save.
    layer->fFollowingLayer = curve;
    layer->fDistortionMeshLayer = mesh;
    const std::string text = SaveToText(*layer);
    EXPECT_NE(text.find(std::string("\"follow_layer_uuid\":\"") + curve->UUID() + "\""), std::string::npos);
    EXPECT_NE(text.find(std::string("\"distortion_layer_uuid\":\"") + mesh->UUID() + "\""), std::string::npos);
    EXPECT_EQ(layer->fFollowLayerID, 0);
}
