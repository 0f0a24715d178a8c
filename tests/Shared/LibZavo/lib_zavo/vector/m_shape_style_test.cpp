// The style side of shapes: own and inherited styles, copying them, and colour sampling.
#include "m_shape.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shapestyle.h"
#include "meshtestsupport.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

namespace {

bool SameColour(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kGreen = {0, 255, 0, 255};
constexpr rgb_color kBlue = {0, 0, 255, 255};
// Equal channels make a pull towards red easy to see: r rises above 100 while g falls below it.
constexpr rgb_color kGrey = {100, 100, 100, 255};

// A filled square on one closed curve, its own fill colour grey and defined.
M_Shape* AddSquare(M_Mesh& mesh)
{
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
        AddTestPoint(mesh, c[0], c[1]);
    AddTestCurve(mesh, {0, 1, 2, 3}, true);
    for (int i = 0; i < 4; ++i)
        mesh.Curve(0)->SetCurvature(i, 0.0f, 0);
    M_Shape* shape = new M_Shape(0);
    // The shape goes into the mesh before its edges are added, because an edge is only a curve and
    // segment number within that mesh.
    mesh.TakeShape(shape);
    for (int s = 0; s < 4; ++s)
        shape->AddEdge(0, s);
    shape->fMyStyle.fDefineFillCol = true;
    shape->fMyStyle.fFillCol.SetValue(0, kGrey);
    // SetValue writes a key, and SetCurFrame then brings the current `value` of the style's
    // channels up to frame 0.
    shape->fMyStyle.SetCurFrame(0, false, kMuteHonoured);
    return shape;
}

TEST(MShapeStyle, NewShapesInheritEverything)
{
    // Frame 7 shows that the first colour key sits at the frame of creation and not simply at 0.
    for (int frame : {0, 7}) {
        M_Shape shape(frame);
        EXPECT_FALSE(shape.fMyStyle.fDefineFillCol || shape.fMyStyle.fDefineLineWidth || shape.fMyStyle.fDefineLineCol);
        EXPECT_EQ(shape.fMyStyle.fFillCol.GetKeyWhen(0), frame);
        EXPECT_EQ(shape.fInheritedStyle, nullptr);
    }
}

TEST(MShapeStyle, BaseColourFollowsTheDefineFlags)
{
    // A new style defines its fill and line colours, whereas a shape's own style starts out
    // defining neither. That is why `second` beats `first` without any flag being set, and why the
    // own grey is used only while no inherited style is there or once its own flag is on.
    M_Style first(0), second(0);
    first.fFillCol.SetValue(0, kGreen);
    second.fFillCol.SetValue(0, kBlue);
    first.fLineCol.SetValue(0, kRed);
    first.SetCurFrame(0, false, kMuteHonoured);
    second.SetCurFrame(0, false, kMuteHonoured);

    M_Shape shape(0);  // no mesh: the base colour alone
    shape.fMyStyle.fFillCol.SetValue(0, kGrey);
    shape.fMyStyle.SetCurFrame(0, false, kMuteHonoured);
    EXPECT_TRUE(SameColour(shape.ColorAtPoint(PF_Vector2()), kGrey));  // nobody defines it
    shape.fInheritedStyle = &first;
    EXPECT_TRUE(SameColour(shape.ColorAtPoint(PF_Vector2()), kGreen));
    shape.fInheritedStyle2 = &second;
    EXPECT_TRUE(SameColour(shape.ColorAtPoint(PF_Vector2()), kBlue));
    second.fDefineFillCol = false;
    EXPECT_TRUE(SameColour(shape.ColorAtPoint(PF_Vector2()), kGreen));
    shape.fMyStyle.fDefineFillCol = true;
    EXPECT_TRUE(SameColour(shape.ColorAtPoint(PF_Vector2()), kGrey));
    // With this flag off the line colour comes from `first`, which is red; otherwise the default
    // line colour of `second` would win.
    second.fDefineLineCol = false;
    shape.fHasFill = false;  // an outline samples the line colour
    EXPECT_TRUE(SameColour(shape.ColorAtPoint(PF_Vector2()), kRed));
}

TEST(MShapeStyle, ColourAtPointBlendsColouredPoints)
{
    M_Mesh mesh;
    M_Shape* shape = AddSquare(mesh);
    for (PF_Vector2 p : {PF_Vector2(0.5f, 0.5f), PF_Vector2(0.1f, 0.9f), PF_Vector2(3.0f, -2.0f)})
        EXPECT_TRUE(SameColour(shape->ColorAtPoint(p), kGrey));

    M_Point* corner = mesh.Point(0);
    corner->fColored = true;
    corner->fColor.SetValue(0, kRed);
    corner->fColor.SetCurFrame(0, kMuteHonoured);
    // In a linear mix of grey and red, r is 100 + 155w and g is 100 - 100w. So r of 250 or more
    // needs a red share w of about 0.97 here, while g above 50 at the far corner needs a share
    // below one half.
    const rgb_color atCorner = shape->ColorAtPoint(PF_Vector2(0.0f, 0.0f));
    EXPECT_GE(atCorner.r, 250);
    EXPECT_LE(atCorner.g, 5);
    const rgb_color far = shape->ColorAtPoint(PF_Vector2(1.0f, 1.0f));
    EXPECT_LT(far.r, 200);
    EXPECT_GT(far.g, 50);

    corner->fColorStrength.SetValue(0, 0.0f);  // a point of no strength lends no colour
    corner->fColorStrength.SetCurFrame(0, kMuteHonoured);
    const rgb_color weak = shape->ColorAtPoint(PF_Vector2(0.0f, 0.0f));
    EXPECT_NEAR(weak.r, 100, 2);
}

TEST(MShapeStyle, ColourOfDegenerateAndEmptyShapes)
{
    M_Mesh mesh;
    AddTestPoint(mesh, 2.0f, 2.0f);
    AddTestPoint(mesh, 2.0f, 2.0f);
    AddTestCurve(mesh, {0, 1}, false);
    M_Shape* shape = new M_Shape(0);
    mesh.TakeShape(shape);
    shape->fMyStyle.fFillCol.SetValue(0, kBlue);
    shape->fMyStyle.SetCurFrame(0, false, kMuteHonoured);
    // The result is fully transparent black although a fill colour is set: without edges the shape
    // covers nothing.
    EXPECT_TRUE(SameColour(shape->ColorAtPoint(PF_Vector2(5.0f, 5.0f)), rgb_color {0, 0, 0, 0}));  // no edges
    // Both ends of this edge lie at (2, 2), so the shape has no extent; sampling must still give
    // the plain fill colour.
    shape->AddEdge(0, 0);
    EXPECT_TRUE(SameColour(shape->ColorAtPoint(PF_Vector2(5.0f, 5.0f)), kBlue));
}

TEST(MShapeStyle, CopyingStyleProperties)
{
    M_Style document(0);
    M_Shape source(0), target(0);
    source.fMyStyle.fDefineLineWidth = true;
    source.fMyStyle.fLineWidth = 0.5f;
    source.fMyStyle.fFillCol.SetValue(0, kRed);
    source.fMyStyle.fLineStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleSketchy);
    // The reference is kept by UUID, in spite of the field's name, with the pointer beside it.
    source.fInheritedStyleName = document.fUUID;
    source.fInheritedStyle = &document;
    source.f3DThickness.SetValue(0, 2.0f);
    source.fHasOutline = true;
    target.fMyStyle.fFillCol.SetValue(0, kBlue);
    target.fMyStyle.SetCurFrame(0, false, kMuteHonoured);

    // The first flag leaves the target's fill colour alone; the line width, line effect, inherited
    // style and thickness still come over. The outline switch stays as it was on the target.
    target.CopyStyleProperties(&source, true, false, nullptr, nullptr);  // the fill stays
    EXPECT_FLOAT_EQ(target.fMyStyle.fLineWidth, 0.5f);
    EXPECT_TRUE(SameColour(target.fMyStyle.fFillCol.value, kBlue));
    ASSERT_NE(target.fMyStyle.fLineStyle, nullptr);
    EXPECT_EQ(target.fMyStyle.fLineStyle->StyleID(), kShapeStyleSketchy);
    EXPECT_EQ(target.fInheritedStyle, &document);
    EXPECT_FLOAT_EQ(target.f3DThickness.GetValue(0), 2.0f);
    EXPECT_FALSE(target.fHasOutline);
    EXPECT_FALSE(target.ArePropertiesEqual(&source));  // the fill colours differ
    target.CopyStyleProperties(&source, false, false, nullptr, nullptr);
    EXPECT_TRUE(target.ArePropertiesEqual(&source));
    target.fInheritedStyleName2 = "other";
    EXPECT_FALSE(target.ArePropertiesEqual(&source));

    target.MakePlain();
    EXPECT_EQ(target.fInheritedStyle, nullptr);
    EXPECT_EQ(target.fInheritedStyleName.Length() + target.fInheritedStyleName2.Length(), 0);
    EXPECT_EQ(target.fMyStyle.fLineStyle, nullptr);
    EXPECT_FALSE(target.HasPositionDependentStyles());
}

TEST(MShapeStyle, MeshCopiesKeepNamedStyleReferencesOnly)
{
    M_Style document(0);
    M_Mesh mesh;
    M_Shape* shape = AddSquare(mesh);
    shape->fInheritedStyleName = document.fUUID;
    shape->fInheritedStyle = &document;
    shape->fInheritedStyle2 = &document;  // a reference without a name is not copied
    shape->fMyStyle.fFillStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleHalo);
    M_Mesh copy;
    copy.Copy(mesh);
    EXPECT_EQ(copy.Shape(0)->fInheritedStyle, &document);
    EXPECT_EQ(copy.Shape(0)->fInheritedStyle2, nullptr);
    ASSERT_NE(copy.Shape(0)->fMyStyle.fFillStyle, nullptr);
    // A shared effect would let a change in one mesh show up in the other, so the copy has to hold
    // its own.
    EXPECT_NE(copy.Shape(0)->fMyStyle.fFillStyle, shape->fMyStyle.fFillStyle);
    EXPECT_TRUE(copy.Shape(0)->ArePropertiesEqual(shape));
}

TEST(MShapeStyle, FrameChangesReachTheOwnStyle)
{
    M_Shape shape(0);
    shape.fMyStyle.fFillCol.SetValue(10, kRed);
    shape.SetCurFrame(10, false, kMuteHonoured);
    EXPECT_TRUE(SameColour(shape.fMyStyle.fFillCol.value, kRed));
}

}  // namespace

namespace {

TEST(MShapeStyle, EmptyingAMeshKeepsTheNewShapeTemplate)
{
    M_Style document(0);
    M_Shape* kept = nullptr;
    {
        M_Mesh mesh;
        M_Shape* shape = AddSquare(mesh);
        shape->fMyStyle.fLineWidth = 0.75f;
        shape->fInheritedStyleName = document.fUUID;
        shape->fInheritedStyle = &document;
        ZavoGlobals::NewShapeProperties = shape;
        // The global points at a shape that this call removes from the mesh, so its properties
        // have to survive in the shape held by NewShapePropertiesWhenNULL.
        mesh.Empty();
        kept = ZavoGlobals::NewShapeProperties;
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept, ZavoGlobals::NewShapePropertiesWhenNULL);
    EXPECT_FLOAT_EQ(kept->fMyStyle.fLineWidth, 0.75f);
    EXPECT_TRUE(SameColour(kept->fMyStyle.fFillCol.value, kGrey));
    EXPECT_EQ(kept->fInheritedStyle, &document);
    // The globals outlive the test but `document` does not, so the template is reset and the kept
    // shape gives up its styles here.
    ZavoGlobals::NewShapeProperties = nullptr;
    kept->RemoveStyles();
}

}  // namespace
