// The vector model through scripts: a vector layer's mesh, its curves, shapes
// and styles, edited by scripts and checked in the model.
#include "modelscripttest.h"

#include "bindingruntime.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "scriptlock.h"
#include "pf_baseimage.h"
#include "pf_graphics.h"
#include "pf_handler.h"
#include "pf_imageops.h"
#include "pf_notificationcenter.h"
#include "ss_halo.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Script vectors that the state collects.
const char* const kPrelude = R"lua(
function V(x, y) local v = PF.Vector2:new() v:Set(x, y) tolua.takeownership(v) return v end
vec = vecLayer
m = vec:Mesh()
)lua";

class VectorBindingsTest : public ModelScriptTest {
protected:
    void SetUp() override
    {
        ModelScriptTest::SetUp();
        {
            ScriptLock lock;
            tolua_pushusertype(State(), fLayer3, "MeshLayer");
            lua_setglobal(State(), "vecLayer");
        }
        ASSERT_EQ(Run(kPrelude), "");
    }

    M_Mesh& Mesh() { return *static_cast<MeshLayer*>(fLayer3)->Mesh(); }

    // A curve through the points, open or closed, made by the script.
    void Polyline(const std::vector<PF_Vector2>& points, bool closed)
    {
        std::string code = "m:AddLonePoint(V(" + Pair(points[0]) + "), 0)";
        for (size_t k = 1; k < points.size(); ++k)
            code += "  m:AppendPoint(V(" + Pair(points[k]) + "), 0)";
        if (closed)
            code += "  m:Curve(m:CountCurves() - 1).fClosed = true";
        ASSERT_EQ(Run(code), "");
    }

    static std::string Pair(PF_Vector2 p) { return std::to_string(p.x) + ", " + std::to_string(p.y); }

    // A shape named `name` whose edges are the first `edges` segments of curve 0.
    M_Shape* AddShape(const char* name, int edges)
    {
        auto* shape = new M_Shape(0);
        shape->SetName(name);
        for (int e = 0; e < edges; ++e)
            shape->AddEdge(0, e);
        Mesh().AddShape(shape);
        return shape;
    }

    std::vector<std::string> ShapeOrder()
    {
        std::vector<std::string> names;
        for (int s = 0; s < Mesh().CountShapes(); ++s)
            names.emplace_back(Mesh().Shape(s)->Name());
        return names;
    }
};

// What python3 makes of a written-out cubic: its point at t, and the nearest
// of its samples at 0, step, 2 step, ... to a point.
std::vector<double> PythonCubic(const std::vector<double>& controls, double t, double px, double py, double step)
{
    std::string command = "python3 -c \"import sys\n"
                          "c = [float(a) for a in sys.argv[1:9]]; t, px, py, step = map(float, sys.argv[9:13])\n"
                          "def at(t):\n"
                          "    s = 1 - t\n"
                          "    return [s**3*c[k] + 3*t*s*s*c[2+k] + 3*t*t*s*c[4+k] + t**3*c[6+k] for k in (0, 1)]\n"
                          "near = min((at(i*step) for i in range(int(1/step + 0.5) + 1)),"
                          " key=lambda q: (q[0]-px)**2 + (q[1]-py)**2)\n"
                          "print(*at(t), *near)\"";
    for (double value : controls)
        command += " " + std::to_string(value);
    for (double value : {t, px, py, step})
        command += " " + std::to_string(value);
    std::vector<double> result(4, 0.0);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    const int read = std::fscanf(pipe, "%lf %lf %lf %lf", &result[0], &result[1], &result[2], &result[3]);
    pclose(pipe);
    return read == 4 ? result : std::vector<double>{};
}

TEST_F(VectorBindingsTest, LonePointsWaitForTheirSecondPoint)
{
    ASSERT_EQ(Run("m:AddLonePoint(V(1, 2), 0)"), "");
    EXPECT_EQ(Mesh().CountPoints(), 0);
    ASSERT_EQ(Run("m:AppendPoint(V(10, 0), 0)"), "");
    ASSERT_EQ(Mesh().CountPoints(), 2);
    ASSERT_EQ(Mesh().CountCurves(), 1);
    EXPECT_EQ(Mesh().Point(0)->fPos.x, 1.0f);
    EXPECT_EQ(Mesh().Point(0)->fPos.y, 2.0f);
    EXPECT_EQ(Mesh().Point(1)->fPos.x, 10.0f);
}

TEST_F(VectorBindingsTest, LookupsOutOfRangeAndRefusedWelds)
{
    Polyline({{0, 0}, {10, 0}, {20, 0}}, false);
    const struct {
        const char* expression;
        double value;
        const char* line;
    } cases[] = {
        {"m:Point(-1)", kNil, "M_Mesh:Point - out of range"},
        {"m:Point(m:CountPoints())", kNil, "M_Mesh:Point - out of range"},
        {"m:VisiblePoint(-1)", kNil, nullptr},
        {"m:VisiblePoint(-2^31)", kNil, nullptr},
        {"m:Curve(1)", kNil, "M_Mesh:Curve - out of range"},
        {"m:WeldPoints(1, 1, 0)", 0, "M_Mesh:WeldPoints - can't weld a point to itself"},
        {"m:WeldPoints(0, 9, 0)", 0, "M_Mesh:WeldPoints - out of range"},
        {"m:IsCurveValid(m:Curve(0))", 0, nullptr},
        {"m:ClosestPoint(V(11, 1))", 1, nullptr},
        {"m:ClosestPoint(V(5000, 0))", -1, nullptr},
    };
    size_t lines = Console().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Numbers(c.expression), (std::vector<double>{c.value}));
        const std::vector<std::string> console = Console();
        if (c.line) {
            ASSERT_EQ(console.size(), lines + 1);
            EXPECT_EQ(console.back(), c.line);
        } else {
            EXPECT_EQ(console.size(), lines);
        }
        lines = console.size();
    }
    EXPECT_EQ(Mesh().CountPoints(), 3);
}

// Five or six arguments of the right kinds insert into a segment; anything
// else joins a new point to a point.
TEST_F(VectorBindingsTest, AddPointChoosesItsFormByItsArguments)
{
    Polyline({{0, 0}, {10, 0}}, false);
    ASSERT_EQ(Run("m:AddPoint(V(5, 0), 0, 0, 0, true)"), "");
    ASSERT_EQ(Mesh().CountPoints(), 3);
    EXPECT_EQ(Mesh().Curve(0)->CountPoints(), 3);
    EXPECT_EQ(Mesh().Curve(0)->PointIndexAt(1), 2);  // inserted between the two
    ASSERT_EQ(Run("m:AddPoint(V(5, 0), 0, 0, 0, false, true)"), "");
    EXPECT_EQ(Mesh().Curve(0)->CountPoints(), 4);
    // With a text for the flag the joining form runs: from point 1 at frame 0.
    const size_t lines = Console().size();
    ASSERT_EQ(Run("m:AddPoint(V(10, 10), 1, 0, 0, 'x')"), "");
    EXPECT_EQ(Console().size(), lines);
    EXPECT_EQ(Mesh().CountPoints(), 5);
    // A point on no curve hands its position back through the script's vector.
    auto* loose = new M_Point(0);
    loose->fPos = PF_Vector2(7, 8);
    loose->fAnimPos.SetValue(0, PF_Vector2(7, 8));
    Mesh().TakePoint(loose);
    const std::string id = std::to_string(Mesh().CountPoints() - 1);
    EXPECT_EQ(Numbers("(function() local v = V(1, 1)  m:AddPoint(v, " + id + ", 0)  return v.x, v.y end)()"),
              (std::vector<double>{7, 8}));
}

TEST_F(VectorBindingsTest, ShapeStackingAndEmptySelections)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    AddShape("A", 3);
    AddShape("B", 3);
    AddShape("C", 3);
    ASSERT_EQ(Run("m:PlaceShapeAbove(0, 0)"), "");
    EXPECT_EQ(ShapeOrder(), (std::vector<std::string>{"B", "A", "C"}));
    ASSERT_EQ(Run("m:PlaceShapeAbove(2, 2)  m:PlaceShapeBehind(1, 1)"), "");
    EXPECT_EQ(ShapeOrder(), (std::vector<std::string>{"B", "A", "C"}));
    ASSERT_EQ(Run("m:LowerShape(2, true)"), "");
    EXPECT_EQ(ShapeOrder(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(Numbers("m:ShapeID(m:ShapeByName('A')), m:IsShapeValid(m:Shape(1))"), (std::vector<double>{2, 1}));
    EXPECT_EQ(Numbers("(function() m:SelectNone()  local a, b = V(0, 0), V(0, 0)  m:SelectedBounds(a, b)  "
                      "local c = m:SelectedCenter()  return a.x, a.y, b.x, b.y, c.x, c.y end)()"),
              (std::vector<double>{1e6, 1e6, -1e6, -1e6, 0, 0}));
    ASSERT_EQ(Run("m:SelectAll()  m:Point(0).fSelected = false"), "");
    EXPECT_EQ(Numbers("(function() local c = m:SelectedCenter() return c.x, c.y end)()"), (std::vector<double>{10, 5}));
}

TEST_F(VectorBindingsTest, CurveIndicesWrapAndHandlesFollowTheirWeights)
{
    Polyline({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}}, false);
    ASSERT_EQ(Run("c = m:Curve(0)"), "");
    const M_Curve& curve = *Mesh().Curve(0);
    EXPECT_EQ(Numbers("m:PointID(c:Point(-1)), m:PointID(c:Point(5)), m:PointID(c:Point(-5)), m:PointID(c:Point(7))"),
              (std::vector<double>{static_cast<double>(curve.PointIndexAt(4)), static_cast<double>(curve.PointIndexAt(0)),
                                   static_cast<double>(curve.PointIndexAt(0)), static_cast<double>(curve.PointIndexAt(2))}));
    // Getters do not wrap.
    EXPECT_EQ(Numbers("c:GetWeight(5, 0)"), (std::vector<double>{1}));
    EXPECT_EQ(Console().back(), "M_Curve:GetWeight - out of range");
    ASSERT_EQ(Run("c:SetWeight(2, 2, 0, true)  c:SetOffset(2, 0.25, 0)"), "");
    EXPECT_FLOAT_EQ(curve.fWeights[4]->GetValue(0), 2.0f);
    EXPECT_FLOAT_EQ(curve.fWeights[5]->GetValue(0), 1.0f);
    EXPECT_EQ(Numbers("c:GetWeight(2, 0, true), c:GetWeight(2, 0)"), (std::vector<double>{2, 1}));
    // An open curve has no handle beyond its ends.
    EXPECT_EQ(Numbers("(function() local a, b = c:GetControlHandle(0, 0, true), c:GetControlHandle(4, 0)  "
                      "return a.x, a.y, b.x, b.y end)()"),
              (std::vector<double>{0, 0, 40, 0}));
    EXPECT_EQ(Numbers("c:CountSegments(), c:IsSegmentOn(5), c:GetCurvature(-1, 0)"),
              (std::vector<double>{4, 0, 0.30000001192092896}));
}

// The segment's point at t and its nearest sample to a point, against the
// cubic written out in python3 from the control points the script reads.
TEST_F(VectorBindingsTest, SegmentPointsAreTheCubicsOwn)
{
    Polyline({{0, 0}, {10, 0}, {20, 5}, {30, 0}}, false);
    ASSERT_EQ(Run("c = m:Curve(0)  c:SetWeight(1, 1.5, 0)  p = {V(0, 0), V(0, 0), V(0, 0), V(0, 0)}  "
                  "c:GetControlPoints(1, p[1], p[2], p[3], p[4])"),
              "");
    const std::vector<double> controls =
        Numbers("p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, p[4].x, p[4].y");
    ASSERT_EQ(controls.size(), 8u);
    EXPECT_NE(controls[2], controls[0] + (controls[6] - controls[0]) / 3);  // a real curve, not a line
    for (const bool fine : {false, true}) {
        SCOPED_TRACE(fine);
        const std::vector<double> python = PythonCubic(controls, 0.3, 16, 9, fine ? 0.001 : 0.01);
        ASSERT_EQ(python.size(), 4u);
        const std::vector<double> script =
            Numbers(std::string("(function() local a = c:PointOnSegment(1, 0.3)  local b = c:ClosestPointOnSegment(1, "
                                "V(16, 9), false, ") +
                    (fine ? "true" : "false") + ")  return a.x, a.y, b.x, b.y end)()");
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(script[k], python[k], 1e-3) << k;
    }
    // Outside the segments the vectors stay as they were.
    ASSERT_EQ(Run("p[1]:Set(-1, -1)  c:GetControlPoints(4, p[1], p[2], p[3], p[4])"), "");
    EXPECT_EQ(Numbers("p[1].x"), (std::vector<double>{-1}));
    EXPECT_EQ(Console().back(), "M_Curve:GetControlPoints - out of range");
}

// A curve of no length (as its stored lengths say) has nothing to divide by.
TEST_F(VectorBindingsTest, ZeroLengthCurvesHaveEmptySegmentRanges)
{
    Polyline({{3, 3}, {4, 3}, {5, 3}}, false);
    M_Curve& curve = *Mesh().Curve(0);
    curve.CurveLength();
    std::fill(curve.fSegmentLengths.begin(), curve.fSegmentLengths.end(), 0.0f);
    curve.fCurveLength = 0.0f;
    EXPECT_EQ(Numbers("m:Curve(0):GetSegmentRange(1, 5, 6)"), (std::vector<double>{0, 0}));
    EXPECT_EQ(Numbers("m:Curve(0):GetSegmentRange(7, 5, 6)"), (std::vector<double>{0, 0}));
}


// A file may hold a curve without points; a script asking it about its
// segments gets answers, never a crash.
TEST_F(VectorBindingsTest, ACurveWithoutPointsHasNoSegments)
{
    Mesh().TakeCurve(new M_Curve());
    ASSERT_EQ(Run("c = m:Curve(m:CountCurves() - 1)"), "");
    const struct {
        const char* expression;
        std::vector<double> values;
    } cases[] = {
        {"c:CountSegments()", {-1}},
        {"c:IsSelected(), c:IsPartiallySelected()", {1, 0}},
        {"c:GetSegmentRange(0, 5, 6)", {0, 0}},
        {"c:GetSegmentRange(-1)", {0, 0}},
        {"c:CurveLength(), c:SegmentLength(0)", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Numbers(c.expression), c.values);
    }
}
// A script adds edges unchecked; one that names no segment of its curve, below
// the first or past the last, draws nothing.
TEST_F(VectorBindingsTest, EdgesOutsideTheirCurveDrawNothing)
{
    Polyline({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, true);
    M_Shape* shape = AddShape("triangle", 3);
    const rgb_color red{200, 10, 10, 255};
    shape->fMyStyle.fFillCol.SetValue(0, red);
    shape->fMyStyle.fFillCol.value = red;
    auto render = [&] {
        PF_ImageOps::InitAlphaTables();
        PF_BaseImage target, drawn, scratch;
        for (PF_BaseImage* image : {&target, &drawn, &scratch})
            EXPECT_EQ(image->Initialize(60, 60, 32), PF_BaseImage::kOK);
        fDoc->SetCurFrame(0, false, kMuteHonoured);
        XGraphics g;
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&drawn), 0);
        g.ResetTransformMatrix();
        ZavoRenderOptions options;
        g.BeginDraw();
        fLayer3->RenderMe(fDoc.get(), &g, &target, &scratch, 0, &options);
        g.EndDraw();
        return std::vector<uint8_t>(target.fPixels, target.fPixels + target.fRowBytes * target.fHeight);
    };
    const std::vector<uint8_t> plain = render();
    ASSERT_NE(std::count(plain.begin(), plain.end(), 0), static_cast<long>(plain.size()));  // the triangle is drawn
    ASSERT_EQ(Run("s = m:Shape(0)  s:AddEdge(0, -3)  s:AddEdge(0, 77)"), "");
    ASSERT_EQ(shape->CountEdges(), 5);
    EXPECT_EQ(render(), plain);
}

TEST_F(VectorBindingsTest, StylesFillTheirEffectPlacesInTurn)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    M_Shape* shape = AddShape("S", 3);
    const M_Style& style = shape->fMyStyle;
    ASSERT_EQ(Run("st = m:Shape(0).fMyStyle  col = PF.ColorOps:RgbColor(10, 20, 30, 255)  st:SetShadow(0.5, 2, 1, col)"),
              "");
    ASSERT_NE(style.fFillStyle, nullptr);
    EXPECT_EQ(style.fFillStyle2, nullptr);
    ASSERT_EQ(Run("st:SetSoftEdge(3)"), "");
    const M_ShapeStyle* second = style.fFillStyle2;
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Run("st:SetHalo(1, 2, col)"), "");
    EXPECT_EQ(style.fFillStyle2, second);
    // The second line effect replaces the first.
    ASSERT_EQ(Run("st:SetStrokeSoftEdge(2)  st:SetStrokeHalo(4, 5, col, true)"), "");
    EXPECT_NE(dynamic_cast<const SS_Halo*>(style.fLineStyle), nullptr);
}

TEST_F(VectorBindingsTest, ShapeNamesAndPointLists)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    M_Shape* shape = AddShape("S", 3);
    ASSERT_EQ(Run("s = m:Shape(0)  s:SetName('a\"b\"c')"), "");
    EXPECT_STREQ(shape->Name(), "abc");
    ASSERT_EQ(Run("local n = PF.String:new('x\"y')  s.fName = n  n:delete()"), "");
    EXPECT_STREQ(shape->Name(), "x\"y");
    ASSERT_EQ(Run("s:SetName()"), "");
    EXPECT_STREQ(shape->Name(), "");
    // The point list is read only once counted, and dropped by a new edge.
    EXPECT_EQ(Numbers("s:GetPoint(0)"), (std::vector<double>{-1}));
    EXPECT_EQ(Console().back(), "M_Shape::GetPoint - out of range");
    EXPECT_EQ(Numbers("s:CountPoints(), s:GetPoint(0), s:GetPoint(1), s:GetPoint(2)"),
              (std::vector<double>{3, 0, 1, 2}));
    EXPECT_EQ(Numbers("s:GetEdge(s:CountEdges(), 3, 4)"), (std::vector<double>{3, 4}));
    EXPECT_EQ(Console().back(), "M_Shape::GetEdge - out of range");
    EXPECT_EQ(Numbers("s:GetEdge(1)"), (std::vector<double>{0, 1}));
}

// A segment index at the top of the int range wraps like any other: its
// next point is the one after it, not an index that overflowed.
TEST_F(VectorBindingsTest, EdgesAtTheTopOfTheIntRangeWrap)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    AddShape("E", 0);
    ASSERT_EQ(Run("s = m:Shape(0)  s:AddEdge(0, 2147483647)"), "");  // segment 1 of three
    EXPECT_EQ(Numbers("s:CountPoints(), s:GetPoint(0), s:GetPoint(1)"), (std::vector<double>{2, 1, 2}));
    ASSERT_EQ(Run("m:SelectNone()  m:Point(1).fSelected = true"), "");
    EXPECT_EQ(Numbers("s:AllPointsSelected() and 1 or 0"), (std::vector<double>{0}));
    ASSERT_EQ(Run("m:Point(2).fSelected = true"), "");
    EXPECT_EQ(Numbers("s:AllPointsSelected() and 1 or 0"), (std::vector<double>{1}));
}

// A subdivision step tiny beside a long curve asks for far more points than
// the curve can take one by one: a bounded number is spread over it, and the
// reduction then still thins the curve out.
TEST_F(VectorBindingsTest, ATinySubdivisionStepStillSimplifiesALongCurve)
{
    ASSERT_EQ(Run("m:AddLonePoint(V(0, 0), 0)  for i = 1, 2000 do m:AppendPoint(V(i, math.sin(i)), 0) end  m:SelectAll()"),
              "");
    ASSERT_EQ(Mesh().CountPoints(), 2001);
    ASSERT_EQ(Run("m:AdvancedCurveSimplification(0, 0, 0.000001, 0.000001, 1.5e-10)"), "");
    EXPECT_LT(Mesh().CountPoints(), 2001);
    EXPECT_GT(Mesh().CountPoints(), 2);
}

// A script may hand a move a vector of the very points it moves, such as the
// position of a moved point as the centre: every point is moved by the
// vector as it was given.
TEST_F(VectorBindingsTest, MovesKeepTheVectorsTheyWereGiven)
{
    Polyline({{0, 0}, {10, 0}}, false);
    const struct {
        const char* move;
        float x0, x1;
    } cases[] = {
        {"m:TransformPoints(V(5, 0), 2, 2, 0, m:Point(0).fPos)", 4, 22},
        {"m:ScalePoints(2, 2, m:Point(0).fPos)", -1, 17},
        {"m:RotatePoints(math.pi, m:Point(0).fPos)", 5, -4},
        {"m:TranslatePoints(m:Point(0).fPos)", 4, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        // Each point 2 to the right of where the move starts from.
        ASSERT_EQ(Run("m:SelectAll()  m:Point(0).fPos:Set(1, 0)  m:Point(1).fPos:Set(10, 0)  m:PrepMovePoints()  "
                      "m:Point(0).fPos:Set(3, 0)  m:Point(1).fPos:Set(12, 0)"),
                  "");
        ASSERT_EQ(Run(c.move), "");
        EXPECT_NEAR(Mesh().Point(0)->fPos.x, c.x0, 1e-5);
        EXPECT_NEAR(Mesh().Point(1)->fPos.x, c.x1, 1e-5);
        EXPECT_NEAR(Mesh().Point(1)->fPos.y, 0, 1e-5);
    }
}

// A shape inherits document styles only: another shape's own style would
// be left behind, freed, when that shape is deleted.
TEST_F(VectorBindingsTest, OnlyADocumentStyleIsInherited)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    M_Shape* shape = AddShape("S", 3);
    M_Shape* other = AddShape("T", 3);
    auto* kept = new M_Style(0);
    kept->fName = "Kept";
    fDoc->AddStyle(kept);
    ASSERT_EQ(Run("s = m:Shape(0)  s.fInheritedStyle = doc:Style('Kept')  s.fInheritedStyle2 = doc:Style('Kept')"), "");
    EXPECT_EQ(shape->fInheritedStyle, kept);
    EXPECT_EQ(shape->fInheritedStyle2, kept);
    for (const char* assignment : {"s.fInheritedStyle = m:Shape(1).fMyStyle", "s.fInheritedStyle2 = s.fMyStyle"})
        EXPECT_NE(Run(assignment).find("a shape's own style cannot be inherited"), std::string::npos) << assignment;
    EXPECT_EQ(shape->fInheritedStyle, kept);
    EXPECT_EQ(shape->fInheritedStyle2, kept);
    ASSERT_EQ(Run("s.fInheritedStyle = nil"), "");
    EXPECT_EQ(shape->fInheritedStyle, nullptr);
    // A copy of a shape's own style is a style of its own, free to be added.
    EXPECT_EQ(other->fMyStyle.IsShapesOwn(), true);
    EXPECT_EQ(M_Style(other->fMyStyle).IsShapesOwn(), false);
}

// A style dies with its document: a shape of another document, which may
// outlive it, neither inherits it nor takes it from a shape of that document.
TEST_F(VectorBindingsTest, AStyleOfAnotherDocumentIsNotInherited)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    M_Shape* shape = AddShape("S", 3);
    auto other = std::make_unique<ZavoDoc>();
    auto* theirs = new M_Style(0);
    theirs->fName = "Theirs";
    other->AddStyle(theirs);
    auto* otherLayer = new MeshLayer;
    other->AddLayer(otherLayer);
    auto* source = new M_Shape(0);
    source->fInheritedStyleName = "Theirs";
    source->fInheritedStyle = theirs;
    otherLayer->Mesh()->AddShape(source);
    auto* kept = new M_Style(0);
    fDoc->AddStyle(kept);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), other.get(), "ZavoDoc");
        lua_setglobal(State(), "other");
        tolua_pushusertype(State(), source, "M_Shape");
        lua_setglobal(State(), "source");
    }
    ASSERT_EQ(Run("s = m:Shape(0)  s.fInheritedStyle = doc:StyleByID(0)"), "");
    for (const char* assignment : {"s.fInheritedStyle = other:Style('Theirs')", "s.fInheritedStyle2 = other:StyleByID(0)"})
        EXPECT_NE(Run(assignment).find("a shape inherits only a style of its own document"), std::string::npos)
            << assignment;
    EXPECT_EQ(shape->fInheritedStyle, kept);
    EXPECT_EQ(shape->fInheritedStyle2, nullptr);
    // Nor is a style its document gave away.
    ASSERT_EQ(Run("gone = doc:StyleByID(0)  doc:RemoveStyle(gone)"), "");
    EXPECT_NE(Run("s.fInheritedStyle2 = gone").find("of its own document"), std::string::npos);
    EXPECT_EQ(shape->fInheritedStyle2, nullptr);
    ASSERT_EQ(Run("doc:AddStyle(gone)  s.fInheritedStyle2 = gone"), "");
    EXPECT_EQ(shape->fInheritedStyle2, kept);
    // Copying from a shape of the same document takes the styles themselves,
    // from the other document's shape the names only.
    M_Shape* sibling = AddShape("T", 3);
    sibling->fInheritedStyleName = kept->fName;
    sibling->fInheritedStyle = kept;
    ASSERT_EQ(Run("s:CopyStyleProperties(m:Shape(1))"), "");
    EXPECT_EQ(shape->fInheritedStyle, kept);
    ASSERT_EQ(Run("s:CopyStyleProperties(source)"), "");
    EXPECT_STREQ(shape->fInheritedStyleName.Buffer(), "Theirs");
    EXPECT_EQ(shape->fInheritedStyle, nullptr);
    other.reset();
    EXPECT_EQ(Numbers("s.fInheritedStyle"), (std::vector<double>{kNil}));
}

// A point, curve or shape the mesh deletes is gone for the script too.
TEST_F(VectorBindingsTest, DeletedElementsCutTheirScriptValuesLoose)
{
    Polyline({{0, 0}, {10, 0}, {20, 0}}, false);
    ASSERT_EQ(Run("m:SelectNone()  p = m:Point(2)  c = m:Curve(0)  p.fSelected = true"), "");
    ASSERT_EQ(Run("m:DeleteSelectedPoints()"), "");

    EXPECT_EQ(Mesh().CountPoints(), 2);
    EXPECT_NE(Run("p.fSelected = false"), "");
    ASSERT_EQ(Run("m:Clear()"), "");
    EXPECT_NE(Run("c:CountPoints()"), "");
}

// Deleting an outline point of a continuous triangulation bridges the outline,
// whose edges are two-point curves.
TEST_F(VectorBindingsTest, DeletedOutlinePointsAreBridged)
{
    const PF_Vector2 corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const PF_Vector2& corner : corners) {
        auto* point = new M_Point(0);
        point->fAnimPos.SetValue(0, corner);
        point->fPos = corner;
        Mesh().TakePoint(point);
    }
    auto* outline = new M_Shape(0);
    for (int k = 0; k < 4; ++k)
        outline->AddEdge(Mesh().AddTwoPointCurve(k, (k + 1) % 4), 0);
    Mesh().RelinkCurvesAndPoints();
    Mesh().AddShape(outline);
    // An outline only, as a triangulation's edge shape is.
    outline->fHasOutline = true;
    outline->fHasFill = false;
    outline->fFillAllowed = false;
    outline->fMyStyle.fLineWidth = 0.01f;
    outline->fMyStyle.fLineCol.value.a = 1.0f;
    Mesh().fContinuousTriangulation = true;
    EXPECT_EQ(Numbers("m:UserEdgeShape() == m:Shape(0), vec:IsShapeClosed(m:Shape(0))"), (std::vector<double>{1, 1}));
    ASSERT_EQ(Run("m:SelectNone()  m:Point(1).fSelected = true  m:DeleteSelectedPoints()"), "");
    EXPECT_EQ(Mesh().CountPoints(), 3);
    ASSERT_EQ(Mesh().CountShapes(), 1);
    EXPECT_EQ(Numbers("vec:IsShapeClosed(m:Shape(0)), m:Shape(0):CountEdges(), m:ArePointsAdjacent(0, 1)"),
              (std::vector<double>{1, 3, 0}));
}

// The closing segment of a closed curve ends at the curve's first point.
TEST_F(VectorBindingsTest, SelectingAlongAnOutlineFollowsTheClosingSegment)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    M_Shape* outline = AddShape("edge", 0);
    outline->AddEdge(0, 3);
    outline->fHasOutline = true;
    outline->fMyStyle.fLineWidth = 0.01f;
    outline->fMyStyle.fLineCol.value.a = 1.0f;
    Mesh().fContinuousTriangulation = true;
    ASSERT_EQ(Run("m:SelectNone()  m:Point(3).fSelected = true  m:SelectConnected()"), "");
    std::vector<int> selected;
    for (int p = 0; p < Mesh().CountPoints(); ++p)
        if (Mesh().Point(p)->fSelected)
            selected.push_back(p);
    EXPECT_EQ(selected, (std::vector<int>{0, 3}));
}

// A group may name ids past the points; the ids after them still count.
TEST_F(VectorBindingsTest, SelectingAGroupSkipsIdsOutsideTheMesh)
{
    Polyline({{0, 0}, {10, 0}, {20, 0}}, false);
    ASSERT_EQ(Run("m:SelectNone()  m:Point(0).fSelected = true  m:AddGroup('g')  "
                  "local g = m:Group(0)  g:AddPointID(9)  g:AddPointID(2)  m:SelectNone()  m:SelectGroup('g')"),
              "");
    std::vector<int> selected;
    for (int p = 0; p < Mesh().CountPoints(); ++p)
        if (Mesh().Point(p)->fSelected)
            selected.push_back(p);
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
}

TEST_F(VectorBindingsTest, ContinuousTriangulationClearsScaleCompensation)
{
    auto* layer = static_cast<MeshLayer*>(fLayer3);
    layer->SetScaleCompensation(true);
    ASSERT_EQ(Run("vec:SetContinuousTriangulation(false)"), "");
    EXPECT_TRUE(layer->HasScaleCompensation());  // off stays off and changes nothing
    EXPECT_FALSE(layer->ContinuousTriangulation());
    ASSERT_EQ(Run("vec:SetContinuousTriangulation(true)"), "");
    EXPECT_TRUE(layer->ContinuousTriangulation());
    EXPECT_TRUE(Mesh().ContinuousTriangulation());
    EXPECT_FALSE(layer->HasScaleCompensation());
    ASSERT_EQ(Run("vec:SetContinuousTriangulation(false)"), "");
    EXPECT_FALSE(layer->HasScaleCompensation());  // turning it off gives nothing back
    EXPECT_EQ(Numbers("vec:ContinuousTriangulation(), m:ContinuousTriangulation(), vec:Mesh() == m"),
              (std::vector<double>{0, 0, 1}));
    ASSERT_EQ(Run("vec:Purge3DLayer()  vec:Purge3DLayer()"), "");
}

class Counter : public PF_Handler {
public:
    explicit Counter(int code) { PF_NotificationCenter::DefaultCenter()->AddObserver(this, code); }
    ~Counter() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message*) override { ++fCount; }
    int fCount = 0;
};

TEST_F(VectorBindingsTest, TexturePathsTellTheDocumentOnlyWhenTheyChange)
{
    Counter changed(ZavoMessageId::kMediaPathChanged);
    ASSERT_EQ(Run("vec:SetFillTexture('/tmp/a.png')  vec:SetFillTexture('/tmp/a.png')  vec:SetLineTexture('/tmp/b.png')"),
              "");
    // Anything but a text is refused, and the paths stay.
    for (const char* call : {"vec:SetFillTexture({})", "vec:SetLineTexture(true)", "vec:SetFillTexture(vec)"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("argument #2"), std::string::npos);
    }
    EXPECT_EQ(changed.fCount, 2);
    EXPECT_EQ(Texts("vec:FillTexture(), vec:LineTexture()"), (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png", "<nil>"}));
    ASSERT_EQ(Run("vec:SetFillTexture()"), "");
    EXPECT_EQ(changed.fCount, 3);
    EXPECT_EQ(Texts("vec:FillTexture()"), (std::vector<std::string>{"", "<nil>"}));
}

// Counts the handle lines and markers a layer draws.
class MarkerGraphics : public PF_Graphics {
public:
    void _LineTo(int x, int y) override
    {
        ++fLines;
        PF_Graphics::_LineTo(x, y);
    }
    void DrawMarker(float, float) override { ++fPlain; }
    void DrawFatMarker(float, float, float size) override
    {
        ++fFat;
        fFatSize = size;
    }
    int fLines = 0;
    int fPlain = 0;
    int fFat = 0;
    float fFatSize = 0.0f;
};

// A counting context on a small picture of its own, handed to scripts as "g".
bool ShowToScripts(lua_State* state, PF_BaseImage& image, MarkerGraphics& graphics)
{
    if (image.Initialize(64, 64, 32) != 0 || graphics.AttachToImage(&image) != 0)
        return false;
    graphics.BeginDraw();
    ScriptLock lock;
    tolua_pushusertype(state, &graphics, "XGraphics");
    lua_setglobal(state, "g");
    return true;
}

TEST_F(VectorBindingsTest, HandlesOfAClosedCurve)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    ASSERT_EQ(Run("m:SelectNone()  m:Point(1).fSelected = true  vec:SetQualityFlags(2)"), "");
    const int saved = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = saved | 2;
    PF_BaseImage image;
    MarkerGraphics graphics;
    ASSERT_TRUE(ShowToScripts(State(), image, graphics));
    ASSERT_EQ(Run("vec:DrawHandles(nil, g)"), "");
    EXPECT_EQ(graphics.fLines, 6);
    EXPECT_EQ(graphics.fFat, 2);
    EXPECT_EQ(graphics.fPlain, 4);
    EXPECT_EQ(graphics.fFatSize, 3.0f);
    ASSERT_EQ(Run("vec:DrawHandles(nil, g, true)"), "");
    EXPECT_EQ(graphics.fFat, 4);
    EXPECT_EQ(graphics.fPlain, 4);
    // Sharp corners have no handles; nor does anything without the wireframe flag.
    ASSERT_EQ(Run("for i = 0, 2 do m:Curve(0):SetCurvature(i, 0, 0) end  vec:DrawHandles(nil, g)"), "");
    EXPECT_EQ(graphics.fFat + graphics.fPlain, 8);
    ZavoGlobals::QualityFlags = saved & ~2;
    ASSERT_EQ(Run("m:Curve(0):SetCurvature(0, 0.3, 0)  vec:DrawHandles(nil, g)"), "");
    EXPECT_EQ(graphics.fFat + graphics.fPlain, 8);
    ZavoGlobals::QualityFlags = saved;
    graphics.EndDraw();
}

// A smart-bone blend leaves a curvature channel's current value away from its
// keys: the handles go by the value the curve is drawn with.
TEST_F(VectorBindingsTest, HandlesFollowTheCurvatureTheCurveIsDrawnWith)
{
    Polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    ASSERT_EQ(Run("vec:SetQualityFlags(2)"), "");
    const int saved = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = saved | 2;
    const struct {
        float keyed, current;
        int lines;
    } kCases[] = {{0.0f, 0.3f, 6}, {0.3f, 0.0f, 0}};
    for (const auto& c : kCases) {
        M_Curve& curve = *Mesh().Curve(0);
        for (int i = 0; i < curve.CountPoints(); ++i) {
            curve.SetCurvature(i, c.keyed, 0);
            curve.Curvature(i)->value = c.current;
        }
        PF_BaseImage image;
        MarkerGraphics graphics;
        ASSERT_TRUE(ShowToScripts(State(), image, graphics));
        ASSERT_EQ(Run("vec:DrawHandles(nil, g)"), "");
        EXPECT_EQ(graphics.fLines, c.lines) << c.keyed;
        graphics.EndDraw();
    }
    ZavoGlobals::QualityFlags = saved;
}

}  // namespace

// A file may hold a curve whose points are all gone; a line profiled by it is
// drawn plain.
TEST_F(VectorBindingsTest, AnEmptyProfileCurveDrawsThePlainLine)
{
    Polyline({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, true);
    Polyline({{-0.5f, 0}, {0.5f, 0.2f}}, false);
    M_Shape* shape = AddShape("outline", 3);
    shape->fHasFill = false;
    shape->fHasOutline = true;
    shape->fMyStyle.fLineWidth = 0.1f;
    const rgb_color red{200, 10, 10, 255};
    shape->fMyStyle.fLineCol.SetValue(0, red);
    shape->fMyStyle.fLineCol.value = red;
    ASSERT_EQ(Run("m:Curve(0):SetProfileCurve(vecLayer, m:Curve(1))"), "");
    ASSERT_EQ(Mesh().Curve(0)->ProfileCurveID(), 1);
    Mesh().Curve(1)->DeletePoint(1, false);
    Mesh().Curve(1)->DeletePoint(0, false);
    ASSERT_EQ(Mesh().Curve(1)->CountPoints(), 0);
    PF_ImageOps::InitAlphaTables();
    PF_BaseImage target, drawn, scratch;
    for (PF_BaseImage* image : {&target, &drawn, &scratch})
        ASSERT_EQ(image->Initialize(60, 60, 32), PF_BaseImage::kOK);
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&drawn), 0);
    g.ResetTransformMatrix();
    ZavoRenderOptions options;
    g.BeginDraw();
    fLayer3->RenderMe(fDoc.get(), &g, &target, &scratch, 0, &options);
    g.EndDraw();
    EXPECT_NE(std::count(target.fPixels, target.fPixels + target.fRowBytes * target.fHeight, 0),
              static_cast<long>(target.fRowBytes * target.fHeight));
}
