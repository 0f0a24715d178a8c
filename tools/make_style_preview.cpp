// Writes the document the project settings dialog previews render styles on:
//   build/tools/make_style_preview resources/ZavoFiles/StylePreview.zavo
// One vector layer of overlapping filled and outlined shapes, so that fill,
// stroke and layer styles all show in a small square.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_documentformat.h"
#include "zavodoc.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

void AddClosedShape(M_Mesh& mesh, std::initializer_list<std::pair<float, float>> points, float smooth,
                    rgb_color fill)
{
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    for (const auto& [x, y] : points) {
        auto* point = new M_Point(0);
        point->SetPos(PF_Vector2(x, y), 0);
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
    shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
    shape->fMyStyle.fLineWidth = 0.03f;
    mesh.AddShape(shape);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_style_preview OUTPUT.zavo\n");
        return 2;
    }
    ZavoDoc doc;
    doc.SetShape(150, 150);
    doc.SetBackCol({255, 255, 255, 255});
    auto* layer = new MeshLayer;
    layer->SetName("Style Preview");
    M_Mesh& mesh = *layer->Mesh();
    AddClosedShape(mesh, {{-0.7f, -0.55f}, {0.15f, -0.55f}, {0.15f, 0.3f}, {-0.7f, 0.3f}}, 0.0f, {72, 132, 214, 255});
    AddClosedShape(mesh, {{0.15f, 0.65f}, {0.7f, 0.1f}, {0.15f, -0.45f}, {-0.4f, 0.1f}}, 0.391379f,
                   {240, 176, 48, 255});
    doc.AddLayer(layer);
    const int type = PF_DocumentFormat::TypeForExtension("zavo");
    const int result = doc.Save(argv[1], type, "", false, nullptr, 0, true, false);
    if (result != 0) {
        std::fprintf(stderr, "make_style_preview: cannot write %s (%d)\n", argv[1], result);
        return 1;
    }
    return 0;
}
