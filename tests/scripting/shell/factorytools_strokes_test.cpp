// The factory tools that work on lines and points in place: Delete Edge,
// Hide Edge, Curvature, Line Width, Magnet and Stroke Exposure, each keyed at
// the current frame where it animates and one undo step.
#include "factorytoolsfixture.h"

#include <cmath>

namespace {

class FactoryStrokesTest : public FactoryToolsTest {
protected:
    // A filled, outlined square from (-0.2, -0.2) to (0.2, 0.2), corners
    // counter-clockwise from the bottom left, none selected.
    void DrawSquare()
    {
        DragWith("PF_DrawShape", {{-0.2f, -0.2f}, {0.2f, 0.2f}});
        Mesh().SelectNone();
    }
    // Undoes the last step and expects the document as `before`.
    void ExpectUndoRestores(const std::string& before, const char* what)
    {
        fDoc.Undo();
        ExpectState(before, what);
    }
};

// A click on a side deletes that segment: the curve opens and the shape
// keeps its outline but loses its fill. A drag over a corner erases it and
// cuts the curve there.
TEST_F(FactoryStrokesTest, DeleteEdgeDeletesASegmentOrErasesPoints)
{
    DrawSquare();
    std::string before = State();
    Click("PF_DeleteEdge", {0.0f, -0.2f});  // the bottom side
    EXPECT_EQ(Mesh().CountPoints(), 4);
    EXPECT_FALSE(Mesh().Curve(0)->fClosed);
    EXPECT_EQ(Mesh().Curve(0)->CountSegments(), 3);
    ASSERT_EQ(Mesh().CountShapes(), 1);
    EXPECT_FALSE(Mesh().Shape(0)->fHasFill);
    ExpectUndoRestores(before, "click");

    DragWith("PF_DeleteEdge", {{0.25f, 0.25f}, {0.2f, 0.2f}});  // over the top right corner
    EXPECT_EQ(Mesh().CountPoints(), 3);
    int segments = 0;
    for (int c = 0; c < Mesh().CountCurves(); ++c)
        segments += Mesh().Curve(c)->CountSegments();
    EXPECT_EQ(segments, 2);
    ExpectUndoRestores(before, "drag");
}

// A click on a side hides its outline, a second shows it again.
TEST_F(FactoryStrokesTest, HideEdgeTogglesASegment)
{
    DrawSquare();
    const std::string before = State();
    for (const bool on : {false, true}) {
        Click("PF_HideEdge", {0.2f, 0.0f});  // the right side: segment 1
        EXPECT_EQ(Mesh().Curve(0)->IsSegmentOn(1), on);
        EXPECT_TRUE(Mesh().Curve(0)->IsSegmentOn(0));
    }
    fDoc.Undo();
    fDoc.Undo();
    ExpectState(before);
}

// A drag right on a corner rounds it, left sharpens it again; on empty
// canvas the selected corners change. Keys go to the current frame.
TEST_F(FactoryStrokesTest, CurvatureFollowsTheDrag)
{
    DrawSquare();
    fDoc.SetCurFrame(12, false, kMuteHonoured);
    const std::string before = State();
    DragWith("PF_Curvature", {{0.2f, 0.2f}, {0.2f + 50.0f / 480, 0.2f}});
    EXPECT_NEAR(Mesh().Curve(0)->GetCurvature(2, 12), 0.2f, 1e-4f);
    EXPECT_NEAR(Mesh().Curve(0)->GetCurvature(2, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(Mesh().Curve(0)->GetCurvature(1, 12), 0.0f, 1e-6f);
    ExpectUndoRestores(before, "curvature");

    Mesh().Point(0)->fSelected = Mesh().Point(1)->fSelected = true;
    DragWith("PF_Curvature", {{0.7f, 0.7f}, {0.7f + 25.0f / 480, 0.7f}});
    EXPECT_NEAR(Mesh().Curve(0)->GetCurvature(0, 12), 0.1f, 1e-4f);
    EXPECT_NEAR(Mesh().Curve(0)->GetCurvature(1, 12), 0.1f, 1e-4f);
    EXPECT_NEAR(Mesh().Curve(0)->GetCurvature(2, 12), 0.0f, 1e-6f);
}

// A drag right on a corner widens the line there at the current frame.
TEST_F(FactoryStrokesTest, LineWidthFollowsTheDrag)
{
    DrawSquare();
    fDoc.SetCurFrame(6, false, kMuteHonoured);
    const std::string before = State();
    DragWith("PF_LineWidth", {{-0.2f, -0.2f}, {-0.2f + 100.0f / 480, -0.2f}});
    EXPECT_NEAR(Mesh().Point(0)->fWidth.GetValue(6), 2.0f, 1e-4f);
    EXPECT_NEAR(Mesh().Point(0)->fWidth.GetValue(0), 1.0f, 1e-6f);
    EXPECT_NEAR(Mesh().Point(1)->fWidth.GetValue(6), 1.0f, 1e-6f);
    ExpectUndoRestores(before, "line width");
}

// The point at the press follows fully, one at half the radius by
// (1 - 1/4)^2, one beyond the radius not at all.
TEST_F(FactoryStrokesTest, MagnetPullsNearbyPointsWithFalloff)
{
    SetOption("PF_Magnet", "radius", 96.0);  // 0.2 of the document's height
    PF_Vector2 a(0.0f, 0.0f), b(0.1f, 0.0f), c(0.3f, 0.0f);
    Mesh().AddLonePoint(a, 0);
    Mesh().AppendPoint(b, 0);
    Mesh().AppendPoint(c, 0);
    ASSERT_EQ(Mesh().CountPoints(), 3);
    fDoc.SetCurFrame(3, false, kMuteHonoured);
    const std::string before = State();
    DragWith("PF_Magnet", {{0.0f, 0.0f}, {0.0f, 0.1f}});
    const float half = 0.75f * 0.75f;
    ExpectNear(Mesh().Point(0)->fAnimPos.GetValue(3), {0.0f, 0.1f}, "at the press");
    ExpectNear(Mesh().Point(1)->fAnimPos.GetValue(3), {0.1f, 0.1f * half}, "half the radius away");
    ExpectNear(Mesh().Point(2)->fAnimPos.GetValue(3), {0.3f, 0.0f}, "beyond the radius");
    ExpectNear(Mesh().Point(0)->fAnimPos.GetValue(0), {0.0f, 0.0f}, "frame 0");
    ExpectUndoRestores(before, "magnet");
}

// Dragged halfway along a straight curve, the curve shows half at the
// current frame and wholly at frame 0.
TEST_F(FactoryStrokesTest, StrokeExposureShowsTheCurveUpToThePointer)
{
    PF_Vector2 a(-0.4f, 0.0f), b(0.0f, 0.0f), c(0.4f, 0.0f);
    Mesh().AddLonePoint(a, 0);
    Mesh().AppendPoint(b, 0);
    Mesh().AppendPoint(c, 0);
    for (int i = 0; i < 3; ++i)
        Mesh().Curve(0)->SetCurvature(i, 0, 0);
    fDoc.SetCurFrame(10, false, kMuteHonoured);
    const std::string before = State();
    DragWith("PF_StrokeExposure", {{0.35f, 0.0f}, {0.0f, 0.01f}});
    EXPECT_NEAR(Mesh().Curve(0)->fEndPercent.GetValue(10), 0.5f, 0.02f);
    EXPECT_GE(Mesh().Curve(0)->fEndPercent.GetValue(0), 1.0f);
    ExpectUndoRestores(before, "exposure");
}

}  // namespace
