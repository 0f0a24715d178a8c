#include "textobj.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "outlineimportsupport.h"
#include "pf_alert.h"
#include "pf_memstream.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gAlerts;

int RecordAlert(PF_AlertInfo& info)
{
    EXPECT_EQ(info.fKind, 1);
    EXPECT_EQ(std::string(info.fButton1.Buffer()), "OK");
    gAlerts.push_back(std::string(info.fMessage.Buffer()) + "|" + info.fExplanation.Buffer() + "|" +
                      info.fDetail.Buffer());
    return 0;
}

// Alerts are recorded instead of shown.
class IllustratorImport : public testing::Test {
protected:
    void SetUp() override
    {
        gAlerts.clear();
        fOldHook = PF_SetAlertHook(RecordAlert);
    }
    void TearDown() override { PF_SetAlertHook(fOldHook); }
    PF_AlertHook fOldHook = nullptr;
};

constexpr const char* kTriangle = "0 0 m\n100 0 l\n100 100 l\n";

void ExpectPoints(const std::vector<PF_Vector2>& got, const std::vector<PF_Vector2>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3f) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3f) << "point " << i;
    }
}

rgb_color FillBytes(M_Shape* shape)
{
    const PF_ColorVector c = shape->fMyStyle.fFillCol.GetValue(0);
    const auto byte = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
    return rgb_color{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace

TEST_F(IllustratorImport, PaintingOperators)
{
    auto mesh = ImportIllustratorText(std::string(kTriangle) + "f\n");
    ASSERT_EQ(mesh->CountCurves(), 1);
    EXPECT_TRUE(mesh->Curve(0)->fClosed);
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {100, 0}, {100, 100}});
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_TRUE(mesh->Shape(0)->fHasFill);
    EXPECT_FALSE(mesh->Shape(0)->fHasOutline);
    EXPECT_EQ(mesh->Shape(0)->CountEdges(), 3);

    const struct {
        const char* op;
        bool closed, fill, outline;
    } cases[] = {
        {"S", false, false, true}, {"s", true, false, true}, {"B", true, true, true}, {"b", true, true, true},
        {"F", true, true, false},  {"fill", true, true, false}, {"P", false, false, true}, {"p", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        mesh = ImportIllustratorText(std::string(kTriangle) + c.op + "\n");
        ASSERT_EQ(mesh->CountShapes(), 1);
        EXPECT_EQ(mesh->Curve(0)->fClosed, c.closed);
        EXPECT_EQ(mesh->Shape(0)->fHasFill, c.fill);
        EXPECT_EQ(mesh->Shape(0)->fHasOutline, c.outline);
    }
    // n closes the path and N leaves it open; neither paints.
    for (const char* op : {"n", "N"}) {
        mesh = ImportIllustratorText(std::string(kTriangle) + op + "\n");
        EXPECT_EQ(mesh->CountShapes(), 0) << op;
        EXPECT_EQ(mesh->Curve(0)->fClosed, op[0] == 'n') << op;
    }
    // A painting with no path since the last one makes no shape.
    mesh = ImportIllustratorText(std::string(kTriangle) + "f\nf\n");
    EXPECT_EQ(mesh->CountShapes(), 1);
}

// The curve operators keep the file's control points; v and y are taken as
// quadratics from the current point.
TEST_F(IllustratorImport, CurvesKeepTheFilesControlPoints)
{
    auto mesh = ImportIllustratorText("0 0 m\n10 20 30 20 40 0 c\n60 -20 80 0 v\nS\n");
    ASSERT_EQ(mesh->CountCurves(), 1);
    ExpectPoints(SegmentControls(*mesh, 0, 0), {{0, 0}, {10, 20}, {30, 20}, {40, 0}});
    // v leaves out the first handle (it stays at the current point), y the second.
    ExpectPoints(SegmentControls(*mesh, 0, 1), {{40, 0}, {40, 0}, {60, -20}, {80, 0}});
    mesh = ImportIllustratorText("0 0 m\n10 20 30 20 40 0 c\n60 -20 80 0 y\nS\n");
    ExpectPoints(SegmentControls(*mesh, 0, 1), {{40, 0}, {60, -20}, {80, 0}, {80, 0}});
    EXPECT_TRUE(GeometryIsFinite(*mesh));
    // The PostScript forms: moveto and lineto are absolute, rmoveto, rlineto
    // and rcurveto relative to the current point.
    mesh = ImportIllustratorText("5 5 moveto\n15 5 lineto\n0 10 rlineto\n1 1 2 2 3 0 rcurveto\nS\n");
    ExpectPoints(CurvePositions(*mesh, 0), {{5, 5}, {15, 5}, {15, 15}, {18, 15}});
    mesh = ImportIllustratorText("5 5 moveto\n2 3 rmoveto\n10 0 rlineto\n0 0 lineto\nS\n");
    ASSERT_EQ(mesh->CountCurves(), 1);
    ExpectPoints(CurvePositions(*mesh, 0), {{7, 8}, {17, 8}, {0, 0}});
    // Either form of one path gives the same geometry.
    const auto written = ImportIllustratorText("0 0 m\n100 0 l\n100 100 l\nf\n");
    const auto postscript = ImportIllustratorText("0 0 moveto\n100 0 lineto\n100 100 lineto\nfill\n");
    ExpectPoints(CurvePositions(*postscript, 0), CurvePositions(*written, 0));
}

TEST_F(IllustratorImport, ColoursAndWidths)
{
    const struct {
        const char* header;
        const char* colour;
        rgb_color fill;
    } cases[] = {
        {"", "0 0 0 1 k", {0, 0, 0, 255}},
        {"%%DocumentProcessColors: Magenta Black\n", "0 0.5 0 0.5 k", {128, 64, 128, 255}},
        {"%%DocumentProcessColors: Cyan Magenta Yellow Black\n", "0 0 0 1 k", {0, 0, 0, 255}},
        {"%%+ procset Adobe_cmykcolor 0 0\n", "0 0 0 1 k", {0, 0, 0, 255}},
        {"%%DocumentProcessColors: Black\n", "0 0 0 1 k", {0, 0, 0, 255}},
        {"%%DocumentProcessColors: Black\n", "0 0 0 0.25 k", {191, 191, 191, 255}},
        {"%%DocumentProcessColors: Cyan Magenta Yellow Black\n", "0.5 0 1 0.5 k", {64, 128, 0, 255}},
        {"", "0.2 0.4 0.6 k", {204, 153, 102, 255}},
        {"", "0.5 g", {128, 128, 128, 255}},
        {"", "0.25 setgray", {64, 64, 64, 255}},
        {"", "1 0.5 0 Xa", {255, 128, 0, 255}},
        {"", "0.5 1 0 Xx", {128, 255, 0, 255}},
        {"", "1 0 0 1 cmyk", {0, 0, 0, 255}},
        {"", "0 1 0 0 cmyk", {255, 0, 255, 255}},
        {"", "2 -1 0 Xa", {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + c.colour);
        const auto mesh = ImportIllustratorText(std::string(c.header) + c.colour + "\n" + kTriangle + "f\n");
        ASSERT_EQ(mesh->CountShapes(), 1);
        const rgb_color got = FillBytes(mesh->Shape(0));
        // Colours are truncated to bytes: allow one step.
        EXPECT_NEAR(got.r, c.fill.r, 1);
        EXPECT_NEAR(got.g, c.fill.g, 1);
        EXPECT_NEAR(got.b, c.fill.b, 1);
        EXPECT_EQ(got.a, 255);
    }
    // Upper-case operators set the stroke.
    auto mesh = ImportIllustratorText(std::string("0 0 1 0 K\n1 0 0 0 k\n") + kTriangle + "B\n");
    ExpectColour(mesh->Shape(0)->fMyStyle.fLineCol.GetValue(0), 1, 1, 0, 1);
    ExpectColour(mesh->Shape(0)->fMyStyle.fFillCol.GetValue(0), 0, 1, 1, 1);

    // Line widths follow the bounding box: frame height over its height plus one.
    mesh = ImportIllustratorText(std::string("%%BoundingBox: 0 0 400 199\n4 w\n") + kTriangle + "S\n", false, 400);
    EXPECT_FLOAT_EQ(mesh->Shape(0)->fMyStyle.fLineWidth, 4.0f * 400.0f / 200.0f / 400.0f);
    // A box whose height makes the divisor zero is ignored.
    mesh = ImportIllustratorText(std::string("%%BoundingBox: 0 10 400 9\n4 w\n") + kTriangle + "S\n", false, 400);
    EXPECT_FLOAT_EQ(mesh->Shape(0)->fMyStyle.fLineWidth, 4.0f / 400.0f);
    // So is one without its four numbers, as a box given at the file's end.
    for (const char* box : {"%%BoundingBox: (atend)\n", "%%BoundingBox: 0 0 400\n"}) {
        mesh = ImportIllustratorText(box + std::string("4 w\n") + kTriangle + "S\n", false, 400);
        EXPECT_FLOAT_EQ(mesh->Shape(0)->fMyStyle.fLineWidth, 4.0f / 400.0f) << box;
    }
    mesh = ImportIllustratorText(std::string("%%BoundingBox: 0 -2147483648 9 2147483647\n4 w\n") + kTriangle + "S\n");
    EXPECT_TRUE(std::isfinite(mesh->Shape(0)->fMyStyle.fLineWidth));
}

TEST_F(IllustratorImport, PrologAndSetupCreateNothing)
{
    const std::string file = std::string("%%BeginProlog\n") + kTriangle + "f\n%%EndProlog\n%%BeginSetup\n3 w\n" +
                             kTriangle + "f\n%%EndSetup\n";
    auto mesh = ImportIllustratorText(file);
    EXPECT_EQ(mesh->CountPoints(), 0);
    mesh = ImportIllustratorText(file + kTriangle + "S\n");
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_FLOAT_EQ(mesh->Shape(0)->fMyStyle.fLineWidth, 3.0f / 480.0f);
}

TEST_F(IllustratorImport, CompoundPathsShareOneShape)
{
    const auto mesh = ImportIllustratorText(std::string("*u\n") + kTriangle + "f\n10 10 m\n20 10 l\n20 20 l\nf\n*U\n" +
                                            kTriangle + "f\n");
    ASSERT_EQ(mesh->CountCurves(), 3);
    ASSERT_EQ(mesh->CountShapes(), 2);
    EXPECT_EQ(mesh->Shape(0)->CountEdges(), 6);
    EXPECT_EQ(mesh->Shape(1)->CountEdges(), 3);
}

TEST_F(IllustratorImport, StatementsTheReaderDoesNotKnow)
{
    // An exponent ends the statement early: "1e2" is lost and the stranded
    // "0 l" keeps the y read before it.
    auto mesh = ImportIllustratorText("0 0 m\n1e2 0 l\n100 100 l\nf\n");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {0, 0}, {100, 100}});
    // A statement is cut after 255 characters.
    mesh = ImportIllustratorText("0 0 m " + std::string(300, '1') + " 0 l\n0 5 l\nf\n");
    EXPECT_TRUE(GeometryIsFinite(*mesh));
    // Operators inside strings and unknown operators are passed over.
    mesh = ImportIllustratorText(std::string("(0 0 m) Tx\n/_Helvetica 12 Tf\n0 O\nu\n") + kTriangle + "f\nU\n");
    EXPECT_EQ(mesh->CountCurves(), 1);
    EXPECT_EQ(mesh->CountShapes(), 1);
}

TEST_F(IllustratorImport, PDFBasedFilesAreRefused)
{
    const auto mesh = ImportIllustratorText(std::string("%PDF-1.4\n") + kTriangle + "f\n");
    EXPECT_EQ(mesh->CountPoints(), 0);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "This file can't be imported.|(It is in an unsupported format.)|Please save the file in "
                          "Illustrator 8 (or earlier) format.");
}

TEST_F(IllustratorImport, TooManyPointsStopWithOneAlert)
{
    std::string file;
    for (int i = 0; i < 4000; ++i)
        file += kTriangle + std::string("f\n");
    auto mesh = ImportIllustratorText(file);
    EXPECT_EQ(mesh->CountPoints(), 10001);  // checked before every statement
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].substr(0, 51), "There are too many curves and points in this file.|");
    gAlerts.clear();
    mesh = ImportIllustratorText(file, true);
    EXPECT_EQ(mesh->CountPoints(), 12000);
    EXPECT_EQ(mesh->CountShapes(), 4000);
    EXPECT_TRUE(gAlerts.empty());
}

// With automatic naming on, the painted shapes get the names, ids and order
// the mesh gives shapes added one by one, past the names it already holds.
TEST_F(IllustratorImport, PaintedShapesAreNamedAsTheMeshNamesThem)
{
    const bool wasNaming = ZavoGlobals::AutoNaming;
    ZavoGlobals::AutoNaming = true;
    std::string file;
    for (int i = 0; i < 5; ++i)
        file += kTriangle + std::string(i == 2 ? "*u\nf\n" : "f\n");
    file += "*U\n";
    M_Mesh imported, named;
    TextObj builder(&imported, 0, 1.0f);
    for (int round = 0; round < 2; ++round) {
        PF_MemStream stream;
        stream.OpenRead(file.data(), static_cast<int>(file.size()));
        builder.ImportIllustrator(stream, 480, {}, false);
        // The third and later triangles share the compound path's shape.
        for (int i = 0; i < 3; ++i)
            named.AddShape(new M_Shape(0));
    }
    ZavoGlobals::AutoNaming = wasNaming;
    ASSERT_EQ(imported.CountShapes(), named.CountShapes());
    for (int i = 0; i < named.CountShapes(); ++i) {
        EXPECT_STREQ(imported.Shape(i)->Name(), named.Shape(i)->Name()) << i;
        EXPECT_EQ(imported.Shape(i)->fShapeID, named.Shape(i)->fShapeID) << i;
    }
    EXPECT_EQ(imported.Shape(5)->CountEdges(), 9);
}

TEST_F(IllustratorImport, ProgressFollowsTheStatements)
{
    const std::string file = std::string(kTriangle) + "f\n" + kTriangle + "S\n";
    M_Mesh mesh;
    TextObj builder(&mesh, 0, 1.0f);
    PF_MemStream stream;
    stream.OpenRead(file.data(), static_cast<int>(file.size()));
    std::vector<float> fractions;
    builder.ImportIllustrator(stream, 480, [&](bool done, float fraction) {
        EXPECT_FALSE(done);
        fractions.push_back(fraction);
    }, false);
    ASSERT_EQ(fractions.size(), 8u);
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

// A long file reports its progress in steps, not at every statement: each
// report redraws the bar, which took far longer than reading the statement.
TEST_F(IllustratorImport, ProgressOfALongFileComesInSteps)
{
    std::string file;
    for (int i = 0; i < 200000; ++i)
        file += "a ";
    file += kTriangle;
    file += "f\n";
    M_Mesh mesh;
    TextObj builder(&mesh, 0, 1.0f);
    PF_MemStream stream;
    stream.OpenRead(file.data(), static_cast<int>(file.size()));
    std::vector<float> fractions;
    builder.ImportIllustrator(stream, 480, [&](bool, float fraction) { fractions.push_back(fraction); }, false);
    EXPECT_LE(fractions.size(), 1001u);
    EXPECT_GE(fractions.size(), 500u);
    ASSERT_FALSE(fractions.empty());
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    EXPECT_EQ(mesh.CountShapes(), 1);
}

// The import's fixture, an Illustrator 8 file with a prolog, CMYK colours and
// a compound path.
TEST_F(IllustratorImport, IllustratorFixture)
{
    const auto mesh = ImportIllustratorText(ReadFixture("drawing.ai"), false, 200);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_TRUE(GeometryIsFinite(*mesh));
    ASSERT_EQ(mesh->CountShapes(), 2);
    PF_Vector2 low, high;
    mesh->Shape(0)->ShapeBounds(&low, &high);
    EXPECT_NEAR(low.x, 0.0f, 1e-4f);
    EXPECT_NEAR(high.x, 400.0f, 1e-4f);
    EXPECT_NEAR(low.y, 0.0f, 1e-4f);
    EXPECT_NEAR(high.y, 200.0f, 1e-4f);
    EXPECT_EQ(mesh->Shape(1)->CountEdges(), 8);  // a ring: two closed four-point curves
    ExpectColour(mesh->Shape(0)->fMyStyle.fFillCol.GetValue(0), 1, 1, 0, 1);
}

// A painting ends the path: lines and curves drawn after it without a move
// begin a path of their own at the closed path's start instead of reopening
// the painted one.
TEST_F(IllustratorImport, SegmentsAfterAPaintingBeginAPathOfTheirOwn)
{
    for (const char* segment : {"200 200 l\n", "150 150 200 150 200 200 c\n"}) {
        SCOPED_TRACE(segment);
        auto mesh = ImportIllustratorText(std::string(kTriangle) + "f\n" + segment + "300 300 l\nS\n");
        ASSERT_EQ(mesh->CountCurves(), 2);
        EXPECT_TRUE(mesh->Curve(0)->fClosed);
        ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {100, 0}, {100, 100}});
        EXPECT_FALSE(mesh->Curve(1)->fClosed);
        ExpectPoints(CurvePositions(*mesh, 1), {{0, 0}, {200, 200}, {300, 300}});
        ASSERT_EQ(mesh->CountShapes(), 2);
        EXPECT_EQ(mesh->Shape(0)->CountEdges(), 3);
        EXPECT_TRUE(mesh->Shape(1)->fHasOutline);
        EXPECT_EQ(mesh->Shape(1)->CountEdges(), 2);
    }
}
