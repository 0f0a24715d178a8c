// The document controller's worker operations beside the bare work on the same bytes:
// - a generated project of about 50 MB of JSON, compressed, opened through
//   openDocumentAsync beside zlib's inflate plus a raw rapidjson parse, and saved
//   through saveDocumentAsync beside rapidjson's writing plus zlib's deflate at
//   level 5 (goal: at most 1.5 times each; the longest gap between two idle calls
//   of the main thread is printed, goal at most 50 ms);
// - 200 media files of 2.5 MB each gathered beside "cp -r" of their folder (goal:
//   at most 1.2 times).
// The operations run on a worker, so wall-clock times are compared.
#include "pf_rapidjson_p.h"  // the same rapidjson, with the same checks, as the library
#include "zavodoc.h"
#include "benchratio.h"
#include "zavodoccontroller.h"
#include "zavodocwriter.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"
#include "zlib_codec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMediaFiles = 200;
// With kMediaFiles this makes 500 MB of sources, and each gather or copy writes as much again.
constexpr size_t kMediaBytes = 2500 * 1000;
constexpr size_t kProjectBytes = 50 * 1000 * 1000;

// Wall-clock medians (or means) per benchmark, for the ratios.
class WallClockReporter : public benchmark::ConsoleReporter {
public:
    // Keeps a sum and a count per benchmark. The adjusted time is per iteration in the run's own
    // unit, so 1500 ms divided by the multiplier 1000 is stored as 1.5 s.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The key is the bare function name, without the suffixes for iterations and real
            // time, so main can look it up as "BM_GatherMedia". An aggregate run may create the
            // entry while leaving its count at 0.
            auto& [sum, count] = fTimes[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration) {
                sum += seconds;
                ++count;
            }
        }
    }
    // Divides the two mean times. The zero counts are tested because an entry can exist without a
    // single measured run, and the division would then have no meaning.
    void PrintRatio(const char* label, const std::string& ours, const std::string& reference, double goal) const
    {
        const auto o = fTimes.find(ours);
        const auto r = fTimes.find(reference);
        if (o == fTimes.end() || r == fTimes.end() || o->second.second == 0 || r->second.second == 0) {
            ReportGoalNotMeasured(label, "a benchmark of the ratio did not run");
            return;
        }
        const double ratio = (o->second.first / o->second.second) / (r->second.first / r->second.second);
        ReportGoal(std::string(label) + ", ours / reference", ratio, GoalSense::AtMost, goal, "x");
    }

private:
    std::map<std::string, std::pair<double, int>> fTimes;
};

// The process id keeps two runs at the same time from writing over each other's files.
std::string Scratch(const char* name)
{
    return "/tmp/doccontroller-bench-" + std::to_string(getpid()) + "-" + name;
}

// Built on the first call and shared by the text, the project file and the save benchmark, so they
// work on the same content.
ZavoDoc& Project()
{
    static ZavoDoc* const doc = [] {
        auto* made = new ZavoDoc;  // lives for the whole run
        size_t bytes = 0;
        for (int i = 0; bytes < kProjectBytes; ++i) {
            ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
            layer->fName = ("Layer " + std::to_string(i)).c_str();
            // Frames 1, 7, 13 up to 43: eight keys in each of three channels, 24 keys a layer.
            for (int frame = 1; frame <= 48; frame += 6) {
                layer->fTranslation.SetValue(frame, PF_Vector3(0.01f * frame + i, -0.5f * frame, 0.0f));
                layer->fRotationZ.SetValue(frame, 0.1f * frame);
                layer->fAlpha.SetValue(frame, 1.0f - 0.01f * frame);
            }
            made->AddLayer(layer);
            // Measuring the size means writing the whole document, so it is done once per thousand
            // layers. The loop can therefore end just after such a check, and the layer count is a
            // multiple of 1,000.
            if (i % 1000 == 999) {
                ZavoDocWriter writer(false);
                made->SaveToWriter(writer, nullptr, false, nullptr, 0);
                bytes = writer.length();
            }
        }
        return made;
    }();
    return *doc;
}

// The uncompressed JSON. The reference benchmarks take it as input, and its length is also the
// size of the buffer they inflate into.
const std::string& ProjectText()
{
    static const std::string text = [] {
        ZavoDocWriter writer(false);
        Project().SaveToWriter(writer, nullptr, false, nullptr, 0);
        return std::string(writer.text(), writer.length());
    }();
    return text;
}

// Saved once, on first use. A failed save is reported on stderr and the path is returned all the
// same, so the failure shows up again where the file is opened.
const std::string& ProjectFile()
{
    static const std::string path = [] {
        const std::string file = Scratch("project.zavo");
        if (Project().Save(file.c_str(), 1, nullptr, false, nullptr, 0, false, false) != 0)
            std::fprintf(stderr, "the generated project was not saved\n");
        return file;
    }();
    return path;
}

// The longest time the main thread went without its idle call.
class IdleGaps {
public:
    // Starts a new interval, so the pause between two operations does not count as a gap, while
    // fLongest carries on over the calls. Idle calls 10 and 35 ms after the start give gaps of 10
    // and 25 ms, and 25 is kept. The returned function holds this object's address, so the object
    // must outlive the operation.
    ZavoDocController::Idle Function()
    {
        fLast = Clock::now();
        return [this] {
            const auto now = Clock::now();
            fLongest = std::max(fLongest, now - fLast);
            fLast = now;
        };
    }
    double LongestMilliseconds() const { return std::chrono::duration<double, std::milli>(fLongest).count(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point fLast;
    Clock::duration fLongest{};
};

void BM_OpenDocumentAsync(benchmark::State& state)
{
    ZavoDocController controller;
    IdleGaps gaps;
    // Asking for the path here creates the project and its file before the loop, should this be
    // their first use.
    const PF_Path path(ProjectFile().c_str());
    for (auto _ : state) {
        ZavoDocController::OpenResult result = controller.openDocumentAsync(path, false, gaps.Function());
        if (result.fError)
            state.SkipWithError("the project did not open");
        benchmark::DoNotOptimize(result.fDoc->CountLayers());
        // Freeing a document of this size takes time that does not belong to opening it, so the
        // clock stands still meanwhile.
        state.PauseTiming();
        result.fDoc.reset();
        state.ResumeTiming();
    }
    state.counters["longest_idle_gap_ms"] = gaps.LongestMilliseconds();
}

void BM_InflateAndParse(benchmark::State& state)
{
    // The packed file is prepared outside the loop. Reading it back is inside, since opening a
    // document has to read its file as well.
    const std::string packed = zlib_codec::compress_raw(ProjectText(), 5);
    const std::string path = Scratch("raw.deflate");
    std::ofstream(path, std::ios::binary).write(packed.data(), static_cast<std::streamsize>(packed.size()));
    std::unique_ptr<char[]> text(new char[ProjectText().size() + 1]);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The exact uncompressed length is known from ProjectText(), so the buffer is allocated
        // once and used again in each iteration.
        const size_t size = zlib_codec::decompress_raw(bytes.str(), text.get(), ProjectText().size());
        rapidjson::Document dom;
        // The iterative parser keeps its state on a stack of its own and does not recurse, so deep
        // nesting cannot exhaust the call stack. The length is passed, so the text needs no
        // terminating zero.
        dom.Parse<rapidjson::kParseIterativeFlag>(text.get(), size);
        benchmark::DoNotOptimize(dom.IsObject());
    }
    unlink(path.c_str());
}

void BM_SaveDocumentAsync(benchmark::State& state)
{
    ZavoDocController controller;
    IdleGaps gaps;
    const std::string path = Scratch("saved.zavo");
    for (auto _ : state) {
        // A nonzero result means failure here, whereas GatherMediaAsync below returns true on
        // success. Function() is called anew for each save and restarts the gap clock.
        if (controller.saveDocumentAsync(&Project(), path.c_str(), 1, "", false, nullptr, 0, false, gaps.Function()))
            state.SkipWithError("the project was not saved");
    }
    state.counters["longest_idle_gap_ms"] = gaps.LongestMilliseconds();
    unlink(path.c_str());
}

void BM_WriteAndDeflate(benchmark::State& state)
{
    rapidjson::Document dom;
    // Parsed before the loop, as the controller's side also starts from a document already in
    // memory.
    dom.Parse<rapidjson::kParseIterativeFlag>(ProjectText().c_str(), ProjectText().size());
    const std::string path = Scratch("raw-saved.deflate");
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dom.Accept(writer);
        const std::string packed = zlib_codec::compress_raw(std::string(buffer.GetString(), buffer.GetSize()), 5);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file, so the write falls within the measured time.
        std::ofstream(path, std::ios::binary).write(packed.data(), static_cast<std::streamsize>(packed.size()));
    }
    unlink(path.c_str());
}

// 200 files of incompressible bytes in one folder, and a document whose layers use them.
struct MediaSet {
    std::string fFolder = Scratch("media");
    ZavoDoc fDoc;

    MediaSet()
    {
        fs::create_directories(fFolder);
        // A fixed seed makes the same bytes in each run; the cast keeps the low byte of each
        // number. The files have the name of an image but hold no picture.
        std::mt19937 random(7);
        std::string bytes(kMediaBytes, '\0');
        for (int i = 0; i < kMediaFiles; ++i) {
            for (char& b : bytes)
                b = static_cast<char>(random());
            const std::string file = fFolder + "/image" + std::to_string(i) + ".png";
            std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
            layer->fHsvImagePath = file.c_str();
            fDoc.AddLayer(layer);
        }
    }
    // The one instance is a static in Media(), so the folder goes when the program ends, after
    // main has returned.
    ~MediaSet() { fs::remove_all(fFolder); }
};

MediaSet& Media()
{
    static MediaSet set;
    return set;
}

void BM_GatherMedia(benchmark::State& state)
{
    ZavoDocController controller;
    const std::string out = Scratch("gathered");
    for (auto _ : state) {
        state.PauseTiming();
        // Each gather starts from an empty folder. sync() writes out what earlier work left in the
        // page cache, so that this writing does not fall into the timed part.
        fs::remove_all(out);
        fs::create_directories(out);
        sync();
        state.ResumeTiming();
        if (!controller.GatherMediaAsync(&Media().fDoc, PF_Path((out + "/Scene.zavo").c_str()), 1, nullptr, true,
                                         [] {}, nullptr))
            state.SkipWithError("the gather failed");
    }
    fs::remove_all(out);
}

void BM_CopyFolder(benchmark::State& state)
{
    const std::string out = Scratch("copied");
    // "media" must not exist when cp starts: cp would then put the source folder inside it instead
    // of copying it under that name. Emptying the output folder before each copy sees to that.
    const std::string command = "cp -r '" + Media().fFolder + "' '" + out + "/media'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        sync();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
    fs::remove_all(out);
}

}  // namespace

// Fixed iteration counts keep the library from running these long operations extra times to find a
// count of its own.
BENCHMARK(BM_OpenDocumentAsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InflateAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SaveDocumentAsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WriteAndDeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GatherMedia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Evaluating these arguments builds the project, its text and its file, so none of that is
    // left to fall into a benchmark.
    std::printf("project: %.1f MB of JSON, %d layers; compressed file %.1f MB\n", ProjectText().size() / 1e6,
                Project().CountLayers(), fs::file_size(ProjectFile()) / 1e6);
    Media();  // made before the timing starts
    WallClockReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("open through the controller beside inflate and rapidjson", "BM_OpenDocumentAsync",
                        "BM_InflateAndParse", 1.5);
    reporter.PrintRatio("save through the controller beside rapidjson and deflate", "BM_SaveDocumentAsync",
                        "BM_WriteAndDeflate", 1.5);
    reporter.PrintRatio("gather of 200 media files beside cp -r", "BM_GatherMedia", "BM_CopyFolder", 1.2);
    // The benchmarks remove their own scratch files; the project file is shared between them and
    // goes here, after the last use.
    unlink(ProjectFile().c_str());
    benchmark::Shutdown();
    return 0;
}
