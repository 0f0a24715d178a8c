// Ctrl+N on the shown document window to the new document's first canvas
// pixels, on an X server with OpenGL (run under xvfb-run -a), against its
// 150 ms budget: the key goes in as the toolkit's own event and the clock
// stops once a canvas view has painted.
#include "benchratio.h"

#include "pf_app.h"
#include "pf_message.h"
#include "zavoglobals.h"
#include "zavownd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// One window serves all iterations: each sends Ctrl+N to its content widget, turns the event loop
// until a filter on the whole application reports a paint, and sends Ctrl+W before the next round.
// The iteration time is set by hand, so that the second key stays out of it. Without a display
// main ends early and measures nothing.
constexpr double kBudget = 0.150;  // seconds

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

// Notes when a shown OpenGL view has painted.
class PaintWatch : public QObject {
public:
    // The filter runs before the view gets the event, so the flag goes up just ahead of the
    // painting. The waiting loop reads it after processEvents returns, when the paint has been
    // handled. Returning false lets every event go on to its receiver.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* view = qobject_cast<QOpenGLWidget*>(object);
        if (event->type() == QEvent::Paint && view && view->isVisible())
            fPainted = true;
        return false;
    }
    bool fPainted = false;
};

void Key(QWidget* content, Qt::Key key, const char* text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(content, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(content, &release);
}

void BM_CtrlNToFirstCanvasPixels(benchmark::State& state)
{
    auto* window = new ZavoWnd(nullptr, PF_Rect(0, 0, 1279, 799));
    window->Show();
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    content->activateWindow();
    // Lets the events of showing and activating the window run out before the first key is timed.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        // Cleared before the key goes in, so a paint left from the previous round does not end
        // this one. A paint during the key's own handling does count.
        watch.fPainted = false;
        const auto start = std::chrono::steady_clock::now();
        Key(content, Qt::Key_N, "n");
        if (getenv("ZAVO_BENCH_PHASES"))
            std::printf("handled after %.1f ms\n",
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000.0);
        // The 5 ms limit hands control back during a long run of events, so the flag is looked at
        // again soon.
        while (!watch.fPainted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        Key(content, Qt::Key_W, "w");
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&watch);
    delete window;
}
// Manual time makes the library use the value from SetIterationTime, which it reports as real
// time; main therefore asks for the real clock.
BENCHMARK(BM_CtrlNToFirstCanvasPixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    // Tested before the QApplication is made, since Qt's xcb platform ends the process when it
    // can't reach a display.
    if (!getenv("DISPLAY")) {
        std::printf("needs an X server: run under xvfb-run -a\n");
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    BenchApp app;
    ZavoGlobals::AssignFreshValues();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSeconds("Ctrl+N to the first canvas pixels", "BM_CtrlNToFirstCanvasPixels", kBudget,
                          RatioReporter::Clock::Real);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
