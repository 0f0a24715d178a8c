/*
 * Checks how the older text format is read, where the version set on the stream decides which
 * conversions apply. Most tests go through Read, which opens a memory stream on a body in braces,
 * runs the base class reader and keeps the result, the layer and the stream's error text for the
 * checks. SavedFloatChannel supplies the channel blocks that some bodies need. Two tests open the
 * stream themselves, one to fill the layer before reading and one to load a MeshLayer.
 */
#include "zavolayer.h"

#include "layertestsupport.h"
#include "meshlayer.h"
#include "pf_memstream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The read error quotes this path, so the expected message has to change if the reading code moves
// to another source file.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/zavolayer.cpp";

// The block a memory stream of that version holds for a float channel.
std::string SavedFloatChannel(int version, float at0, float at10)
{
    AnimVal channel;
    channel.SetValue(0, at0);
    channel.SetValue(10, at10);
    PF_MemStream stream;
    stream.OpenWrite(256);
    // The version has to be on the stream before Save, so that the block is written in that
    // version's form.
    stream.fVersion = version;
    channel.Save(&stream, true, false);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// Reading is finished when the constructor returns, so callers may pass a temporary body:
// afterwards only the layer, ok and the error text are looked at.
struct Read {
    PF_MemStream stream;
    TestLayer layer;
    bool ok = false;
    Read(const std::string& body, int version)
    {
        stream.OpenRead(body.data(), static_cast<int>(body.size()));
        stream.fVersion = version;
        // The qualified name bypasses virtual dispatch, so ZavoLayer's own reader runs whatever
        // TestLayer does with Load.
        ok = layer.ZavoLayer::Load(&stream);
    }
    std::string Error() const { return stream.fError.Buffer(); }
};

}  // namespace

TEST(ZavoLayerLegacy, VersionFifteenTurnsOnShapeEffectsAtEveryKeyword)
{
    // The shape effects bit is added at each keyword, so the order of lines matters. With
    // quality_flags last, its value 2 replaces everything set before and stays 2; with name after
    // it, the bit is added again. Version 16 leaves both the flags and the animated effects alone.
    const struct {
        int version;
        const char* body;
        int flags;
        bool animated;
    } kCases[] = {
        {15, "{\nname \"a\"\n}\n", 0xFFE | LDQ_SHAPE_EFFECTS, true},
        {15, "{\nname \"a\"\nquality_flags 2\n}\n", 2, true},
        {15, "{\nquality_flags 2\nname \"a\"\n}\n", 2 | LDQ_SHAPE_EFFECTS, true},
        {16, "{\nname \"a\"\n}\n", 0xFFE, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        Read read(c.body, c.version);
        ASSERT_TRUE(read.ok) << read.Error();
        EXPECT_EQ(read.layer.fQualityFlags, c.flags);
        EXPECT_EQ(read.layer.fAnimatedLayerEffects, c.animated);
    }
}

TEST(ZavoLayerLegacy, BlurFromVersionThirtySevenIsConverted)
{
    // The expected value comes from running the same conversion on the same two keys, 0.3 and 0.6,
    // so the test does not depend on the formula.
    AnimVal converted;
    converted.SetValue(0, 0.3f);
    converted.SetValue(10, 0.6f);
    converted.ConvertOldBlurToNew();
    for (int version : {37, 38}) {
        SCOPED_TRACE(version);
        const std::string channel = SavedFloatChannel(version, 0.3f, 0.6f);
        Read read("{\nblur " + channel + "layer_shadow_blur " + channel + "}\n", version);
        ASSERT_TRUE(read.ok) << read.Error();
        const float expected = version == 37 ? converted.GetValue(10) : 0.6f;
        EXPECT_FLOAT_EQ(read.layer.fBlur.GetValue(10), expected);
        EXPECT_FLOAT_EQ(read.layer.fShadowBlur.GetValue(10), expected);
    }
    // If the conversion left 0.6 as it was, versions 37 and 38 would expect the same number and
    // the loop would prove nothing.
    EXPECT_NE(converted.GetValue(10), 0.6f);
}

// A damaged file may name an action with nothing: it is passed over, and the
// reading goes on after it.
TEST(ZavoLayerLegacy, EmptyActionNamesArePassedOver)
{
    Read read("{\naction \"\" 65\naction \"walk\" 87\naction \"\" 49\naction \"run\" 82\nlocked true\n}\n", 20);
    ASSERT_TRUE(read.ok) << read.Error();
    ASSERT_EQ(read.layer.CountActions(), 2);
    EXPECT_STREQ(read.layer.ActionName(0), "walk");
    EXPECT_EQ(read.layer.ActionPose(0), 87);
    EXPECT_STREQ(read.layer.ActionName(1), "run");
    EXPECT_EQ(read.layer.ActionPose(1), 82);
    EXPECT_TRUE(read.layer.fLocked);
}

TEST(ZavoLayerLegacy, ActionPosesBeforeVersionTwentyAreDigitKeys)
{
    // Up to version 19 an action line has no number and the pose follows from the position: the
    // first three get 49, 50 and 51, the characters '1', '2' and '3'.
    Read old("{\naction \"a\"\naction \"b\"\naction \"c\"\n}\n", 19);
    ASSERT_TRUE(old.ok) << old.Error();
    ASSERT_EQ(old.layer.CountActions(), 3);
    EXPECT_EQ(old.layer.ActionPose(0), 49);
    EXPECT_EQ(old.layer.ActionPose(1), 50);
    EXPECT_EQ(old.layer.ActionPose(2), 51);
    // From version 20 the number stands on the line and is taken as it is, 0 included.
    Read numbered("{\naction \"a\" 7\naction \"b\" 0\n}\n", 20);
    ASSERT_TRUE(numbered.ok) << numbered.Error();
    EXPECT_EQ(numbered.layer.ActionPose(0), 7);
    EXPECT_EQ(numbered.layer.ActionPose(1), 0);
    std::string ten = "{\n";
    for (int i = 0; i < 11; ++i)
        ten += "action \"x\"\n";
    Read tenth(ten + "}\n", 19);
    // The tenth action gets 48, the character '0', as on a keyboard row. The eleventh finds no
    // digit left and gets 0.
    EXPECT_EQ(tenth.layer.ActionPose(9), 48);
    EXPECT_EQ(tenth.layer.ActionPose(10), 0);
}

TEST(ZavoLayerLegacy, PhysicsNumbersUpToVersionTwentyFour)
{
    // Up to version 24 the motor speed is a bare number, which becomes the channel's value at
    // frame 0. The vector line is read past without being stored, so its 1 and 2 leave the channel
    // at zero.
    Read old("{\nphysics_motor_speed 2.5\nphysics_force_field_vector 1 2\n}\n", 24);
    ASSERT_TRUE(old.ok) << old.Error();
    EXPECT_FLOAT_EQ(old.layer.fPhysicsOptions.fMotorSpeed.GetValue(0), 2.5f);
    EXPECT_VEC2(old.layer.fPhysicsOptions.fForceVector.GetValue(0), 0.0f, 0.0f);
    Read channel("{\nphysics_motor_speed " + SavedFloatChannel(25, 1.0f, 4.0f) + "}\n", 25);
    ASSERT_TRUE(channel.ok) << channel.Error();
    EXPECT_FLOAT_EQ(channel.layer.fPhysicsOptions.fMotorSpeed.GetValue(10), 4.0f);
    // From version 25 a whole channel must follow the keyword, so the bare number that version 24
    // accepts now fails the load.
    Read wrong("{\nphysics_motor_speed 2.5\n}\n", 25);
    EXPECT_FALSE(wrong.ok);
}

TEST(ZavoLayerLegacy, MetadataEntriesMoveIntoMembers)
{
    // Metadata is a run of key and value pairs closed by the PF_Message_end pair. Entries that
    // have a member of their own are turned into it and taken out, so only "keep" remains and the
    // count is 1.
    Read read("{\nmetadata \"label_col\" \"3\" \"FlexiBoneSubset\" \"4|1\" \"FlexiBoneElbow\" \"TRUE\" "
              "\"keep\" \"x\" \"PF_Message_end\" \"TRUE\"\n}\n",
              56);
    ASSERT_TRUE(read.ok) << read.Error();
    EXPECT_EQ(read.layer.fLabelCol, 3);
    EXPECT_EQ(read.layer.fFaceCameraMode, FC_CAMERA_Y);
    ASSERT_EQ(read.layer.FlexiBoneCount(), 2);
    EXPECT_EQ(read.layer.FlexiBoneIds()[0], 4);
    EXPECT_TRUE(read.layer.fFlexiBoneElbow);
    EXPECT_EQ(read.layer.fMetadata.CountKeys(), 1);
    EXPECT_STREQ(read.layer.fMetadata.GetString("keep").Buffer(), "x");

    // Metadata without the entries resets the members they fill.
    const std::string body = "{\nmetadata \"PF_Message_end\" \"TRUE\"\n}\n";
    // Read loads in its constructor and leaves no moment to set members first, so the stream is
    // opened by hand here.
    PF_MemStream stream;
    stream.OpenRead(body.data(), static_cast<int>(body.size()));
    stream.fVersion = 56;
    TestLayer layer;
    layer.fLabelCol = 5;
    layer.fFaceCameraMode = FC_PLANE_X;
    layer.AddToFlexiBoneSubset(2);
    ASSERT_TRUE(layer.ZavoLayer::Load(&stream)) << stream.fError.Buffer();
    EXPECT_EQ(layer.fLabelCol, 0);
    EXPECT_EQ(layer.fFaceCameraMode, FC_CAMERA_Y);
    EXPECT_EQ(layer.FlexiBoneCount(), 0);
}

TEST(ZavoLayerLegacy, ErrorsNameTheirLineAndTheFirstOneStays)
{
    Read capital("{\nname \"a\"\n\nName \"b\"\n}\n", 56);
    EXPECT_FALSE(capital.ok);
    EXPECT_EQ(capital.Error(), "Unknown keyword: Name at line 4");

    Read unterminated("{\nname \"a\"\n", 56);
    EXPECT_FALSE(unterminated.ok);
    EXPECT_EQ(unterminated.Error().rfind("Read error at line 3. In code file " + std::string(kSourceFile), 0), 0u)
        << unterminated.Error();

    Read badValue("{\nvisible maybe\nNope 1\n}\n", 56);
    EXPECT_FALSE(badValue.ok);
    EXPECT_EQ(badValue.Error().rfind("Read error at line 2.", 0), 0u) << badValue.Error();
}

TEST(ZavoLayerLegacy, VectorLayersPassCommonKeywordsOn)
{
    // One common keyword stands before the mesh block and one after it, so the layer's reader has
    // to stop right behind the closing bracket for "locked" to be seen.
    const std::string body = "{\nname \"v\"\ntiming_offset 4\nmesh\n[\n\tpoints 0\n\tcurves 0\n]\nlocked true\n}\n";
    PF_MemStream stream;
    stream.OpenRead(body.data(), static_cast<int>(body.size()));
    stream.fVersion = 56;
    MeshLayer layer;
    ASSERT_TRUE(layer.Load(&stream)) << stream.fError.Buffer();
    EXPECT_EQ(layer.fTimingOffset, 4);
    EXPECT_TRUE(layer.fLocked);
}
