// The document life cycle's costs on the main thread:
// - the library menus of a 20,000-file tree (40 folders of 500 documents with
//   a preview picture each) beside "find | sort" of the same tree (goal: at
//   most 2 times);
// - the stall of the main thread when the autosave of a document of 1, 10 and
//   50 MB starts: the private copy and the start of its worker (goal: under
//   20 ms at 50 MB);
// - a document of about 100 MB opened through the window (progress window,
//   the loop served meanwhile, the document made current and drawn) beside
//   the controller's openDocumentAsync alone (goal: at most 1.15 times), with
//   the longest gap of the event loop during the window's open (goal: 50 ms)
//   and the canvas passes one open draws (goal: one);
// - a style document of 40,000 styles imported through the window beside
//   reading it alone (goal: at most 3 times).
#include "benchratio.h"

#include "m_style.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_error.h"
#include "pf_menu.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavodocwriter.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"
#include "zavodochost_qt.h"
#include "zavoglobals.h"
#include "zavoview.h"
#include "zavownd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 500;
constexpr double kStallGoal = 0.020;  // seconds at 50 MB

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

const std::string& Scratch()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/zavo_lifecycle_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

const std::string& Library()
{
    static const std::string root = [] {
        const std::string path = Scratch() + "/Library";
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = path + "/Folder " + std::to_string(f);
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; i += 2) {
                const std::string base = folder + "/item " + std::to_string((i * 7919) % kFilesPerFolder);
                std::ofstream(base + ".zavo") << "x";
                std::ofstream(base + ".png") << "x";
            }
        }
        return path;
    }();
    return root;
}

void BM_BuildContentMenus(benchmark::State& state)
{
    MainLayer layer(PF_Rect(0, 0, 799, 599));
    const std::string root = Library();
    for (auto _ : state) {
        layer.fContentMenuPaths.clear();
        PF_Menu menu("Library");
        layer.BuildContentMenu(&menu, root.c_str());
        benchmark::DoNotOptimize(menu.CountItems());
    }
}
BENCHMARK(BM_BuildContentMenus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindSort(benchmark::State& state)
{
    const std::string command = "find '" + Library() + "' | sort > /dev/null";
    for (auto _ : state) {
        if (system(command.c_str()) != 0)
            state.SkipWithError("find | sort failed");
    }
}
BENCHMARK(BM_FindSort)->Unit(benchmark::kMillisecond)->UseRealTime();

// A document of about `megabytes` MB of project text, made once per size.
ZavoDoc& Document(int megabytes)
{
    static std::map<int, std::unique_ptr<ZavoDoc>> documents;
    std::unique_ptr<ZavoDoc>& doc = documents[megabytes];
    if (doc)
        return *doc;
    doc = std::make_unique<ZavoDoc>();
    const size_t goal = static_cast<size_t>(megabytes) * 1000 * 1000;
    size_t bytes = 0;
    for (int i = 0; bytes < goal; ++i) {
        ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
        layer->fName = ("Layer " + std::to_string(i)).c_str();
        for (int frame = 1; frame <= 48; frame += 6) {
            layer->fTranslation.SetValue(frame, PF_Vector3(0.01f * frame + i, -0.5f * frame, 0.0f));
            layer->fRotationZ.SetValue(frame, 0.1f * frame);
        }
        doc->AddLayer(layer);
        if (i % 200 == 199) {
            ZavoDocWriter writer(false);
            doc->SaveToWriter(writer, nullptr, false, nullptr, 0);
            bytes = writer.length();
        }
    }
    doc->fDirty = true;
    return *doc;
}

// Only the call on the main thread is timed; the write ends before the next one.
void BM_AutosaveStall(benchmark::State& state)
{
    ZavoDocController controller;
    ZavoDoc& doc = Document(static_cast<int>(state.range(0)));
    const std::string path = Scratch() + "/Autosave_bench.zavo";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        controller.autoSave(&doc, path.c_str(), nullptr);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        while (controller.fAutosaveDocument.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Collected here instead of on the poll timer, which goes with them.
        for (const ZavoDocController::PendingOperation& operation : controller.fPendingOperations)
            ZavoDocControllerHost::Installed().StopTimer(operation.fWindow, operation.fTimerID);
        controller.fPendingOperations.clear();
    }
}
BENCHMARK(BM_AutosaveStall)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The saved document of about 100 MB of project text.
const std::string& LargeDocument()
{
    static const std::string path = [] {
        const std::string file = Scratch() + "/large.zavo";
        if (Document(100).Save(file.c_str(), 1, nullptr, false, nullptr, 0, false, false) != 0)
            std::fprintf(stderr, "could not write %s\n", file.c_str());
        return file;
    }();
    return path;
}

// The longest time between two turns of the event loop while it lives.
class LoopGaps {
public:
    LoopGaps()
    {
        fClock.start();
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            fLongest = std::max(fLongest, fClock.restart());
        });
        fTimer.start(1);
    }
    qint64 Longest() const { return std::max(fLongest, fClock.elapsed()); }

private:
    QElapsedTimer fClock;
    QTimer fTimer;
    qint64 fLongest = 0;
};

qint64 gLongestGap = 0;
int gMostPassesPerOpen = 0;

// Every view of the window's canvas, whatever its layout.
int CanvasPassesDrawn(const ZavoWnd& window)
{
    int passes = 0;
    for (const ZavoView* view : window.fMainLayer->fViews) {
        if (view)
            passes += view->PassesDrawn();
    }
    return passes;
}

void BM_OpenThroughWindow(benchmark::State& state)
{
    const std::string path = LargeDocument();
    ZavoGlobals::DisableAllOpenGL = true;
    auto* window = new ZavoWnd(nullptr, PF_Rect(0, 0, 1279, 799));
    window->Show();
    for (auto _ : state) {
        LoopGaps gaps;
        window->OnFileOpen(path.c_str(), false);
        QCoreApplication::processEvents();
        gLongestGap = std::max(gLongestGap, gaps.Longest());
        state.PauseTiming();
        gMostPassesPerOpen = std::max(gMostPassesPerOpen, CanvasPassesDrawn(*window));
        if (window->DocumentCount() != 1)
            state.SkipWithError("the document did not open");
        window->OnFileClose();
        state.ResumeTiming();
    }
    delete window;
}
// Three runs of three opens each, side by side: the ratio compares their
// medians, which one busy moment of the machine does not move.
BENCHMARK(BM_OpenThroughWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_OpenDocumentAsync(benchmark::State& state)
{
    const PF_Path path(LargeDocument().c_str());
    for (auto _ : state) {
        ZavoDocController::OpenResult result = ZavoDocController::sharedController()->openDocumentAsync(path, false, [] {});
        if (!result.fDoc || result.fDoc->fLoadError)
            state.SkipWithError("the document did not open");
    }
}
BENCHMARK(BM_OpenDocumentAsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

constexpr int kManyStyles = 40000;

// A style document of `kManyStyles` styles, each of its own name.
const std::string& ManyStylesDocument()
{
    static const std::string path = [] {
        const std::string file = Scratch() + "/many.zavostyle";
        ZavoDoc styles;
        for (int i = 0; i < kManyStyles; ++i) {
            auto* style = new M_Style(0);
            style->fName = ("Style " + std::to_string(i)).c_str();
            styles.AddStyle(style);
        }
        if (styles.Save(file.c_str(), 4, "Zavo Style Document", false, nullptr, 1040, false, false) != 0)
            std::fprintf(stderr, "could not write %s\n", file.c_str());
        return file;
    }();
    return path;
}

// Into a new document each time: every style is new to it.
void BM_ImportManyStyles(benchmark::State& state)
{
    const std::string path = ManyStylesDocument();
    ZavoGlobals::DisableAllOpenGL = true;
    auto* window = new ZavoWnd(nullptr, PF_Rect(0, 0, 1279, 799));
    window->Show();
    for (auto _ : state) {
        state.PauseTiming();
        window->OnFileNew();
        state.ResumeTiming();
        window->HandleImportOrviaStyleDocument(path.c_str(), false);
        state.PauseTiming();
        if (window->CurrentDocument()->CountStyles() < kManyStyles)
            state.SkipWithError("the styles did not come in");
        window->CurrentDocument()->fDirty = false;
        window->OnFileClose();
        state.ResumeTiming();
    }
    delete window;
}
BENCHMARK(BM_ImportManyStyles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadManyStyles(benchmark::State& state)
{
    const std::string path = ManyStylesDocument();
    for (auto _ : state) {
        ZavoDoc styles;
        styles.fPathSources = ZavoDocController::sharedController()->fPathResolver;
        PF_Error* error = nullptr;
        (void)styles.Load(path.c_str(), true, false, &error);
        delete error;
        if (styles.CountStyles() < kManyStyles)
            state.SkipWithError("the style document did not read");
    }
}
BENCHMARK(BM_ReadManyStyles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    BenchApp app;
    ZavoDocHost host(app);
    ZavoDocControllerHost::Install(&host);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("library menus of 20,000 files", "BM_BuildContentMenus", "BM_FindSort", 2.0,
                        RatioReporter::Clock::Real);
    reporter.PrintSeconds("autosave stall at 50 MB", "BM_AutosaveStall/50", kStallGoal, RatioReporter::Clock::Real);
    reporter.PrintRatio("opening 100 MB through the window", "BM_OpenThroughWindow",
                        "BM_OpenDocumentAsync", 1.15, RatioReporter::Clock::Real);
    reporter.PrintRatio("importing 40,000 styles through the window", "BM_ImportManyStyles", "BM_ReadManyStyles",
                        3.0, RatioReporter::Clock::Real);
    constexpr const char* kGapLabel = "longest gap of the event loop during the window's open";
    constexpr const char* kPassesLabel = "canvas passes drawn by one open through the window";
    if (reporter.Seconds("BM_OpenThroughWindow", RatioReporter::Clock::Real) < 0.0) {
        ReportGoalNotMeasured(kGapLabel, "BM_OpenThroughWindow did not run");
        ReportGoalNotMeasured(kPassesLabel, "BM_OpenThroughWindow did not run");
    } else {
        ReportGoal(kGapLabel, static_cast<double>(gLongestGap), GoalSense::AtMost, 50.0, " ms");
        if (gMostPassesPerOpen == 0)
            ReportGoalNotMeasured(kPassesLabel, "no canvas pass was drawn");
        else
            ReportGoal(kPassesLabel, gMostPassesPerOpen, GoalSense::AtMost, 1.0);
    }
    ZavoDocControllerHost::Install(nullptr);
    benchmark::Shutdown();
    fs::remove_all(Scratch());
    return 0;
}
