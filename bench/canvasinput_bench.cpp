// The canvas's picking and pointer road, on the offscreen platform at
// 1920 x 1080: PickGlobalShape over 1,000 shapes beside Cairo's
// cairo_in_fill on the same paths, and a pointer move that a tool turns into
// a moved point and new pixels, beside a plain widget repainting on move.
#include "benchratio.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cairo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kShapes = 1000;

// A random closed four-point curve per shape, in document units, and the
// same curve in view pixels for Cairo.
struct Scene {
    Scene()
    {
        doc.SetShape(kWidth, kHeight);
        layer = new MeshLayer;
        doc.AddLayer(layer);
        doc.SetSelLayer(layer, false, false);
        // The fixed seed gives every Scene the same shapes, so the pick and the Cairo benchmark
        // test equal geometry.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(-1.6f, 1.6f), y(-0.9f, 0.9f), size(0.02f, 0.15f);
        M_Mesh& mesh = *layer->Mesh();
        for (int i = 0; i < kShapes; ++i) {
            const float cx = x(random), cy = y(random), h = size(random);
            // h is half a side, so the corner squares are 0.04 to 0.3 units wide.
            const PF_Vector2 corners[4] = {{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}};
            auto* curve = new M_Curve();
            mesh.TakeCurve(curve);
            curve->fClosed = true;
            for (const PF_Vector2& at : corners) {
                auto* point = new M_Point(0);
                point->SetPos(at, 0);
                mesh.TakePoint(point);
                // Passing the current count as the index appends the point, which keeps the
                // corners in order round the curve.
                curve->AddPoint(point, curve->CountPoints(), 0);
            }
            auto* shape = new M_Shape(0);
            // Each pass adds one curve to a mesh that starts empty, so curve i belongs to shape i.
            // Four points on a closed curve make four segments, 0 to 3.
            for (int s = 0; s < 4; ++s)
                shape->AddEdge(i, s);
            mesh.AddShape(shape);
        }
    }
    ZavoDoc doc;
    MeshLayer* layer;  // the document's
};

// Cairo's paths: the curves as the view draws them, through its transform.
std::vector<std::vector<PF_Vector2>> PixelPaths(Scene& scene, ZavoView& view)
{
    std::vector<std::vector<PF_Vector2>> paths;
    M_Mesh& mesh = *scene.layer->Mesh();
    for (int c = 0; c < mesh.CountCurves(); ++c) {
        std::vector<PF_Vector2> path;
        for (int s = 0; s < 4; ++s) {
            PF_Vector2 p[4];
            mesh.Curve(c)->GetControlPoints(s, p, true, true);
            // A segment's first control point repeats the last one of the segment before, so only
            // segment 0 keeps it. A path therefore holds 4 + 3 * 3 = 13 points, the layout
            // BM_CairoInFill walks through.
            for (int k = s == 0 ? 0 : 1; k < 4; ++k) {
                PF_Point pixel;
                view.Graphics()->BeginDraw();
                view.Graphics()->WorldToScreen(p[k], pixel);
                path.emplace_back(static_cast<float>(pixel.x), static_cast<float>(pixel.y));
            }
        }
        paths.push_back(path);
    }
    return paths;
}

void BM_PickGlobalShape(benchmark::State& state)
{
    Scene scene;
    ZavoView view(PF_Rect(0, 0, kWidth - 1, kHeight - 1), &scene.doc, 0, false);
    view.ResetView(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.ScriptPickGlobalShape(PF_Point(kWidth / 2, kHeight / 2), -1, 3));
}
BENCHMARK(BM_PickGlobalShape)->Unit(benchmark::kMillisecond);

void BM_CairoInFill(benchmark::State& state)
{
    Scene scene;
    ZavoView view(PF_Rect(0, 0, kWidth - 1, kHeight - 1), &scene.doc, 0, false);
    view.ResetView(2);
    // Converted once outside the loop, so the timed part is Cairo's path building and hit test
    // alone.
    const std::vector<std::vector<PF_Vector2>> paths = PixelPaths(scene, view);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        int hit = -1;
        // Every path is tested even after a hit, and the highest index that contains the centre
        // stays in `hit`.
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::vector<PF_Vector2>& p = paths[i];
            cairo_new_path(cr);
            cairo_move_to(cr, p[0].x, p[0].y);
            // Point 0 went to move_to; each curve takes the next three. With 13 points k is 1, 4,
            // 7 and 10, and the bound stops it at 13.
            for (size_t k = 1; k + 2 < p.size(); k += 3)
                cairo_curve_to(cr, p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[k + 2].x, p[k + 2].y);
            cairo_close_path(cr);
            // Answers from the current path without painting on the surface.
            if (cairo_in_fill(cr, kWidth / 2.0, kHeight / 2.0))
                hit = static_cast<int>(i);
        }
        benchmark::DoNotOptimize(hit);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoInFill)->Unit(benchmark::kMillisecond);

// --- A drag that moves a point ---

const char* const kDragTool = R"(
ScriptName = "DragTool"
DragTool = {}
function DragTool:OnMouseDown(si, ev) end
function DragTool:OnMouseMoved(si, ev)
  local point = si:Mesh():Point(0)
  point:SetPos(ev.vec, 0)
end
)";

// Members are destroyed in reverse order, so the window and its view go before the scene, the tool
// and the script manager. The view holds plain pointers to the document and the tool, so keep
// `window` declared after them.
struct Canvas {
    Canvas() : window("bench", PF_Rect(0, 0, kWidth - 1, kHeight - 1), false, 0, nullptr)
    {
        // The process id keeps programs running at the same time from overwriting each other's
        // script.
        const std::string path = "/tmp/zavo_dragtool_" + std::to_string(getpid()) + ".lua";
        // The temporary stream closes at the end of this statement, so the whole script is in the
        // file before LoadToolScript opens it.
        std::ofstream(path) << kDragTool;
        tool = scripts.LoadToolScript(path.c_str());
        std::remove(path.c_str());
        auto* layer = new PF_Layer;
        layer->SetShape(kWidth, kHeight);
        view = new ZavoView(PF_Rect(0, 0, kWidth - 1, kHeight - 1), &scene.doc, 0, false);
        layer->AddChild(view);
        window.AddLayer(layer);
        window.Show();
        view->fTool = tool.get();
        QApplication::processEvents();
    }
    // The widget that receives the pointer events and is repainted in the drag benchmark.
    QWidget* Content() { return static_cast<QWidget*>(window.fSystemWindow); }
    ScriptManager scripts;
    std::unique_ptr<ToolScript> tool;
    Scene scene;
    PF_Wnd window;
    ZavoView* view;  // a child of the window's layer
};

// Repaints itself on every move, as a drawing program's canvas would.
class MoveWidget : public QWidget {
public:
    MoveWidget() : fImage(kWidth, kHeight, QImage::Format_RGB32)
    {
        // paintEvent covers the whole widget with the image, so Qt need not clear the background
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, fImage);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        fImage.fill(Qt::gray);
        QPainter painter(&fImage);
        painter.fillRect(QRect(event->position().toPoint(), QSize(10, 10)), Qt::black);
        // repaint() paints before it returns, whereas update() would leave the paint to the event
        // loop, outside the timed send.
        repaint();
    }

private:
    QImage fImage;
};

// sendEvent runs the handlers before it returns and does not take the event over, so the event can
// live on the stack.
void Send(QWidget* widget, QEvent::Type type, QPoint where, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, where, where, widget->mapToGlobal(where), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void BM_DragMoveToPixels(benchmark::State& state)
{
    Canvas canvas;
    QWidget* content = canvas.Content();
    // One press before the loop, with the button held in every move after it, makes the moves a
    // drag.
    Send(content, QEvent::MouseButtonPress, QPoint(900, 500), Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        // x runs through 901 to 999 and then 900, so each move lands on a different pixel from the
        // one before.
        Send(content, QEvent::MouseMove, QPoint(900 + (++step % 100), 500), Qt::LeftButton);
        // Forces the new pixels within the iteration, so the time covers the tool script as well
        // as the drawing.
        content->repaint();
    }
    Send(content, QEvent::MouseButtonRelease, QPoint(900, 500), Qt::NoButton);
}
BENCHMARK(BM_DragMoveToPixels)->Unit(benchmark::kMillisecond);

void BM_QWidgetRepaintOnMove(benchmark::State& state)
{
    MoveWidget widget;
    widget.show();
    QApplication::processEvents();
    int step = 0;
    // No repaint call is needed here, as MoveWidget repaints itself inside its move handler.
    for (auto _ : state)
        Send(&widget, QEvent::MouseMove, QPoint(900 + (++step % 100), 500), Qt::LeftButton);
}
BENCHMARK(BM_QWidgetRepaintOnMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. The last argument
    // 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ZavoGlobals::DisableAllOpenGL = true;
    QApplication application(argc, argv);
    // On Unix QApplication takes the locale from the environment, so this has to follow it;
    // numbers then keep a decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Picking is compared on CPU time, the default clock, and the drag on real time.
    reporter.PrintRatio("PickGlobalShape / cairo_in_fill, 1,000 shapes", "BM_PickGlobalShape", "BM_CairoInFill", 2.0);
    reporter.PrintRatio("Tool drag move to pixels / QWidget repaint on move", "BM_DragMoveToPixels",
                        "BM_QWidgetRepaintOnMove", 2.0, RatioReporter::Clock::Real);
    // Goals are given in seconds and printed in milliseconds: 0.016 appears as 16 ms.
    reporter.PrintSeconds("PickGlobalShape", "BM_PickGlobalShape", 0.016);
    reporter.PrintSeconds("Drag move to pixels", "BM_DragMoveToPixels", 0.050, RatioReporter::Clock::Real);
    benchmark::Shutdown();
    return 0;
}
