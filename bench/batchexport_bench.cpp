// The batch export window, on the offscreen platform: eight 240-frame 640 x
// 360 documents rendered to MP4 movies in one batch beside "zavo -r" run on
// the same eight in turn (goal: at least 0.9 times its frames per second); a
// 5,000-item export profile written and read again beside python3's json
// loading the same file and writing the same bytes; the options panel shown
// for another row and the window laid out again, against 16 ms; a 5,000-item
// profile opened in the window and a document of 5,000 layer comps split
// there, each against half a second.
#include "benchinterfacefonts.h"
#include "benchprocess.h"
#include "benchratio.h"

#include "batchexportprofile.h"
#include "batchexporttextlist.h"
#include "batchexportwnd.h"
#include "batchitemrecord.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "pf_message.h"
#include "pf_app.h"
#include "pf_stringlist.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <memory>
#include <string>

namespace {

// Also the number of layer comps in the split benchmark. The Python check and the labels in main
// write 5,000 out, so they must change with it.
constexpr int kItems = 5000;
constexpr int kDocuments = 8;
// Sets the saved documents' end frame, the command line's -end and the frame count behind both fps
// figures. ListedDocuments::EndFrame returns a 240 of its own.
constexpr int kFrames = 240;

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

// Any listed file loads as a 240-frame document with three layer comps.
class ListedDocuments : public ZavoRenderDocument {
public:
    // Installs itself for as long as it lives, so it is declared before files are dropped on a
    // window. The destructor installs null and not an earlier object, so two of them should not
    // overlap.
    ListedDocuments() { Install(this); }
    ~ListedDocuments() override { Install(nullptr); }
    LoadResult Load(ZavoDoc* doc, const char* path) override
    {
        // Only the path is kept and the file is not opened. The files the benchmarks write for it
        // therefore need no real document inside, and the timings hold the window's work and not
        // parsing.
        doc->SetPath(path);
        return kLoaded;
    }
    int StartFrame(const ZavoDoc*) override { return 1; }
    int EndFrame(const ZavoDoc*) override { return 240; }
    int CountLayerComps(const ZavoDoc*) override { return fComps; }
    PF_String LayerCompName(const ZavoDoc*, int index) override { return PF_String::StringWithFormat("Comp %d", index); }

    // Can be changed after construction, but should be set before a window takes a document.
    int fComps = 3;
};

// Eight 640 x 360 documents of 240 frames, saved once.
std::vector<std::string> Documents()
{
    std::vector<std::string> paths;
    for (int i = 0; i < kDocuments; ++i) {
        // A clip that already exists is used again as it is, so a change to the settings below
        // shows only once the old file is deleted.
        paths.push_back(BenchScratchFile("batchexport_bench", "clip" + std::to_string(i) + ".zavoproj"));
        if (std::filesystem::exists(paths.back()))
            continue;
        ZavoDoc doc;
        doc.fWidth = 640;
        doc.fHeight = 360;
        doc.SetStartFrame(1);
        doc.SetEndFrame(kFrames);
        auto* layer = new MeshLayer();
        layer->SetDoc(&doc);
        doc.Root()->AddLayer(layer, true);
        layer->SetName("Layer 1");
        PF_String error;
        (void)ZavoRenderDocument::Get().Save(&doc, paths.back().c_str(), 3, ZavoDoc::kJSONVersion, false, &error);
    }
    return paths;
}

void BM_BatchOfEight(benchmark::State& state)
{
    // Fetched ahead of the loop, so saving the clips is not timed. BM_CommandLineEight gets the
    // same files from the same call.
    const std::vector<std::string> documents = Documents();
    const std::string folder = BenchScratchFile("batchexport_bench", "batch-out");
    for (auto _ : state) {
        // Clears the movies of an earlier batch, so each one starts with an empty folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // From here the steps are those of a user: show the window, drop the files, choose the
        // folder and format, start. All of them are timed along with the render.
        auto* window = new BatchExportWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
        window->Show();
        PF_StringList paths;
        for (const std::string& document : documents)
            paths.Add(document.c_str());
        window->OnFileDrop(paths, PF_Point(0, 0), 0);
        PF_Message output(BatchExportWnd::kDestination);
        output.Set("path", folder.c_str());
        window->HandleMessage(&output);
        // The format is set in each item and in the window's own options as well, so that both
        // hold the same one when the render starts.
        for (int i = 0; i < window->ItemCount(); ++i)
            window->ItemAt(i)->fOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
        window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
        window->DocList()->SetSelItem(-1, false, true);
        PF_Message start(BatchExportWnd::kStart);
        window->HandleMessage(&start);
        // The main thread has to keep handling events while the batch runs. Each call handles what
        // is pending for at most 5 ms and does not wait for more, so the end is noticed quickly.
        // Both the running flag and the state must have settled.
        while (window->RenderRunning() || window->RenderState() != BatchExportWnd::kIdle)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Success is an empty list with no failures: a document still listed was not rendered.
        if (window->ItemCount() != 0 || !window->LastFailures().empty())
            state.SkipWithError("the batch did not render every document");
        window->CloseWhenIdle();
        QApplication::processEvents();
    }
    // One iteration counts 8 * 240 = 1,920 frames, and kIsRate divides them by the elapsed time,
    // so a batch of 20 seconds gives 96 frames per second.
    state.counters["fps"] = benchmark::Counter(double(kDocuments * kFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchOfEight)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_CommandLineEight(benchmark::State& state)
{
    const std::vector<std::string> documents = Documents();
    const std::string movie = BenchScratchFile("batchexport_bench", "command-line.mp4");
    for (auto _ : state) {
        for (const std::string& document : documents) {
            // All the documents are rendered to the same path, so the movie before is deleted
            // first.
            std::remove(movie.c_str());
            // env -u takes both display variables away, so the program cannot find a desktop
            // session through them. Each document gets a process of its own, so the start of the
            // program is paid for eight times.
            if (!RunProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", ZAVO_PROGRAM, "-r", document, "-f", "mp4",
                             "-options", "MP4 (MPEG4-AAC)", "-start", "1", "-end", std::to_string(kFrames), "-o",
                             movie}))
                state.SkipWithError("the program failed");
        }
    }
    state.counters["fps"] = benchmark::Counter(double(kDocuments * kFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommandLineEight)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

std::string ProfilePath()
{
    return BenchScratchFile("batchexport_bench", "five-thousand.zavoexport");
}

BatchExportProfile MakeProfile()
{
    BatchExportProfile profile;
    profile.fPath = PF_Path(ProfilePath().c_str());
    profile.fExportDir = PF_Path("/renders/out");
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<ItemRenderOptions>();
        item->fDocPath = PF_Path(("/projects/scene " + std::to_string(i) + ".zavo").c_str());
        // Varies the entries in a fixed pattern: item 250 starts at frame 50, and items 0, 3, 6
        // and so on ask for all layer comps.
        item->fConfig.startFrame = i % 100;
        item->fConfig.endFrame = 240;
        item->fConfig.exportLayerCompIndex = i % 3 == 0 ? RenderOptionsConfig::kAllLayerComps : -1;
        profile.fItems.push_back(std::move(item));
    }
    return profile;
}

void BM_BatchProfileWriteAndRead(benchmark::State& state)
{
    const BatchExportProfile profile = MakeProfile();
    for (auto _ : state) {
        // SkipWithError marks the run as failed and ends the loop at its next test, but it does
        // not return: the rest of this round still runs.
        if (!profile.Write())
            state.SkipWithError("the profile could not be written");
        // A fresh profile for each round, so that items read earlier cannot add to the count
        // checked below.
        BatchExportProfile read;
        read.fPath = profile.fPath;
        if (!read.Read() || read.fItems.size() != kItems)
            state.SkipWithError("the profile could not be read");
    }
}
BENCHMARK(BM_BatchProfileWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PythonProfileLoadAndWrite(benchmark::State& state)
{
    // Writes the profile itself, so this benchmark also works when a filter runs it alone.
    if (!MakeProfile().Write())
        state.SkipWithError("the profile could not be written");
    const std::string copy = BenchScratchFile("batchexport_bench", "python-copy.zavoexport");
    for (auto _ : state) {
        // The start of the interpreter is part of each round. The 5000 in the assert has to follow
        // kItems, or the script fails.
        if (!RunProgram({"python3", "-c",
                         "import json, sys\nt = open(sys.argv[1], 'rb').read()\nd = json.loads(t)\n"
                         "assert len(d['Items']) == 5000\nopen(sys.argv[2], 'wb').write(t)",
                         ProfilePath(), copy}))
            state.SkipWithError("python3 failed");
    }
}
BENCHMARK(BM_PythonProfileLoadAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two listed documents; each step selects the other one and lays the window out.
void BM_OptionsPanelRelayout(benchmark::State& state)
{
    // Comes before the window, whose controls are sized with these fonts, and outlives it, because
    // PF_App holds only bare pointers to them.
    BenchInterfaceFonts fonts;
    ListedDocuments documents;
    // The temporary stream closes at the end of the statement, so each file is complete on disk
    // before it is dropped on the window.
    for (const char* name : {"first.zavo", "second.zavo"})
        std::ofstream(BenchScratchFile("batchexport_bench", name)) << "document";
    auto* window = new BatchExportWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
    window->Show();
    PF_StringList paths;
    paths.Add(BenchScratchFile("batchexport_bench", "first.zavo").c_str());
    paths.Add(BenchScratchFile("batchexport_bench", "second.zavo").c_str());
    window->OnFileDrop(paths, PF_Point(0, 0), 0);
    int row = 0;
    for (auto _ : state) {
        window->DocList()->SetSelItem(row, false, true);
        window->UpdateRenderOptions(false);
        window->UpdateLayerCompsMenu();
        window->RelayoutWindow();
        // Handles the events that the calls above have queued, so that the work they put off is
        // timed too.
        QApplication::processEvents();
        // Alternates 1, 0, 1, so each round selects the row that was not shown and the panel has a
        // real change to make.
        row = 1 - row;
    }
    window->CloseWhenIdle();
    QApplication::processEvents();
}
BENCHMARK(BM_OptionsPanelRelayout)->Unit(benchmark::kMillisecond)->UseRealTime();


// A 5,000-item profile of one document opened in a fresh window: reading the
// documents behind the progress dialog and listing them on the main thread.
void BM_ProfileOpenedInWindow(benchmark::State& state)
{
    BenchInterfaceFonts fonts;
    ListedDocuments documents;
    const std::string document = BenchScratchFile("batchexport_bench", "first.zavo");
    std::ofstream(document) << "document";
    BatchExportProfile profile;
    profile.fPath = PF_Path(BenchScratchFile("batchexport_bench", "listed.zavoexport").c_str());
    // The items all name one document, so the window has 5,000 rows to list while a single small
    // file lies on disk.
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<ItemRenderOptions>();
        item->fDocPath = PF_Path(document.c_str());
        item->fConfig.exportLayerCompIndex = i % 3 == 0 ? RenderOptionsConfig::kAllLayerComps : -1;
        profile.fItems.push_back(std::move(item));
    }
    if (!profile.Write())
        state.SkipWithError("the profile could not be written");
    for (auto _ : state) {
        auto* window = new BatchExportWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
        window->Show();
        window->AddExportProfile(profile.fPath);
        // No events are handled before this check, so AddExportProfile must have listed everything
        // by the time it returns.
        if (window->ItemCount() != kItems)
            state.SkipWithError("the profile's documents were not listed");
        // Closing the window is left out of the time; creating and showing it are included.
        state.PauseTiming();
        window->CloseWhenIdle();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProfileOpenedInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// A listed document of 5,000 layer comps split into one row for each comp.
void BM_SplitIntoManyComps(benchmark::State& state)
{
    BenchInterfaceFonts fonts;
    ListedDocuments documents;
    // Set before the drop, so the window finds 5,000 comps from the start.
    documents.fComps = kItems;
    const std::string document = BenchScratchFile("batchexport_bench", "first.zavo");
    std::ofstream(document) << "document";
    for (auto _ : state) {
        // A split changes the list, so each round prepares a new window with one unsplit row. Only
        // the handling of the split message is timed.
        state.PauseTiming();
        auto* window = new BatchExportWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
        window->Show();
        PF_StringList paths;
        paths.Add(document.c_str());
        window->OnFileDrop(paths, PF_Point(0, 0), 0);
        window->DocList()->SetSelItem(0, false, true);
        PF_Message split(BatchExportWnd::kSplitByLayerComp);
        state.ResumeTiming();
        window->HandleMessage(&split);
        state.PauseTiming();
        // The window's items and the rows of its list are counted separately: both must go from 1
        // to 5,000, so a split that updated only one of them is noticed.
        if (window->ItemCount() != kItems || window->DocList()->CountItems() != kItems)
            state.SkipWithError("the document was not split into a row for each comp");
        window->CloseWhenIdle();
        QApplication::processEvents();
        // The clock must be running again when the round ends, since the library stops it itself
        // after the last one.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplitIntoManyComps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when QApplication is constructed, so it has to be set first. The 1
    // replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ZavoGlobals::AssignFreshValues();
    auto app = std::make_unique<BenchApp>();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the benchmark functions exactly. Real time is compared because the
    // command line renders in child processes. At the limit of 0.9 the batch may take 1 / 0.9, or
    // about 1.11 times as long.
    reporter.PrintSpeedUp("eight documents, batch frames per second / \"zavo -r\" in turn", "BM_BatchOfEight",
                          "BM_CommandLineEight", 0.9, RatioReporter::Clock::Real);
    reporter.PrintRatio("5,000-item profile written and read / python3 json load and write", "BM_BatchProfileWriteAndRead",
                        "BM_PythonProfileLoadAndWrite", 1.0, RatioReporter::Clock::Real);
    // The limits here are in seconds: 0.016 is 16 ms, about one frame at 60 a second.
    reporter.PrintSeconds("options panel for another row, laid out", "BM_OptionsPanelRelayout", 0.016,
                          RatioReporter::Clock::Real);
    reporter.PrintSeconds("5,000-item profile opened in the window", "BM_ProfileOpenedInWindow", 0.5,
                          RatioReporter::Clock::Real);
    reporter.PrintSeconds("document of 5,000 layer comps split in the window", "BM_SplitIntoManyComps", 0.5,
                          RatioReporter::Clock::Real);
    std::fflush(stdout);
    benchmark::Shutdown();
    // Released by hand, so that it is gone while QApplication still exists.
    app.reset();
    return 0;
}
