// The Window menu on the offscreen platform: Toggle Secondary Windows hiding
// and bringing back eight floating panels beside hiding and showing eight
// QWidget tool windows (goal at most 2 times, and under 100 ms a round) and
// beside eight tool windows closed and made anew, as the toggle does, and
// the library panel's window built from a "LibraryState.json" of 1,000
// expanded folders beside Qt's JSON reader and a sort of the same list (goal
// under 200 ms).
#include "benchinterfacefonts.h"
#include "benchratio.h"

#include "librarypanelstate.h"
#include "pf_app.h"
#include "pf_dockingview.h"
#include "pf_message.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavownd.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPanels = 8;
constexpr int kDisclosed = 1000;

// A floating panel that does nothing but be one.
template <class Interface>
class BenchPanel : public PF_DockingView, public Interface {
public:
    BenchPanel(ZavoWnd* owner, const char* name)
        : PF_DockingView(name, PF_Rect(40, 40, 239, 239), true, 6, owner, name)
    {
    }
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    void Close() override { Discard(); }
    PF_View* View() override { return this; }
};

class BenchLayers : public BenchPanel<ZavoLayersPanel> {
public:
    using BenchPanel::BenchPanel;
    bool IsLayerCompsOpen() const override { return false; }
    PF_String FilterText() const override { return ""; }
    void SetFilterText(const char*) override {}
    bool FilterToggle() const override { return false; }
    void SetFilterToggle(bool) override {}
    PF_String ActiveColumn() override { return "Name"; }
    void SetActiveColumn(const char*) override {}
};

class BenchLibrary : public BenchPanel<ZavoLibraryPanel> {
public:
    using BenchPanel::BenchPanel;
    void DocumentAdded(ZavoDoc*, double) override {}
    void DocumentRemoved(ZavoDoc*) override {}
};

class BenchSwitch : public BenchPanel<ZavoSwitchPanel> {
public:
    using BenchPanel::BenchPanel;
    void UpdateLayer(ZavoDoc*) override {}
    void UpdatePreviewFromTimeline(ZavoDoc*) override {}
};

// These factories have to be in the window's fParts before a command opens a panel;
// OpenFloatingPanels sets them ahead of its first Send.
ZavoWndParts BenchParts()
{
    ZavoWndParts parts;
    parts.layers = [](ZavoWnd* owner, ZavoDoc*) { return new BenchLayers(owner, "LayerWnd"); };
    parts.style = [](ZavoWnd* owner, ZavoDoc*) { return new BenchPanel<ZavoPanel>(owner, "StyleWnd"); };
    parts.actions = [](ZavoWnd* owner, ZavoDoc*) { return new BenchPanel<ZavoPanel>(owner, "ActionWnd"); };
    parts.library = [](ZavoWnd* owner, ZavoDoc*, const LibraryPanelSetup&) {
        return new BenchLibrary(owner, "LibraryDockingView");
    };
    // This factory floats its panel before handing it over; the others return theirs as
    // constructed.
    parts.audioRecording = [](ZavoWnd* owner, PF_Point) {
        auto* window = new BenchPanel<ZavoPanel>(owner, "AudioRecordingWnd");
        window->Float();
        return window;
    };
    parts.switchSelection = [](ZavoWnd* owner, ZavoDoc*) { return new BenchSwitch(owner, "SwitchWindow"); };
    return parts;
}

std::unique_ptr<PF_App> gApp;
std::unique_ptr<BenchInterfaceFonts> gFonts;
ZavoWnd* gWindow = nullptr;

// Outside a running event loop closed windows wait for the deferred
// deletions, which a running program's loop carries out at once.
void Settle()
{
    QApplication::processEvents();
    // Comes second so that deletions requested while the events above were handled are carried out
    // too. The null receiver stands for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// HandleMessage is called directly, so the message can live on the stack. gWindow must already be
// set.
void Send(int what)
{
    PF_Message message(what);
    gWindow->HandleMessage(&message);
}

// Every panel of the toggle floating: the docking ones stored as floating.
void OpenFloatingPanels()
{
    // Stored before the window is constructed and before any panel opens, so that the value is
    // there whenever it is read.
    for (const char* key : {"ToolWnd_Docked", "LayerWnd_Docked", "TimelineWnd_Docked", "StyleWnd_Docked",
                            "ActionWnd_Docked"})
        gApp->fPrefs.Set(key, false);
    gWindow = new ZavoWnd(nullptr, PF_Rect(0, 0, 1279, 799));
    gWindow->fParts = BenchParts();
    gWindow->Show();
    // Eight commands, as many as kPanels: the reference benchmarks open that number of tool
    // windows, and the ratio means little if the two counts drift apart.
    for (int command : {3685, 3684, 3686, 3687, 3692, 3675, 3676, 3688})
        Send(command);
}

void BM_ToggleSecondaryWindows(benchmark::State& state)
{
    // The library may call this function several times while it looks for an iteration count; the
    // panels are opened on the first call alone.
    if (!gWindow)
        OpenFloatingPanels();
    for (auto _ : state) {
        // Two toggles make one round, hiding and bringing back, so each iteration starts from the
        // state the last one started from.
        Send(MainCommand::kWindowToggleSecondaryWindows);
        Settle();
        Send(MainCommand::kWindowToggleSecondaryWindows);
        Settle();
    }
}
BENCHMARK(BM_ToggleSecondaryWindows)->Unit(benchmark::kMillisecond);

void BM_QWidgetToolWindowsHideAndShow(benchmark::State& state)
{
    QWidget owner;
    owner.resize(1280, 800);
    owner.show();
    // Declared after the owner and so destroyed first. Each tool window then leaves its parent
    // before the parent goes, and is not deleted a second time by it.
    std::vector<std::unique_ptr<QWidget>> tools;
    for (int i = 0; i < kPanels; ++i) {
        tools.push_back(std::make_unique<QWidget>(&owner, Qt::Tool));
        tools.back()->setGeometry(40 + 10 * i, 40, 200, 200);
        tools.back()->show();
    }
    // The first showing of the windows is finished here, outside the timed loop.
    Settle();
    for (auto _ : state) {
        for (auto& tool : tools)
            tool->hide();
        Settle();
        for (auto& tool : tools)
            tool->show();
        Settle();
    }
}
BENCHMARK(BM_QWidgetToolWindowsHideAndShow)->Unit(benchmark::kMillisecond);

// The toggle closes its windows and makes them anew; so does this reference.
void BM_QWidgetToolWindowsCloseAndRemake(benchmark::State& state)
{
    QWidget owner;
    owner.resize(1280, 800);
    owner.show();
    Settle();
    for (auto _ : state) {
        // Lives inside the loop, so making the windows is timed as well as closing them.
        std::vector<std::unique_ptr<QWidget>> tools;
        for (int i = 0; i < kPanels; ++i) {
            tools.push_back(std::make_unique<QWidget>(&owner, Qt::Tool));
            tools.back()->setGeometry(40 + 10 * i, 40, 200, 200);
            tools.back()->show();
        }
        Settle();
        // Deletes the windows at once, without a deferred deletion; the Settle after it handles
        // the events this leaves behind.
        tools.clear();
        Settle();
    }
}
BENCHMARK(BM_QWidgetToolWindowsCloseAndRemake)->Unit(benchmark::kMillisecond);

std::string StateFile()
{
    // Written on the first call and reused after that. The stream is closed when the lambda
    // returns, so the file is complete before a caller gets its path.
    static const std::string path = [] {
        // A writable array, because mkdtemp puts the folder's real name in place of the X's.
        char folder[] = "/tmp/zavo_windowmenu_bench_XXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "/tmp";
        const std::string file = made + "/LibraryState.json";
        std::ofstream out(file);
        out << "{\"DisclosedPaths\": [";
        // The numbers run down from 1000 to 1, so the list does not arrive in order and the sort
        // has work to do.
        for (int i = 0; i < kDisclosed; ++i)
            out << (i ? ", " : "") << "\"/home/user/Zavo Content/Library/Folder " << (kDisclosed - i) << "/Sub\"";
        out << "]}";
        return file;
    }();
    return path;
}

// The state read, then the panel made and floated in its window and closed.
void BM_LibraryPanelBuiltFromItsState(benchmark::State& state)
{
    // Made before the loop, which keeps the writing of the state file out of the time.
    const PF_Path file(StateFile().c_str());
    for (auto _ : state) {
        const LibraryPanelSetup setup = LibraryPanelState::Read(file, &gApp->fPrefs);
        auto* panel = new BenchLibrary(nullptr, "LibraryDockingView");
        panel->Float();
        Settle();
        // The panel is not touched after this call; the Settle that follows carries out any
        // deferred deletion within the same iteration.
        panel->Discard();
        Settle();
        benchmark::DoNotOptimize(setup.disclosedPaths.size());
    }
}
BENCHMARK(BM_LibraryPanelBuiltFromItsState)->Unit(benchmark::kMillisecond);

void BM_QJsonReadAndSort(benchmark::State& state)
{
    const QString file = QString::fromStdString(StateFile());
    for (auto _ : state) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QJsonArray array = QJsonDocument::fromJson(in.readAll()).object().value("DisclosedPaths").toArray();
        std::vector<std::string> paths;
        for (const QJsonValue& value : array)
            paths.push_back(value.toString().toStdString());
        std::sort(paths.begin(), paths.end());
        // std::unique drops only equal neighbours, so it needs the sort before it. The 1,000 paths
        // here all differ and none is dropped.
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        auto window = std::make_unique<QWidget>(nullptr, Qt::Tool);
        window->resize(400, 480);
        window->show();
        Settle();
        window.reset();
        Settle();
        benchmark::DoNotOptimize(paths.size());
    }
}
BENCHMARK(BM_QJsonReadAndSort)->Unit(benchmark::kMillisecond);

// Takes its goal in milliseconds and passes on seconds: 100.0 becomes 0.1.
void PrintBudget(const RatioReporter& reporter, const char* label, const char* name, double goalMs)
{
    reporter.PrintSeconds(label, name, goalMs / 1000.0, RatioReporter::Clock::Real);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // Made after the QApplication and before the benchmarks, which reach the preferences through
    // gApp.
    gApp = std::make_unique<PF_App>("Zavo", nullptr, false);
    gFonts = std::make_unique<BenchInterfaceFonts>();
    ZavoGlobals::DisableAllOpenGL = true;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("toggle secondary windows, 8 floating panels", "BM_ToggleSecondaryWindows",
                        "BM_QWidgetToolWindowsHideAndShow", 2.0, RatioReporter::Clock::Real);
    // Has 0.0 in the place of a limit: the goal of 2 times belongs to the hide-and-show reference
    // above.
    reporter.PrintRatio("toggle secondary windows beside tool windows closed and made anew",
                        "BM_ToggleSecondaryWindows", "BM_QWidgetToolWindowsCloseAndRemake", 0.0,
                        RatioReporter::Clock::Real);
    reporter.PrintRatio("library panel from 1,000 expanded folders", "BM_LibraryPanelBuiltFromItsState",
                        "BM_QJsonReadAndSort", 0.0, RatioReporter::Clock::Real);
    PrintBudget(reporter, "toggle secondary windows, hide and restore", "BM_ToggleSecondaryWindows", 100.0);
    PrintBudget(reporter, "library panel window built", "BM_LibraryPanelBuiltFromItsState", 200.0);
    std::fflush(stdout);
    // The window goes first, then the fonts and the app, all while the QApplication still exists.
    // Left to the end of the program, the two global pointers would outlive it. If the toggle
    // benchmark was filtered out, gWindow is null and the delete does nothing.
    delete gWindow;
    gFonts.reset();
    gApp.reset();
    benchmark::Shutdown();
    return 0;
}
