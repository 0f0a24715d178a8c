// Vector mesh at scale: drawing n points one by one, single edits (an insertion
// into a segment, a weld of two curve ends, a point deletion) on drawings of n
// points, deleting every other point at once, copying, and reading a legacy
// block, at 10,000 and 100,000 points, and 1,000,000 with --slow. Loads report
// their peak memory (getrusage, measured in a child process so that each starts
// from the same footprint). The summary prints the time per operation (the
// fastest of --benchmark_repetitions) and the growth exponent between sizes: 0
// for a cost that does not grow with the drawing, 1 for a linear one.
//
// The JSON benchmarks (m_mesh_json_bench.cpp) join the same program and summary.
#include "benchratio.h"
#include "m_mesh_bench_support.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_memstream.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace mesh_bench {

std::vector<int> Sizes()
{
    if (gSlow)
        return {10000, 100000, 1000000};
    return {10000, 100000};
}

void PerOperation(benchmark::State& state, double operations)
{
    state.counters["per_op"] = benchmark::Counter(operations * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

long BytesInUse()
{
    return long(mallinfo2().uordblks);
}

Footprint MeasureInChild(int points, const std::function<bool(long* keptBytes)>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);  // a new process: its peak starts at its present size
        long kept = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool done = work(&kept);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        getrusage(RUSAGE_SELF, &after);
        const double result[3] = {done ? double(after.ru_maxrss - before.ru_maxrss) * 1024.0 / points : -1.0,
                                  done ? double(kept) / points : -1.0, done ? seconds.count() : -1.0};
        const bool written = write(channel[1], result, sizeof result) == ssize_t(sizeof result);
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    double result[3] = {-1.0, -1.0, -1.0};
    const bool read = child > 0 && ::read(channel[0], result, sizeof result) == ssize_t(sizeof result);
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return read ? Footprint{result[0], result[1], result[2]} : Footprint{};
}

Footprint MeasureInChildOnce(const std::string& key, int points, const std::function<bool(long* keptBytes)>& work)
{
    static std::map<std::string, Footprint> measured;
    const auto found = measured.find(key);
    return found != measured.end() ? found->second : measured[key] = MeasureInChild(points, work);
}

void Record(benchmark::State& state, const Footprint& footprint)
{
    state.counters["peak_B_per_point"] = footprint.peakBytesPerPoint;
    state.counters["kept_B_per_point"] = footprint.keptBytesPerPoint;
    state.counters["first_s"] = footprint.firstSeconds;
}

}  // namespace mesh_bench

bool mesh_bench::gSlow = false;

namespace {

using namespace mesh_bench;

constexpr int kVersion = 56;

std::string ChannelText(AnimChannel&& channel)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = kVersion;
    channel.Save(&stream, true, false);
    return std::string(stream.Data(), stream.FileSize()) + " ";
}

std::string PositionText(float x, float y)
{
    AnimVec2 position;
    position.SetValue(0, PF_Vector2(x, y));
    return ChannelText(std::move(position));
}

// Open curves of ten points each; channels in their shortest legacy form.
std::string MakeLegacyBlock(int points)
{
    const std::string val = ChannelText(AnimVal());
    const std::string color = ChannelText(AnimColor());
    std::string block = "[ points " + std::to_string(points) + "\n";
    for (int i = 0; i < points; ++i) {
        block += PositionText(float(i % 1000), float(i / 1000)) + val + "-2 false false false " + color + val + "0\n";
    }
    const int curves = (points + 9) / 10;
    block += "curves " + std::to_string(curves) + "\n";
    for (int c = 0; c < curves; ++c) {
        const int count = std::min(10, points - 10 * c);
        block += std::to_string(count) + " false \"\" -1 16\n";
        for (int k = 0; k < count; ++k)
            block += std::to_string(10 * c + k) + " true " + val + val + val + val + val + "\n";
        block += val + val;
    }
    return block + "]\n";
}

void LoadInto(M_Mesh& mesh, const std::string& text)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = kVersion;
    if (!mesh.Load(&stream, false, nullptr, nullptr)) {
        std::fprintf(stderr, "mesh block not read: %s\n", stream.fError.Buffer());
        std::abort();
    }
}

// A drawing of `points` points as open curves of ten points each, made the way
// the drawing tools make them.
void DrawCurves(M_Mesh& mesh, int points)
{
    // A new curve starts with two points; each later point extends it.
    while (mesh.CountPoints() < points) {
        const int p = mesh.CountPoints();
        PF_Vector2 pos(float(p % 1000), float(p / 1000) + float(p % 10) * 0.1f);
        mesh.AddPoint(pos, p % 10 == 0 ? -1 : p - 1, 0);
    }
}

void BM_DrawPoints(benchmark::State& state)
{
    const int points = int(state.range(0));
    for (auto _ : state) {
        M_Mesh mesh;
        DrawCurves(mesh, points);
        benchmark::DoNotOptimize(mesh.CountPoints());
        state.PauseTiming();  // freeing the drawing is not drawing
        mesh.Empty();
        state.ResumeTiming();
    }
    const Footprint footprint = MeasureInChild(points, [points](long* kept) {
        const long before = BytesInUse();
        M_Mesh mesh;
        DrawCurves(mesh, points);
        *kept = BytesInUse() - before;
        return mesh.CountPoints() == points;
    });
    PerOperation(state, points - points / 10);  // the AddPoint calls
    Record(state, footprint);
}

// One drawing per size, shared by the edit benchmarks (each edit changes it a
// little; a thousand edits leave its size as good as unchanged), unless the
// caller asks for a fresh one.
M_Mesh& Drawing(int points, bool fresh = false)
{
    static std::map<int, M_Mesh*> drawings;  // kept for the program's life
    M_Mesh*& mesh = drawings[points];
    if (fresh) {
        delete mesh;
        mesh = nullptr;
    }
    if (!mesh) {
        for (auto& [size, other] : drawings) {
            if (other && size != points) {
                delete other;  // one large drawing in memory at a time
                other = nullptr;
            }
        }
        mesh = new M_Mesh();
        DrawCurves(*mesh, points);
    }
    return *mesh;
}

constexpr int kEdits = 200;
constexpr int kSelectedSizes[] = {10000, 100000};

// Edits where the drawing grows: the newest strokes, as a user draws and
// corrects. Edits anywhere pay for renumbering what comes after them (indices
// are dense), which the "anywhere" variants show.
enum Where { kNewest = 0, kAnywhere = 1 };

void BM_InsertIntoSegment(benchmark::State& state)
{
    M_Mesh& mesh = Drawing(int(state.range(0)));
    std::mt19937 random(1);
    for (auto _ : state) {
        for (int i = 0; i < kEdits; ++i) {
            const int c = int(random() % unsigned(mesh.CountCurves()));
            PF_Vector2 pos(float(i), 0.5f);
            mesh.AddPoint(pos, c, 0, 0, true, true);
        }
    }
    PerOperation(state, kEdits);
}

void BM_WeldCurveEnds(benchmark::State& state)
{
    // A fresh drawing for every run: the curves joined by earlier runs would
    // follow the welded ones and be renumbered by every weld.
    const int points = int(state.range(0));
    M_Mesh& mesh = Drawing(points, true);
    int joined = 0;
    const bool anywhere = state.range(1) == kAnywhere;
    std::mt19937 random(2);
    for (auto _ : state) {
        // The last point of one drawn curve onto the first point of the next:
        // every weld joins two ten-point curves into one, which goes to the end
        // of the curve list; the drawn curves stay in front of the joined ones.
        for (int i = 0; i < kEdits; ++i, ++joined) {
            const int drawn = mesh.CountCurves() - joined;
            const int c = anywhere ? int(random() % unsigned(drawn - 1)) : drawn - 2;
            const int target = mesh.Curve(c + 1)->PointIndexAt(0);
            mesh.WeldPoints(mesh.Curve(c)->PointIndexAt(-1), target, 0);
        }
    }
    PerOperation(state, kEdits);
}

void BM_DeletePoint(benchmark::State& state)
{
    M_Mesh& mesh = Drawing(int(state.range(0)));
    const bool anywhere = state.range(1) == kAnywhere;
    std::mt19937 random(3);
    for (auto _ : state) {
        for (int i = 0; i < kEdits; ++i) {
            const int points = mesh.CountPoints();
            mesh.DeletePoint(anywhere ? int(random() % unsigned(points)) : points - 1, true);
        }
    }
    PerOperation(state, kEdits);
}

// Every other point of a drawing selected and deleted at once, on a fresh copy:
// the deletion as a whole is the operation.
void BM_DeleteSelectedPoints(benchmark::State& state)
{
    const M_Mesh& drawing = Drawing(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        M_Mesh mesh;
        mesh.Copy(drawing);
        for (int p = 0; p < mesh.CountPoints(); p += 2)
            mesh.fPoints[p]->fSelected = true;
        state.ResumeTiming();
        mesh.DeleteSelectedPoints();
        benchmark::DoNotOptimize(mesh.CountPoints());
        state.PauseTiming();  // freeing what is left is not deleting
        mesh.Empty();
        state.ResumeTiming();
    }
    PerOperation(state, 1);
}

// Half of a drawing selected, two points in every four, and the copy trimmed to
// it as copying the points does: segments go, curves split and points go.
void BM_TrimToSelection(benchmark::State& state)
{
    const M_Mesh& drawing = Drawing(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        M_Mesh mesh;
        mesh.Copy(drawing);
        for (int p = 0; p < mesh.CountPoints(); ++p)
            mesh.fPoints[p]->fSelected = p % 4 < 2;
        state.ResumeTiming();
        mesh.TrimToSelection(0);
        benchmark::DoNotOptimize(mesh.CountPoints());
        state.PauseTiming();
        mesh.Empty();
        state.ResumeTiming();
    }
    PerOperation(state, 1);
}

constexpr int kStrokeSizes[] = {2000, 8000};

// One long stroke, two points in every four selected, the copy trimmed to it:
// the stroke is cut into a quarter of its length of pieces.
void BM_TrimLongStroke(benchmark::State& state)
{
    const int points = int(state.range(0));
    M_Mesh stroke;
    // A stroke starts with two points; each later point extends it.
    while (stroke.CountPoints() < points) {
        const int p = stroke.CountPoints();
        PF_Vector2 pos(float(p), float(p % 7) * 0.5f);
        stroke.AddPoint(pos, p - 1, 0);
    }
    for (auto _ : state) {
        state.PauseTiming();
        M_Mesh mesh;
        mesh.Copy(stroke);
        for (int p = 0; p < mesh.CountPoints(); ++p)
            mesh.fPoints[p]->fSelected = p % 4 < 2;
        state.ResumeTiming();
        mesh.TrimToSelection(0);
        benchmark::DoNotOptimize(mesh.CountCurves());
        state.PauseTiming();
        mesh.Empty();
        state.ResumeTiming();
    }
    PerOperation(state, 1);
}

// A drawing whose every other point also lies on a curve of its own, as edits
// with the clean-up off leave them: the clean-up deletes those one-point curves.
void BM_CleanupOnePointCurves(benchmark::State& state)
{
    const M_Mesh& drawing = Drawing(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        M_Mesh mesh;
        mesh.Copy(drawing);
        for (int p = 0; p < mesh.CountPoints(); p += 2)
            mesh.AddCurve()->AddPoint(mesh.fPoints[p], 0, 0);
        state.ResumeTiming();
        mesh.CleanupStrays();
        benchmark::DoNotOptimize(mesh.CountCurves());
        state.PauseTiming();
        mesh.Empty();
        state.ResumeTiming();
    }
    PerOperation(state, 1);
}

void BM_Copy(benchmark::State& state)
{
    M_Mesh& source = Drawing(int(state.range(0)));
    for (auto _ : state) {
        M_Mesh copy;
        copy.Copy(source);
        benchmark::DoNotOptimize(copy.CountPoints());
    }
    PerOperation(state, double(state.range(0)));
}

void BM_LegacyLoad(benchmark::State& state)
{
    const int points = int(state.range(0));
    const std::string text = MakeLegacyBlock(points);
    for (auto _ : state) {
        M_Mesh mesh;
        LoadInto(mesh, text);
        benchmark::DoNotOptimize(mesh.CountPoints());
        state.PauseTiming();
        mesh.Empty();
        state.ResumeTiming();
    }
    const Footprint footprint = MeasureInChild(points, [&](long* kept) {
        const long before = BytesInUse();
        M_Mesh mesh;
        LoadInto(mesh, text);
        *kept = BytesInUse() - before;
        return mesh.CountPoints() == points;
    });
    PerOperation(state, points);
    Record(state, footprint);
}

void EachSize(benchmark::internal::Benchmark* b)
{
    for (int n : mesh_bench::Sizes())
        b->Arg(n);
}

void SizesAndPlaces(benchmark::internal::Benchmark* b)
{
    for (int where : {kNewest, kAnywhere}) {
        for (int n : mesh_bench::Sizes())
            b->Args({n, where});
    }
}

}  // namespace

void mesh_bench::RegisterMeshBenchmarks()
{
    benchmark::RegisterBenchmark("BM_DrawPoints", BM_DrawPoints)
        ->Apply(EachSize)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_InsertIntoSegment", BM_InsertIntoSegment)
        ->Apply(EachSize)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_WeldCurveEnds", BM_WeldCurveEnds)
        ->Apply(SizesAndPlaces)->ArgNames({"", "anywhere"})->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_DeletePoint", BM_DeletePoint)
        ->Apply(SizesAndPlaces)->ArgNames({"", "anywhere"})->Unit(benchmark::kMillisecond)->Iterations(1);
    // The goal's two sizes only: the reference for a whole deletion is the smaller one.
    benchmark::RegisterBenchmark("BM_DeleteSelectedPoints", BM_DeleteSelectedPoints)
        ->Arg(kSelectedSizes[0])->Arg(kSelectedSizes[1])->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_TrimToSelection", BM_TrimToSelection)
        ->Arg(kSelectedSizes[0])->Arg(kSelectedSizes[1])->Unit(benchmark::kMillisecond)->Iterations(1);
    // A few milliseconds a trim: one run is at the mercy of the machine, the
    // fastest of several is not.
    benchmark::RegisterBenchmark("BM_TrimLongStroke", BM_TrimLongStroke)
        ->Arg(kStrokeSizes[0])->Arg(kStrokeSizes[1])->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
    benchmark::RegisterBenchmark("BM_CleanupOnePointCurves", BM_CleanupOnePointCurves)
        ->Arg(kSelectedSizes[0])->Arg(kSelectedSizes[1])->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Copy", BM_Copy)->Apply(EachSize)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_LegacyLoad", BM_LegacyLoad)
        ->Apply(EachSize)->Unit(benchmark::kMillisecond)->Iterations(1);
}

namespace {

// Time per operation of every run, by name, for the summary; and the time of
// the first run in a fresh process, where it was measured.
std::map<std::string, double> gSeconds;
std::map<std::string, double> gFirstSeconds;

// The run's name without the options Google Benchmark appends to it.
std::string BaseName(std::string name)
{
    for (const char* option : {"/min_warmup_time:", "/iterations:"})
        name = name.substr(0, name.find(option));
    return name;
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto perOp = run.counters.find("per_op");
            if (run.run_type != Run::RT_Iteration || perOp == run.counters.end())
                continue;
            const std::string name = BaseName(run.benchmark_name());
            // With --benchmark_repetitions the fastest run counts: the others
            // waited for a busy machine.
            const auto kept = gSeconds.find(name);
            if (kept == gSeconds.end() || perOp->second.value < kept->second)
                gSeconds[name] = perOp->second.value;
            const auto first = run.counters.find("first_s");
            if (first != run.counters.end() && first->second.value > 0.0)
                gFirstSeconds[name] = first->second.value;
        }
    }
};

std::string Name(const std::string& family, int size, const std::string& suffix)
{
    return family + "/" + std::to_string(size) + suffix;
}

// Time per operation at each size and the exponent k of time ~ size^k between
// neighbouring sizes; with a goal, the time at the largest size over that at
// the smallest is at most `within`.
void PrintGrowth(const std::string& family, const std::string& suffix, const char* note, double within = 0.0)
{
    std::printf("%-34s", (family + suffix).c_str());
    const std::vector<int> sizes = mesh_bench::Sizes();
    const std::string label = family + suffix + ", time at the largest size / at the smallest";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto found = gSeconds.find(Name(family, sizes[i], suffix));
        if (found == gSeconds.end()) {
            std::printf("  (not run)\n");
            if (within > 0.0)
                ReportGoalNotMeasured(label, "a size did not run");
            return;
        }
        std::printf("  %7.2f us", found->second * 1e6);
        if (i > 0) {
            const double previous = gSeconds[Name(family, sizes[i - 1], suffix)];
            std::printf(" (k %.2f)", std::log(found->second / previous) / std::log(double(sizes[i]) / sizes[i - 1]));
        }
    }
    std::printf("   %s\n", note);
    if (within > 0.0)
        ReportGoal(label, gSeconds[Name(family, sizes.back(), suffix)] / gSeconds[Name(family, sizes.front(), suffix)],
                   GoalSense::AtMost, within, "x");
}

// A whole-mesh edit on half of ten times the points: 10 when linear, 100 when quadratic.
void PrintSelectedGrowth(const char* family, const char* label, const char* note)
{
    const auto small = gSeconds.find(Name(family, kSelectedSizes[0], ""));
    const auto large = gSeconds.find(Name(family, kSelectedSizes[1], ""));
    if (small == gSeconds.end() || large == gSeconds.end()) {
        ReportGoalNotMeasured(label, "a size did not run");
        return;
    }
    std::printf("%-34s  %7.2f ms  %7.2f ms   %s\n", family, small->second * 1e3, large->second * 1e3, note);
    ReportGoal(label, large->second / small->second, GoalSense::AtMost, 15.0, "x");
}

// Four times the stroke: 4 when linear, 16 when quadratic.
void PrintStrokeGrowth()
{
    constexpr const char* kLabel = "trimming one stroke of 8,000 points / of 2,000";
    const auto small = gSeconds.find(Name("BM_TrimLongStroke", kStrokeSizes[0], ""));
    const auto large = gSeconds.find(Name("BM_TrimLongStroke", kStrokeSizes[1], ""));
    if (small == gSeconds.end() || large == gSeconds.end()) {
        ReportGoalNotMeasured(kLabel, "a size did not run");
        return;
    }
    std::printf("%-34s  %7.2f ms  %7.2f ms   %s\n", "BM_TrimLongStroke", small->second * 1e3, large->second * 1e3,
                "two points in four selected");
    ReportGoal(kLabel, large->second / small->second, GoalSense::AtMost, 6.0, "x");
}

void PrintSummary()
{
    std::printf("\ntime per operation at each size, growth exponent k between sizes\n");
    PrintGrowth("BM_DrawPoints", "", "per point drawn; goal k ~ 0 (drawing linear in all)", 2.0);
    PrintGrowth("BM_InsertIntoSegment", "", "goal: largest / smallest within 2", 2.0);
    PrintGrowth("BM_WeldCurveEnds", "/anywhere:0", "newest strokes; goal: largest / smallest within 2", 2.0);
    PrintGrowth("BM_WeldCurveEnds", "/anywhere:1", "anywhere: pays the renumbering of what follows");
    PrintGrowth("BM_DeletePoint", "/anywhere:0", "newest point; goal: largest / smallest within 2", 2.0);
    PrintGrowth("BM_DeletePoint", "/anywhere:1", "anywhere: pays the renumbering of what follows");
    PrintSelectedGrowth("BM_DeleteSelectedPoints", "deleting half of 100,000 selected points / half of 10,000",
                        "every other point selected");
    PrintSelectedGrowth("BM_TrimToSelection", "trimming a copy to half of 100,000 points / half of 10,000",
                        "two points in four selected");
    PrintStrokeGrowth();
    PrintSelectedGrowth("BM_CleanupOnePointCurves", "cleaning up 50,000 one-point curves / 5,000",
                        "a curve of its own on every other point");
    PrintGrowth("BM_Copy", "", "per point");
    PrintGrowth("BM_LegacyLoad", "", "per point");
    PrintGrowth("BM_JSONLoad", "/0", "per point");
    PrintGrowth("BM_JSONParseReference", "", "per point, the bare parse");
    PrintGrowth("BM_JSONReaderParse", "", "per point, our reader's parse alone");
    // What a point on one curve holds at least, beside the kept bytes measured.
    std::printf("a point: M_Point %zu B (its four channels %zu B), its curve entry five AnimVal of %zu B\n",
                sizeof(M_Point), 2 * sizeof(AnimVal) + sizeof(AnimVec2) + sizeof(AnimColor), sizeof(AnimVal));
    ReportGoal("a point and its curve entry", static_cast<double>(sizeof(M_Point) + 5 * sizeof(AnimVal)),
               GoalSense::AtMost, 1024.0, " B");
    for (int size : mesh_bench::Sizes()) {
        const auto ours = gSeconds.find(Name("BM_JSONLoad", size, "/0"));
        const auto reference = gSeconds.find(Name("BM_JSONParseReference", size, ""));
        if (ours != gSeconds.end() && reference != gSeconds.end())
            std::printf("JSON load / bare parse at %d points: %.2f\n", size, ours->second / reference->second);
        if (size == 100000) {
            constexpr const char* kLabel = "JSON load / bare parse at 100,000 points";
            if (ours != gSeconds.end() && reference != gSeconds.end())
                ReportGoal(kLabel, ours->second / reference->second, GoalSense::AtMost, 2.0, "x");
            else
                ReportGoalNotMeasured(kLabel, "a benchmark of the ratio did not run");
        }
        const auto oursFirst = gFirstSeconds.find(Name("BM_JSONLoad", size, "/0"));
        const auto referenceFirst = gFirstSeconds.find(Name("BM_JSONParseReference", size, ""));
        if (oursFirst != gFirstSeconds.end() && referenceFirst != gFirstSeconds.end())
            std::printf("  first run in a fresh process: %.3f s / %.3f s = %.2f\n", oursFirst->second,
                        referenceFirst->second, oursFirst->second / referenceFirst->second);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--slow") == 0)
            mesh_bench::gSlow = true;
        else
            arguments.push_back(argv[i]);
    }
    int count = int(arguments.size());
    mesh_bench::RegisterMeshBenchmarks();
    mesh_bench::RegisterJSONBenchmarks();
    benchmark::Initialize(&count, arguments.data());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary();
    return 0;
}
