// Random sequences of point insertions, removals, edge additions and copies,
// with the mesh checked for consistency after every step.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshtestsupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

void InsertPoint(M_Mesh& mesh, std::mt19937& random)
{
    const int c = std::uniform_int_distribution<int>(0, mesh.CountCurves() - 1)(random);
    M_Curve* curve = mesh.Curve(c);
    const int where = std::uniform_int_distribution<int>(0, curve->CountPoints())(random);
    M_Point* point = AddTestPoint(mesh, std::uniform_real_distribution<float>(-50, 50)(random),
                                  std::uniform_real_distribution<float>(-50, 50)(random));
    for (int s = 0; s < mesh.CountShapes(); ++s)
        mesh.Shape(s)->InsertPoint(c, where);
    curve->AddPoint(point, where, std::uniform_int_distribution<int>(0, 3)(random) * 12);
}

void RemovePoint(M_Mesh& mesh, std::mt19937& random)
{
    const int c = std::uniform_int_distribution<int>(0, mesh.CountCurves() - 1)(random);
    M_Curve* curve = mesh.Curve(c);
    if (curve->CountPoints() < 3)
        return;
    const int where = std::uniform_int_distribution<int>(0, curve->CountPoints() - 1)(random);
    for (int s = 0; s < mesh.CountShapes(); ++s)
        mesh.Shape(s)->DeletePoint(c, where);
    curve->DeletePoint(where, random() % 2 == 0);
    mesh.RelinkCurvesAndPoints();
}

void AddEdge(M_Mesh& mesh, std::mt19937& random)
{
    const int c = std::uniform_int_distribution<int>(0, mesh.CountCurves() - 1)(random);
    const int segments = mesh.Curve(c)->CountSegments();
    if (segments < 1)
        return;
    M_Shape* shape = mesh.Shape(std::uniform_int_distribution<int>(0, mesh.CountShapes() - 1)(random));
    const int segment = std::uniform_int_distribution<int>(0, segments - 1)(random);
    if (!shape->ContainsEdge(c, segment))
        shape->AddEdge(c, segment);
    shape->GetNumPoints();
}

TEST(MMeshEdits, RandomEditsKeepTheMeshConsistent)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        M_Mesh mesh;
        for (int i = 0; i < 4; ++i)
            AddTestPoint(mesh, float(i), float(i * i));
        AddTestCurve(mesh, {0, 1, 2}, false);
        AddTestCurve(mesh, {1, 2, 3}, true);
        mesh.TakeShape(new M_Shape(0));
        mesh.TakeShape(new M_Shape(0));
        for (int step = 0; step < 200; ++step) {
            switch (random() % 4) {
            case 0: InsertPoint(mesh, random); break;
            case 1: RemovePoint(mesh, random); break;
            case 2: AddEdge(mesh, random); break;
            default: {
                M_Mesh copy;
                copy.Copy(mesh);
                ASSERT_TRUE(MeshIsConsistent(copy)) << "step " << step;
                mesh.Empty();
                mesh.Copy(copy);
            }
            }
            ASSERT_TRUE(MeshIsConsistent(mesh)) << "step " << step;
        }
    }
}

}  // namespace
