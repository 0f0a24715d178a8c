#include "meshlayer.h"

#include "meshlayertestsupport.h"
#include "pf_filestream.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The block from its "mesh" line on, without the common section of the layer.
std::string MeshBlock(const std::string& text)
{
    const size_t at = text.find("\tmesh\n");
    return at == std::string::npos ? std::string() : text.substr(at);
}

// A drawing with everything the block writes: a coloured point, an open curve,
// a closed square with its shape, a named shape and a point group.
void FillLayer(MeshLayer& layer)
{
    AddTestSquare(layer.fMesh);
    AddTestPoint(layer.fMesh, 1.0f, 1.0f);
    AddTestPoint(layer.fMesh, 2.0f, 1.5f);
    AddTestCurve(layer.fMesh, {4, 5}, false);
    layer.fMesh.fPoints[4]->fColored = true;
    layer.fMesh.fPoints[4]->fWidth.SetValue(0, 0.5f);
    layer.fMesh.fPoints[5]->fWidth.SetValue(3, 2.0f);
    layer.fMesh.fShapes[0]->fName = "Square";
    layer.fMesh.fShapes[0]->fMyStyle.fLineWidth = 0.02f;
    AddTestShape(layer.fMesh, {{1, 0}}, false, true)->fName = "Stroke";
    layer.fMesh.fPoints[0]->fSelected = true;
    layer.fMesh.AddGroup("corner");
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string SaveToDisk(MeshLayer& layer, const std::string& path)
{
    PF_FileStream stream;
    EXPECT_EQ(stream.Open(path.c_str(), "w"), 0);
    stream.fVersion = PF_IoStream::kCurrentLegacyVersion;
    layer.Save(&stream);
    EXPECT_TRUE(stream.Close(nullptr));
    return ReadFile(path);
}

}  // namespace

TEST(MeshLayerLegacy, VersionGates)
{
    MeshLayer layer;
    FillLayer(layer);
    const std::string v46 = SaveMeshLayerLegacy(layer, 46);
    const std::string v56 = SaveMeshLayerLegacy(layer, 56);
    for (const char* part : {"antialiasing ", "next_shape_id ", "anim_shape_order ", "shape_order\n"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(Count(v46, part), 0);
        EXPECT_EQ(Count(v56, part), 1);
    }
    // Shape ids and UUID profile references from 47 and 52 on; running ids before.
    EXPECT_NE(v56.find("\"Square\" 0 false"), std::string::npos) << v56;
    EXPECT_NE(v46.find("\"Square\" false"), std::string::npos) << v46;
    EXPECT_NE(v56.find("\"\" -1 16\n"), std::string::npos);
    EXPECT_NE(v46.find("-1 -1 16\n"), std::string::npos);
    // Handle weights and offsets from 54 on: four blocks per curve point.
    const int curvePoints = 4 + 2;
    // Colour parts of points from 47 on: two more channel blocks per point, and the shape order.
    EXPECT_EQ(Count(MeshBlock(v56), "[\n") - Count(MeshBlock(v46), "[\n"), 2 * layer.fMesh.CountPoints() + 1 + 4 * curvePoints);
    EXPECT_EQ(Count(MeshBlock(SaveMeshLayerLegacy(layer, 54)), "[\n") - Count(MeshBlock(SaveMeshLayerLegacy(layer, 53)), "[\n"),
              4 * curvePoints);
}

TEST(MeshLayerLegacy, SaveLoadSaveIsStableAtEachVersion)
{
    for (int version : {37, 46, 47, 50, 51, 52, 53, 54, 56}) {
        SCOPED_TRACE(version);
        MeshLayer layer;
        FillLayer(layer);
        const std::string first = SaveMeshLayerLegacy(layer, version);
        MeshLayer loaded;
        std::string error;
        ASSERT_TRUE(LoadMeshLayerLegacy(loaded, first, version, &error)) << error;
        EXPECT_EQ(loaded.fMesh.CountShapes(), 2);
        EXPECT_EQ(loaded.fMesh.CountPoints(), 6);
        std::string second = SaveMeshLayerLegacy(loaded, version);
        // Without stored shape ids (47 to 51) the reader numbers the shapes anew.
        if (version >= 47 && version < 52) {
            EXPECT_EQ(Count(second, "next_shape_id 4\n"), 1);
            second.replace(second.find("next_shape_id 4"), 15, "next_shape_id 2");
        }
        if (version != 37) {
            EXPECT_EQ(second, first);
        }
    }
}

TEST(MeshLayerLegacy, Version37ConvertsWidthsWithoutChangingTheLayer)
{
    MeshLayer layer;
    FillLayer(layer);
    const float global = ZavoGlobals::LineWidth;
    ZavoGlobals::LineWidth = 0.25f;
    const std::string alone = SaveMeshLayerLegacy(layer, 56);
    const std::string v37 = SaveMeshLayerLegacy(layer, 37);
    const std::string after = SaveMeshLayerLegacy(layer, 56);
    ZavoGlobals::LineWidth = global;
    EXPECT_EQ(after, alone);
    EXPECT_EQ(layer.fMesh.fPoints[4]->fWidth.GetValue(0), 0.5f);
    // Square corners take the square's line width (a lone key 1 becomes -1);
    // the stroke's points are scaled by the stroke's own width.
    const float stroke = layer.fMesh.fShapes[1]->fMyStyle.fLineWidth;
    MeshLayer loaded;
    ASSERT_TRUE(LoadMeshLayerLegacy(loaded, v37, 37));
    EXPECT_EQ(loaded.fMesh.fPoints[0]->fWidth.GetValue(0), -1.0f);
    EXPECT_NEAR(loaded.fMesh.fPoints[4]->fWidth.GetValue(0), 0.5f * stroke, 1e-6f);
    EXPECT_NEAR(loaded.fMesh.fPoints[5]->fWidth.GetValue(3), 2.0f * stroke, 1e-6f);
}

TEST(MeshLayerLegacy, Version37GivesUnreachedPointsTheGlobalWidth)
{
    MeshLayer layer;
    AddTestPoint(layer.fMesh, 0.0f, 0.0f);
    AddTestPoint(layer.fMesh, 1.0f, 0.0f);
    AddTestCurve(layer.fMesh, {0, 1}, false);
    layer.fMesh.fPoints[1]->fWidth.SetValue(0, 0.5f);
    const float global = ZavoGlobals::LineWidth;
    ZavoGlobals::LineWidth = 0.25f;
    const std::string v37 = SaveMeshLayerLegacy(layer, 37);
    ZavoGlobals::LineWidth = global;
    MeshLayer loaded;
    ASSERT_TRUE(LoadMeshLayerLegacy(loaded, v37, 37));
    EXPECT_EQ(loaded.fMesh.fPoints[0]->fWidth.GetValue(0), -1.0f);
    EXPECT_FLOAT_EQ(loaded.fMesh.fPoints[1]->fWidth.GetValue(0), 0.125f);
}

// A disk save leaves out stray edges, shapes that draw nothing and hidden
// flags, and must not take them out of the open drawing.
TEST(MeshLayerLegacy, DiskSaveWritesAFilteredViewAndKeepsTheLiveMesh)
{
    MeshLayer layer;
    FillLayer(layer);
    AddTestShape(layer.fMesh, {{0, 0}}, false, false)->fName = "Nothing";
    layer.fMesh.fShapes[1]->AddEdge(0, 9);  // a segment the square does not have
    const int shapes = layer.fMesh.CountShapes();
    const int edges = layer.fMesh.fShapes[1]->CountEdges();

    const std::string disk = SaveToDisk(layer, testing::TempDir() + "meshlayer_disk.txt");
    const std::string memory = SaveMeshLayerLegacy(layer, 56);
    EXPECT_EQ(layer.fMesh.CountShapes(), shapes);
    EXPECT_EQ(layer.fMesh.fShapes[1]->CountEdges(), edges);
    EXPECT_EQ(disk.find("\"Nothing\""), std::string::npos);
    EXPECT_NE(memory.find("\"Nothing\""), std::string::npos);
    EXPECT_EQ(Count(disk, "shapes 2\n"), 1);
    EXPECT_EQ(disk.find("0 9 "), std::string::npos);
    // Hidden flags: one line per point and one word per shape in memory only.
    EXPECT_GT(memory.size(), disk.size());
    // The same save again writes the same bytes.
    EXPECT_EQ(SaveToDisk(layer, testing::TempDir() + "meshlayer_disk2.txt"), disk);
}

TEST(MeshLayerLegacy, ErrorsNameTheLineAndTheCode)
{
    struct Case {
        const char* block;
        const char* error;
    };
    const Case cases[] = {
        {"{\n\tbogus 1\n}\n", "Unknown keyword: bogus at line 2"},
        {"{\n\tnoisy_shapes maybe\n}\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 363."},
        {"{\n\n\tnoisy_lines 2\n", "Read error at line 3. In code file lib_zavo/meshlayer, line 364."},
        {"{\nanimated_noise x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 365."},
        {"{\nextra_sketchy x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 366."},
        {"{\n\tnoise_amp x\n}", "Read error at line 2. In code file lib_zavo/meshlayer, line 367."},
        {"{\nnoise_scale x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 368."},
        // A value missing at the end of the input: the read stopped on the next line.
        {"{\nnoise_scale\n", "Read error at line 3. In code file lib_zavo/meshlayer, line 368."},
        {"{\nnoise_interval x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 369."},
        {"{\nextra_lines x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 370."},
        {"{\ngap_filling x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 371."},
        {"{\nexclude_lines_from_mask x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 372."},
        {"{\nantialiasing x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 373."},
        {"{\n3d_mode x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 374."},
        {"{\n3d_options 1 50 64 64 x\n", "Read error at line 2. In code file lib_zavo/meshlayer, line 402."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        MeshLayer layer;
        std::string error;
        EXPECT_FALSE(LoadMeshLayerLegacy(layer, c.block, 56, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(MeshLayerLegacy, AnEarlierErrorStays)
{
    MeshLayer layer;
    const std::string block = "{\n\tbogus 1\n}\n";
    PF_MemStream stream;
    stream.OpenRead(block.data(), static_cast<int>(block.size()));
    stream.fError = "first";
    EXPECT_FALSE(layer.Load(&stream));
    EXPECT_STREQ(stream.fError.Buffer(), "first");
}

TEST(MeshLayerLegacy, OldFilesAndOpenEnds)
{
    const bool gaps = ZavoGlobals::GapFilling;
    ZavoGlobals::GapFilling = true;
    MeshLayer layer;
    layer.fGapFilling = false;
    EXPECT_TRUE(LoadMeshLayerLegacy(layer, "{\n\tnoisy_lines true\n", 13));
    ZavoGlobals::GapFilling = gaps;
    EXPECT_TRUE(layer.fGapFilling);
    EXPECT_TRUE(layer.fNoisyLines);
    // A version-14 block without the keyword keeps the layer's own setting.
    MeshLayer newer;
    newer.fGapFilling = false;
    EXPECT_TRUE(LoadMeshLayerLegacy(newer, "{\n# comment line\n}\n", 14));
    EXPECT_FALSE(newer.fGapFilling);
}

// Every cut of a saved block loads or fails with an error text, never crashes.
TEST(MeshLayerLegacy, TruncatedBlocksFailCleanly)
{
    MeshLayer layer;
    FillLayer(layer);
    const std::string block = SaveMeshLayerLegacy(layer, 56);
    int failures = 0;
    for (size_t cut = 0; cut < block.size(); cut += 3) {
        MeshLayer reader;
        std::string error;
        if (!LoadMeshLayerLegacy(reader, block.substr(0, cut), 56, &error)) {
            ++failures;
            EXPECT_FALSE(error.empty()) << "cut at " << cut;
        }
    }
    EXPECT_GT(failures, 0);
}

// A profile link stores the profile layer's running id, which moves when layers
// do: the document save writes the id the layer has now, before and after 47.
TEST(MeshLayerLegacy, ProfileReferencesTakeTheLayersCurrentId)
{
    ZavoDoc doc;
    auto* spacer = new MeshLayer;
    auto* profile = new MeshLayer;
    auto* layer = new MeshLayer;
    for (MeshLayer* l : {spacer, profile, layer})
        doc.AddLayer(l);
    AddTestSquare(profile->fMesh);
    AddTestSquare(layer->fMesh);
    layer->fMesh.fCurves[0]->SetProfileCurve(profile, profile->fMesh.fCurves[0]);
    ASSERT_EQ(layer->fMesh.fCurves[0]->ProfileLayerID(), 1);
    ASSERT_TRUE(doc.Root()->RemoveLayer(spacer, true));
    delete spacer;
    ASSERT_EQ(doc.LayerAbsoluteID(profile), 0);

    for (int version : {37, 46, 56}) {
        SCOPED_TRACE(version);
        PF_MemStream stream;
        stream.OpenWrite(256);
        doc.SaveToStream(&stream, "test", false, nullptr, version);
        const std::string text(stream.Data(), static_cast<size_t>(stream.FileSize()));
        const std::string reference = version < 47 ? "0" : "\"" + std::string(profile->UUID()) + "\"";
        EXPECT_NE(text.find("\t" + reference + " 0 16\n"), std::string::npos) << MeshBlock(text);
        EXPECT_EQ(text.find("\t1 0 16\n"), std::string::npos);
    }
}
