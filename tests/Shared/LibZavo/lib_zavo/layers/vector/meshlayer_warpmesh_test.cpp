/*
 * Runs the warp mesh rebuild on a layer inside a real document, which is needed because rebuilding
 * depends on the document's current frame. Tests add points, curves or a square, then call
 * SetContinuousTriangulation or UpdateWarpMesh and inspect the shapes left in the mesh. Generated
 * triangles are told from outlines by their fill and outline flags. Expected greys come from a
 * second random generator with the same seed, so the order of shapes matters as much as their
 * number.
 */
#include "meshlayer.h"

#include "meshlayertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// One document with one mesh layer in it. The layer is handed to the document, and nothing here
// deletes it.
struct WarpDocument {
    WarpDocument()
    {
        layer = new MeshLayer;
        doc.AddLayer(layer);
    }
    M_Mesh& Mesh() { return layer->fMesh; }
    // Goes by the fill flag alone, so a test that starts from the filled test square clears that
    // flag first. Results keep mesh order, which the grey comparisons rely on.
    std::vector<M_Shape*> Triangles()
    {
        std::vector<M_Shape*> result;
        for (int s = 0; s < Mesh().CountShapes(); ++s)
            if (Mesh().fShapes[s]->fHasFill)
                result.push_back(Mesh().fShapes[s]);
        return result;
    }
    int Outlines()
    {
        int n = 0;
        for (int s = 0; s < Mesh().CountShapes(); ++s)
            n += Mesh().fShapes[s]->fHasOutline ? 1 : 0;
        return n;
    }

    ZavoDoc doc;
    MeshLayer* layer;
};

// The colour is stored as a float from 0 to 1. Rounding, not truncating, recovers the byte when
// the product lands just below a whole number. Only the red channel at frame 0 is read.
int Grey(M_Shape* shape)
{
    return static_cast<int>(std::lround(shape->fMyStyle.fFillCol.GetValue(0).r * 255.0f));
}

// Every point of the mesh is a corner of some triangle shape.
bool EveryPointCovered(WarpDocument& d)
{
    // Corners shared by neighbouring triangles count once in the set, so its size can be compared
    // directly with the number of points.
    std::set<int> corners;
    for (M_Shape* t : d.Triangles())
        for (int k = 0; k < t->GetNumPoints(); ++k)
            corners.insert(t->GetPoint(k));
    return static_cast<int>(corners.size()) == d.Mesh().CountPoints();
}

}  // namespace

// The greys come from MT19937 seeded 789, one draw per triangle.
TEST(MeshLayerWarp, ThreePointsMakeOneTriangleWithTheSeededGrey)
{
    WarpDocument d;
    AddTestPoint(d.Mesh(), 0.0f, 0.0f);
    AddTestPoint(d.Mesh(), 1.0f, 0.0f);
    AddTestPoint(d.Mesh(), 0.0f, 1.0f);
    // Turning the setting on builds the triangles at once; no UpdateWarpMesh call follows.
    d.layer->SetContinuousTriangulation(true);
    EXPECT_FALSE(d.layer->fScaleCompensation);
    ASSERT_EQ(d.Mesh().CountShapes(), 1);
    M_Shape* triangle = d.Mesh().fShapes[0];
    EXPECT_TRUE(triangle->fHasFill);
    EXPECT_FALSE(triangle->fHasOutline);
    EXPECT_EQ(triangle->CountEdges(), 3);
    std::mt19937 reference(789);
    const uint32_t draw = reference();
    // The lowest bit is dropped and the next six are kept, giving greys from 128 to 191. A draw of
    // 300 would become 150, then 22 after the mask, then grey 150.
    EXPECT_EQ(Grey(triangle), 128 + static_cast<int>((draw >> 1) & 63));
    EXPECT_NEAR(triangle->fMyStyle.fFillCol.GetValue(0).a, 64.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(triangle->fMyStyle.fLineWidth, 1.0f / 360.0f);
    EXPECT_EQ(d.layer->fWarpPointCount, 3);
    EXPECT_TRUE(d.Mesh().ContinuousTriangulation());
}

TEST(MeshLayerWarp, TheSameMeshGetsTheSameGreys)
{
    WarpDocument d;
    const float xs[] = {0.0f, 1.0f, 2.0f, 0.5f, 1.5f, 1.0f};
    const float ys[] = {0.0f, 0.1f, 0.0f, 1.0f, 1.1f, 2.0f};
    for (int i = 0; i < 6; ++i)
        AddTestPoint(d.Mesh(), xs[i], ys[i]);
    d.layer->SetContinuousTriangulation(true);
    std::vector<int> first;
    for (M_Shape* t : d.Triangles())
        first.push_back(Grey(t));
    // Stops here if there are too few triangles for the sequence check to mean much.
    ASSERT_GE(first.size(), 4u);
    // Replays the sequence from its start: triangle i in mesh order must have used draw i.
    std::mt19937 reference(789);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], 128 + static_cast<int>((reference() >> 1) & 63)) << i;
    // Asks for a second rebuild of unchanged points. The greys can only match if the generator
    // starts from the seed again on each rebuild.
    d.layer->SetNeedsWarpMeshUpdate();
    d.layer->UpdateWarpMesh(false);
    std::vector<int> again;
    for (M_Shape* t : d.Triangles())
        again.push_back(Grey(t));
    EXPECT_EQ(again, first);
    EXPECT_TRUE(EveryPointCovered(d));
    EXPECT_TRUE(MeshIsClean(d.Mesh()));
}

TEST(MeshLayerWarp, OutlinesAreConstraintsAndKeepTheirLook)
{
    WarpDocument d;
    AddTestSquare(d.Mesh());
    // Leaves the square as an outline only, so Triangles() counts just the generated shapes.
    d.Mesh().fShapes[0]->fHasFill = false;
    d.Mesh().fShapes[0]->fMyStyle.fLineWidth = 0.02f;
    d.Mesh().fShapes[0]->fMyStyle.fLineCol.SetValue(0, rgb_color{10, 20, 30, 255});
    AddTestPoint(d.Mesh(), 0.1f, 0.05f);  // inside the square
    d.layer->SetContinuousTriangulation(true);
    // The inner point joins to each side of the square, which makes one triangle per side.
    EXPECT_EQ(d.Triangles().size(), 4u);
    EXPECT_EQ(d.Outlines(), 1);
    // Outlines come after the triangles in the mesh, so the last shape is the square.
    M_Shape* outline = d.Mesh().fShapes[d.Mesh().CountShapes() - 1];
    EXPECT_EQ(outline->CountEdges(), 4);
    EXPECT_FLOAT_EQ(outline->fMyStyle.fLineWidth, 0.02f);
    EXPECT_EQ(outline->fMyStyle.fLineCol.GetValue(0).AsColorStruct().g, 20);
    EXPECT_TRUE(EveryPointCovered(d));
    EXPECT_TRUE(MeshIsClean(d.Mesh()));
}

// A point outside every drawn outline switches to the triangulation of the hull.
TEST(MeshLayerWarp, PointsOutsideTheOutlinesUseTheHull)
{
    WarpDocument d;
    AddTestSquare(d.Mesh());
    d.Mesh().fShapes[0]->fHasFill = false;
    AddTestPoint(d.Mesh(), 2.0f, 0.0f);
    d.layer->SetContinuousTriangulation(true);
    EXPECT_TRUE(EveryPointCovered(d));
    // All five points lie on the hull, and a convex pentagon splits into three triangles: two in
    // the square and one reaching out to (2, 0).
    EXPECT_EQ(d.Triangles().size(), 3u);
    M_Shape* outline = d.Mesh().fShapes[d.Mesh().CountShapes() - 1];
    ASSERT_TRUE(outline->fHasOutline);
    EXPECT_EQ(outline->CountEdges(), 4);  // hull edges constrain but are not drawn
}

TEST(MeshLayerWarp, ADistortionMeshAloneWrapsNewCurvesOnly)
{
    WarpDocument d;
    AddTestPoint(d.Mesh(), 0.0f, 0.0f);
    AddTestPoint(d.Mesh(), 1.0f, 0.0f);
    AddTestPoint(d.Mesh(), 1.0f, 1.0f);
    AddTestCurve(d.Mesh(), {0, 1, 2}, false);
    // Continuous triangulation stays off, so the update creates no triangles and only gives the
    // curve, which had no shape, an outline shape.
    d.layer->fUsedAsDistortionMesh = true;
    d.layer->UpdateWarpMesh(false);
    ASSERT_EQ(d.Mesh().CountShapes(), 1);
    EXPECT_TRUE(d.Mesh().fShapes[0]->fHasOutline);
    EXPECT_FALSE(d.Mesh().fShapes[0]->fHasFill);
    // An open curve through three points has two segments, and each becomes an edge.
    EXPECT_EQ(d.Mesh().fShapes[0]->CountEdges(), 2);
    EXPECT_FALSE(d.layer->fNeedsWarpMeshUpdate);
}

TEST(MeshLayerWarp, RebuildsOnlyAtFrameZeroUnlessForced)
{
    WarpDocument d;
    AddTestPoint(d.Mesh(), 0.0f, 0.0f);
    AddTestPoint(d.Mesh(), 1.0f, 0.0f);
    AddTestPoint(d.Mesh(), 0.0f, 1.0f);
    d.layer->SetContinuousTriangulation(true);
    AddTestPoint(d.Mesh(), 1.0f, 1.0f);
    d.doc.SetCurFrame(5, false, kMuteHonoured);
    d.layer->SetNeedsWarpMeshUpdate();
    d.layer->UpdateWarpMesh(false);
    // Away from frame 0 the request is used up without a rebuild: the flag is cleared, yet the
    // fourth point is still in no triangle.
    EXPECT_FALSE(d.layer->fNeedsWarpMeshUpdate);
    EXPECT_EQ(d.Triangles().size(), 1u);
    d.doc.SetCurFrame(0, false, kMuteHonoured);
    // No new request is made before this call, but at frame 0 the added point is picked up and the
    // four corners give two triangles.
    d.layer->UpdateWarpMesh(false);
    EXPECT_EQ(d.Triangles().size(), 2u);
    // Turning it off rebuilds nothing.
    d.layer->SetContinuousTriangulation(false);
    AddTestPoint(d.Mesh(), 2.0f, 2.0f);
    d.layer->UpdateWarpMesh(false);
    EXPECT_EQ(d.Triangles().size(), 2u);
}

TEST(MeshLayerWarp, LoadingDoesNotRebuild)
{
    WarpDocument d;
    AddTestPoint(d.Mesh(), 0.0f, 0.0f);
    AddTestPoint(d.Mesh(), 1.0f, 0.0f);
    AddTestPoint(d.Mesh(), 0.0f, 1.0f);
    d.layer->SetContinuousTriangulation(true);
    // Serves as a marker: a triangle generated afresh during loading would not carry this name.
    d.Mesh().fShapes[0]->fName = "kept";
    const std::string json = SaveMeshLayerJSON(*d.layer);
    WarpDocument other;
    ASSERT_TRUE(LoadMeshLayerJSON(*other.layer, json));
    EXPECT_TRUE(other.layer->ContinuousTriangulation());
    ASSERT_EQ(other.Mesh().CountShapes(), 1);
    EXPECT_STREQ(other.Mesh().fShapes[0]->Name(), "kept");
}

// Points the triangulation cannot take leave the drawing as it was.
TEST(MeshLayerWarp, NonFinitePointsAreRefused)
{
    WarpDocument d;
    AddTestPoint(d.Mesh(), 0.0f, 0.0f);
    AddTestPoint(d.Mesh(), 1.0f, 0.0f);
    AddTestPoint(d.Mesh(), std::numeric_limits<float>::quiet_NaN(), 1.0f);
    d.layer->SetContinuousTriangulation(true);
    // One NaN coordinate refuses the whole rebuild, not just the triangles that would touch that
    // point. All three points stay in the mesh.
    EXPECT_EQ(d.Triangles().size(), 0u);
    EXPECT_EQ(d.Mesh().CountPoints(), 3);
}
