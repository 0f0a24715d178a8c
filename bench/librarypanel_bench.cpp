// The library panel: opening a folder of 2,000 entries up to its painted rows
// beside a QTreeView over a QFileSystemModel of the same folder; a change of
// the row thumbnail size over 500 rows (goal: under 16 ms); and showing a
// 500-row page (the work a page of search results takes once the index has
// answered: the rows reloaded, the selection kept, the table painted; goal:
// under 100 ms); and scrolling a folder of 20,000 entries beside the same
// over 2,000 (a painted page costs the same whatever the folder holds).
#include "benchprocess.h"
#include "benchratio.h"
#include "kqsqlitedatabaseupdatethread.h"
#include "librarycontentview.h"
#include "librarydockingview.h"
#include "pf_app.h"
#include "pf_crossthreadmessages.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_table.h"
#include "pf_wnd.h"
#include "zavosqlitedatabaseagent.h"
#include "zavowndparts.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QImage>
#include <QPainter>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Creates the three folders of one-byte files once per process and leaves existing files alone, so
// later runs skip writing 22,500 of them. Surplus files are not removed: after lowering a count
// the scratch folder has to be deleted, or BM_OpenFolderOf2000, for one, finds too many rows.
std::string Root()
{
    static const std::string root = [] {
        const std::string folder = fs::path(BenchScratchFile("librarypanel_bench", "x")).parent_path().string();
        for (const auto& [name, count] : {std::pair<const char*, int> {"Big", 2000}, {"Page", 500}, {"Huge", 20000}}) {
            const std::string path = folder + "/Library/" + name;
            fs::create_directories(path);
            for (int i = 0; i < count; ++i) {
                const std::string file = path + "/walk " + std::to_string(i) + ".zavo";
                if (!fs::exists(file))
                    std::ofstream(file) << "x";
            }
        }
        fs::create_directories(folder + "/prefs");
        return folder;
    }();
    return root;
}

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
    // Points the application at the scratch library, so that the panel shows the folders made
    // above.
    PF_Path UserSupportFilesFolder(const char*) override { return PF_Path((Root() + "/Library").c_str()); }
};

struct PanelScene {
    PF_Wnd window;
    PF_Layer* holder = new PF_Layer;  // owned by the window
    LibraryDockingView* panel = nullptr;

    PanelScene()
    {
        holder->SetShape(400, 800);
        window.AddLayer(holder);
        panel = new LibraryDockingView(&window, nullptr, LibraryPanelSetup {});
        panel->SetShape(400, 800);
        holder->AddChild(panel);
        WaitForListings();
    }
    ~PanelScene() { Close(); }
    // May be called twice: main closes the shared panel early, and the destructor of the static
    // scene calls this again at exit, when the null pointer turns it into a no-op.
    void Close()
    {
        if (!panel)
            return;
        holder->RemoveChild(panel);
        delete panel;
        panel = nullptr;
    }
    LibraryContentView& View() { return *panel->ContentView(); }
    // Searches the entries below the model's roots, so a path can be found once the folder that
    // contains it has been listed.
    LibraryItem* Entry(const std::string& path)
    {
        return LibraryContentModel::LibraryItemWithPath(PF_Path(path.c_str()), &View().Model().Roots());
    }
    void WaitForListings()
    {
        // Runs at least once, so messages already waiting are delivered before the count is looked
        // at. Qt's events and the cross-thread messages are separate queues and both need emptying
        // here, since no application loop runs. The short sleep leaves the processor to the
        // scanning thread.
        do {
            QCoreApplication::processEvents();
            PF_CrossThreadMessages::Deliver();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } while (View().Model().WaitingFolderCount() > 0);
        // Picks up messages that arrived after the last delivery in the loop.
        PF_CrossThreadMessages::Deliver();
    }
    // Enters the folder, listed afresh, and paints its rows.
    void Open(const std::string& name)
    {
        // The parent goes first, because the lookup below needs its entries to be listed.
        View().EnterFolder(Entry(Root() + "/Library"));
        WaitForListings();
        LibraryItem* folder = Entry(Root() + "/Library/" + name);
        // Drops the listing kept from an earlier visit. Without this the second round of a
        // benchmark would show the old entries and leave out the reading of the folder.
        folder->SetChildList(nullptr);
        View().EnterFolder(folder);
        WaitForListings();
        View().Table()->InitBackground();
    }
};

PanelScene& ThePanel()
{
    static PanelScene scene;
    return scene;
}

void BM_OpenFolderOf2000(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    for (auto _ : state) {
        scene.Open("Big");
        // Guards the measurement: a listing that came back short would otherwise look like a fast
        // one.
        if (scene.View().Table()->CountRows() != 2000)
            state.SkipWithError("the folder was not listed whole");
    }
}
BENCHMARK(BM_OpenFolderOf2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty pages down the folder, each painted.
void BM_ScrollFolder(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    scene.Open(state.range(0) == 2000 ? "Big" : "Huge");
    PF_Table* table = scene.View().Table();
    for (auto _ : state) {
        for (int page = 1; page <= 20; ++page) {
            // Moves 50 rows at a time and ends at row 1,000, which both folder sizes reach, so the
            // two runs do the same steps.
            table->_ScrollRowIntoView(page * 50, true);
            table->InitBackground();
        }
        // Back to the top without painting, so that each round starts from the same place.
        table->_ScrollRowIntoView(0, false);
    }
}
BENCHMARK(BM_ScrollFolder)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh model each time, so that the reference lists the folder too.
void BM_QFileSystemModelFolderOf2000(benchmark::State& state)
{
    const QString folder = QString::fromStdString(Root() + "/Library/Big");
    QImage image(400, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QFileSystemModel model;
        bool loaded = false;
        // Connected before setRootPath() starts the listing, so the signal cannot be missed. The
        // model reads the folder on a thread of its own and reports through the event loop, which
        // is why the wait below keeps processing events.
        QObject::connect(&model, &QFileSystemModel::directoryLoaded, [&](const QString&) { loaded = true; });
        QTreeView view;
        view.setModel(&model);
        view.setRootIndex(model.setRootPath(folder));
        view.resize(400, 800);
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QPainter painter(&image);
        view.render(&painter);
    }
}
BENCHMARK(BM_QFileSystemModelFolderOf2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailSizeOver500Rows(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    scene.Open("Page");
    bool large = false;
    for (auto _ : state) {
        // Switches between 32 and 64, starting with 32, so from the second round on each call is a
        // real change of size.
        scene.View().SetThumbnailSize(large ? 64 : 32);
        scene.View().Table()->InitBackground();
        large = !large;
    }
}
BENCHMARK(BM_ThumbnailSizeOver500Rows)->Unit(benchmark::kMillisecond);

void BM_PageOf500Rows(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    scene.Open("Page");
    // The current selection is handed back in for the reload to restore. The folder was listed by
    // Open() beforehand, so no disk scan falls into the time.
    for (auto _ : state)
        scene.View().ReloadLibraryTable(scene.View().SelectedPaths());
}
BENCHMARK(BM_PageOf500Rows)->Unit(benchmark::kMillisecond);

// The goal is given in seconds, so 0.016 stands for the 16 ms of a thumbnail change.
void PrintGoal(const RatioReporter& reporter, const char* label, const char* name, double goalSeconds)
{
    reporter.PrintSeconds(label, name, goalSeconds);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    BenchApp app;
    // Set before any benchmark builds the panel through ThePanel(), so that the index goes to the
    // scratch folder. Calling Root() here also creates the folders.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(Root() + "/prefs");
    if (!PF_Font::InitFreeType())
        return 1;
    std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
    PF_App::gRegularFont = PF_App::gItalicFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = regular.get();
    PF_App::gBoldFont = bold.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("folder of 2,000 to painted rows / QFileSystemModel and QTreeView",
                        "BM_OpenFolderOf2000", "BM_QFileSystemModelFolderOf2000", 1.5,
                        RatioReporter::Clock::Real);
    PrintGoal(reporter, "thumbnail size change over 500 rows", "BM_ThumbnailSizeOver500Rows", 0.016);
    PrintGoal(reporter, "500-row page to painted rows", "BM_PageOf500Rows", 0.100);
    // The library appends the argument to a benchmark's name, so these two must match the Arg()
    // values of BM_ScrollFolder.
    reporter.PrintRatio("twenty painted pages down a folder of 20,000 / of 2,000", "BM_ScrollFolder/20000",
                        "BM_ScrollFolder/2000", 1.5, RatioReporter::Clock::Real);
    // The scene is static and would otherwise be torn down after main, when the application object
    // and the fonts no longer exist. The indexing threads are then waited for, so that none is
    // still at work when main returns.
    ThePanel().Close();  // before the application goes
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    benchmark::Shutdown();
    return 0;
}
