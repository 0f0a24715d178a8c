#pragma once
// Filled and outlined shapes for canvas pixel tests and benchmarks: closed
// five-point curves of random size, place and fill colour, each with a black
// outline of `lineWidth` frame heights (about two pixels wide on a 1080-pixel
// frame by default). The same seed gives the same shapes.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "zavodoc.h"

#include <cmath>
#include <random>

inline void AddCanvasShapes(ZavoDoc& doc, MeshLayer& layer, int count, unsigned seed, float lineWidth = 0.002f)
{
    constexpr int kCorners = 5;
    M_Mesh& mesh = layer.fMesh;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float halfWidth = doc.AspectRatio();
    for (int i = 0; i < count; ++i) {
        const float cx = (unit(random) * 1.8f - 0.9f) * halfWidth, cy = unit(random) * 1.8f - 0.9f;
        const float size = 0.025f + unit(random) * 0.12f;
        auto* curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = true;
        for (int k = 0; k < kCorners; ++k) {
            const float angle = static_cast<float>(k) * 6.2831853f / kCorners;
            const float radius = size * (0.6f + 0.8f * unit(random));
            auto* point = new M_Point(0);
            const PF_Vector2 at(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
            point->SetPos(at, 0);
            point->fPos = at;
            point->fWidth.value = 1.0f;
            mesh.TakePoint(point);
            curve->AddPoint(point, curve->CountPoints(), 0);
        }
        for (int k = 0; k < kCorners; ++k)
            curve->SetCurvature(k, 0.6f, 0);
        curve->SetCurFrame(0, false, kMuteHonoured);
        auto* shape = new M_Shape(0);
        shape->fMesh = &mesh;
        for (int s = 0; s < kCorners; ++s)
            shape->AddEdge(mesh.CountCurves() - 1, s);
        shape->fHasFill = true;
        shape->fHasOutline = true;
        const rgb_color fill{static_cast<uint8_t>(unit(random) * 255), static_cast<uint8_t>(unit(random) * 255),
                             static_cast<uint8_t>(unit(random) * 255), 255};
        shape->fMyStyle.fFillCol.SetValue(0, fill);
        shape->fMyStyle.fFillCol.value = fill;
        shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
        shape->fMyStyle.fLineCol.value = rgb_color{0, 0, 0, 255};
        shape->fMyStyle.fLineWidth = lineWidth;
        mesh.TakeShape(shape);
    }
    mesh.RelinkCurvesAndPoints();
}
