// The factory drawing tools through their scripts: a pointer move of each
// dragging tool on a 10,000-point drawing beside the same move with Select
// Points, and a Paint Bucket click on a drawing of 2,000 edges beside Cairo's
// cairo_in_fill over the same outlines.
#include "benchratio.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "mouseevent.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "zavodoc.h"

#include <cairo.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// Closed squares of four points each, in rows across the document; none
// filled, the first selected.
struct Drawing {
    explicit Drawing(int squares)
    {
        doc.SetShape(640, 480);
        layer = new MeshLayer;
        doc.AddLayer(layer);
        doc.SetSelLayer(layer, false, false);
        M_Mesh& mesh = *layer->Mesh();
        const int across = 50;
        for (int i = 0; i < squares; ++i) {
            const float x = -1.2f + 2.4f * static_cast<float>(i % across) / across;
            const float y = -0.9f + 1.8f * static_cast<float>(i / across) / (squares / across + 1);
            const float h = 0.015f;
            PF_Vector2 corners[4] = {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
            mesh.AddLonePoint(corners[0], 0);
            for (int k = 1; k < 4; ++k)
                mesh.AppendPoint(corners[k], 0);
            M_Curve* curve = mesh.Curve(mesh.CountCurves() - 1);
            curve->fClosed = true;
            for (int k = 0; k < 4; ++k)
                curve->SetCurvature(k, 0, 0);
        }
        mesh.SelectNone();
        for (int k = 0; k < 4; ++k)
            mesh.Point(k)->fSelected = true;
    }
    ZavoDoc doc;
    MeshLayer* layer;  // the document's
};

ScriptManager& Scripts()
{
    static ScriptManager* scripts = [] {
        auto* manager = new ScriptManager;
        manager->SetScriptFolders(ZAVO_FACTORY_SCRIPTS, "");
        manager->ReloadScripts();
        return manager;
    }();
    return *scripts;
}

void Call(const char* tool, const char* method, ZavoDoc& doc, MouseEvent& event, PF_Vector2 at)
{
    ScriptInterface context(&doc, nullptr);
    event.vec = event.drawingVec = at;
    Scripts().CallMethod(tool, method, context, event, "MouseEvent");
}

// One pointer move of a drag begun on the first square, to and fro.
void BM_DragMove(benchmark::State& state, const char* tool)
{
    Drawing drawing(2500);
    MouseEvent event;
    event.penPressure = 1;
    const PF_Vector2 start(-1.2f, -0.9f);
    event.startVec = event.drawingStartVec = start;
    Call(tool, "OnMouseDown", drawing.doc, event, start);
    int step = 0;
    for (auto _ : state) {
        const float offset = 0.001f * static_cast<float>(step++ % 20);
        Call(tool, "OnMouseMoved", drawing.doc, event, PF_Vector2(start.x + offset, start.y + offset / 2));
    }
    Call(tool, "OnMouseUp", drawing.doc, event, start);
}
BENCHMARK_CAPTURE(BM_DragMove, SelectPoints, "PF_SelectPoints")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, TransformPoints, "PF_TransformPoints")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, AddPoint, "PF_AddPoint")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, DrawShape, "PF_DrawShape")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, Freehand, "PF_Freehand")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, DeleteEdge, "PF_DeleteEdge")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, Curvature, "PF_Curvature")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, Magnet, "PF_Magnet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, LineWidth, "PF_LineWidth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, StrokeExposure, "PF_StrokeExposure")->Unit(benchmark::kMillisecond);

constexpr int kBucketSquares = 500;  // 2,000 edges

// A click inside the last square; the undo between clicks is not timed.
void BM_PaintBucket(benchmark::State& state)
{
    Drawing drawing(kBucketSquares);
    const PF_Vector2 corner = drawing.layer->Mesh()->Point(4 * (kBucketSquares - 1))->fPos;
    const PF_Vector2 inside(corner.x + 0.01f, corner.y + 0.01f);
    MouseEvent event;
    event.startVec = event.drawingStartVec = inside;
    for (auto _ : state) {
        Call("PF_PaintBucket", "OnMouseDown", drawing.doc, event, inside);
        state.PauseTiming();
        drawing.doc.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaintBucket)->Unit(benchmark::kMillisecond);

// Cairo's even-odd inside test of the same point against every square.
void BM_CairoInFill(benchmark::State& state)
{
    Drawing drawing(kBucketSquares);
    const M_Mesh& mesh = *drawing.layer->Mesh();
    const PF_Vector2 corner = mesh.Point(4 * (kBucketSquares - 1))->fPos;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 4096, 4096);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        int hit = -1;
        for (int c = 0; c < mesh.CountCurves(); ++c) {
            cairo_new_path(cr);
            for (int s = 0; s < 4; ++s) {
                PF_Vector2 p[4];
                mesh.Curve(c)->GetControlPoints(s, p, true, true);
                if (s == 0)
                    cairo_move_to(cr, p[0].x, p[0].y);
                cairo_curve_to(cr, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            }
            cairo_close_path(cr);
            if (cairo_in_fill(cr, corner.x + 0.01, corner.y + 0.01))
                hit = c;
        }
        benchmark::DoNotOptimize(hit);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoInFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* tool : {"TransformPoints", "AddPoint", "DrawShape", "Freehand", "DeleteEdge", "Curvature", "Magnet",
                             "LineWidth", "StrokeExposure"})
        reporter.PrintRatio(std::string(tool) + " / Select Points, a drag move on 10,000 points",
                            std::string("BM_DragMove/") + tool, "BM_DragMove/SelectPoints", 2.0);
    reporter.PrintRatio("Paint Bucket / cairo_in_fill, 2,000 edges", "BM_PaintBucket", "BM_CairoInFill");
    const double bucket = reporter.Seconds("BM_PaintBucket");
    if (bucket >= 0)
        std::printf("Paint Bucket on 2,000 edges: %.2f ms (goal under 50 ms)\n", bucket * 1000.0);
    benchmark::Shutdown();
    return 0;
}
