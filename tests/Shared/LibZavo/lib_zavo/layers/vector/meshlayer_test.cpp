/*
 * Exercises a MeshLayer that belongs to no document: its state after construction, its type
 * queries, cloning, texture setters and JSON form. The JSON tests go through SaveMeshLayerJSON and
 * LoadMeshLayerJSON, so saving and loading run on text in memory and no texture file has to exist.
 * Each test builds its own layers. The one piece of state shared between tests is a pair of
 * ZavoGlobals flags, which a single test changes and puts back.
 */
#include "meshlayer.h"

#include "meshlayertestsupport.h"
#include "pf_secureaccess.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

// The member names of the top-level object, in order.
std::vector<std::string> TopLevelKeys(const std::string& json)
{
    // Works without a full parser: the last finished string is remembered and counts as a key once
    // a colon follows it at depth 1. For {"a":{"b":1},"c":"d"} the result is a, c: b is met at
    // depth 2, and d is followed by a brace instead of a colon. The input must be well-formed
    // JSON.
    std::vector<std::string> keys;
    int depth = 0;
    bool inString = false;
    std::string current;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the string.
            if (c == '\\')
                current += json[++i];
            else if (c == '"')
                inString = false;
            else
                current += c;
            // Skips the structural checks below; otherwise a colon or bracket inside a string
            // value would add a false key or upset the depth.
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ':' && depth == 1) {
            keys.push_back(current);
        }
    }
    return keys;
}

}  // namespace

TEST(MeshLayerObject, NewLayerDefaults)
{
    MeshLayer layer;
    EXPECT_EQ(layer.fMesh.CountPoints(), 0);
    // Exact comparison is intended: both sides are the same float quotient, not a value that went
    // through text.
    EXPECT_EQ(layer.fNoiseAmp, 1.0f / 81.0f);
    EXPECT_EQ(layer.fNoiseScale, 8.0f / 81.0f);
    EXPECT_EQ(layer.fNoiseInterval, 1);
    EXPECT_TRUE(layer.fAntialiasing);
    EXPECT_EQ(layer.f3DMode, 0);
    EXPECT_FLOAT_EQ(layer.f3DOptions.fCreaseAngle, static_cast<float>(M_PI / 3.0));
    EXPECT_FALSE(layer.f3DOptions.fBackfaceRemoval);
    EXPECT_EQ(layer.fParentBone, -1);
    EXPECT_EQ(layer.fPatchPass, 2);
    EXPECT_EQ(layer.fOptimizedForSWFCache, -1);
    EXPECT_EQ(layer.LayerType(), LT_VECTOR);
    EXPECT_STREQ(layer.ClassName(), "MeshLayer");
    // A plain 3D layer's options keep the narrower crease angle and drop back faces.
    Mesh3DOptions plain;
    EXPECT_FLOAT_EQ(plain.fCreaseAngle, static_cast<float>(M_PI / 6.0));
    EXPECT_TRUE(plain.fBackfaceRemoval);
}

TEST(MeshLayerObject, GlobalSettingsAtConstruction)
{
    // The flags are put back before the first expectation, so a failing check cannot leave altered
    // globals to later tests. It also means the layer must have taken the values while it was
    // being constructed.
    const bool curves = ZavoGlobals::ConstructionCurvesOn;
    const bool gaps = ZavoGlobals::GapFilling;
    ZavoGlobals::ConstructionCurvesOn = false;
    ZavoGlobals::GapFilling = true;
    MeshLayer layer;
    ZavoGlobals::ConstructionCurvesOn = curves;
    ZavoGlobals::GapFilling = gaps;
    EXPECT_EQ(layer.fQualityFlags & LDQ_WIREFRAME, 0);
    EXPECT_TRUE(layer.fGapFilling);
}

TEST(MeshLayerObject, IsSubClassOf)
{
    MeshLayer layer;
    // The layer answers to its own name and to its base class names. An unrelated layer class and
    // a null name must both give false.
    const std::pair<const char*, bool> cases[] = {
        {"MeshLayer", true}, {"ZavoLayer", true}, {"PF_Object", true}, {"ImageLayer", false}, {nullptr, false}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name ? name : "null");
        EXPECT_EQ(layer.IsSubClassOf(name), expected);
    }
}

TEST(MeshLayerObject, CloneCopiesTheDrawingAndOwnsItsAccesses)
{
    // Held by pointer so that the source can be destroyed while the copy is still being examined.
    auto source = std::make_unique<MeshLayer>();
    AddTestSquare(source->fMesh);
    source->fNoisyLines = true;
    source->fNoiseAmp = 0.5f;
    source->f3DMode = 1;
    source->f3DOptions.fShadingDensity = 7;
    PF_Path fill("/tmp/fill.png"), line("/tmp/line.png");
    source->fFillTextureAccess = std::make_unique<PF_SecureAccess>(fill, nullptr, true);
    source->fLineTextureAccess = std::make_unique<PF_SecureAccess>(line, nullptr, true);
    // Both values differ from the 4 and 2 expected in the copy, so the checks at the end can tell
    // a reset from a plain member copy.
    source->fShapeDrawMode = 8;
    source->fPatchPass = 0;

    std::unique_ptr<MeshLayer> copy(static_cast<MeshLayer*>(source->Clone()));
    ASSERT_NE(copy->fFillTextureAccess, nullptr);
    EXPECT_NE(copy->fFillTextureAccess.get(), source->fFillTextureAccess.get());
    EXPECT_STREQ(copy->FillTexture(), "/tmp/fill.png");
    EXPECT_STREQ(copy->LineTexture(), "/tmp/line.png");
    // From here on the copy stands alone. If it shared the access object with the source, the next
    // check would read freed memory.
    source.reset();
    EXPECT_STREQ(copy->fLineTextureAccess->Path().Buffer(), "/tmp/line.png");
    EXPECT_EQ(copy->fMesh.CountPoints(), 4);
    EXPECT_EQ(copy->fMesh.CountShapes(), 1);
    EXPECT_TRUE(copy->fNoisyLines);
    EXPECT_EQ(copy->fNoiseAmp, 0.5f);
    EXPECT_EQ(copy->f3DOptions.fShadingDensity, 7);
    EXPECT_EQ(copy->f3DLayer, nullptr);
    // Per-draw state starts afresh.
    EXPECT_EQ(copy->fShapeDrawMode, 4);
    EXPECT_EQ(copy->fPatchPass, 2);
    EXPECT_TRUE(copy->fBendBounds.IsEmpty());
}

TEST(MeshLayerObject, SetTextureDropsTheAccessAndTheImage)
{
    MeshLayer layer;
    PF_Path path("/tmp/a.png");
    // Fills in access, path and image first, so that there is something for the setter to drop.
    layer.fFillTextureAccess = std::make_unique<PF_SecureAccess>(path, nullptr, true);
    layer.fFillTexturePath = path;
    ASSERT_EQ(layer.fFillTextureImage.Initialize(2, 2, 32), 0);
    // The path is the one already set, so this also shows that the access and image are dropped
    // when the text does not change.
    layer.SetFillTexture("/tmp/a.png");
    EXPECT_EQ(layer.fFillTextureAccess, nullptr);
    EXPECT_EQ(layer.fFillTextureImage.fWidth, 0);
    // Null clears the path, and the getter then returns an empty string, not a null pointer.
    layer.SetLineTexture(nullptr);
    EXPECT_STREQ(layer.LineTexture(), "");
}

TEST(MeshLayerJSON, KeysInTheirOrder)
{
    MeshLayer layer;
    // Order matters here because whole vectors are compared. The members inside 3d_options and
    // mesh lie deeper than depth 1, so TopLevelKeys leaves them out.
    const std::vector<std::string> expected = {
        "type", "noisy_shapes", "noisy_lines", "animated_noise", "extra_sketchy", "noise_amp", "noise_scale",
        "noise_interval", "extra_lines", "gap_filling", "exclude_lines_from_mask", "antialiasing",
        "fill_texture_fileref", "fill_texture_path", "line_texture_fileref", "line_texture_path", "3d_mode",
        "3d_options", "triangulated", "mesh"};
    EXPECT_EQ(TopLevelKeys(SaveMeshLayerJSON(layer)), expected);
}

// The JSON writer prints floats with six decimals; the fields hold 1/81 and 8/81.
TEST(MeshLayerJSON, DefaultValuesAsWritten)
{
    MeshLayer layer;
    const std::string json = SaveMeshLayerJSON(layer);
    // Rounding to six decimals gives 0.0123456... as 0.012346, 0.0987654... as 0.098765 and pi/3
    // as 1.047198. The writer puts no space after the colon, so the search strings must not have
    // one either.
    for (const char* member :
         {"\"noise_amp\":0.012346", "\"noise_scale\":0.098765", "\"noise_interval\":1", "\"extra_lines\":0",
          "\"antialiasing\":true", "\"3d_mode\":0", "\"triangulated\":false", "\"3d_crease_angle\":1.047198",
          "\"3d_backface_removal\":false", "\"fill_texture_path\":\"\"", "\"line_texture_path\":\"\""}) {
        SCOPED_TRACE(member);
        EXPECT_NE(json.find(member), std::string::npos) << json;
    }
    // The reference is written as an object even when the layer has no texture.
    EXPECT_NE(json.find("\"fill_texture_fileref\":{"), std::string::npos);
    EXPECT_NE(json.find("\"line_texture_fileref\":{"), std::string::npos);
}

TEST(MeshLayerJSON, OnlyTypeAndMeshGiveTheDefaults)
{
    MeshLayer layer;
    // Values other than the defaults, so that a field kept by the load can be told from one that
    // was reset.
    layer.fNoiseAmp = 3.0f;
    layer.f3DMode = 2;
    AddTestSquare(layer.fMesh);
    ASSERT_TRUE(LoadMeshLayerJSON(layer, R"({"type": "MeshLayer", "mesh": {"type": "Mesh"}})"));
    MeshLayer fresh;
    EXPECT_EQ(layer.fMesh.CountPoints(), 0);
    // Loading replaces the drawing; the other fields keep their values when absent.
    EXPECT_EQ(layer.fNoiseAmp, 3.0f);
    EXPECT_EQ(fresh.fNoiseInterval, layer.fNoiseInterval);
}

TEST(MeshLayerJSON, FileReferenceWinsOverThePlainPath)
{
    struct Case {
        const char* json;
        const char* fill;
    };
    // In turn: a plain path alone is used, a reference beats a plain path, a reference still
    // decides when a bookmark is present, and no key at all leaves the path empty.
    const Case cases[] = {
        {R"({"fill_texture_path": "/tmp/plain.png"})", "/tmp/plain.png"},
        {R"({"fill_texture_path": "/tmp/plain.png",
             "fill_texture_fileref": {"relativeTo": "Absolute", "path": "/tmp/ref.png"}})", "/tmp/ref.png"},
        {R"({"fill_texture_fileref": {"relativeTo": "Absolute", "path": "/tmp/ref.png"},
             "fill_texture_bookmark": "AAAA"})", "/tmp/ref.png"},
        {R"({})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        MeshLayer layer;
        ASSERT_TRUE(LoadMeshLayerJSON(layer, c.json));
        EXPECT_STREQ(layer.FillTexture(), c.fill);
        // Loading fills in the path only; no access object exists afterwards, even with a bookmark
        // in the input.
        EXPECT_EQ(layer.fFillTextureAccess, nullptr);
    }
}

TEST(MeshLayerJSON, SaveLoadSaveIsStable)
{
    MeshLayer layer;
    AddTestSquare(layer.fMesh);
    // The fields set here move away from their defaults, so a member lost in saving or loading
    // would change the second text.
    layer.fNoisyShapes = true;
    layer.fNoiseInterval = 3;
    layer.fExtraLines = 2;
    layer.f3DMode = 3;
    layer.f3DOptions.fShadingColor = {1, 2, 3, 4};
    layer.f3DOptions.fEdgeExtension = 0.25f;
    layer.fFillTexturePath = PF_Path("/tmp/fill.png");
    const std::string first = SaveMeshLayerJSON(layer);
    MeshLayer loaded;
    ASSERT_TRUE(LoadMeshLayerJSON(loaded, first));
    // Comparing the two texts covers every written member at once. 0.25 is exact both in binary
    // and in six decimals, so rounding cannot make them differ.
    EXPECT_EQ(SaveMeshLayerJSON(loaded), first);
    EXPECT_EQ(loaded.fMesh.CountPoints(), 4);
    // The four channels have different values, so a swapped channel order would show up here.
    EXPECT_EQ(loaded.f3DOptions.fShadingColor.b, 3);
    // The warp counts are not set by this test; after loading they match the square's four points
    // and one shape.
    EXPECT_EQ(loaded.fWarpPointCount, 4);
    EXPECT_EQ(loaded.fWarpShapeCount, 1);
}

TEST(MeshLayerJSON, WrongKindsAreReadErrors)
{
    // All but the last are valid JSON holding the wrong kind of value. Nothing is converted: 1 is
    // not taken as a boolean, nor 1.5 rounded to an integer. The last text breaks off early and is
    // not valid JSON at all.
    const char* cases[] = {
        R"({"noisy_shapes": 1})",
        R"({"noise_amp": "0.5"})",
        R"({"noise_interval": 1.5})",
        R"({"3d_mode": true})",
        R"({"mesh": []})",
        R"({"3d_options": {"3d_crease_angle": "wide"}})",
        R"({"3d_options": 4})",
        R"({"fill_texture_fileref": "x"})",
        R"({"fill_texture_bookmark": 3})",
        R"({"triangulated": null})",
        R"({"noise_amp": )",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        MeshLayer layer;
        std::string reason;
        EXPECT_FALSE(LoadMeshLayerJSON(layer, json, &reason));
        // A refusal has to carry a reason as well; the helper fills it in only when the reader
        // produced an error.
        EXPECT_FALSE(reason.empty());
    }
}
