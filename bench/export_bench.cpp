// Exporting: 240 frames of a 640 x 360 document written as an MP4 movie by
// "zavo -r", by "zavo -rui" (the export progress window, offscreen) and by the
// exporter's queue engine, in one run (goal: the window and the queue at least
// 0.9 times the frames per second of "-r"); and an export profile of 5,000
// items written and read back beside Python's json dump and load of the same
// items (goal: at most 1x). Real time throughout: the references are programs.
#include "benchprocess.h"
#include "benchratio.h"
#include "exportqueueengine.h"
#include "exportqueueprofile.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 240;
constexpr int kProfileItems = 5000;

// A 640 x 360 document of 240 frames, saved once.
const std::string& Document()
{
    static const std::string path = [] {
        const std::string file = BenchScratchFile("export_bench", "clip.zavoproj");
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
        if (!ZavoRenderDocument::Get().Save(&doc, file.c_str(), 3, ZavoDoc::kJSONVersion, false, &error))
            fprintf(stderr, "could not save the document: %s\n", error.Buffer());
        return file;
    }();
    return path;
}

std::string Program()
{
    return ZAVO_PROGRAM;
}

// The processor seconds the finished children used so far.
double ChildrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::map<std::string, double> gChildCpu;  // per mode and frame count, per run

void RenderWithProgram(benchmark::State& state, const char* mode, int frames)
{
    const std::string movie = BenchScratchFile("export_bench", std::string(mode + 1) + ".mp4");
    const double before = ChildrenCpuSeconds();
    for (auto _ : state) {
        std::remove(movie.c_str());
        if (!RunProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", Program(), mode, Document(), "-f", "mp4",
                         "-options", "MP4 (MPEG4-AAC)", "-start", "1", "-end", std::to_string(frames), "-o", movie}))
            state.SkipWithError("the program failed");
    }
    const double perRun = (ChildrenCpuSeconds() - before) / static_cast<double>(state.iterations());
    gChildCpu[std::string(mode) + "/" + std::to_string(frames)] = perRun;
    state.counters["child_cpu_s"] = perRun;
}

// Each mode once with one frame: what the program spends besides rendering
// (start-up, and for the window its one second before it closes).
void BM_RenderCommandLine(benchmark::State& state)
{
    RenderWithProgram(state, "-r", static_cast<int>(state.range(0)));
}

void BM_RenderProgressWindow(benchmark::State& state)
{
    RenderWithProgram(state, "-rui", static_cast<int>(state.range(0)));
}

// A queue of one item, as the exporter renders it.
class OneItem : public ExportQueuePolicy {
public:
    explicit OneItem(const ExportQueueJob& job) : fJob(job) {}
    bool HeadItem(ExportQueueJob& job) override
    {
        job = fJob;
        return !fDone;
    }
    void HeadItemEnded(bool) override { fDone = true; }
    void Progress(const PF_String&, int, float) override {}
    void RunEnded(const std::vector<PF_String>&, bool) override {}

private:
    ExportQueueJob fJob;
    bool fDone = false;
};

void BM_RenderExporterQueue(benchmark::State& state)
{
    ExportQueueJob job;
    ZavoRenderMgr::InitRenderOptions(&job.fOptions);
    job.fDocPath = PF_Path(Document().c_str());
    job.fOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    job.fOptions.savePath = PF_Path(BenchScratchFile("export_bench", "queue.mp4").c_str());
    job.fOptions.overwriteExistingFiles = true;
    job.fOptions.startFrame = 1;
    job.fOptions.endFrame = kFrames;
    for (auto _ : state) {
        OneItem queue(job);
        ExportQueueEngine engine(queue);
        engine.Start();
        engine.Join();
    }
    state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

ExportQueueProfile MakeProfile(const std::string& path)
{
    ExportQueueProfile profile;
    profile.fPath = PF_Path(path.c_str());
    for (int i = 0; i < kProfileItems; ++i) {
        auto item = std::make_unique<ExportQueueProfileItem>();
        item->fDocPath = PF_Path(("/projects/scene " + std::to_string(i) + ".zavo").c_str());
        item->fOptions.savePath = PF_Path(("/renders/scene " + std::to_string(i) + ".mp4").c_str());
        item->fOptions.startFrame = i % 100;
        item->fOptions.endFrame = 100 + i % 100;
        profile.fItems.push_back(std::move(item));
    }
    return profile;
}

void BM_ProfileWriteAndRead(benchmark::State& state)
{
    const std::string path = BenchScratchFile("export_bench", "profile.zavoexport");
    const ExportQueueProfile profile = MakeProfile(path);
    for (auto _ : state) {
        if (!profile.Save())
            state.SkipWithError("the profile could not be written");
        ExportQueueProfile loaded;
        loaded.fPath = profile.fPath;
        if (!loaded.Load() || loaded.fItems.size() != kProfileItems)
            state.SkipWithError("the profile could not be read");
    }
}

void BM_PythonJsonDumpAndLoad(benchmark::State& state)
{
    const std::string path = BenchScratchFile("export_bench", "profile.zavoexport");
    const std::string copy = BenchScratchFile("export_bench", "python.json");
    (void)MakeProfile(path).Save();
    for (auto _ : state) {
        if (!RunProgram({"python3", "-c",
                         "import json, sys\nd = json.load(open(sys.argv[1]))\n"
                         "json.dump(d, open(sys.argv[2], 'w'), indent=2)\nassert len(json.load(open(sys.argv[2]))['Items']) == 5000",
                         path, copy}))
            state.SkipWithError("python3 failed");
    }
}

}  // namespace

BENCHMARK(BM_RenderCommandLine)->Arg(1)->Arg(kFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderProgressWindow)->Arg(1)->Arg(kFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderExporterQueue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProfileWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PythonJsonDumpAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Frames per second relative to "-r" (goal at least 0.9): the rendering
    // time of 239 more frames, the programs' fixed costs taken out.
    const auto seconds = [&](const char* name) { return reporter.Seconds(name, RatioReporter::Clock::Real); };
    const double commandLine = seconds("BM_RenderCommandLine/240") -
                               seconds("BM_RenderCommandLine/1");
    const double window = seconds("BM_RenderProgressWindow/240") -
                          seconds("BM_RenderProgressWindow/1");
    const double queue = seconds("BM_RenderExporterQueue");
    // "-rui" runs at nice 10, so on a busy machine its real time says little:
    // the processor time of the rendering beside that of "-r".
    const double cpuCommandLine = gChildCpu["-r/240"] - gChildCpu["-r/1"];
    const double cpuWindow = gChildCpu["-rui/240"] - gChildCpu["-rui/1"];
    if (cpuCommandLine > 0 && cpuWindow > 0)
        printf("progress window processor time / -r processor time = %.2f (goal at most 1.11)%s\n",
               cpuWindow / cpuCommandLine, cpuWindow / cpuCommandLine > 1.11 ? "  <- over the goal" : "");
    if (commandLine > 0 && window > 0 && queue > 0) {
        printf("progress window fps / -r fps = %.2f (goal at least 0.90)%s\n", commandLine / window,
               commandLine / window < 0.9 ? "  <- under the goal" : "");
        const double queueRatio = seconds("BM_RenderCommandLine/240") / queue;
        printf("exporter queue fps / -r fps = %.2f (goal at least 0.90; -r's start-up counted)%s\n", queueRatio,
               queueRatio < 0.9 ? "  <- under the goal" : "");
    }
    reporter.PrintRatio("profile write and read / python json", "BM_ProfileWriteAndRead", "BM_PythonJsonDumpAndLoad",
                        1.0, RatioReporter::Clock::Real);
    benchmark::Shutdown();
    return 0;
}
