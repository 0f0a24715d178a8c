/*
 * Checks the text that SaveGenerics writes for the common part of a layer. Generics renders that
 * text for a chosen version in a memory stream, and HasLine and HasKeyword search it, while Dress
 * fills a layer with values to save. The written part has no braces, so tests that read it back
 * put them around it first. Several tests look at the layer again after saving, because saving
 * must leave blur and metadata as they were but does fill in the follow fields.
 */
#include "zavolayer.h"

#include "layertestsupport.h"
#include "pf_filestream.h"
#include "pf_memstream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The common section of `layer` as a memory stream of `version` holds it.
std::string Generics(ZavoLayer& layer, int version, int indent = 0)
{
    PF_MemStream stream;
    stream.OpenWrite(4096);
    stream.fVersion = version;
    // The indent is set before saving and must come back unchanged, or whatever is written to the
    // stream next would sit at the wrong depth.
    stream.fIndent = indent;
    layer.SaveGenerics(&stream);
    EXPECT_EQ(stream.fIndent, indent);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// Only leading tabs are dropped; the rest must match to the last character, trailing blanks
// included.
bool HasLine(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    std::string got;
    while (std::getline(in, got)) {
        const size_t start = got.find_first_not_of('\t');
        // A line that is empty or all tabs gives npos, and substr would throw on it, so that is
        // ruled out first.
        if (start != std::string::npos && got.substr(start) == line)
            return true;
    }
    return false;
}

// The keyword must be the whole line or be followed by a blank. That keeps "follow_layer" from
// matching a "follow_layer_uuid" line, and "layer_color" from matching "layer_color_on".
bool HasKeyword(const std::string& text, const std::string& keyword)
{
    std::istringstream in(text);
    std::string got;
    while (std::getline(in, got)) {
        const size_t start = got.find_first_not_of('\t');
        if (start == std::string::npos)
            continue;
        got = got.substr(start);
        if (got == keyword || got.rfind(keyword + " ", 0) == 0)
            return true;
    }
    return false;
}

// A layer with something other than the default in every kind of line.
void Dress(TestLayer& layer)
{
    // The quotes inside the name make the round trip depend on the writer and the reader treating
    // them alike.
    layer.fName = "Arm \"left\"";
    layer.fUUID = "u-1";
    layer.fQualityFlags = 0x7E;
    layer.fOrigin = PF_Vector2(0.25f, -1.5f);
    layer.fParentBone = 3;
    layer.fVisible = false;
    layer.fScaleNormalization = 0.5f;
    layer.fMasking = MM_ADD_MASK;
    layer.fBlendMode = BM_SCREEN;
    layer.fTimingOffset = 7;
    layer.fFollowCurve = 2;
    layer.fRandomNum = 12345;
    layer.fLabelCol = 4;
    layer.fFaceCameraMode = FC_PLANE_Z;
    layer.fTranslation.SetValue(10, PF_Vector3(1.0f, 2.0f, 3.0f));
    layer.fBlur.SetValue(5, 0.125f);
    layer.fThreshold.SetValue(3, 0.75f);
    layer.fNoise.SetValue(2, 0.5f);
    layer.fShadowClipToGroup = true;
    layer.fTimelineMarkers.SetValue(12, "beat");
    layer.fPhysicsOptions.fDensity = 2.5f;
    layer.fPhysicsOptions.fInitialVelocity = PF_Vector2(1.0f, -2.0f);
    layer.fPhysicsOptions.fMotorSpeed.SetValue(4, 1.5f);
    layer.fMetadata.Set("note", "kept");
    // Names and poses belong together by index. The second pose is 0, so an action without a key
    // is saved as well.
    layer.fActions = {PF_String("walk"), PF_String("run")};
    layer.fActionPoses[0] = 'w';
    layer.fActionPoses[1] = 0;
}

}  // namespace

TEST(ZavoLayerLegacySave, ReadsBackAndWritesTheSameText)
{
    TestLayer layer;
    Dress(layer);
    const std::string text = Generics(layer, PF_IoStream::kCurrentLegacyVersion);

    const std::string block = "{\n" + text + "}\n";
    PF_MemStream in;
    in.OpenRead(block.data(), static_cast<int>(block.size()));
    TestLayer read;
    ASSERT_TRUE(read.ZavoLayer::Load(&in)) << in.fError.Buffer();
    EXPECT_EQ(read.fName, layer.fName);
    EXPECT_EQ(read.fLabelCol, 4);
    EXPECT_EQ(read.fFaceCameraMode, FC_PLANE_Z);
    EXPECT_FALSE(read.fVisible);
    EXPECT_VEC2(read.fOrigin, 0.25f, -1.5f);
    EXPECT_FLOAT_EQ(read.fBlur.GetValue(5), 0.125f);
    EXPECT_FLOAT_EQ(read.fPhysicsOptions.fMotorSpeed.GetValue(4), 1.5f);
    ASSERT_EQ(read.CountActions(), 2);
    EXPECT_EQ(read.ActionPose(0), 'w');
    PF_String note;
    EXPECT_TRUE(read.fMetadata.Get("note", &note));
    // Saving the layer that was read and comparing the whole text covers the values not checked
    // one by one above: whatever the reader loses or alters shows up as a difference, as long as
    // the writer puts it out.
    EXPECT_EQ(Generics(read, PF_IoStream::kCurrentLegacyVersion), text);
}

TEST(ZavoLayerLegacySave, VersionGates)
{
    TestLayer layer;
    Dress(layer);
    // firstVersion is the oldest version that writes the keyword, and 0 marks those written in
    // every version tried.
    const struct {
        const char* keyword;
        int firstVersion;
    } kGated[] = {
        {"scale_normalization", 47}, {"layer_ref_uuid", 47}, {"layer_ref_same_doc", 47},
        {"noise", 47}, {"pixelation", 47}, {"layer_shadow_clip_to_group", 47},
        {"follow_layer_uuid", 47}, {"threshold", 38}, {"layer_shadow_threshold", 38},
        {"layer_shading_threshold", 38}, {"perspective_shadow_threshold", 38},
        {"### layer color", 38}, {"layer_color_on", 38}, {"layer_color", 38}, {"timeline_markers", 38},
        {"visibility", 0}, {"motion_blur_radius", 0}, {"physics_force_field_vector", 0},
    };
    // The list has versions on both sides of each gate, 47 and 46 as well as 38 and 37, so a gate
    // that is off by one fails.
    for (int version : {56, 47, 46, 38, 37, 29}) {
        const std::string text = Generics(layer, version);
        for (const auto& gated : kGated) {
            SCOPED_TRACE(std::string(gated.keyword) + " in version " + std::to_string(version));
            EXPECT_EQ(HasKeyword(text, gated.keyword), version >= gated.firstVersion);
        }
        // This one runs the other way: the numeric id is written up to version 46, and from 47
        // follow_layer_uuid takes its place.
        EXPECT_EQ(HasKeyword(text, "follow_layer"), version <= 46);
    }
}

TEST(ZavoLayerLegacySave, VersionThirtySevenWritesBlurOnTheOldScale)
{
    TestLayer layer;
    layer.fBlur.SetValue(5, 0.125f);
    layer.fShadowBlur.SetValue(5, 0.25f);
    // The conversion works in place, so it is tried on a copy and the layer keeps its 0.125.
    AnimVal converted(layer.fBlur);
    converted.ConvertNewBlurToOld();
    // If the conversion left this value alone, the later checks would pass without any conversion
    // taking place.
    ASSERT_NE(converted.GetValue(5), 0.125f);

    const std::string text = Generics(layer, 37);
    // The old scale belongs in the text only. A writer that converted the layer's own channels and
    // left them so would shift the blur at each save.
    EXPECT_FLOAT_EQ(layer.fBlur.GetValue(5), 0.125f);
    EXPECT_FLOAT_EQ(layer.fShadowBlur.GetValue(5), 0.25f);

    // Reading a version 37 file converts back to today's scale.
    const std::string block = "{\n" + text + "}\n";
    PF_MemStream in;
    in.OpenRead(block.data(), static_cast<int>(block.size()));
    // Without version 37 on the stream the reader would take the numbers as being on the new
    // scale.
    in.fVersion = 37;
    TestLayer read;
    ASSERT_TRUE(read.ZavoLayer::Load(&in)) << in.fError.Buffer();
    // The value goes through two float conversions and through text, so it is compared with a
    // tolerance.
    EXPECT_NEAR(read.fBlur.GetValue(5), 0.125f, 1e-5f);
    EXPECT_NEAR(read.fShadowBlur.GetValue(5), 0.25f, 1e-5f);
    EXPECT_NE(Generics(layer, 37), Generics(layer, 38));
}

TEST(ZavoLayerLegacySave, OptionalLines)
{
    TestLayer layer;
    std::string text = Generics(layer, 56);
    EXPECT_FALSE(HasKeyword(text, "locked"));
    EXPECT_FALSE(HasKeyword(text, "hsv_image"));
    EXPECT_FALSE(HasKeyword(text, "layer_script"));
    EXPECT_FALSE(HasKeyword(text, "### actions"));
    // No reference: empty UUID, other document, empty path and date 0.
    EXPECT_TRUE(HasLine(text, "layer_ref_uuid \"\""));
    EXPECT_TRUE(HasLine(text, "layer_ref_same_doc false"));
    EXPECT_TRUE(HasLine(text, "layer_ref_path \"\""));
    EXPECT_TRUE(HasLine(text, "layer_ref_mod_date 0"));

    layer.fLocked = true;
    layer.fHsvImagePath = PF_Path("/tmp/hsv.png");
    layer.fLayerScriptPath = PF_Path("/tmp/script.lua");
    ZavoLayerRef ref;
    ref.fSameDoc = true;
    ref.fLayerUUID = "source";
    layer.SetLayerRefInfo(ref);
    text = Generics(layer, 56);
    EXPECT_TRUE(HasLine(text, "locked true"));
    EXPECT_TRUE(HasLine(text, "hsv_image \"/tmp/hsv.png\""));
    EXPECT_TRUE(HasLine(text, "layer_script \"/tmp/script.lua\""));
    EXPECT_TRUE(HasLine(text, "layer_ref_uuid \"source\""));
    EXPECT_TRUE(HasLine(text, "layer_ref_same_doc true"));
    // A reference within the same document needs no path or date, so those two lines are left out,
    // whereas above they were written even without a reference.
    EXPECT_FALSE(HasKeyword(text, "layer_ref_path"));
    EXPECT_FALSE(HasKeyword(text, "layer_ref_mod_date"));
    // The blank at the end is part of the line: the keyword stands alone with it, and the
    // channel's block starts on the next line.
    EXPECT_TRUE(HasLine(text, "physics_motor_speed "));
    EXPECT_TRUE(HasLine(text, "physics_force_field_vector "));
}

TEST(ZavoLayerLegacySave, SecondarySelectionOnlyInMemory)
{
    TestLayer layer;
    const std::string memory = Generics(layer, 56);
    // Comparing at position 0 fixes the order as well: the selection line comes between the
    // heading and the name. The file below must have the name directly after the heading.
    EXPECT_EQ(memory.rfind("### generic layer values\nsecondary_selection false\nname", 0), 0u);

    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/legacysave-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/layer.txt";
    {
        PF_FileStream file;
        ASSERT_EQ(file.Open(path.c_str(), "w"), 0);
        file.fVersion = 56;
        layer.SaveGenerics(&file);
        // The file is closed before it is read back, so that buffered text has reached it.
        ASSERT_TRUE(file.Close(nullptr));
    }
    std::ifstream in(path);
    const std::string disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(HasKeyword(disk, "secondary_selection"));
    EXPECT_EQ(disk.rfind("### generic layer values\nname", 0), 0u);
    std::remove(path.c_str());
    // rmdir removes only an empty folder, so the file has to go first.
    rmdir(folder);
}

TEST(ZavoLayerLegacySave, TemporaryMetadataComesAndGoes)
{
    TestLayer layer;
    layer.fMetadata.Set("note", "kept");
    layer.AddToFlexiBoneSubset(3);
    layer.AddToFlexiBoneSubset(7);
    layer.fFlexiBoneElbow = true;
    const std::string text = Generics(layer, 56, 2);
    // The ids 3 and 7 are joined with a bar and written as a metadata entry, the form the legacy
    // reader turns back into members.
    EXPECT_NE(text.find("\"FlexiBoneSubset\"\t\"3|7\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"FlexiBoneElbow\"\t\"TRUE\""), std::string::npos) << text;
    // Both flexi bone entries exist only while saving. If they stayed, the layer's metadata would
    // hold three keys instead of the one set here.
    EXPECT_EQ(layer.fMetadata.CountKeys(), 1);
    PF_String kept;
    EXPECT_TRUE(layer.fMetadata.Get("note", &kept));

    // Every line carries at least the indent it was given.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        EXPECT_EQ(line.rfind("\t\t", 0), 0u) << line;
}

TEST(ZavoLayerLegacySave, ActionPosesBeyondTheTableAreZero)
{
    TestLayer layer;
    for (int i = 0; i < 130; ++i) {
        layer.fActions.push_back(PF_String(("a" + std::to_string(i)).c_str()));
        // The pose table has a fixed size while the list of names can grow, so writing past this
        // bound would run over the end of the table.
        if (i < ZavoLayer::kMaxActionPoses)
            layer.fActionPoses[i] = 'a';
    }
    const std::string text = Generics(layer, 56);
    // 97 is 'a'. Index 127 is the last with a pose of its own; from 128 on the writer puts 0, but
    // still writes the action.
    EXPECT_TRUE(HasLine(text, "action \"a127\" 97"));
    EXPECT_TRUE(HasLine(text, "action \"a128\" 0"));
    EXPECT_TRUE(HasLine(text, "action \"a129\" 0"));
    size_t count = 0;
    // The line break in front limits the count to lines that begin with the keyword, which works
    // because the text was written without indent.
    for (size_t at = text.find("\naction "); at != std::string::npos; at = text.find("\naction ", at + 1))
        ++count;
    EXPECT_EQ(count, 130u);
}

TEST(ZavoLayerLegacySave, FollowLayerIsStoredByIdAndUuid)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    group->fUUID = "g";
    auto* inner = new TestLayer;
    inner->fUUID = "followed";
    group->AddLayer(inner);
    auto* follower = new TestLayer;
    follower->fUUID = "f";
    doc.AddLayer(group);
    doc.AddLayer(follower);
    // Only the pointer is set. The id and the UUID are worked out from it while saving.
    follower->fFollowingLayer = inner;

    std::string text = Generics(*follower, 46);
    EXPECT_TRUE(HasLine(text, "follow_layer 1"));
    // Saving stores what it worked out in the layer itself. Version 46 fills the id and leaves the
    // UUID empty; the UUID appears only after saving as version 56. The followed layer gets an id
    // although it sits inside a group.
    EXPECT_EQ(follower->fFollowLayerID, 1);
    EXPECT_TRUE(follower->fFollowLayerUUID.IsEmpty());
    text = Generics(*follower, 56);
    EXPECT_TRUE(HasLine(text, "follow_layer_uuid \"followed\""));
    EXPECT_EQ(follower->fFollowLayerUUID, "followed");
}
