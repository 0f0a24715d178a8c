// The canvas's drawing pass on a 1920 x 1080 view of a document with one
// layer of 1,000 filled and outlined shapes: in software in one band, and
// through OpenGL when an X server is there, beside the renderer drawing the
// same frame at the same size on one thread, as the command line's render
// does (goal: never more than its time); in software in its bands, at least
// 60 frames a second.
// And a software pass with eight onion skins beside one with none (goal: at
// most 9.5 times).
//
// OpenGL needs a display with room for the window, for example:
//   xvfb-run -a -s "-screen 0 1920x1200x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bench/canvas_bench
// Without one the OpenGL pass is left out. OpenGL draws the shapes
// themselves (the layer is selected beside the current one, so no cached
// picture of it stands in), after one unmeasured frame; all times are real
// times.
#include "benchratio.h"
#include "canvasshapes.h"

#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavoview.h"

#include <QApplication>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kShapes = 1000;
constexpr unsigned kSeed = 20;
constexpr int kFramesASecond = 60;  // the software canvas's goal on an idle machine

// A document of the frame's size with the shapes on its one layer.
std::unique_ptr<ZavoDoc> ShapesDocument()
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->SetShape(kWidth, kHeight);
    auto* layer = new MeshLayer();
    doc->AddLayer(layer);
    AddCanvasShapes(*doc, *layer, kShapes, kSeed);
    doc->SetCurFrame(0, false, kMuteHonoured);
    doc->DepthSort();
    return doc;
}

// A view of the whole frame that belongs to no window: it draws in software.
struct SoftwareCanvas {
    explicit SoftwareCanvas(int onionSkins) : doc(ShapesDocument())
    {
        doc->fOnionsEnabled = onionSkins > 0;
        doc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
        for (int i = 0; i < onionSkins; ++i)
            doc->fOnionFrames[static_cast<size_t>(i)] = i + 1;
        view = std::make_unique<ZavoView>(PF_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, false);
        view->SetViewTransform(1.0f, PF_Vector2(0.0f, 0.0f), 0.0f);
    }
    std::unique_ptr<ZavoDoc> doc;
    std::unique_ptr<ZavoView> view;
};

void BM_CanvasSoftware(benchmark::State& state)
{
    SoftwareCanvas canvas(static_cast<int>(state.range(0)));
    for (auto _ : state)
        canvas.view->DrawViewContents();
}
BENCHMARK(BM_CanvasSoftware)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Render threads for the length of one benchmark: the canvas draws in as
// many bands as renders may use threads.
class RenderThreads {
public:
    explicit RenderThreads(int count) : fSaved(ZavoGlobals::MaxRenderThreads) { ZavoGlobals::MaxRenderThreads = count; }
    ~RenderThreads() { ZavoGlobals::MaxRenderThreads = fSaved; }
    RenderThreads(const RenderThreads&) = delete;
    RenderThreads& operator=(const RenderThreads&) = delete;

private:
    int fSaved;
};

// The software canvas in one band, as the rendered frame below runs on one thread.
void BM_CanvasSoftwareOneBand(benchmark::State& state)
{
    const RenderThreads oneThread(1);
    SoftwareCanvas canvas(0);
    for (auto _ : state)
        canvas.view->DrawViewContents();
}
BENCHMARK(BM_CanvasSoftwareOneBand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view in a window of its own, drawing through its native OpenGL view.
struct OpenGLCanvas {
    OpenGLCanvas()
        : doc(ShapesDocument()), window("canvas", PF_Rect(0, 0, kWidth - 1, kHeight - 1), false, 0, nullptr)
    {
        doc->Layer(0)->fSecondarySelection = true;
        auto* layer = new PF_Layer;
        layer->SetShape(kWidth, kHeight);
        view = new ZavoView(PF_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, false);
        layer->AddChild(view);
        window.AddLayer(layer);
        window.Show();
        for (int i = 0; i < 20 && !view->GPUMode(); ++i)
            QApplication::processEvents();
        view->SetViewTransform(1.0f, PF_Vector2(0.0f, 0.0f), 0.0f);
    }
    std::unique_ptr<ZavoDoc> doc;
    PF_Wnd window;
    ZavoView* view = nullptr;  // owned by the window's layer
};

void BM_CanvasOpenGL(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    OpenGLCanvas canvas;
    if (!canvas.view->GPUMode()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // The driver builds its programs for the pass's states on the first
    // frame drawn with them, once: the frames an animator sees come after.
    canvas.view->DrawViewContents();
    glFinish();
    for (auto _ : state) {
        canvas.view->DrawViewContents();
        glFinish();
    }
    if (!canvas.view->GPUMode())
        state.SkipWithError("the view fell back to software");
}
BENCHMARK(BM_CanvasOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFrame(benchmark::State& state)
{
    const RenderThreads oneThread(1);
    std::unique_ptr<ZavoDoc> doc = ShapesDocument();
    PF_BaseImage target;
    if (target.Initialize(kWidth, kHeight, 32) != PF_BaseImage::kOK) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state) {
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = doc.get();
        options.targetImage = &target;
        options.startFrame = 0;
        options.endFrame = 0;
        ZavoRenderMgr manager;
        manager.SetFrameHandOver([](int, const PF_image&) { return true; });
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
    }
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ZavoGlobals::AssignFreshValues();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using Clock = RatioReporter::Clock;
    reporter.PrintRatio("software canvas frame in one band beside a frame rendered on one thread",
                        "BM_CanvasSoftwareOneBand", "BM_RenderFrame", 1.0, Clock::Real);
    reporter.PrintRatio("OpenGL canvas frame beside a rendered frame", "BM_CanvasOpenGL", "BM_RenderFrame", 1.0,
                        Clock::Real);
    reporter.PrintRatio("eight onion skins beside none", "BM_CanvasSoftware/8", "BM_CanvasSoftware/0", 9.5,
                        Clock::Real);
    reporter.PrintRate("software canvas, frames a second", "BM_CanvasSoftware/0", kFramesASecond, Clock::Real);
    benchmark::Shutdown();
    return 0;
}
