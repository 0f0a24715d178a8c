#pragma once
// The closed, filled and outlined shapes the content generators draw.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"

#include <utility>
#include <vector>

using ToolPoints = std::vector<std::pair<float, float>>;

// A closed curve through the points (x mirrored by `mirror`), every corner
// with the same curvature, as one shape.
inline void AddToolShape(M_Mesh& mesh, const ToolPoints& points, float smooth, rgb_color fill, rgb_color line,
                         float lineWidth, float mirror = 1)
{
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    for (const auto& [x, y] : points) {
        auto* point = new M_Point(0);
        point->SetPos(PF_Vector2(mirror * x, y), 0);
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int i = 0; i < curve->CountPoints(); ++i)
        curve->SetCurvature(i, smooth, 0);
    const int curveIndex = mesh.CountCurves() - 1;
    auto* shape = new M_Shape(0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    for (int segment = 0; segment < curve->CountPoints(); ++segment)
        shape->AddEdge(curveIndex, segment);
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    shape->fMyStyle.fLineCol.SetValue(0, line);
    shape->fMyStyle.fLineWidth = lineWidth;
    mesh.AddShape(shape);
}
