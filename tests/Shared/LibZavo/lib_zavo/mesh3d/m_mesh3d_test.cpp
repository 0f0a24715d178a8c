// The mesh's own operations: construction, faces, materials, removal with
// renumbering, the edge list (against the plain insertion scan it replaces),
// normals and scaling.
#include "m_mesh3d.h"

#include "m_shape.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

namespace {

void AddPoints(M_Mesh3D& mesh, int n)
{
    for (int i = 0; i < n; ++i)
        mesh.AddPoint(PF_Vector3(static_cast<float>(i), static_cast<float>(i * i % 7), 0.0f));
}

// The edge list as the plain back-to-front insertion scan builds it.
std::vector<M_Edge3D> ReferenceEdges(const M_Mesh3D& mesh)
{
    std::vector<M_Edge3D> edges;
    for (int i = 0; i < mesh.CountFaces(); ++i) {
        const M_Face3D& f = mesh.fFaces[static_cast<size_t>(i)];
        if (f.numP <= 2)
            continue;
        for (int j = 0; j < f.numP; ++j) {
            const int a = f.Point(j), b = f.Point((j + 1) % f.numP);
            const int lo = std::min(a, b), hi = std::max(a, b);
            int k = static_cast<int>(edges.size()) - 1;
            bool done = false;
            for (; k >= 0; --k) {
                M_Edge3D& e = edges[static_cast<size_t>(k)];
                if (e.p1 > lo || (e.p1 == lo && e.p2 != hi))
                    continue;
                if (e.p1 == lo && e.p2 == hi) {
                    e.face2 = i;
                    done = true;
                }
                break;
            }
            if (!done)
                edges.insert(edges.begin() + (k + 1), M_Edge3D{lo, hi, i, -1});
        }
    }
    return edges;
}

}  // namespace

TEST(M_Mesh3D, NewMeshTakesTheNewShapeColours)
{
    const rgb_color fill = ZavoGlobals::FillCol, line = ZavoGlobals::LineCol;
    const float width = ZavoGlobals::LineWidth;
    ZavoGlobals::FillCol = rgb_color{10, 20, 30, 40};
    ZavoGlobals::LineCol = rgb_color{1, 2, 3, 4};
    ZavoGlobals::LineWidth = 0.01f;
    M_Mesh3D mesh;
    ZavoGlobals::FillCol = fill, ZavoGlobals::LineCol = line, ZavoGlobals::LineWidth = width;
    ASSERT_EQ(mesh.CountMaterials(), 1);
    EXPECT_STREQ(mesh.fMaterials[0]->name.Buffer(), "");
    EXPECT_EQ(mesh.DefaultColor(), (rgb_color{10, 20, 30, 255}));
    EXPECT_EQ(mesh.DefaultEdgeColor(), (rgb_color{1, 2, 3, 255}));
    EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), 0.01f);
    EXPECT_EQ(mesh.CurMaterial(), -1);
    mesh.AddFace(0, 1, 2);
    EXPECT_EQ(mesh.CountFaces(), 0);
    AddPoints(mesh, 5);
    mesh.AddFace(-3, 2, 9);
    ASSERT_EQ(mesh.CountFaces(), 1);
    const M_Face3D& f = mesh.fFaces[0];
    EXPECT_EQ(f.numP, 3);
    EXPECT_EQ(f.p1, 0);
    EXPECT_EQ(f.p2, 2);
    EXPECT_EQ(f.p3, 4);
    EXPECT_EQ(f.p4, -1);
    EXPECT_EQ(f.matID, -1);
    mesh.AddFaceWithTexture(1, 2, 3, 4);
    EXPECT_EQ(mesh.fFaces[1].t4, 4);
    EXPECT_EQ(mesh.fFaces[1].n1, -1);
}

TEST(M_Mesh3D, MaterialsAreNamedCopiedAndRemoved)
{
    M_Mesh3D mesh;
    mesh.SetDefaultColor(rgb_color{9, 8, 7, 255});
    mesh.SetDefaultEdgeWidth(0.5f);
    M_Material3D* m = mesh.CreateNewMaterial(nullptr);
    EXPECT_STREQ(m->name.Buffer(), "1");
    EXPECT_EQ(m->color, (rgb_color{9, 8, 7, 255}));
    EXPECT_FLOAT_EQ(m->edgeWidth, 0.5f);
    EXPECT_TRUE(m->drawEdges);
    EXPECT_EQ(mesh.CurMaterial(), 1);
    mesh.CreateNewMaterial("two");
    EXPECT_EQ(mesh.Material(-5), mesh.fMaterials[0].get());
    EXPECT_FALSE(mesh.fMaterials[0]->drawEdges);
    EXPECT_EQ(mesh.Material(mesh.CountMaterials()), nullptr);

    AddPoints(mesh, 4);
    for (int matID : {0, 1, 2}) {
        mesh.SetCurMaterial(matID);
        mesh.AddFace(0, 1, 2);
    }
    mesh.RemoveMaterial(1);
    EXPECT_EQ(mesh.fFaces[0].matID, 0);
    EXPECT_EQ(mesh.fFaces[1].matID, -1);
    EXPECT_EQ(mesh.fFaces[2].matID, 1);
}

// Faces added after a removal keep the material that was current.
TEST(M_Mesh3D, RemovingAMaterialKeepsTheCurrentOne)
{
    M_Mesh3D mesh;
    AddPoints(mesh, 3);
    mesh.CreateNewMaterial("one");
    M_Material3D* two = mesh.CreateNewMaterial("two");
    mesh.RemoveMaterial(1);
    mesh.AddFace(0, 1, 2);
    EXPECT_EQ(mesh.Material(mesh.fFaces[0].matID), two);
    mesh.RemoveMaterial(1);
    mesh.AddFace(0, 1, 2);
    EXPECT_EQ(mesh.fFaces[1].matID, -1);
}

TEST(M_Mesh3D, EveryMaterialRemovedLeavesDefaults)
{
    M_Mesh3D mesh;
    mesh.RemoveMaterial(0);
    ASSERT_EQ(mesh.CountMaterials(), 0);
    EXPECT_EQ(mesh.DefaultColor(), (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(mesh.DefaultEdgeColor(), (rgb_color{0, 0, 0, 255}));
    EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), M_Material3D().edgeWidth);
    mesh.SetDefaultEdgeWidth(3.0f);  // nothing to set, and no crash
    EXPECT_STREQ(mesh.CreateNewMaterial(nullptr)->name.Buffer(), "0");
}

TEST(M_Mesh3D, UniquePointsWithinTheTolerance)
{
    M_Mesh3D mesh;
    mesh.AddPoint(PF_Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(1.0000005f, 1.0000005f, 0.9999995f)), 0);
    EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(1.000002f, 1.0f, 1.0f)), 1);

    // Far from the origin, where floats lie further apart than the tolerance,
    // an equal point is the same point all the same.
    for (const float far : {1e8f, -3e38f}) {
        const int at = mesh.AddUniquePoint(PF_Vector3(far, 0.5f, far));
        EXPECT_EQ(mesh.AddUniquePoint(PF_Vector3(far, 0.5000005f, far)), at) << far;
        EXPECT_NE(mesh.AddUniquePoint(PF_Vector3(std::nextafter(far, 0.0f), 0.5f, far)), at) << far;
    }
}

TEST(M_Mesh3D, RemovalRenumbersFaces)
{
    M_Mesh3D mesh;
    AddPoints(mesh, 5);
    mesh.AddFace(1, 2, 3, 4);
    mesh.AddFace(0, 1, 2);
    mesh.RemovePoint(2);
    EXPECT_EQ(mesh.CountPoints(), 4);
    EXPECT_EQ(mesh.fFaces[0].p1, 1);
    EXPECT_EQ(mesh.fFaces[0].p2, -1);
    EXPECT_EQ(mesh.fFaces[0].p3, 2);
    EXPECT_EQ(mesh.fFaces[0].p4, 3);
    EXPECT_EQ(mesh.fFaces[1].p3, -1);
    mesh.RemovePoint(17);  // nothing
    EXPECT_EQ(mesh.CountPoints(), 4);
    // The faces that lost a corner are dropped before drawing.
    EXPECT_EQ(mesh.DropInvalidFaces(), 2);
}

TEST(M_Mesh3D, EdgeListMatchesTheInsertionScan)
{
    M_Mesh3D mesh;
    AddPoints(mesh, 4);
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(2, 1, 3);
    mesh.RebuildEdgeList();
    ASSERT_EQ(mesh.CountEdges(), 5);
    for (const M_Edge3D& e : mesh.fEdges) {
        const bool shared = e.p1 == 1 && e.p2 == 2;
        EXPECT_EQ(e.face1, shared ? 0 : (e.p2 == 3 ? 1 : 0));
        EXPECT_EQ(e.face2, shared ? 1 : -1);
    }

    // Random faces in random order, shared edges and faces of every size; then
    // with corners a removal left at -1, and with indices a script set far out.
    const std::vector<int> oddIndices[] = {{}, {-1}, {-1, 1000000, 2147483647, -2147483647 - 1}};
    for (const std::vector<int>& odd : oddIndices) {
        SCOPED_TRACE(odd.size());
        std::mt19937 random(7);
        M_Mesh3D big;
        AddPoints(big, 60);
        for (int i = 0; i < 400; ++i) {
            M_Face3D f;
            f.numP = 2 + static_cast<int>(random() % 3);
            for (int k = 0; k < f.numP; ++k)
                f.SetPoint(k, static_cast<int>(random() % 60));
            if (!odd.empty() && random() % 8 == 0)
                f.SetPoint(static_cast<int>(random() % 2), odd[random() % odd.size()]);
            big.fFaces.push_back(f);
        }
        big.RebuildEdgeList();
        const std::vector<M_Edge3D> expected = ReferenceEdges(big);
        ASSERT_EQ(big.fEdges.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(big.fEdges[i].p1, expected[i].p1);
            EXPECT_EQ(big.fEdges[i].p2, expected[i].p2);
            EXPECT_EQ(big.fEdges[i].face1, expected[i].face1);
            EXPECT_EQ(big.fEdges[i].face2, expected[i].face2);
        }
    }
}

TEST(M_Mesh3D, NormalsFromFaces)
{
    M_Mesh3D mesh;
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(1, 0, 0));
    mesh.AddPoint(PF_Vector3(0, 1, 0));
    mesh.AddPoint(PF_Vector3(2, 0, 0));  // collinear with the first two
    mesh.AddPoint(PF_Vector3(5, 5, 5));  // used by no face
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(0, 1, 3);
    mesh.RebuildNormals(false);
    ASSERT_EQ(mesh.CountNormals(), 5);
    EXPECT_FLOAT_EQ(mesh.fFaces[0].normal.z, 1.0f);
    EXPECT_FLOAT_EQ(mesh.fFaces[1].normal.z, 1.0f);  // degenerate: 0, 0, 1
    EXPECT_FLOAT_EQ(mesh.Normal(4).z, 1.0f);
    EXPECT_EQ(mesh.fFaces[0].n3, 2);
    mesh.SetNormal(0, PF_Vector3(1, 0, 0));
    mesh.RebuildNormals(false);
    EXPECT_FLOAT_EQ(mesh.Normal(0).x, 1.0f);
    mesh.RebuildNormals(true);
    EXPECT_FLOAT_EQ(mesh.Normal(0).z, 1.0f);
}

// Faces and normals at the ends of the float range keep their directions:
// their differences, products and lengths are beyond what a float holds.
TEST(M_Mesh3D, NormalsFarBeyondTheUnitScaleKeepTheirDirections)
{
    for (const float size : {1e20f, 3e38f}) {
        M_Mesh3D mesh;
        mesh.AddPoint(PF_Vector3(-size, -size, 0));
        mesh.AddPoint(PF_Vector3(size, -size, 0));
        mesh.AddPoint(PF_Vector3(-size, size, 0));
        mesh.AddFace(0, 1, 2);
        mesh.RebuildNormals(true);
        EXPECT_FLOAT_EQ(mesh.fFaces[0].normal.z, 1.0f) << size;
        EXPECT_FLOAT_EQ(mesh.Normal(1).z, 1.0f) << size;
    }
    M_Mesh3D mesh;
    mesh.AddNormal(PF_Vector3(3e38f, 3e38f, 0));
    EXPECT_NEAR(mesh.Normal(0).x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(mesh.Normal(0).y, std::sqrt(0.5f), 1e-6f);
}

// Wherever the mesh lies, near the origin or millions of units from it, and
// whatever damaged points it holds, it ends centred with its largest extent 2.
TEST(M_Mesh3D, ScaleToRadius)
{
    for (float offset : {0.0f, 2e6f, -3e6f}) {
        M_Mesh3D mesh;
        mesh.AddPoint(PF_Vector3(offset, offset, offset));
        mesh.AddPoint(PF_Vector3(std::nanf(""), INFINITY, 0));
        mesh.AddPoint(PF_Vector3(offset + 4, offset + 2, offset + 1));
        mesh.ScaleToRadius(1.0f);
        EXPECT_FLOAT_EQ(mesh.Point(0).x, -1.0f) << offset;
        EXPECT_FLOAT_EQ(mesh.Point(0).y, -0.5f) << offset;
        EXPECT_FLOAT_EQ(mesh.Point(2).x, 1.0f) << offset;
        EXPECT_FLOAT_EQ(mesh.Point(2).z, 0.25f) << offset;
    }

    // A box near the ends of the float range, and one too small for a float
    // scale: centred and sized all the same.
    for (const auto& [low, high] : {std::pair{3e38f, 3.2e38f}, std::pair{-3.2e38f, 3.2e38f},
                                    std::pair{0.0f, 1e-44f}}) {
        M_Mesh3D mesh;
        mesh.AddPoint(PF_Vector3(low, low, low));
        mesh.AddPoint(PF_Vector3(high, high, high));
        mesh.ScaleToRadius(1.0f);
        EXPECT_FLOAT_EQ(mesh.Point(0).x, -1.0f) << low << " " << high;
        EXPECT_FLOAT_EQ(mesh.Point(1).z, 1.0f) << low << " " << high;
    }

    M_Mesh3D same;
    same.AddPoint(PF_Vector3(3, 3, 3));
    same.AddPoint(PF_Vector3(3, 3, 3));
    same.ScaleToRadius(1.0f);
    EXPECT_FLOAT_EQ(same.Point(1).x, 3.0f);  // no extent: left unscaled, no NaN

    // A radius that is not finite, as a script may pass one, leaves the mesh as it was.
    for (const float radius : {std::nanf(""), INFINITY}) {
        M_Mesh3D mesh;
        mesh.AddPoint(PF_Vector3(0, 0, 0));
        mesh.AddPoint(PF_Vector3(4, 2, 1));
        mesh.ScaleToRadius(radius);
        EXPECT_FLOAT_EQ(mesh.Point(1).x, 4.0f) << radius;
    }
}

TEST(M_Material3D, MediaOutsideAFolderByComponents)
{
    M_Material3D m;
    EXPECT_FALSE(m.ReferencesMediaOutsideDir("/a/b"));
    m.SetTexturePath("/a/b/c.png", nullptr);
    EXPECT_FALSE(m.ReferencesMediaOutsideDir("/a/b"));
    EXPECT_TRUE(m.ReferencesMediaOutsideDir(nullptr));
    m.SetTexturePath("/x/a/b/c.png", nullptr);
    EXPECT_TRUE(m.ReferencesMediaOutsideDir("/a/b"));
    m.SetTexturePath("/a/bc/c.png", nullptr);
    EXPECT_TRUE(m.ReferencesMediaOutsideDir("/a/b"));
}
