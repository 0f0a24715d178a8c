// The batch export window, on the offscreen platform: a 5,000-item export
// profile written and read again beside python3's json loading the same file
// and writing the same bytes; and the options panel shown for another row
// and the window laid out again, against a frame's 16 ms.
#include "benchinterfacefonts.h"
#include "benchprocess.h"
#include "benchratio.h"

#include "batchexportprofile.h"
#include "batchexporttextlist.h"
#include "batchexportwnd.h"
#include "pf_app.h"
#include "pf_stringlist.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kItems = 5000;

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

// Any listed file loads as a 240-frame document with three layer comps.
class ListedDocuments : public ZavoRenderDocument {
public:
    ListedDocuments() { Install(this); }
    ~ListedDocuments() override { Install(nullptr); }
    LoadResult Load(ZavoDoc* doc, const char* path) override
    {
        doc->SetPath(path);
        return kLoaded;
    }
    int StartFrame(const ZavoDoc*) override { return 1; }
    int EndFrame(const ZavoDoc*) override { return 240; }
    int CountLayerComps(const ZavoDoc*) override { return 3; }
    PF_String LayerCompName(const ZavoDoc*, int index) override { return PF_String::StringWithFormat("Comp %d", index); }
};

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
        if (!profile.Write())
            state.SkipWithError("the profile could not be written");
        BatchExportProfile read;
        read.fPath = profile.fPath;
        if (!read.Read() || read.fItems.size() != kItems)
            state.SkipWithError("the profile could not be read");
    }
}
BENCHMARK(BM_BatchProfileWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PythonProfileLoadAndWrite(benchmark::State& state)
{
    if (!MakeProfile().Write())
        state.SkipWithError("the profile could not be written");
    const std::string copy = BenchScratchFile("batchexport_bench", "python-copy.zavoexport");
    for (auto _ : state) {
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
    BenchInterfaceFonts fonts;
    ListedDocuments documents;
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
        QApplication::processEvents();
        row = 1 - row;
    }
    window->CloseWhenIdle();
    QApplication::processEvents();
}
BENCHMARK(BM_OptionsPanelRelayout)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ZavoGlobals::AssignFreshValues();
    auto app = std::make_unique<BenchApp>();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("5,000-item profile written and read / python3 json load and write", "BM_BatchProfileWriteAndRead",
                        "BM_PythonProfileLoadAndWrite", 1.0, RatioReporter::Clock::Real);
    const double relayout = reporter.Seconds("BM_OptionsPanelRelayout", RatioReporter::Clock::Real);
    if (relayout > 0)
        std::printf("options panel for another row, laid out: %.2f ms (goal under 16 ms)%s\n", relayout * 1000.0,
                    relayout < 0.016 ? "" : "  <- over the goal");
    std::fflush(stdout);
    benchmark::Shutdown();
    app.reset();
    return 0;
}
