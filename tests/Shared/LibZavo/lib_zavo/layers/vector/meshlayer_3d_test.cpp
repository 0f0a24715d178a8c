/*
 * Builds small scenes of curves and shapes, turns the layer to a 3D mode and checks the M_Mesh3D
 * it generates: mode 1 extrudes, 2 turns a curve on a lathe, 3 inflates. These tests go through
 * Built, which sets the mode before the update, and then judge the mesh by its edges, areas,
 * heights or materials. One test renders the layer instead, and the last exercises the point
 * lookup of M_Mesh3D alone.
 */
#include "meshlayer.h"

#include "m_mesh3d.h"
#include "mesh3dlayer.h"
#include "meshrendersupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

std::vector<PF_Vector2> Box(PF_Vector2 centre, float half)
{
    return {{centre.x - half, centre.y - half},
            {centre.x + half, centre.y - half},
            {centre.x + half, centre.y + half},
            {centre.x - half, centre.y + half}};
}

// Stores th both through SetValue and in the value field, so that neither is left at another
// thickness.
void SetThickness(M_Shape* shape, float th)
{
    shape->f3DThickness.SetValue(0, th);
    shape->f3DThickness.value = th;
}

// How many faces use each edge (point pairs, smaller index first).
std::map<std::pair<int, int>, int> EdgeUse(const M_Mesh3D& mesh)
{
    std::map<std::pair<int, int>, int> use;
    for (const M_Face3D& f : mesh.fFaces) {
        const int p[4] = {f.p1, f.p2, f.p3, f.p4};
        for (int k = 0; k < f.numP; ++k) {
            // Neighbouring faces may run along an edge in opposite directions, so 5-2 and 2-5 both
            // count under (2, 5). In a closed mesh each count is 2; an open border shows as 1.
            const int a = p[k], b = p[(k + 1) % f.numP];
            ++use[{std::min(a, b), std::max(a, b)}];
        }
    }
    return use;
}

// Adds up the triangles lying wholly in the plane z; quads, which form the sides, are skipped.
// Each area is taken as positive, so winding does not matter and overlapping triangles add up
// instead of cancelling out.
double CapArea(const M_Mesh3D& mesh, float z)
{
    double area = 0.0;
    for (const M_Face3D& f : mesh.fFaces) {
        if (f.numP != 3)
            continue;
        const PF_Vector3 a = mesh.fPoints[f.p1], b = mesh.fPoints[f.p2], c = mesh.fPoints[f.p3];
        if (std::fabs(a.z - z) > 1e-6f || std::fabs(b.z - z) > 1e-6f || std::fabs(c.z - z) > 1e-6f)
            continue;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
    }
    return area;
}

// The mesh belongs to the scene's layer, so the reference must not outlive the scene and is
// fetched anew after each rebuild.
M_Mesh3D& Built(MeshScene& scene, int mode, bool finalQuality)
{
    scene.layer->f3DMode = mode;
    scene.layer->Update3D(finalQuality, nullptr);
    EXPECT_NE(scene.layer->fMesh3D, nullptr);
    return *scene.layer->fMesh3D;
}

}  // namespace

TEST(MeshLayer3D, ExtrusionsAreClosedAndKeepHolesInBothCaps)
{
    MeshScene scene;
    const int outer = scene.AddCurve(Box({0, 0}, 1.0f), true, 0.0f);
    const int hole = scene.AddCurve(Box({0.2f, 0.1f}, 0.3f), true, 0.0f);
    SetThickness(scene.AddShape({outer, hole}, true, false), 0.25f);
    M_Mesh3D& mesh = Built(scene, 1, true);
    ASSERT_FALSE(mesh.fFaces.empty());
    for (const auto& [edge, count] : EdgeUse(mesh))
        EXPECT_EQ(count, 2) << edge.first << "-" << edge.second;  // every edge between two faces: closed
    // The outer square covers 2 * 2 = 4 and the hole 0.6 * 0.6 = 0.36, so a cap that filled the
    // hole would measure 4 instead of 3.64. The thickness reaches to both sides of z = 0, giving a
    // depth of 0.5.
    EXPECT_NEAR(CapArea(mesh, 0.25f), 4.0 - 0.36, 1e-4);
    EXPECT_NEAR(CapArea(mesh, -0.25f), 4.0 - 0.36, 1e-4);
    for (const M_Face3D& f : mesh.fFaces)
        EXPECT_EQ(f.groupTag, f.numP == 4 ? 1 : -1);
}

TEST(MeshLayer3D, LatheGivesOneRingOfPointsPerSampleAndOneBandOfQuadsBetweenRings)
{
    struct Case {
        std::vector<PF_Vector2> points;
        bool closed;
        size_t points3D, faces;
    };
    // Straight segments give one sample each, plus the end of an open curve; 16 divisions in preview.
    const Case kCases[] = {
        {{{0.5f, -1.0f}, {0.8f, 1.0f}}, false, 2 * 16, 1 * 16},
        {{{0.5f, -1.0f}, {0.8f, 0.0f}, {0.3f, 1.0f}}, false, 3 * 16, 2 * 16},
        {{{0.5f, -1.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}}, true, 3 * 16, 3 * 16},
    };
    // An open curve of n points gives n rings and n - 1 bands; a closed one has a further band
    // from the last ring back to the first, hence 3 * 16 faces in the third case.
    for (const Case& c : kCases) {
        MeshScene scene;
        const int curve = scene.AddCurve(c.points, c.closed, 0.0f);
        scene.AddShape({curve}, false, true);
        M_Mesh3D& mesh = Built(scene, 2, false);
        EXPECT_EQ(mesh.fPoints.size(), c.points3D);
        EXPECT_EQ(mesh.fFaces.size(), c.faces);
        // No profile goes beyond x = 1. Turned about the x axis instead, the point (0.8, 1) would
        // reach hypot(0.8, 1) = 1.28 and fail.
        for (const PF_Vector3& p : mesh.fPoints)
            EXPECT_LE(std::hypot(p.x, p.z), 1.0f + 1e-5f);  // turned about the vertical axis
    }
}

TEST(MeshLayer3D, InflationRaisesTheInsideAndMirrorsItBehind)
{
    for (bool finalQuality : {false, true}) {
        SCOPED_TRACE(finalQuality);
        MeshScene scene;
        const int blob = scene.AddCurve(Box({0.3f, -0.2f}, 0.8f), true, 1.0f);
        SetThickness(scene.AddShape({blob}, true, false), 0.4f);
        M_Mesh3D& mesh = Built(scene, 3, finalQuality);
        const int grid = finalQuality ? 65 : 17;
        // The front grid comes first and the back grid directly after it, so point n and point n +
        // grid * grid are a pair. The count must exceed both grids because the outline adds points
        // of its own.
        ASSERT_GT(mesh.fPoints.size(), static_cast<size_t>(2 * grid * grid));
        EXPECT_EQ(mesh.fTexturePoints.size(), mesh.fPoints.size());
        ASSERT_FALSE(mesh.fFaces.empty());
        float highest = 0.0f;
        for (int n = 0; n < grid * grid; ++n) {
            const PF_Vector3 front = mesh.fPoints[n], back = mesh.fPoints[n + grid * grid];
            EXPECT_FLOAT_EQ(back.z, -front.z);
            EXPECT_LE(front.z, 1.5f * 0.4f + 1e-5f);
            highest = std::max(highest, front.z);
        }
        // A flat mesh would pass the mirror and height checks above, so a real rise is asked for.
        EXPECT_GT(highest, 0.2f);
        // Front and back meet along the outline: every edge of the closed cushion lies between two faces.
        for (const auto& [edge, count] : EdgeUse(mesh))
            EXPECT_EQ(count, 2) << edge.first << "-" << edge.second;
        for (const M_Face3D& f : mesh.fFaces) {
            EXPECT_EQ(f.t1, f.p1);
            EXPECT_EQ(f.matID, 1);
        }
    }
}

TEST(MeshLayer3D, AnOutlineWithoutExtentInflatesToNothing)
{
    MeshScene scene;
    const int dot = scene.AddCurve({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, true, 0.0f);
    scene.AddShape({dot}, true, false);
    M_Mesh3D& mesh = Built(scene, 3, false);
    EXPECT_TRUE(mesh.fPoints.empty());
    EXPECT_TRUE(mesh.fFaces.empty());
}

TEST(MeshLayer3D, ShapeIKeepsMaterialIPlusOneAcrossRebuilds)
{
    MeshScene scene;
    for (int i = 0; i < 3; ++i) {
        const int square = scene.AddCurve(Box({-1.5f + 1.5f * i, 0}, 0.5f), true, 0.0f);
        M_Shape* shape = scene.AddShape({square}, true, false);
        SetFill(shape, rgb_color{static_cast<uint8_t>(50 * i), 0, 0, 255});
        SetThickness(shape, 0.1f);
    }
    for (int build = 0; build < 2; ++build) {
        M_Mesh3D& mesh = Built(scene, 1, false);
        ASSERT_EQ(mesh.CountMaterials(), 4);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mesh.Material(i + 1)->color.r, 50 * i);
        for (const M_Face3D& f : mesh.fFaces) {
            const PF_Vector3 p = mesh.fPoints[f.p1];
            // The squares are centred on -1.5, 0 and 1.5, and rounding maps any corner to its
            // square: x = -2 gives -0.33 and shape 0, x = 2 gives 2.33 and shape 2. The second
            // build must not append further materials to the four.
            const int shape = static_cast<int>(std::lround((p.x + 1.5f) / 1.5f));
            EXPECT_EQ(f.matID, shape + 1);
        }
    }
}

TEST(MeshLayer3D, ALayerIn3DRendersThroughItsInnerLayerAndDrawsNoShape)
{
    MeshScene scene;
    const int square = scene.AddCurve(Box({0, 0}, 1.0f), true, 0.0f);
    SetFill(scene.AddShape({square}, true, false), rgb_color{200, 0, 0, 255});
    scene.layer->f3DMode = 1;
    RenderRun run;
    run.Render(scene);
    ASSERT_NE(scene.layer->f3DLayer, nullptr);
    EXPECT_EQ(scene.layer->f3DLayer->LayerType(), LT_3D);
    const uint8_t* centre = run.target.PixelAddress(kSceneWidth / 2, kSceneHeight / 2);
    // Not the flat fill (200, 0, 0): the extrusion's front face, which faces
    // away from the light (1, 2, -1), in the darkest toon step, half its colour.
    EXPECT_EQ(centre[1], 100);
    EXPECT_EQ(centre[2], 0);
    EXPECT_FALSE(scene.layer->fRendering);
}

TEST(MeshLayer3D, UniquePointsMatchWithinTheToleranceAndPreferTheLatest)
{
    M_Mesh3D mesh;
    const int first = mesh.AddUniquePoint(PF_Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(1.0f + 5e-7f, 2.0f, 3.0f - 5e-7f)), first);
    EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(1.0f + 3e-6f, 2.0f, 3.0f)), first + 1);  // beyond 1e-6
    mesh.fPoints.emplace_back(1.0f, 2.0f, 3.0f);  // appended directly: found from the next call on
    // Points first and first + 2 now match equally well, and the later one wins. Once SetPoint
    // moves it away, the lookup has to forget its old place and fall back to first.
    EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(1.0f, 2.0f, 3.0f)), first + 2);
    mesh.SetPoint(first + 2, PF_Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(1.0f, 2.0f, 3.0f)), first);
    const float nan = std::nanf("");
    const int a = mesh.AddUniquePoint(PF_Vector3(nan, 0.0f, 0.0f));
    EXPECT_NE(mesh.AddUniquePoint(PF_Vector3(nan, 0.0f, 0.0f)), a);  // nothing equals a NaN
    // Across a cell border, 1e-6 apart, still one point.
    const int edge = mesh.AddUniquePoint(PF_Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(-9e-7f, 0.0f, 0.0f)), edge);
}
