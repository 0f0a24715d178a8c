// Constrained Delaunay triangulation: 10,000 and 100,000 random points inserted
// and reduced to their convex hull, reported as time per point.
#include "cdt_triangulation.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<CDT::V2d> RandomPoints(int count)
{
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> coordinate(0.0f, 1000.0f);
    std::vector<CDT::V2d> points(count);
    for (CDT::V2d& p : points) {
        p.x = coordinate(rng);
        p.y = coordinate(rng);
    }
    return points;
}

void BM_TriangulateRandomPoints(benchmark::State& state)
{
    const std::vector<CDT::V2d> points = RandomPoints(int(state.range(0)));
    for (auto _ : state) {
        CDT::Triangulation triangulation;
        triangulation.insertVertices(points);
        triangulation.keepConvexHull();
        benchmark::DoNotOptimize(triangulation.triangles.data());
    }
    state.counters["time_per_point"] = benchmark::Counter(double(state.iterations()) * double(points.size()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TriangulateRandomPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
