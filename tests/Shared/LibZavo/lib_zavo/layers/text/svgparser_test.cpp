#include "svgparser.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "outlineimportsupport.h"
#include "pf_error.h"
#include "pf_iostream.h"
#include "pf_memstream.h"
#include "textobj.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Doc(const std::string& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
}

std::unique_ptr<M_Mesh> Path(const std::string& d, const std::string& extra = "")
{
    return ImportSVGText(Doc("<path d=\"" + d + "\" " + extra + "/>"));
}

void ExpectPoints(const std::vector<PF_Vector2>& got, const std::vector<PF_Vector2>& want, float tolerance = 1e-4f)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << "point " << i;
    }
}

int CountSegmentsOn(const M_Curve* curve)
{
    int on = 0;
    for (int s = 0; s < curve->CountSegments(); ++s)
        on += curve->IsSegmentOn(s) ? 1 : 0;
    return on;
}

// A stream that claims a size without bytes to match.
class ClaimingStream : public PF_IoStream {
public:
    ClaimingStream(int size, std::string bytes) : fSize(size), fBytes(std::move(bytes)) {}
    int FileSize() override { return fSize; }
    int FilePos() override { return static_cast<int>(fRead); }
    int ReadBytes(void* dest, int count) override
    {
        reads += 1;
        const size_t n = std::min(fBytes.size() - fRead, static_cast<size_t>(count));
        std::memcpy(dest, fBytes.data() + fRead, n);
        fRead += n;
        return static_cast<int>(n);
    }
    int reads = 0;

private:
    int fSize;
    std::string fBytes;
    size_t fRead = 0;
};

}  // namespace

TEST(SVGImport, BasicShapes)
{
    auto mesh = ImportSVGText(Doc(R"~(<rect x="0" y="0" width="10" height="20"/>)~"));
    ASSERT_EQ(mesh->CountCurves(), 1);
    EXPECT_TRUE(mesh->Curve(0)->fClosed);
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {10, 0}, {10, -20}, {0, -20}});
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_EQ(mesh->Shape(0)->CountEdges(), 4);

    mesh = ImportSVGText(Doc(R"~(<g transform="translate(5,5)"><rect width="1" height="1"/></g>)~"));
    ExpectPoints(CurvePositions(*mesh, 0), {{5, -5}, {6, -5}, {6, -6}, {5, -6}});

    // Rounded corners: a line along each side and a quarter curve at each
    // corner; one radius stands for both, and a radius is at most half a side.
    mesh = ImportSVGText(Doc(R"~(<rect width="10" height="20" rx="2"/><rect x="20" width="10" height="20" rx="0" ry="3"/>
<rect x="40" width="10" height="20" ry="30"/>)~"));
    ASSERT_EQ(mesh->CountCurves(), 3);
    ExpectPoints(CurvePositions(*mesh, 0), {{2, 0}, {8, 0}, {10, -2}, {10, -18}, {8, -20}, {2, -20}, {0, -18}, {0, -2}});
    EXPECT_EQ(CurvePositions(*mesh, 1).size(), 4u);
    ExpectPoints(CurvePositions(*mesh, 2), {{45, 0}, {50, -10}, {45, -20}, {40, -10}});

    // Negative sizes are accepted; zero sizes and radii build nothing.
    EXPECT_EQ(ImportSVGText(Doc(R"~(<rect width="-3" height="2"/>)~"))->CountShapes(), 1);
    for (const char* empty : {R"~(<rect width="0" height="5"/>)~", R"~(<circle cx="1" cy="1" r="0"/>)~",
                              R"~(<ellipse cx="1" cy="1" rx="4" ry="0"/>)~", R"~(<text x="1">Hello</text>)~",
                              R"~(<image width="9" height="9"/>)~"}) {
        SCOPED_TRACE(empty);
        mesh = ImportSVGText(Doc(empty));
        EXPECT_EQ(mesh->CountPoints(), 0);
        EXPECT_EQ(mesh->CountShapes(), 0);
    }

    // A circle: four points on the radius, curves through the radius between them.
    mesh = ImportSVGText(Doc(R"~(<circle cx="50" cy="40" r="-10"/>)~"));
    ASSERT_EQ(mesh->CountCurves(), 1);
    ExpectPoints(CurvePositions(*mesh, 0), {{50, -50}, {60, -40}, {50, -30}, {40, -40}});
    for (int s = 0; s < 4; ++s) {
        const std::vector<PF_Vector2> c = SegmentControls(*mesh, 0, s);
        const float t = 0.5f, u = 0.5f;
        const float x = u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x;
        const float y = u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y;
        EXPECT_NEAR(std::hypot(x - 50, y + 40), 10.0f, 0.15f) << "segment " << s;
    }

    // A line is an open outline without fill.
    mesh = ImportSVGText(Doc(R"~(<line x1="1" y1="2" x2="3" y2="4" fill="red" stroke="blue" stroke-width="4"/>)~"));
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_FALSE(mesh->Curve(0)->fClosed);
    EXPECT_FALSE(mesh->Shape(0)->fHasFill);
    EXPECT_TRUE(mesh->Shape(0)->fHasOutline);
    EXPECT_FLOAT_EQ(mesh->Shape(0)->fMyStyle.fLineWidth, 4.0f / 480.0f);
}

// A stroke width is in the element's own units: the transforms above it
// scale it as they scale the outline.
TEST(SVGImport, StrokeWidthsScaleWithTheirTransforms)
{
    const struct {
        const char* transform;
        float width;
    } cases[] = {{"translate(5 5)", 3}, {"scale(2)", 6}, {"matrix(1.25 0 0 -1.25 0 400)", 3.75f},
                 {"rotate(30)", 3}, {"scale(4 1)", 6}, {"scale(0)", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transform);
        const auto mesh = ImportSVGText(Doc(std::string("<g transform=\"") + c.transform +
                                            "\"><line x2=\"10\" stroke=\"black\" stroke-width=\"3\"/></g>"));
        ASSERT_EQ(mesh->CountShapes(), 1);
        EXPECT_NEAR(mesh->Shape(0)->fMyStyle.fLineWidth * 480.0f, c.width, 1e-4f);
    }
}

TEST(SVGImport, PolylinesAndPolygons)
{
    auto mesh = ImportSVGText(Doc(R"~(<polygon points="0,0 10,0 10,10" transform="scale(2)"/>)~"));
    ASSERT_EQ(mesh->CountCurves(), 1);
    EXPECT_TRUE(mesh->Curve(0)->fClosed);
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {20, 0}, {20, -20}});
    mesh = ImportSVGText(Doc(R"~(<polyline points="0 0 10 0 10 10 7" fill="none" stroke="red"/>)~"));
    ASSERT_EQ(mesh->CountCurves(), 1);
    EXPECT_FALSE(mesh->Curve(0)->fClosed);
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {10, 0}, {10, -10}});  // the lone value goes
    // The empty item after trailing white space reads as 0 and completes a pair.
    mesh = ImportSVGText(Doc(R"~(<polyline points="0 0 10 0 10 5 3 " fill="none"/>)~"));
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {10, 0}, {10, -5}, {3, 0}});
}

TEST(SVGImport, PathSubpaths)
{
    // Filled: closed for the fill, its closing segment off in the outline.
    auto mesh = Path("M0,0 L10,0 L10,10");
    ASSERT_EQ(mesh->CountCurves(), 1);
    EXPECT_TRUE(mesh->Curve(0)->fClosed);
    EXPECT_FALSE(mesh->Curve(0)->IsSegmentOn(2));
    EXPECT_EQ(CountSegmentsOn(mesh->Curve(0)), 2);
    mesh = Path("M0,0 L10,0 L10,10", "fill=\"none\" stroke=\"black\"");
    EXPECT_FALSE(mesh->Curve(0)->fClosed);
    EXPECT_EQ(mesh->Shape(0)->CountEdges(), 2);

    mesh = Path("M0,0 L10,0 L10,10 Z M20,20 L30,20 L30,30 Z");
    ASSERT_EQ(mesh->CountCurves(), 2);
    EXPECT_TRUE(mesh->Curve(0)->fClosed);
    EXPECT_TRUE(mesh->Curve(1)->fClosed);
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_EQ(mesh->Shape(0)->CountEdges(), 6);

    // Pairs after a move are lines; relative pairs repeat their command.
    mesh = Path("M0,0 10,0 10,10");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {10, 0}, {10, -10}});
    mesh = Path("M0,0 l10,0 0,10");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {10, 0}, {10, -10}});
    mesh = Path("M1 2 h5 v3 H0 V-1 z");
    ExpectPoints(CurvePositions(*mesh, 0), {{1, -2}, {6, -2}, {6, -5}, {0, -5}, {0, 1}});
    // Numbers held by an unknown letter move the pen without drawing.
    mesh = Path("M0 0 L5 0 6 X 7 l 1 1", "fill=\"none\"");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {5, 0}, {7, -8}});
    // Numbers before the first letter are ignored.
    mesh = Path("3 4 M0 0 L5 0", "fill=\"none\"");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {5, 0}});
}

// A filled subpath that comes back to its start without a close has no gap
// to close: every segment it draws stays in its outline.
TEST(SVGImport, FilledSubpathsBackAtTheirStartKeepTheirWholeOutline)
{
    for (const char* d : {"M0 0 L10 0 L10 10 L0 0", "M0 0 L10 0 L10 10 L0 0 M20 0 L30 0 L30 10"}) {
        SCOPED_TRACE(d);
        const auto mesh = Path(d, "stroke=\"black\"");
        ASSERT_GE(mesh->CountCurves(), 1);
        EXPECT_TRUE(mesh->Curve(0)->fClosed);
        EXPECT_EQ(mesh->Curve(0)->CountSegments(), 3);
        EXPECT_EQ(CountSegmentsOn(mesh->Curve(0)), 3);
    }
}

// A new move always begins a subpath, and after a close the pen is back at the
// subpath's start: the second contour matches what any SVG reader draws.
TEST(SVGImport, MovesAndClosesStartNewSubpaths)
{
    auto mesh = Path("M0 0 10 0 M20 20 30 20", "fill=\"none\"");
    ASSERT_EQ(mesh->CountCurves(), 2);
    ExpectPoints(CurvePositions(*mesh, 1), {{20, -20}, {30, -20}});
    mesh = Path("m0 0 l10 0 l0 10 z m5 1 l2 0 l0 2 z");
    ASSERT_EQ(mesh->CountCurves(), 2);
    ExpectPoints(CurvePositions(*mesh, 1), {{5, -1}, {7, -1}, {7, -3}});
    // A drawing command straight after a close starts there too.
    mesh = Path("M0 0 L10 0 L10 10 Z L0 10 L-5 5 Z");
    ASSERT_EQ(mesh->CountCurves(), 2);
    ExpectPoints(CurvePositions(*mesh, 1), {{0, 0}, {0, -10}, {-5, -5}});
    // A trailing move leaves the closed subpath's outline whole.
    mesh = Path("M0 0 L10 0 L10 10 Z M5 5", "stroke=\"black\"");
    ASSERT_EQ(mesh->CountCurves(), 1);
    EXPECT_EQ(CountSegmentsOn(mesh->Curve(0)), 3);
}

// Curves keep the file's control points: the drawn segments of the mesh are
// the path's own cubics (y negated), and quadratics raised to cubics.
TEST(SVGImport, CurvesKeepTheirControlPoints)
{
    auto mesh = Path("M0,0 C10,20 30,20 40,0 S70,-20 80,0", "fill=\"none\"");
    ASSERT_EQ(mesh->CountCurves(), 1);
    ExpectPoints(SegmentControls(*mesh, 0, 0), {{0, 0}, {10, -20}, {30, -20}, {40, 0}}, 1e-3f);
    ExpectPoints(SegmentControls(*mesh, 0, 1), {{40, 0}, {50, 20}, {70, 20}, {80, 0}}, 1e-3f);

    mesh = Path("M0,0 Q5,5 10,0 t10,0", "fill=\"none\"");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {10, 0}, {20, 0}});
    ExpectPoints(SegmentControls(*mesh, 0, 0), {{0, 0}, {10 / 3.0f, -10 / 3.0f}, {20 / 3.0f, -10 / 3.0f}, {10, 0}},
                 1e-3f);
    ExpectPoints(SegmentControls(*mesh, 0, 1), {{10, 0}, {40 / 3.0f, 10 / 3.0f}, {50 / 3.0f, 10 / 3.0f}, {20, 0}},
                 1e-3f);
}

// A smooth curve mirrors the previous control point only after a curve of
// its own kind; after any other command its first control point is the
// current point.
TEST(SVGImport, SmoothCurvesMirrorOnlyCurvesOfTheirKind)
{
    const struct {
        const char* d;
        int segment;
        std::vector<PF_Vector2> controls;  // SVG coordinates
    } cases[] = {
        {"M0 0 C0 20 40 20 40 0 L60 0 S100 20 100 0", 2, {{60, 0}, {60, 0}, {100, 20}, {100, 0}}},
        {"M0 0 Q20 20 40 0 S80 20 80 0", 1, {{40, 0}, {40, 0}, {80, 20}, {80, 0}}},
        {"M0 0 C0 20 40 20 40 0 T70 0", 1, {{40, 0}, {40, 0}, {50, 0}, {70, 0}}},
        {"M0 0 Q20 20 40 0 Z T30 0", 2, {{0, 0}, {0, 0}, {10, 0}, {30, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        const auto mesh = Path(c.d, "fill=\"none\"");
        ASSERT_GE(mesh->CountCurves(), 1);
        const int curve = mesh->CountCurves() - 1;
        ASSERT_LT(c.segment - (curve ? 2 : 0), mesh->Curve(curve)->CountSegments());
        std::vector<PF_Vector2> want;
        for (const PF_Vector2& p : c.controls)
            want.emplace_back(p.x, -p.y);
        ExpectPoints(SegmentControls(*mesh, curve, c.segment - (curve ? 2 : 0)), want, 1e-3f);
    }
}

// A transform maps a curve's control points as it maps its ends, whatever it
// does to lengths and angles: mirrored, stretched and skewed outlines keep
// their shape, and straight sides stay straight.
TEST(SVGImport, TransformedOutlinesAreTheirControlPointsTransformed)
{
    const float skew = std::tan(40.0f * 3.14159265f / 180.0f);
    const struct {
        const char* transform;
        float m[6];
    } cases[] = {
        {"scale(1,-1)", {1, 0, 0, -1, 0, 0}},
        {"scale(3,1)", {3, 0, 0, 1, 0, 0}},
        {"skewX(40)", {1, 0, skew, 1, 0, 0}},
        {"matrix(1.25 0 0 -1.25 10 400)", {1.25f, 0, 0, -1.25f, 10, 400}},
        {"rotate(90) scale(2)", {0, 2, -2, 0, 0, 0}},
    };
    const std::vector<PF_Vector2> curve = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
    const std::vector<PF_Vector2> corners = {{0, 0}, {100, 0}, {100, -40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transform);
        const auto toMesh = [&](PF_Vector2 p) {
            return PF_Vector2(c.m[0] * p.x + c.m[2] * p.y + c.m[4], -(c.m[1] * p.x + c.m[3] * p.y + c.m[5]));
        };
        std::vector<PF_Vector2> want;
        for (const PF_Vector2& p : curve)
            want.push_back(toMesh(p));
        const std::string transform = std::string("transform=\"") + c.transform + "\"";
        const auto path = Path("M0 0 C0 50 100 50 100 0", "fill=\"none\" " + transform);
        ExpectPoints(SegmentControls(*path, 0, 0), want, 2e-3f);
        const auto polygon = ImportSVGText(Doc("<polygon points=\"0,0 100,0 100,-40\" " + transform + "/>"));
        ASSERT_EQ(polygon->CountCurves(), 1);
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(s);
            const PF_Vector2 from = toMesh(corners[static_cast<size_t>(s)]), to = toMesh(corners[(s + 1) % 3u]);
            const std::vector<PF_Vector2> got = SegmentControls(*polygon, 0, s);
            ExpectPoints({got[0], got[3]}, {from, to}, 2e-3f);
            // The handles lie on the side (within the builder's rounding of
            // their thirds), and within it.
            for (int k = 1; k <= 2; ++k) {
                const PF_Vector2 side(to.x - from.x, to.y - from.y), handle(got[k].x - from.x, got[k].y - from.y);
                const float length = std::hypot(side.x, side.y);
                const float sine = (side.x * handle.y - side.y * handle.x) / (length * std::hypot(handle.x, handle.y));
                EXPECT_NEAR(sine, 0.0f, 1e-3f) << "handle " << k;
                const float along = (side.x * handle.x + side.y * handle.y) / (length * length);
                EXPECT_GT(along, 0.0f);
                EXPECT_LT(along, 1.0f);
            }
        }
    }
}

TEST(SVGImport, Arcs)
{
    // A half circle of two quarter-circle cubics: their points and midpoints on the circle.
    auto mesh = Path("M0 0 A 10 10 0 0 1 20 0", "fill=\"none\"");
    ASSERT_EQ(mesh->CountCurves(), 1);
    const std::vector<PF_Vector2> points = CurvePositions(*mesh, 0);
    ASSERT_EQ(points.size(), 3u);
    for (const PF_Vector2& p : points)
        EXPECT_NEAR(std::hypot(p.x - 10, p.y), 10.0f, 1e-4f);
    for (int s = 0; s < 2; ++s) {
        const std::vector<PF_Vector2> c = SegmentControls(*mesh, 0, s);
        const PF_Vector2 mid((c[0].x + 3 * c[1].x + 3 * c[2].x + c[3].x) / 8, (c[0].y + 3 * c[1].y + 3 * c[2].y + c[3].y) / 8);
        EXPECT_NEAR(std::hypot(mid.x - 10, mid.y), 10.0f, 1e-3f) << "segment " << s;
    }
    EXPECT_GT(points[1].y, 9.9f);  // sweep 1 turns through the top (y up in the mesh)
    EXPECT_NEAR(points.back().x, 20.0f, 1e-5f);

    // Radii too small for the ends grow until the arc fits; its midpoint lies
    // on the chord's perpendicular.
    mesh = Path("M0 0 a1 1 0 0 0 30 0", "fill=\"none\"");
    const std::vector<PF_Vector2> grown = CurvePositions(*mesh, 0);
    for (const PF_Vector2& p : grown)
        EXPECT_NEAR(std::hypot(p.x - 15, p.y), 15.0f, 1e-3f);

    // Without a radius the arc is a straight line, and the lines beside an arc stay straight.
    mesh = Path("M0 0 A 0 5 0 0 1 20 0", "fill=\"none\"");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {20, 0}});
    mesh = Path("M0 0 A 10 10 0 0 1 20 0 L20 10 L0 10 Z");
    ExpectPoints(SegmentControls(*mesh, 0, 2), {{20, 0}, {20, -10 / 3.0f}, {20, -20 / 3.0f}, {20, -10}}, 1e-3f);
    mesh = Path("M0 0 L5 0 A 5 5 0 0 1 5 0", "fill=\"none\"");
    ExpectPoints(CurvePositions(*mesh, 0), {{0, 0}, {5, 0}});
    // Huge rotations and radii draw without ever leaving finite numbers.
    mesh = Path("M0 0 A 1e30 3e38 1e30 1 1 20 5 a 1e-30 1 1e38 1 0 -3e38 1", "fill=\"none\"");
    EXPECT_TRUE(GeometryIsFinite(*mesh));
}

TEST(SVGImport, PathItems)
{
    const struct {
        std::string text;
        std::vector<std::string> items;
    } cases[] = {
        {"10-5", {"10", "-5"}},
        {"1e-5,1E+5", {"1e-5", "1E+5"}},
        {"1.5.5", {"1.5", ".5"}},
        {"M.5.5l1e2.5", {"M", ".5", ".5", "l", "1e2", ".5"}},
        {"M0,0L-1-2", {"M", "0", "0", "L", "-1", "-2"}},
        {"--3+4", {"--3", "+4"}},
        {" ,\t\n", {}},
        {std::string(100, '7'), {std::string(63, '7')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        char item[64];
        for (const char* s = getNextPathItem(c.text.c_str(), item); item[0]; s = getNextPathItem(s, item))
            got.emplace_back(item);
        EXPECT_EQ(got, c.items);
    }
    EXPECT_EQ(svgNumber("1.5.5"), 1.5f);
    EXPECT_EQ(svgNumber("1e999"), 0.0f);
    EXPECT_EQ(svgNumber("nan"), 0.0f);
    EXPECT_EQ(svgNumber("x"), 0.0f);
}

TEST(SVGImport, ScannerQuirks)
{
    // defs build nothing, and a group closed inside them does not pop.
    auto mesh = ImportSVGText(Doc(R"~(<g transform="translate(100,0)"><defs><rect width="5" height="5"/></g></defs>
<rect width="1" height="1"/></g><rect width="1" height="1"/>)~"));
    ASSERT_EQ(mesh->CountCurves(), 2);
    EXPECT_FLOAT_EQ(CurvePositions(*mesh, 0)[0].x, 100.0f);
    EXPECT_FLOAT_EQ(CurvePositions(*mesh, 1)[0].x, 0.0f);

    // A path start inside an open path element is ignored.
    mesh = ImportSVGText(Doc(R"~(<path d="M0 0 L1 0 L1 1"><path d="M5 5 L6 5 L6 6"/></path><path d="M7 7 L8 7 L8 8"/>)~"));
    EXPECT_EQ(mesh->CountCurves(), 2);

    // Values in single quotes are read as those in double quotes, and either
    // quote inside the other is part of the value.
    mesh = ImportSVGText(Doc(R"~(<rect x='5' y="0" width="1" height="1"/>)~"));
    EXPECT_FLOAT_EQ(CurvePositions(*mesh, 0)[0].x, 5.0f);
    mesh = ImportSVGText(Doc(R"~(<rect style="font-family:'a b';fill:#ff0000" width='1' height='1' fill-opacity='0.5"'/>)~"));
    ASSERT_EQ(mesh->CountShapes(), 1);
    ExpectColour(mesh->Shape(0)->fMyStyle.fFillCol.GetValue(0), 1, 0, 0, 128 / 255.0f);

    // Style attributes after the path data still apply.
    mesh = Path("M0 0 L10 0 L10 10 Z", "fill=\"#00ff00\" fill-opacity=\"0.5\"");
    ExpectColour(mesh->Shape(0)->fMyStyle.fFillCol.GetValue(0), 0, 1, 0, 128 / 255.0f);

    // Every entity of a document type's internal subset is read, the first one too.
    mesh = ImportSVGText(R"~(<!DOCTYPE svg [ <!ENTITY a "fill:#ff0000;"> <!ENTITY b "fill:#0000ff;"> ]>
<svg><rect style="&a;" width="1" height="1"/><rect style="&b;" width="1" height="1"/></svg>)~");
    ASSERT_EQ(mesh->CountShapes(), 2);
    ExpectColour(mesh->Shape(0)->fMyStyle.fFillCol.GetValue(0), 1, 0, 0, 1);
    ExpectColour(mesh->Shape(1)->fMyStyle.fFillCol.GetValue(0), 0, 0, 1, 1);

    // Comments, processing instructions and unknown elements are passed over.
    mesh = ImportSVGText("<?xml version=\"1.0\"?><!-- <rect width=\"1\" height=\"1\"/> -->" +
                         Doc("<title>t</title><use href=\"#x\"/>"));
    EXPECT_EQ(mesh->CountPoints(), 0);
}

// What symbols, clip paths, masks, markers and patterns hold is drawn only
// where it is used or applied: standing in the document it builds nothing, and
// a group closed inside them pops no level of the groups around them.
TEST(SVGImport, TemplatesBuildNothingWhereTheyStand)
{
    const auto mesh = ImportSVGText(Doc(R"~(<g transform="translate(100,0)">
<symbol><rect width="1" height="1"/></symbol><clipPath><circle r="1"/></g></clipPath><clipPath/>
<mask><g><path d="M0 0 L1 0 L1 1Z"/></g></mask><marker><line x2="1" stroke="red"/></marker>
<pattern><pattern/><polygon points="0,0 1,0 1,1"/></pattern><rect width="1" height="1"/></g>)~"));
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_FLOAT_EQ(CurvePositions(*mesh, 0)[0].x, 100.0f);
}

// Hidden layers and elements (display:none, given to them or to a group above
// them) draw nothing; the elements beside them are drawn as ever.
TEST(SVGImport, WhatDisplayNoneHidesIsNotDrawn)
{
    const auto mesh = ImportSVGText(Doc(R"~(<g display="none"><rect width="1" height="1"/>
<path d="M0 0 L1 0 L1 1Z" display="inline"/></g><rect display="none" width="1" height="1"/>
<polyline points="0 0 1 1" style="display: none"/><circle r="1" display="none"/><line x2="1" display="none"/>
<rect x="5" width="1" height="1" display="inline"/>)~"));
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_FLOAT_EQ(CurvePositions(*mesh, 0)[0].x, 5.0f);
}

// Nesting beyond the stack's 128 levels styles deeper elements in the
// innermost record; every end of a group still pops one level.
TEST(SVGImport, DeepNesting)
{
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "<g transform=\"translate(1,0)\">";
    body += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 0; i < 200; ++i)
        body += "</g>";
    body += "<rect width=\"1\" height=\"1\"/>";
    const auto mesh = ImportSVGText(Doc(body));
    ASSERT_EQ(mesh->CountCurves(), 2);
    EXPECT_FLOAT_EQ(CurvePositions(*mesh, 0)[0].x, 200.0f);
    EXPECT_FLOAT_EQ(CurvePositions(*mesh, 1)[0].x, 0.0f);
}

// Past the stack's limit an element's own style stays its own and its end
// pops no group's level: what follows is styled by its own groups.
TEST(SVGImport, ElementsPastTheStyleLimitLeaveTheirGroupsAsTheyWere)
{
    const std::string rect = "<rect width=\"1\" height=\"1\"/>";
    std::string body = "<g fill=\"red\">";
    for (int i = 0; i < 130; ++i)
        body += "<g>";
    body += "<rect fill=\"blue\" width=\"1\" height=\"1\"/>" + rect;
    body += "<named_style style=\"style_name:n;fill:lime\"/>" + rect;
    for (int i = 0; i < 130; ++i)
        body += "</g>";
    body += rect + "</g>" + rect;
    const auto mesh = ImportSVGText(Doc(body));
    ASSERT_EQ(mesh->CountShapes(), 5);
    const float want[5][3] = {{0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    for (int s = 0; s < 5; ++s)
        ExpectColour(mesh->Shape(s)->fMyStyle.fFillCol.GetValue(0), want[s][0], want[s][1], want[s][2], 1);
}

// With automatic naming on, the imported shapes get the names the mesh gives
// shapes added one by one, past the names its own shapes already hold.
TEST(SVGImport, ImportedShapesAreNamedAsTheMeshNamesThem)
{
    const bool wasNaming = ZavoGlobals::AutoNaming;
    ZavoGlobals::AutoNaming = true;
    std::string body;
    for (int i = 0; i < 5; ++i)
        body += "<rect x=\"" + std::to_string(i) + "\" width=\"1\" height=\"1\"/>";
    const std::string text = Doc(body);
    M_Mesh imported;
    TextObj builder(&imported, 0, 1.0f);
    const auto import = [&] {
        PF_MemStream stream;
        stream.OpenRead(text.data(), static_cast<int>(text.size()));
        return builder.ImportSVG(stream, 480, {}, nullptr);
    };
    M_Mesh named;
    const auto addFive = [&] {
        for (int i = 0; i < 5; ++i)
            named.AddShape(new M_Shape(0));
    };
    ASSERT_TRUE(import());
    addFive();
    imported.DeleteShape(1);  // "S2" is free again, below the count
    named.DeleteShape(1);
    ASSERT_TRUE(import());
    addFive();
    ZavoGlobals::AutoNaming = wasNaming;
    ASSERT_EQ(imported.CountShapes(), 9);
    ASSERT_EQ(named.CountShapes(), 9);
    for (int i = 0; i < named.CountShapes(); ++i)
        EXPECT_STREQ(imported.Shape(i)->Name(), named.Shape(i)->Name()) << i;
    EXPECT_STREQ(imported.Shape(8)->Name(), "S10");
}

// Hostile documents import without a crash or a hang and leave only finite,
// bounded geometry; entity references are looked up, never expanded.
TEST(SVGImport, HostileDocumentsGiveFiniteGeometry)
{
    std::string laughs = "<!DOCTYPE svg [<!ENTITY x \"fill:red;\">";
    for (int i = 0; i < 2000; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"&l" + std::to_string(i ? i - 1 : 0) + ";&l" +
                  std::to_string(i ? i - 1 : 0) + ";\">";
    laughs += "]><svg>";
    for (int i = 0; i < 2000; ++i)
        laughs += "<rect style=\"&l1999;&l" + std::to_string(i) + ";\" width=\"1\" height=\"1\"/>";
    laughs += "</svg>";
    static const char kZeroInside[] = "<svg>\0<rect width=\"1\" height=\"1\"/></svg>";
    std::string scales;
    for (int i = 0; i < 130; ++i)
        scales += "<g transform=\"scale(1e30) rotate(1e30)\">";
    scales += "<rect width=\"3e38\" height=\"-3e38\"/><circle r=\"1e38\"/><path d=\"M1e38 1e38 l3e38 3e38 c1e38 1e38 1 1 -3e38 9\"/>";
    const std::string cases[] = {
        Doc(R"~(<rect x="1e39" y="nan" width="inf" height="-1e400"/>)~"),
        Doc(R"~(<path d="M 0 0 L 1e38 1e38 l 3e38 3e38 l 3e38 3e38 h 3e38 Z"/>)~"),
        Doc(R"~(<ellipse cx="3e38" cy="-3e38" rx="3e38" ry="1e-38" transform="matrix(1e30 1e30 1e30 1e30 0 0)"/>)~"),
        Doc(scales),
        laughs,
        Doc(R"~(<path d="M0 0 L10 0 L10)~"),
        "<svg><rect width=\"1\" height=\"1",
        "<<<<<<<<>>>>>>>>><<//>>!?<\"\"\"",
        std::string(kZeroInside, sizeof kZeroInside - 1),
        std::string(4096, '<'),
        Doc(std::string(100000, ' ') + "<path d=\"" + std::string(5000, 'M') + "\"/>"),
        Doc("<path d=\"M0 0" + std::string(60000, 'z') + "\"/>"),
    };
    for (const std::string& doc : cases) {
        SCOPED_TRACE(doc.substr(0, 60));
        bool ok = false;
        const auto mesh = ImportSVGText(doc, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(GeometryIsFinite(*mesh));
        for (const PF_Vector2& p : PointPositions(*mesh)) {
            EXPECT_LE(std::fabs(p.x), TextObj::kMaxImportCoordinate);
            EXPECT_LE(std::fabs(p.y), TextObj::kMaxImportCoordinate);
        }
    }    // Group opacities past every float multiply into one that is no number.
    const auto faded = ImportSVGText(
        Doc(R"~(<g opacity="1e30"><g opacity="1e30"><rect opacity="0" width="1" height="1"/></g></g>)~"));
    ASSERT_EQ(faded->CountShapes(), 1);
    EXPECT_EQ(faded->Shape(0)->fMyStyle.fFillCol.GetValue(0).a, 0.0f);
}

TEST(SVGImport, StreamsThatCannotBeReadWhole)
{
    M_Mesh mesh;
    TextObj builder(&mesh, 0, 1.0f);
    // A file larger than the cap is refused before anything is read.
    ClaimingStream huge(INT_MAX, Doc("<rect width=\"1\" height=\"1\"/>"));
    PF_Error* error = nullptr;
    EXPECT_FALSE(builder.ImportSVG(huge, 480, {}, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Code(), -1);
    delete error;
    EXPECT_EQ(huge.reads, 0);
    // A stream that ends before its size: nothing is built.
    ClaimingStream shortRead(4000, Doc("<rect width=\"1\" height=\"1\"/>"));
    EXPECT_FALSE(builder.ImportSVG(shortRead, 480, {}, nullptr));
    EXPECT_EQ(mesh.CountPoints(), 0);
    // Fewer than 8 bytes: nothing to read, and no failure.
    bool ok = false;
    EXPECT_EQ(ImportSVGText("<rect/>", &ok)->CountPoints(), 0);
    EXPECT_TRUE(ok);
}

// A document whose outlines pass the point limit stops there and is
// reported, whether its points come from one path, a point list or many
// elements; one that stays within it imports whole.
TEST(SVGImport, DocumentsPastThePointLimitAreRefused)
{
    // `text` followed by 0, 1, 2 ... and `after`, `count` times.
    const auto repeated = [](const std::string& text, int count, const std::string& after = " ") {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += text + std::to_string(i) + after;
        return out;
    };
    const struct {
        std::string body;
        bool refused;
    } cases[] = {
        {"<path d=\"M0 0 " + repeated("L1 ", 40) + "\"/>", true},
        {"<path d=\"M0 0 " + repeated("m1 1 l1 ", 20) + "\"/>", true},
        {"<polyline points=\"" + repeated("1 ", 40) + "\"/>", true},
        {repeated("<rect width=\"1\" height=\"1\" x=\"", 12, "\"/>"), true},
        {"<path d=\"M0 0 " + repeated("L1 ", 10) + "\"/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 50));
        const std::string doc = Doc(c.body);
        M_Mesh mesh;
        TextObj builder(&mesh, 0, 1.0f);
        PF_MemStream stream;
        stream.OpenRead(doc.data(), static_cast<int>(doc.size()));
        PF_Error* error = nullptr;
        EXPECT_EQ(builder.ImportSVG(stream, 480, {}, &error, 30), !c.refused);
        const std::unique_ptr<PF_Error> owned(error);
        EXPECT_EQ(owned != nullptr, c.refused);
        if (c.refused) {
            EXPECT_EQ(owned->Code(), -3);
            EXPECT_LE(mesh.CountPoints(), 40) << "the import stopped at the limit";
        }
    }
}

TEST(SVGImport, ProgressRisesInSteps)
{
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "<rect x=\"" + std::to_string(i) + "\" width=\"1\" height=\"1\"/>";
    const std::string doc = Doc(body);
    std::vector<float> fractions;
    M_Mesh mesh;
    TextObj builder(&mesh, 0, 1.0f);
    PF_MemStream stream;
    stream.OpenRead(doc.data(), static_cast<int>(doc.size()));
    ASSERT_TRUE(builder.ImportSVG(stream, 480, [&](bool done, float fraction) {
        EXPECT_FALSE(done);
        fractions.push_back(fraction);
    }));
    ASSERT_GE(fractions.size(), 45u);
    EXPECT_LE(fractions.size(), 51u);
    EXPECT_EQ(fractions.front(), 0.0f);
    for (size_t i = 1; i < fractions.size(); ++i)
        EXPECT_GT(fractions[i], fractions[i - 1] + 0.02f);
    EXPECT_LT(fractions.back(), 1.0f);
    EXPECT_EQ(mesh.CountShapes(), 2000);
}
