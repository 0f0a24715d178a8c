// Vector mesh: reading a legacy block of 10,000 and 100,000 points, copying it,
// collecting the points of a shape with many edges, and the editing operations
// (drawing points, inserting into segments, welding, deleting points, restacking
// shapes) on drawings of many short curves, with the time per operation.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_memstream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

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

// One open curve through every point; channels in their shortest legacy form.
std::string MakeLegacyBlock(int kPoints)
{
    return [kPoints] {
        const std::string val = ChannelText(AnimVal());
        const std::string color = ChannelText(AnimColor());
        std::string block = "[ points " + std::to_string(kPoints) + "\n";
        for (int i = 0; i < kPoints; ++i)
            block += PositionText(float(i % 1000), float(i / 1000)) + val + "-2 false false false " + color + val + "0\n";
        block += "curves 1 " + std::to_string(kPoints) + " false \"\" -1 16\n";
        for (int i = 0; i < kPoints; ++i)
            block += std::to_string(i) + " true " + val + val + val + val + val + "\n";
        return block + val + val + "]\n";
    }();
}

const std::string& LegacyBlock(int points)
{
    static std::map<int, std::string> blocks;
    auto found = blocks.find(points);
    if (found == blocks.end())
        found = blocks.emplace(points, MakeLegacyBlock(points)).first;
    return found->second;
}

void LoadInto(M_Mesh& mesh, int points)
{
    const std::string& text = LegacyBlock(points);
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = kVersion;
    if (!mesh.Load(&stream, false, nullptr, nullptr)) {
        std::fprintf(stderr, "mesh block not read: %s\n", stream.fError.Buffer());
        std::abort();
    }
}

// Loading and copying are dominated by the first touch of the memory the
// channels allocate (about 5 KB a point), so a size that repeats reuses warm
// pages while a single large iteration pays every page fault: compare sizes
// run once each (--benchmark_min_time small) to see the growth per point.
void BM_LegacyLoad(benchmark::State& state)
{
    LegacyBlock(int(state.range(0)));
    for (auto _ : state) {
        M_Mesh mesh;
        LoadInto(mesh, int(state.range(0)));
        benchmark::DoNotOptimize(mesh.CountPoints());
    }
}
BENCHMARK(BM_LegacyLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state)
{
    M_Mesh source;
    LoadInto(source, int(state.range(0)));
    for (auto _ : state) {
        M_Mesh copy;
        copy.Copy(source);
        benchmark::DoNotOptimize(copy.CountPoints());
    }
}
BENCHMARK(BM_Copy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShapePoints(benchmark::State& state)
{
    M_Mesh mesh;
    LoadInto(mesh, int(state.range(0)));
    M_Shape* shape = new M_Shape(0);
    mesh.fCleanupEnabled = false;  // edges are added in order; no sort needed here
    mesh.TakeShape(shape);
    for (int s = 0; s + 1 < state.range(0); ++s)
        shape->AddEdge(0, s);
    for (auto _ : state) {
        shape->fNumPoints = -1;
        benchmark::DoNotOptimize(shape->GetNumPoints());
    }
}
BENCHMARK(BM_ShapePoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A drawing of `points` points as open curves of ten points each, made the way
// the drawing tools make them.
void DrawCurves(M_Mesh& mesh, int points)
{
    for (int p = 0; p < points; ++p) {
        PF_Vector2 pos(float(p % 1000), float(p / 1000) + float(p % 10) * 0.1f);
        mesh.AddPoint(pos, p % 10 == 0 ? -1 : mesh.CountPoints() - 1, 0);
    }
}

// Time per operation: the iteration repeats `operations` edits.
void PerOperation(benchmark::State& state, int operations)
{
    state.counters["per_op"] = benchmark::Counter(double(operations) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawPoints(benchmark::State& state)
{
    const int points = int(state.range(0));
    for (auto _ : state) {
        M_Mesh mesh;
        DrawCurves(mesh, points);
        benchmark::DoNotOptimize(mesh.CountPoints());
    }
    PerOperation(state, points);
}
BENCHMARK(BM_DrawPoints)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_InsertIntoSegments(benchmark::State& state)
{
    const int inserts = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        M_Mesh mesh;
        DrawCurves(mesh, int(state.range(0)));
        std::mt19937 random(1);
        state.ResumeTiming();
        for (int i = 0; i < inserts; ++i) {
            const int c = int(random() % unsigned(mesh.CountCurves()));
            PF_Vector2 pos(float(i), 0.5f);
            mesh.AddPoint(pos, c, 0, 0, true, true);
        }
    }
    PerOperation(state, inserts);
}
BENCHMARK(BM_InsertIntoSegments)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WeldCurveEnds(benchmark::State& state)
{
    const int welds = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        M_Mesh mesh;
        DrawCurves(mesh, int(state.range(0)));
        state.ResumeTiming();
        // The last point of the first curve onto the first point of the next:
        // every weld joins two curves into one.
        for (int i = 0; i < welds && mesh.CountCurves() > 1; ++i) {
            const int target = mesh.Curve(1)->PointIndexAt(0);
            mesh.WeldPoints(mesh.Curve(0)->PointIndexAt(-1), target, 0);
        }
    }
    PerOperation(state, welds);
}
BENCHMARK(BM_WeldCurveEnds)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeletePoints(benchmark::State& state)
{
    const int deletions = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        M_Mesh mesh;
        DrawCurves(mesh, int(state.range(0)));
        std::mt19937 random(1);
        state.ResumeTiming();
        for (int i = 0; i < deletions && mesh.CountPoints() > 0; ++i)
            mesh.DeletePoint(int(random() % unsigned(mesh.CountPoints())), true);
    }
    PerOperation(state, deletions);
}
BENCHMARK(BM_DeletePoints)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RestackShapes(benchmark::State& state)
{
    const int moves = 10000;
    M_Mesh mesh;
    DrawCurves(mesh, int(state.range(0)));
    for (int c = 0; c < mesh.CountCurves(); ++c) {
        M_Shape* shape = new M_Shape(0);
        shape->fHasFill = false;
        shape->fHasOutline = true;
        shape->AddEdge(c, 0);
        mesh.AddShape(shape);
    }
    mesh.SetAnimatedShapeOrder(true);
    std::mt19937 random(1);
    for (auto _ : state) {
        for (int i = 0; i < moves; ++i) {
            const int s = int(random() % unsigned(mesh.CountShapes()));
            mesh.PlaceShapeAbove(s, int(random() % unsigned(mesh.CountShapes())));
        }
        mesh.SortShapes();
    }
    PerOperation(state, moves);
}
BENCHMARK(BM_RestackShapes)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
