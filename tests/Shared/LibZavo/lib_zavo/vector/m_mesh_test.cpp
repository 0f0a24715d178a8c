#include "m_mesh.h"

#include "m_curve.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "meshtestsupport.h"
#include "pf_memstream.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kVersion = 56;

// The legacy text of a channel, as the channel writes it.
std::string ChannelText(AnimChannel& channel, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    channel.Save(&stream, true, false);
    return std::string(stream.Data(), stream.FileSize()) + " ";
}

std::string Val(float v, int version = kVersion)
{
    AnimVal channel;
    channel.SetValue(0, v);
    return ChannelText(channel, version);
}

std::string Vec(float x, float y, int version = kVersion)
{
    AnimVec2 channel;
    channel.SetValue(0, PF_Vector2(x, y));
    return ChannelText(channel, version);
}

std::string Color(int version = kVersion)
{
    AnimColor channel;
    channel.SetValue(0, PF_ColorVector{1.0f, 0.0f, 0.0f, 1.0f});
    return ChannelText(channel, version);
}

// A point record of an in-memory stream (so with the hidden flag).
std::string PointRecord(float x, float y, int version = kVersion)
{
    std::string text = Vec(x, y, version);
    text += version <= 12 ? "2 " : Val(2.0f, version);
    text += "-1 false false ";
    if (version >= 47)
        text += "true " + Color(version) + Val(0.5f, version);
    return text + "0\n";
}

std::string CurveRecord(std::initializer_list<int> points, bool closed, int version = kVersion)
{
    std::string text = std::to_string(points.size()) + (closed ? " true " : " false ");
    if (version >= 20)
        text += version < 47 ? "-1 -1 16 " : "\"\" -1 16 ";
    for (int id : points) {
        text += std::to_string(id) + " true " + Val(0.3f, version);
        if (version >= 54)
            text += Val(1.0f, version) + Val(1.0f, version) + Val(0.0f, version) + Val(0.0f, version);
    }
    if (version >= 20)
        text += Val(-0.1f, version) + Val(1.1f, version);
    return text + "\n";
}

std::string TriangleBlock(int version = kVersion)
{
    return "[\n# a triangle\npoints 3\n" + PointRecord(0, 0, version) + PointRecord(4, 0, version) +
           PointRecord(0, 3, version) + "curves 1\n" + CurveRecord({0, 1, 2}, true, version) +
           "groups 1 \"corner\" 1 2\n]\n";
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

TEST(MMesh, NewMeshSlotsAndSettings)
{
    M_Mesh mesh;
    EXPECT_EQ(mesh.fPointCapacity, 16);
    EXPECT_EQ(mesh.fCurveCapacity, 2);
    EXPECT_EQ(mesh.fShapeCapacity, 2);
    EXPECT_EQ(mesh.fGroupCapacity, 2);
    EXPECT_EQ(mesh.CurveInterpretation(), ZavoGlobals::CurveInterpretation);
    EXPECT_TRUE(mesh.fCleanupEnabled);
    ConsoleCapture console;
    EXPECT_EQ(mesh.Point(0), nullptr);
    EXPECT_EQ(mesh.Curve(-1), nullptr);
    EXPECT_EQ(mesh.Shape(0), nullptr);
    EXPECT_EQ(mesh.Group(0), nullptr);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::string>{"M_Mesh:Point - out of range", "M_Mesh:Curve - out of range",
                                        "M_Mesh:Shape - out of range", "M_Mesh:Group - out of range"}));
}

TEST(MMesh, VisiblePointsSkipHiddenOnes)
{
    M_Mesh mesh;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(mesh, float(i), 0.0f);
    mesh.Point(0)->fHidden = true;
    EXPECT_EQ(mesh.CountVisiblePoints(), 2);
    EXPECT_EQ(mesh.VisiblePoint(0), mesh.Point(1));
    EXPECT_EQ(mesh.VisiblePoint(2), nullptr);
}

TEST(MMesh, CopyIsDeepAndConsistent)
{
    M_Mesh source;
    for (int i = 0; i < 20; ++i)
        AddTestPoint(source, float(i), float(i % 3));
    AddTestCurve(source, {0, 1, 2, 3}, true);
    AddTestCurve(source, {3, 4, 5}, false);
    M_Shape* shape = new M_Shape(0);
    source.TakeShape(shape);
    shape->SetName("square");
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(0, s);
    source.Point(2)->fSelected = true;
    source.AddGroup("g");

    M_Mesh copy;
    copy.Copy(source);
    ASSERT_TRUE(MeshIsConsistent(copy));
    EXPECT_EQ(copy.CountPoints(), 20);
    EXPECT_EQ(copy.fPointCapacity, source.fPointCapacity);
    EXPECT_EQ(copy.ShapeByName("square")->CountEdges(), 4);
    EXPECT_EQ(copy.ShapeByID(shape->ShapeID()), copy.Shape(0));
    EXPECT_EQ(copy.Group(0)->fPointIDs, (std::vector<int>{2}));
    EXPECT_EQ(copy.Point(5)->fTempPos.x, 5.0f);

    source.Curve(0)->SetCurvature(1, 0.9f, 0);
    EXPECT_FLOAT_EQ(copy.Curve(0)->GetCurvature(1, 0), 0.3f);
    source.Empty();
    EXPECT_EQ(source.CountPoints(), 0);
    EXPECT_EQ(source.fPointCapacity, copy.fPointCapacity);
    EXPECT_TRUE(MeshIsConsistent(source));
    EXPECT_TRUE(MeshIsConsistent(copy));
}

TEST(MMesh, LegacyBlockLoads)
{
    M_Mesh mesh;
    ASSERT_TRUE(LoadBlock(mesh, TriangleBlock(), kVersion));
    ASSERT_TRUE(MeshIsConsistent(mesh));
    ASSERT_EQ(mesh.CountPoints(), 3);
    EXPECT_EQ(mesh.Point(1)->fPos.x, 4.0f);
    EXPECT_EQ(mesh.Point(2)->CountCurves(), 1);
    EXPECT_TRUE(mesh.Point(0)->fColored);
    ASSERT_EQ(mesh.CountCurves(), 1);
    EXPECT_TRUE(mesh.Curve(0)->fClosed);
    EXPECT_STREQ(mesh.Group(0)->Name(), "corner");
}

TEST(MMesh, LegacyBlockAppendsWithOffsets)
{
    M_Mesh mesh;
    ASSERT_TRUE(LoadBlock(mesh, TriangleBlock(), kVersion));
    mesh.SetCurveInterpretation(CURVE_INTERP_LEGACY);
    const std::string second = "[ curve_interpretation 1 " + TriangleBlock().substr(1);
    ASSERT_TRUE(LoadBlock(mesh, second, kVersion));
    ASSERT_TRUE(MeshIsConsistent(mesh));
    EXPECT_EQ(mesh.CountPoints(), 6);
    EXPECT_EQ(mesh.Curve(1)->fPointIDs[0], 3);
    EXPECT_EQ(mesh.Group(1)->fPointIDs, (std::vector<int>{5}));
    EXPECT_EQ(mesh.CurveInterpretation(), CURVE_INTERP_LEGACY);
}

TEST(MMesh, LegacyPointFieldsFollowTheVersion)
{
    for (int version : {12, 46, 47}) {
        SCOPED_TRACE(version);
        M_Mesh mesh;
        // A point on no curve would be removed as a stray.
        const std::string block = "[ points 2 " + PointRecord(1, 2, version) + PointRecord(3, 4, version) +
                                  "curves 1 " + CurveRecord({0, 1}, false, version) + "]";
        ASSERT_TRUE(LoadBlock(mesh, block, version));
        EXPECT_FLOAT_EQ(mesh.Point(0)->fWidth.GetValue(0), 2.0f);
        EXPECT_EQ(mesh.Point(0)->fColored, version >= 47);
    }
}

TEST(MMesh, LegacyCurvesBeforeHandleAndTrimVersions)
{
    for (int version : {19, 46, 53, 54}) {
        SCOPED_TRACE(version);
        M_Mesh mesh;
        const std::string block = "[ points 2 " + PointRecord(0, 0, version) + PointRecord(5, 0, version) +
                                  "curves 1 " + CurveRecord({0, 1}, false, version) + "]";
        ASSERT_TRUE(LoadBlock(mesh, block, version));
        ASSERT_TRUE(MeshIsConsistent(mesh));
        M_Curve* curve = mesh.Curve(0);
        EXPECT_FLOAT_EQ(curve->fWeights[1]->GetValue(0), 1.0f);
        EXPECT_FLOAT_EQ(curve->fEndPercent.GetValue(0), 1.1f);
        EXPECT_EQ(curve->ProfileCurveID(), -1);
    }
}

TEST(MMesh, EmptyCurveStillTakesPoints)
{
    M_Mesh mesh;
    const std::string record = CurveRecord({}, false);
    PF_MemStream stream;
    stream.OpenRead(record.data(), static_cast<int>(record.size()));
    stream.fVersion = kVersion;
    M_Curve* curve = new M_Curve();
    mesh.TakeCurve(curve);
    ASSERT_TRUE(curve->Load(&stream, 0));
    AddTestPoint(mesh, 1, 1);
    mesh.Curve(0)->AddPoint(mesh.Point(0), 0, 0);
    EXPECT_EQ(mesh.Curve(0)->CountPoints(), 1);
    EXPECT_TRUE(MeshIsConsistent(mesh));
}

TEST(MMesh, DamagedLegacyBlocksAreReadErrors)
{
    // Every failure here happens after the last line feed of the text; an empty
    // expectation accepts the first error of a nested channel reader.
    const std::string file = ". In code file Shared/LibZavo/lib_zavo/m_mesh.cpp, line ";
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"cut off", "[\npoints 0\ncurves 0\n", file + "573."},
        {"misspelled", "[\npoint 0 ]", "Unknown keyword: point"},
        {"negative points", "[ points -1 ]", file + "593."},
        {"huge points", "[ points 2000000000 ]", file + "593."},
        {"huge curves", "[ curves 99999999 ]", file + "610."},
        {"curve longer than its data",
         "[ points 1 " + PointRecord(0, 0) + "curves 1 3 false \"\" -1 16 0 true " + Val(0.3f) + "]", ""},
        {"curve with a missing point",
         "[ points 1 " + PointRecord(0, 0) + "curves 1 " + CurveRecord({0, 4}, false) + "]", file + "620."},
        {"negative point id", "[ curves 1 1 false \"\" -1 16 -2 true ]", file + "620."},
        {"group count", "[ groups 1 \"g\" -3 ]", file + "696."},
        {"interpretation", "[ curve_interpretation x ]", file + "587."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh mesh;
        std::string error;
        EXPECT_FALSE(LoadBlock(mesh, c.text, kVersion, &error));
        const int line = 1 + static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
        if (c.error.empty())
            EXPECT_EQ(error.rfind("Read error at line ", 0), 0u) << error;
        else if (c.error[0] == '.')
            EXPECT_EQ(error, "Read error at line " + std::to_string(line) + c.error);
        else
            EXPECT_EQ(error, c.error + " at line " + std::to_string(line));
    }
}

}  // namespace
