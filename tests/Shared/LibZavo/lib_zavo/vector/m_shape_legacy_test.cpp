// Shape records inside legacy mesh blocks, with the styles they carry.
#include "m_mesh.h"

#include "m_curve.h"
#include "m_shape.h"
#include "meshtestsupport.h"
#include "pf_filestream.h"
#include "pf_memstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

constexpr int kVersion = 56;

// Fixtures are written the way the stream they are read from writes them:
// document files and in-memory copies differ in a few tokens.
bool gDisk = false;

// Runs `save` against a stream of the given version and returns the bytes it wrote. The version
// goes onto the stream before the call, because the saving code picks its tokens by it.
std::string Written(const std::function<void(PF_IoStream*)>& save, int version)
{
    if (!gDisk) {
        PF_MemStream stream;
        stream.OpenWrite(256);
        stream.fVersion = version;
        save(&stream);
        return std::string(stream.Data(), stream.FileSize());
    }
    char path[] = "/tmp/zavo-shape-fixture-XXXXXX";
    // mkstemp creates the file and fills in the X's in place, so the path has to be a writable
    // array. Only the name is wanted, as PF_FileStream opens the file itself.
    close(mkstemp(path));
    {
        PF_FileStream stream;
        EXPECT_EQ(stream.Open(path, "wb"), 0);
        stream.fVersion = version;
        save(&stream);
    }
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unlink(path);
    return text;
}

std::string Channel(AnimChannel& channel, int version)
{
    return Written([&](PF_IoStream* stream) { channel.Save(stream, true, false); }, version) + " ";
}

std::string Val(float v, int version)
{
    AnimVal channel;
    channel.SetValue(0, v);
    return Channel(channel, version);
}

std::string StyleText(int version, const char* name)
{
    M_Style style(0);
    style.fName = name;
    style.fLineWidth = 0.02f;
    return Written([&](PF_IoStream* stream) { EXPECT_TRUE(style.Save(stream, false, false, nullptr, nullptr)); },
                   version);
}

// Three points and a closed curve through them, in the records of `version`.
std::string Geometry(int version, bool disk = false)
{
    // `disk` drops a token that only in-memory streams have, while gDisk decides how the channels
    // in between are written, so a caller has to keep the two in agreement. The points are (0, 0),
    // (1, 1) and (2, 4).
    std::string text = "points 3\n";
    for (int i = 0; i < 3; ++i) {
        AnimVec2 position;
        position.SetValue(0, PF_Vector2(float(i), float(i * i)));
        text += Channel(position, version) + (version <= 12 ? "1 " : Val(1.0f, version)) + "-1 false ";
        if (!disk)
            text += "false ";
        if (version >= 47) {
            AnimColor colour;
            text += "false " + Channel(colour, version) + Val(1.0f, version);
        }
        text += "0\n";
    }
    text += "curves 1\n3 true ";
    // Version 19 has none of these tokens, version 20 writes -1 -1 16, and from 47 on the first of
    // them is a quoted string.
    if (version >= 20)
        text += version < 47 ? "-1 -1 16 " : "\"\" -1 16 ";
    for (int id = 0; id < 3; ++id) {
        text += std::to_string(id) + " true " + Val(0.3f, version);
        if (version >= 54)
            text += Val(1.0f, version) + Val(1.0f, version) + Val(0.0f, version) + Val(0.0f, version);
    }
    if (version >= 20)
        text += Val(-0.1f, version) + Val(1.1f, version);
    return text + "\n";
}

// One shape record of an in-memory stream: edges (0, 2) and (0, 0), flag 6 on
// the first where flags are stored.
std::string ShapeRecord(int version, bool disk = false)
{
    // At version 56 in memory the record opens with "hull" 41 true true true false false: name,
    // ID, the selected and hidden flags, then fill, outline and fill-allowed.
    std::string text = "\"hull\" ";
    if (version >= 52)
        text += "41 ";
    text += "true ";
    if (version >= 19 && !disk)
        text += "true ";
    text += "true false ";
    if (version >= 12) {
        text += "false ";
        // The effect values are channels from 18 on but bare numbers in 16 and 17. Both branches
        // hold 1.5, 0.25 and (3, 4), so the reader must arrive at the same values from either
        // form.
        if (version >= 18) {
            AnimVec2 offset;
            offset.SetValue(0, PF_Vector2(3.0f, 4.0f));
            text += Val(1.5f, version) + Val(0.25f, version) + Channel(offset, version);
        } else if (version >= 16) {
            text += "1.5 0.25 3 4 ";
        }
    }
    if (version >= 20)
        text += Val(0.5f, version);
    // With flags the line reads as a count of 2, then curve, segment and flag for each edge: (0,
    // 2, 6) and (0, 0, 0). Without them it is the count and two pairs.
    text += version >= 19 ? "2 0 2 6 0 0 0\n" : "2 0 2 0 0\n";
    return text + StyleText(version, "own") + "\"first\" \"second\"\n";
}

std::string Block(int version, bool disk = false)
{
    return "[\n" + Geometry(version, disk) + "shapes 1\n" + ShapeRecord(version, disk) + "]\n";
}

bool LoadBlock(M_Mesh& mesh, const std::string& text, int version, std::string* error = nullptr)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    const bool ok = mesh.Load(&stream, false, nullptr, nullptr);
    if (error)
        *error = stream.fError.Buffer();
    return ok;
}

TEST(MShapeLegacy, ShapesReadAtEveryVersionGate)
{
    // The list puts a version on both sides of each gate in the fixtures: 11 and 12, 15 and 16, 17
    // to 20, 51 and 52, with 47 falling between 20 and 51 and 54 between 52 and 56.
    for (int version : {11, 12, 15, 16, 17, 18, 19, 20, 51, 52, kVersion}) {
        SCOPED_TRACE(version);
        M_Mesh mesh;
        std::string error;
        ASSERT_TRUE(LoadBlock(mesh, Block(version), version, &error)) << error;
        ASSERT_TRUE(MeshIsConsistent(mesh));
        ASSERT_EQ(mesh.CountShapes(), 1);
        M_Shape* shape = mesh.Shape(0);
        EXPECT_STREQ(shape->Name(), "hull");
        if (version >= 52) {
            EXPECT_EQ(shape->ShapeID(), 41);
        }
        EXPECT_TRUE(shape->fSelected);
        EXPECT_EQ(shape->fHidden, version >= 19);
        EXPECT_TRUE(shape->fHasFill);
        EXPECT_FALSE(shape->fHasOutline);
        EXPECT_EQ(shape->fFillAllowed, version < 12);
        EXPECT_FLOAT_EQ(shape->fEffectScale.GetValue(0), version >= 16 ? 1.5f : 1.0f);
        EXPECT_FLOAT_EQ(shape->fEffectOffset.GetValue(0).y, version >= 16 ? 4.0f : 0.0f);
        EXPECT_FLOAT_EQ(shape->f3DThickness.GetValue(0), version >= 20 ? 0.5f : 0.125f);
        ASSERT_EQ(shape->CountEdges(), 2);
        // OR-ing the two flags keeps the check valid if loading reorders the edges: 6 | 0 is 6
        // either way.
        EXPECT_EQ(shape->fEdgeFlags[0] | shape->fEdgeFlags[1], version >= 19 ? 6 : 0);
        EXPECT_STREQ(shape->fMyStyle.fName.Buffer(), "own");
        EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 0.02f);
        EXPECT_STREQ(shape->fInheritedStyleName.Buffer(), "first");
        EXPECT_STREQ(shape->fInheritedStyleName2.Buffer(), "second");
    }
}

TEST(MShapeLegacy, DocumentFilesHoldNoHiddenFlag)
{
    char path[] = "/tmp/zavo-shape-legacy-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The switch is on only while the text is built, since Written consults it for each channel
    // and style. Left on, it would turn the later tests' in-memory fixtures into the file form.
    gDisk = true;
    const std::string text = Block(kVersion, true);
    gDisk = false;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(path, "rb"), 0);
    stream.fVersion = kVersion;
    M_Mesh mesh;
    EXPECT_TRUE(mesh.Load(&stream, false, path, nullptr)) << stream.fError.Buffer();
    unlink(path);
    ASSERT_EQ(mesh.CountShapes(), 1);
    EXPECT_FALSE(mesh.Shape(0)->fHidden);
    EXPECT_EQ(mesh.CurveInterpretation(), CURVE_INTERP_LEGACY);
}

TEST(MShapeLegacy, AppendedShapesTakeFreshIDs)
{
    M_Mesh mesh;
    ASSERT_TRUE(LoadBlock(mesh, Block(kVersion), kVersion));
    // The second block also stores ID 41. Setting the counter to 50 shows that the appended shape
    // takes its ID from there, and its edge on stored curve 0 has to move to curve 1.
    mesh.fNextShapeID = 50;
    ASSERT_TRUE(LoadBlock(mesh, Block(kVersion), kVersion));
    ASSERT_TRUE(MeshIsConsistent(mesh));
    EXPECT_EQ(mesh.Shape(0)->ShapeID(), 41);
    EXPECT_EQ(mesh.Shape(1)->ShapeID(), 50);
    int curve = -1, segment = -1;
    mesh.Shape(1)->GetEdge(0, curve, segment);
    EXPECT_EQ(curve, 1);
}

TEST(MShapeLegacy, DamagedShapeRecordsNameTheirLine)
{
    // The messages end in a source position spelled out here: 663 where the shape count is
    // rejected, 673 where a shape record cannot be read.
    const std::string file = ". In code file Shared/LibZavo/lib_zavo/m_mesh.cpp, line ";
    const std::string head = "[\n" + Geometry(kVersion);
    const std::string record = ShapeRecord(kVersion);
    // Each text goes wrong on its last line, which is why the expected line number is one more
    // than its newlines. The first 30 characters of the record, for example, are "hull" 41 true
    // true true false, so reading stops at the flag after the outline.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"no count", head + "shapes x", file + "663."},
        {"negative count", head + "shapes -2", file + "663."},
        {"count beyond the data", head + "shapes 900000", file + "663."},
        {"cut in the flags", head + "shapes 1\n" + record.substr(0, 30), file + "673."},
        {"cut in the edges", head + "shapes 1\n" + record.substr(0, record.find("0 0 0\n")), file + "673."},
        {"edge count beyond the data",
         head + "shapes 1\n" + record.substr(0, record.find("2 0 2 6 0 0 0\n")) + "99999 0 2 6", file + "673."},
        {"cut in the style", head + "shapes 1\n" + record.substr(0, record.find("\"first\"") - 12), file + "673."},
        {"no inherited names", head + "shapes 1\n" + record.substr(0, record.find("\"first\"")), file + "673."},
        {"a shape too few", head + "shapes 2\n" + record, file + "673."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh mesh;
        std::string error;
        EXPECT_FALSE(LoadBlock(mesh, c.text, kVersion, &error));
        const int line = 1 + static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
        EXPECT_EQ(error, "Read error at line " + std::to_string(line) + c.error);
    }
}

}  // namespace
