// Exporting: 240 frames of a 640 x 360 document written as an MP4 movie by
// "zavo -r", by "zavo -rui" (the export progress window, offscreen) and by the
// exporter's queue engine, in one run (goal: the window and the queue at least
// 0.9 times the frames per second of "-r", the window beside "-r" at its own
// nice 10); and an export profile of 5,000
// items written and read back beside Python's json dump and load of the same
// items (goal: at most 1x); and the export settings of 40,000 exported
// documents read, as each document open reads them, beside Python's json load
// of the same file (goal: at most 3x). Real time throughout: the references
// are programs.
#include "benchprocess.h"
#include "benchratio.h"
#include "exportqueueengine.h"
#include "exportqueueprofile.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavoexportsettingsdatabase.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 240;
constexpr int kProfileItems = 5000;
constexpr int kSettingsRecords = 40000;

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

// The processor seconds (user and system) procfs counts for the thread of
// process `pid` named `name`; -1 when the process has no such thread now.
double ThreadCpuSeconds(pid_t pid, const std::string& name)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm != name)
            continue;
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        const size_t end = stat.rfind(')');
        if (end == std::string::npos)
            return -1;
        // After the name: state is field 3, utime field 14, stime field 15.
        std::istringstream fields(stat.substr(end + 1));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::strtod(field.c_str(), nullptr);
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return -1;
}

// Samples a named thread's processor time while something runs: the last
// value seen before the thread ended.
class ThreadSampler {
public:
    ThreadSampler(pid_t pid, std::string name) : fPid(pid), fName(std::move(name)) {}
    void Sample()
    {
        const double seconds = ThreadCpuSeconds(fPid, fName);
        if (seconds >= 0)
            fSeconds = seconds;
    }
    double Seconds() const { return fSeconds; }

private:
    pid_t fPid;
    std::string fName;
    double fSeconds = 0;
};

constexpr auto kSampleInterval = std::chrono::milliseconds(5);

// RunProgram, sampling the thread `threadName` of the program as it runs.
bool RunProgramSampling(const std::vector<std::string>& arguments, const std::string& threadName, double* threadCpu)
{
    const pid_t child = StartProgram(arguments);
    ThreadSampler sampler(child, threadName);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        sampler.Sample();
        std::this_thread::sleep_for(kSampleInterval);
    }
    *threadCpu = sampler.Seconds();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Processor seconds of the render loop threads, and the wall seconds of their
// runs, per benchmark.
struct LoopLoad {
    double cpu = 0;
    double wall = 0;
};
std::map<std::string, LoopLoad> gLoopLoad;

void RenderWithProgram(benchmark::State& state, const char* mode, int frames, const char* niceness = nullptr)
{
    const std::string key = std::string(niceness ? "nice " : "") + mode + "/" + std::to_string(frames);
    const std::string movie = BenchScratchFile("export_bench", std::string(niceness ? "nice" : "") + (mode + 1) + ".mp4");
    const double before = ChildrenCpuSeconds();
    LoopLoad& load = gLoopLoad[key];
    // "-r" runs as on a machine without a display; the progress window needs one.
    std::vector<std::string> command = {"env"};
    if (std::string(mode) == "-r")
        command.insert(command.end(), {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"});
    if (niceness)
        command.insert(command.end(), {"nice", "-n", niceness});
    command.insert(command.end(), {Program(), mode, Document(), "-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start",
                                   "1", "-end", std::to_string(frames), "-o", movie});
    for (auto _ : state) {
        std::remove(movie.c_str());
        const auto start = std::chrono::steady_clock::now();
        double loopCpu = 0;
        if (!RunProgramSampling(command, "zavo-render", &loopCpu))
            state.SkipWithError("the program failed");
        load.cpu += loopCpu;
        load.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = (ChildrenCpuSeconds() - before) / static_cast<double>(state.iterations());
    gChildCpu[key] = perRun;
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

// "-rui" lowers its own priority to nice 10: "-r" at that niceness tells how
// much of the window's lag on a busy machine is the priority alone.
void BM_RenderCommandLineNice10(benchmark::State& state)
{
    RenderWithProgram(state, "-r", static_cast<int>(state.range(0)), "10");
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
    void HeadItemEnded(bool failed) override
    {
        fDone = true;
        fFailed = failed;
    }
    bool Failed() const { return fFailed; }
    void Progress(const PF_String&, int, float, int) override {}
    void RunEnded(const std::vector<PF_String>&, bool) override {}

private:
    ExportQueueJob fJob;
    bool fDone = false;
    bool fFailed = false;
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
    LoopLoad& load = gLoopLoad["queue"];
    for (auto _ : state) {
        OneItem queue(job);
        ExportQueueEngine engine(queue);
        ThreadSampler sampler(getpid(), "zavo-queue");
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done) {
                sampler.Sample();
                std::this_thread::sleep_for(kSampleInterval);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        engine.Start();
        engine.Join();
        load.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        done = true;
        watcher.join();
        load.cpu += sampler.Seconds();
        if (queue.Failed())
            state.SkipWithError("the queue's render failed");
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

// A settings file with the records of many exported documents, written once.
const std::string& SettingsFile()
{
    static const std::string path = [] {
        const std::string file = BenchScratchFile("export_bench", "zavo.exporter.settings");
        std::ofstream out(file);
        out << "{\"export_settings_list\": [";
        for (int i = 0; i < kSettingsRecords; ++i)
            out << (i > 0 ? ", " : "") << "{\"path\": \"/projects/scene " << i
                << ".zavo\", \"export_settings\": {\"renderMutedChannels\": true}}";
        out << "]}";
        return file;
    }();
    return path;
}

void BM_SettingsDatabaseLoad(benchmark::State& state)
{
    const std::string& file = SettingsFile();
    for (auto _ : state) {
        ZavoExportSettingsDatabase database(file.c_str());
        database.Load();
        if (database.fExportSettings.size() != kSettingsRecords)
            state.SkipWithError("the settings file could not be read");
    }
}

void BM_PythonJsonLoadSettings(benchmark::State& state)
{
    const std::string& file = SettingsFile();
    for (auto _ : state) {
        if (!RunProgram({"python3", "-c",
                         "import json, sys\nassert len(json.load(open(sys.argv[1]))['export_settings_list']) == 40000",
                         file}))
            state.SkipWithError("python3 failed");
    }
}

}  // namespace

BENCHMARK(BM_RenderCommandLine)->Arg(1)->Arg(kFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderProgressWindow)->Arg(1)->Arg(kFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderCommandLineNice10)->Arg(1)->Arg(kFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderExporterQueue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProfileWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PythonJsonDumpAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SettingsDatabaseLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PythonJsonLoadSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        ReportGoal("progress window processor time / -r processor time", cpuWindow / cpuCommandLine,
                   GoalSense::AtMost, 1.11, "x");
    else
        ReportGoalNotMeasured("progress window processor time / -r processor time", "a render did not run");
    constexpr const char* kNiceLabel = "progress window fps / -r at nice 10 fps";
    constexpr const char* kQueueLabel = "exporter queue fps / -r fps, -r's start-up counted";
    if (commandLine <= 0 || window <= 0 || queue <= 0) {
        ReportGoalNotMeasured(kNiceLabel, "a render did not run");
        ReportGoalNotMeasured(kQueueLabel, "a render did not run");
    } else {
        // The goal compares the window with "-r" at the window's own niceness:
        // against "-r" at nice 0 a busy machine decides the ratio, not the code.
        const double niceCommandLine =
            seconds("BM_RenderCommandLineNice10/240") - seconds("BM_RenderCommandLineNice10/1");
        if (niceCommandLine > 0)
            ReportGoal(kNiceLabel, niceCommandLine / window, GoalSense::AtLeast, 0.9, "x");
        else
            ReportGoalNotMeasured(kNiceLabel, "-r at nice 10 did not run");
        printf("progress window fps / -r at nice 0 fps = %.2f (the priority's share included)\n", commandLine / window);
        const double queueRatio = seconds("BM_RenderCommandLine/240") / queue;
        ReportGoal(kQueueLabel, queueRatio, GoalSense::AtLeast, 0.9, "x");
    }
    // The loop threads hand frames on and feed the movie encoder: processor
    // time over wall time (procfs task statistics; goal at most 2 %).
    for (const auto& [name, load] : gLoopLoad)
        if (name == "queue" && load.wall > 0 && queue > 0)
            ReportGoal("queue loop thread processor time / wall time, the movie encoder on it",
                       100.0 * load.cpu / load.wall, GoalSense::AtMost, 2.0, " %");
    for (const auto& [name, load] : gLoopLoad)
        if (load.wall > 0 && name.find("-rui") != std::string::npos)
            ReportGoal(name + " loop thread processor time / wall time", 100.0 * load.cpu / load.wall,
                       GoalSense::AtMost, 2.0, " %");
    reporter.PrintRatio("profile write and read / python json", "BM_ProfileWriteAndRead", "BM_PythonJsonDumpAndLoad",
                        1.0, RatioReporter::Clock::Real);
    reporter.PrintRatio("export settings load / python json load", "BM_SettingsDatabaseLoad",
                        "BM_PythonJsonLoadSettings", 3.0, RatioReporter::Clock::Real);
    benchmark::Shutdown();
    return 0;
}
