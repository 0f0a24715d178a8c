// Windows on the toolkit beside plain toolkit widgets, on the offscreen
// platform: showing a whole 1920 x 1080 layer, a 100 x 100 area, a press
// that repaints, and 40,000 messages posted from another thread. The program
// runs once at scale 1 and then runs itself again at scale 2 for the drawing
// goals.
#include "benchratio.h"

#include "pf_crossthreadmessages.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Measures how long a change takes to reach the window, and how fast posted messages are
// delivered, for PF_Wnd and for plain Qt. Framework and ImageWidget are the two windows being
// drawn; each is created once, on first use, and shared by the benchmarks, so creating it is not
// timed. Press sends the same mouse events to either of them. The message benchmarks let a second
// thread post everything and then deliver on the main thread. main prints the ratios and starts
// the scale 2 process, which an environment variable keeps from starting another.
constexpr int kWidth = 1920, kHeight = 1080;

// Paints its colour in the part of the layer it covers; a press repaints it.
class FillView : public PF_View {
public:
    FillView()
    {
        MoveTo(0, 0);
        SetShape(kWidth, kHeight);
    }
    // Fills a 10 x 10 square at the press and shows just that square. Rectangles include their far
    // corner, so a press at 700 covers 700 to 709. The drawing is ended before the refresh, and
    // without graphics only the refresh takes place.
    void OnMouseDown(PF_Point where, int, unsigned int, PF_Message*) override
    {
        if (PF_Graphics* g = ViewGraphics()) {
            g->SetColor(++fShade, 0, 0, 255);
            g->FillRect(PF_Rect(where.x, where.y, where.x + 9, where.y + 9));
            g->EndDraw();
        }
        RefreshNow(PF_Rect(where.x, where.y, where.x + 9, where.y + 9));
    }
    int fShade = 0;
};

// The reference: a widget that paints a same-size image, and on a press
// changes a part of it and repaints that part.
class ImageWidget : public QWidget {
public:
    // The image has one pixel per device pixel: 1920 x 1080 at scale 1 and 3840 x 2160 at scale 2.
    // Setting its pixel ratio lets painters on it use the widget's coordinates.
    ImageWidget() : fImage(kWidth * Scale(), kHeight * Scale(), QImage::Format_RGB32)
    {
        fImage.setDevicePixelRatio(Scale());
        fImage.fill(Qt::gray);
        // Tells Qt not to clear the background before painting. That holds here because paintEvent
        // covers the whole exposed rectangle with an image that has no transparency.
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth, kHeight);
    }
    // Needs the QApplication to exist. The cast drops fractions, so only whole scales are
    // represented.
    static int Scale() { return static_cast<int>(qApp->devicePixelRatio()); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // The target is in widget coordinates but the source is in image pixels, hence the factor.
        // At scale 2, the area at 500, 300 of size 100 x 100 is read from 1000, 600 at 200 x 200.
        painter.drawImage(event->rect(), fImage, QRectF(event->rect().topLeft() * Scale(), event->rect().size() * Scale()));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        QPainter painter(&fImage);
        const QRect area(event->position().toPoint(), QSize(10, 10));
        painter.fillRect(area, QColor(++fShade % 256, 0, 0));
        // repaint paints before it returns, whereas update would only queue a paint event that
        // falls outside the measured press.
        repaint(area);
    }

private:
    QImage fImage;
    int fShade = 0;
};

struct Framework {
    Framework() : fWindow("bench", PF_Rect(0, 0, kWidth - 1, kHeight - 1), false, 0, nullptr)
    {
        auto* layer = new PF_Layer;
        layer->SetShape(kWidth, kHeight);
        fView = new FillView;
        layer->AddChild(fView);
        fWindow.AddLayer(layer);
        fWindow.Show();
        // Gets the events of the first showing out of the way before anything is timed.
        QApplication::processEvents();
    }
    // The Qt widget behind the window, needed to send it mouse events as the reference widget gets
    // them.
    QWidget* Content() { return static_cast<QWidget*>(fWindow.fSystemWindow); }
    PF_Wnd fWindow;
    FillView* fView;
};

// Made on first use and gone before the application is.
std::unique_ptr<Framework> gFramework;
std::unique_ptr<ImageWidget> gReference;

// Must first be called after the QApplication is made, since it creates and shows a window.
Framework& TheFramework()
{
    if (!gFramework)
        gFramework = std::make_unique<Framework>();
    return *gFramework;
}

ImageWidget& TheReference()
{
    if (!gReference) {
        gReference = std::make_unique<ImageWidget>();
        gReference->show();
        QApplication::processEvents();
    }
    return *gReference;
}

// sendEvent calls the handler directly, so the repaint is finished when this returns. The release
// follows so that each press starts with no button held; its set of held buttons is empty because
// Qt leaves out the button just released.
void Press(QWidget* widget, QPoint where)
{
    QMouseEvent press(QEvent::MouseButtonPress, where, where, widget->mapToGlobal(where), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, where, where, widget->mapToGlobal(where), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

void BM_RefreshNowFull(benchmark::State& state)
{
    Framework& framework = TheFramework();
    for (auto _ : state)
        framework.fView->RefreshNow();
}
BENCHMARK(BM_RefreshNowFull)->Unit(benchmark::kMillisecond);

void BM_QWidgetImageFull(benchmark::State& state)
{
    ImageWidget& widget = TheReference();
    for (auto _ : state)
        widget.repaint();
}
BENCHMARK(BM_QWidgetImageFull)->Unit(benchmark::kMillisecond);

void BM_RefreshNowArea(benchmark::State& state)
{
    Framework& framework = TheFramework();
    for (auto _ : state)
        framework.fView->RefreshNow(PF_Rect(500, 300, 599, 399));
}
BENCHMARK(BM_RefreshNowArea)->Unit(benchmark::kMicrosecond);

void BM_QWidgetRepaintArea(benchmark::State& state)
{
    ImageWidget& widget = TheReference();
    for (auto _ : state)
        widget.repaint(QRect(500, 300, 100, 100));
}
BENCHMARK(BM_QWidgetRepaintArea)->Unit(benchmark::kMicrosecond);

void BM_PressToPixel(benchmark::State& state)
{
    Framework& framework = TheFramework();
    for (auto _ : state)
        Press(framework.Content(), QPoint(700, 500));
}
BENCHMARK(BM_PressToPixel)->Unit(benchmark::kMicrosecond);

void BM_QWidgetPressRepaint(benchmark::State& state)
{
    ImageWidget& widget = TheReference();
    for (auto _ : state)
        Press(&widget, QPoint(700, 500));
}
BENCHMARK(BM_QWidgetPressRepaint)->Unit(benchmark::kMicrosecond);

// Counts messages without passing them to PF_Wnd, so the time is that of posting and delivery, not
// of handling.
class Counter : public PF_Wnd {
public:
    void HandleMessage(PF_Message*) override { ++fCount; }
    int fCount = 0;
};

constexpr int kPosts = 40000;

void BM_CrossThreadPosts(benchmark::State& state)
{
    for (auto _ : state) {
        // A new window for each run starts the count at zero.
        Counter window;
        std::thread poster([&window] {
            for (int i = 0; i < kPosts; ++i)
                PF_CrossThreadMessages::Post(&window, new PF_Message(i), false);
        });
        // Waiting for the thread first means that all 40,000 messages are queued before the first
        // is delivered, and that fCount is touched by the main thread alone.
        poster.join();
        QCoreApplication::sendPostedEvents();
        // A lost message would make the run look faster than it is, so a wrong count is reported
        // as an error.
        if (window.fCount != kPosts)
            state.SkipWithError("messages lost");
    }
}
BENCHMARK(BM_CrossThreadPosts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueuedInvokeMethod(benchmark::State& state)
{
    QObject receiver;
    for (auto _ : state) {
        int count = 0;
        std::thread poster([&] {
            for (int i = 0; i < kPosts; ++i) {
                auto message = std::make_unique<PF_Message>(i);  // the same payload as ours
                // The queued call makes the receiver's thread run the lambda, which owns its
                // message and frees it afterwards. It refers to count, so the calls have to be
                // delivered before this iteration ends.
                QMetaObject::invokeMethod(
                    &receiver, [&count, m = std::move(message)] { count += m->fWhat >= 0; }, Qt::QueuedConnection);
            }
        });
        poster.join();
        QCoreApplication::sendPostedEvents();
        if (count != kPosts)
            state.SkipWithError("calls lost");
    }
}
BENCHMARK(BM_QueuedInvokeMethod)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Set only for the second process. It selects the scale and stops that process from starting a
    // third.
    const bool child = std::getenv("ZAVO_BENCH_SCALE2") != nullptr;
    // Qt reads the scale factor while the application is being constructed, so it has to be set by
    // then.
    if (child)
        setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("pixel scale %d\n", static_cast<int>(application.devicePixelRatio()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("full 1920x1080 RefreshNow", "BM_RefreshNowFull", "BM_QWidgetImageFull", 1.5);
    reporter.PrintRatio("100x100 RefreshNow", "BM_RefreshNowArea", "BM_QWidgetRepaintArea", 1.5);
    // The second process runs only the benchmarks matched by the filter below, so it has no
    // results for these ratios.
    if (!child) {
        reporter.PrintRatio("press to pixel", "BM_PressToPixel", "BM_QWidgetPressRepaint", 1.5);
        // CPU time is the main thread's: the delivery side; the real times
        // above include the posting thread.
        reporter.PrintRatio("40,000 cross-thread posts, delivery", "BM_CrossThreadPosts", "BM_QueuedInvokeMethod", 1.5);
        // The second process writes to the same output. Text still buffered here would otherwise
        // appear after its results.
        std::fflush(stdout);
        // The drawing goals again at scale 2, in a second process of this program.
        QProcess scaled;
        scaled.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZAVO_BENCH_SCALE2"), QStringLiteral("1"));
        scaled.setProcessEnvironment(environment);
        QStringList arguments = application.arguments().mid(1);
        // Comes last so that it overrides a filter passed by the user. It matches the two Full and
        // the two Area benchmarks.
        arguments << QStringLiteral("--benchmark_filter=Full|Area");
        scaled.start(application.applicationFilePath(), arguments);
        // Waits without a time limit, as the benchmarks may run longer than the default 30
        // seconds.
        scaled.waitForFinished(-1);
    }
    std::fflush(stdout);
    // Widgets must be destroyed before the QApplication, which ends with main; these globals would
    // otherwise outlive it.
    gFramework.reset();
    gReference.reset();
    benchmark::Shutdown();
    return 0;
}
