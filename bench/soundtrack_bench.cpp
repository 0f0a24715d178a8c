// The soundtrack mix: ExportSoundtrack of eight ten-minute sources beside the sox
// program mixing the same WAV files (sox -m), in wall time, since sox runs in a
// process of its own. Prints ours / sox, the real-time factor, and the memory the
// mix adds at its peak for two range lengths.
#include "audiolayer.h"
#include "benchprocess.h"
#include "benchratio.h"
#include "zavodoc.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSources = 8;
constexpr int kSeconds = 600;
constexpr int kRate = 44100;
constexpr int kFps = 24;

std::string gFolder;
std::vector<std::string> gSources;
std::unique_ptr<ZavoDoc> gDoc;

// Eight stereo 16-bit sources, each a tone of its own under a little noise, in a
// document of as many audio layers.
bool Prepare()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "soundtrack-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return false;
    gFolder = pattern;
    gDoc = std::make_unique<ZavoDoc>();
    gDoc->SetFps(kFps);
    for (int i = 0; i < kSources; ++i) {
        const std::string path = gFolder + "/source" + std::to_string(i) + ".wav";
        if (!RunProgram({"sox", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", path, "synth",
                         std::to_string(kSeconds), "sine", std::to_string(110 * (i + 1)), "whitenoise", "vol",
                         "0.3"}))
            return false;
        auto* layer = new AudioLayer();
        if (layer->SetAudioFile(path.c_str(), false, true, nullptr) != 0) {
            delete layer;
            return false;
        }
        gDoc->AddLayer(layer);
        gSources.push_back(path);
    }
    return true;
}

// The last frame of a range from frame 1 that lasts `seconds`.
int LastFrame(int seconds)
{
    return seconds * kFps - 1;
}

void BM_ExportSoundtrack(benchmark::State& state)
{
    const std::string out = gFolder + "/ours.wav";
    for (auto _ : state) {
        if (!gDoc->ExportSoundtrack(out.c_str(), 1, LastFrame(kSeconds), 0, kRate))
            state.SkipWithError("the mix failed");
    }
}

void BM_SoxMix(benchmark::State& state)
{
    std::vector<std::string> arguments = {"sox", "-m"};
    arguments.insert(arguments.end(), gSources.begin(), gSources.end());
    arguments.push_back(gFolder + "/sox.wav");
    for (auto _ : state) {
        if (!RunProgram(arguments))
            state.SkipWithError("sox failed");
    }
}

BENCHMARK(BM_ExportSoundtrack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoxMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps the wall time per iteration of each benchmark.
class WallTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                fSeconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    double Seconds(const std::string& name) const
    {
        const auto found = fSeconds.find(name);
        return found == fSeconds.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> fSeconds;
};

long StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kilobytes = -1;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

// The resident memory a mix of `seconds` adds at its peak, in kilobytes: the peak
// is reset first (clear_refs 5), so it starts from what the sources already hold.
long PeakGrowth(int seconds)
{
    if (!(std::ofstream("/proc/self/clear_refs") << "5"))
        return -1;
    const long before = StatusKilobytes("VmRSS:");
    const std::string out = gFolder + "/peak.wav";
    if (!gDoc->ExportSoundtrack(out.c_str(), 1, LastFrame(seconds), 0, kRate))
        return -1;
    std::filesystem::remove(out);
    const long peak = StatusKilobytes("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare()) {
        std::fprintf(stderr, "soundtrack_bench: cannot make the sources (is sox installed?)\n");
        std::filesystem::remove_all(gFolder);
        return 1;
    }
    WallTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Seconds("BM_ExportSoundtrack");
    const double sox = reporter.Seconds("BM_SoxMix");
    const std::string exportLabel = "ExportSoundtrack, " + std::to_string(kSources) + " sources of " +
                                    std::to_string(kSeconds) + " s: ours / sox";
    if (ours > 0.0 && sox > 0.0) {
        ReportGoal(exportLabel, ours / sox, GoalSense::AtMost, 1.5, "x");
        ReportGoal("ExportSoundtrack, real-time factor", kSeconds / ours, GoalSense::AtLeast, 100.0, "x");
    } else {
        ReportGoalNotMeasured(exportLabel, "BM_ExportSoundtrack or BM_SoxMix did not run");
        ReportGoalNotMeasured("ExportSoundtrack, real-time factor", "BM_ExportSoundtrack did not run");
    }
    for (int seconds : {60, kSeconds}) {
        const long wholeRange = static_cast<long>(2.0 * sizeof(float) * kRate * (seconds + 1.0 / kFps) / 1024);
        std::printf("Peak memory added by a %d s mix: %ld kB (one buffer of the range would take %ld kB)\n",
                    seconds, PeakGrowth(seconds), wholeRange);
    }
    gDoc.reset();
    std::filesystem::remove_all(gFolder);
    benchmark::Shutdown();
    return 0;
}
