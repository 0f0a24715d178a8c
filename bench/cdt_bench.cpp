// Delaunay triangulation of 10,000 and 100,000 random points (and 1,000,000 with
// --slow), ours (inserted and reduced to their convex hull) beside Qhull's
// Delaunay triangulation of the same points, with the time per point, the ratio
// ours / Qhull at each size and the growth exponent k of time ~ n^k between sizes
// (0 for a constant cost per point).
#include "benchratio.h"
#include "cdt_triangulation.h"

#include <benchmark/benchmark.h>
#include <libqhull_r/libqhull_r.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Has to be set before Sizes() is asked for the sizes to register, so main reads its arguments
// first. PrintSummary() asks again later and gets the same list.
bool gSlow = false;

// Ascending order matters: PrintSummary() works out the growth exponent between each size and the
// entry just before it.
std::vector<int> Sizes()
{
    if (gSlow)
        return {10000, 100000, 1000000};
    return {10000, 100000};
}

std::vector<CDT::V2d> RandomPoints(int count)
{
    // The fixed seed gives both benchmarks the same points at the same count, so the ratio at one
    // size compares equal work.
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> coordinate(0.0f, 1000.0f);
    std::vector<CDT::V2d> points(count);
    for (CDT::V2d& p : points) {
        p.x = coordinate(rng);
        p.y = coordinate(rng);
    }
    return points;
}

// kIsRate divides the point total by the measured seconds and kInvert turns that over, leaving
// seconds per point. Ten iterations over 10,000 points in 0.5 s make 100,000 / 0.5 = 200,000
// points a second, stored as 0.000005. The triangle count is a plain value, there to compare what
// the two sides produced.
void PerPoint(benchmark::State& state, std::size_t points, std::size_t triangles)
{
    state.counters["per_point"] = benchmark::Counter(double(state.iterations()) * double(points),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["triangles"] = double(triangles);
}

void BM_Ours(benchmark::State& state)
{
    const std::vector<CDT::V2d> points = RandomPoints(int(state.range(0)));
    std::size_t triangles = 0;
    // The triangulation is built and destroyed inside the loop, so allocating and freeing its
    // memory counts towards the time, as Qhull's clean-up does below.
    for (auto _ : state) {
        CDT::Triangulation triangulation;
        triangulation.insertVertices(points);
        triangulation.keepConvexHull();
        triangles = triangulation.triangles.size();
        benchmark::DoNotOptimize(triangulation.triangles.data());
    }
    PerPoint(state, points.size(), triangles);
}

// Qhull's Delaunay triangulation with triangulated output ("Qt"), as its
// qdelaunay front end runs it ("Qbb Qc Qz"); counts the lower facets.
void BM_Qhull(benchmark::State& state)
{
    const std::vector<CDT::V2d> points = RandomPoints(int(state.range(0)));
    // Qhull reads one flat array, x0 y0 x1 y1 and so on. It is filled before the loop, so the
    // conversion is not timed.
    std::vector<coordT> coordinates;
    for (const CDT::V2d& p : points) {
        coordinates.push_back(p.x);
        coordinates.push_back(p.y);
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        qhT qh;
        // qh_new_qhull expects a zeroed qhT the first time it is used on one, and the struct is
        // new in each iteration.
        qh_zero(&qh, stderr);
        // A writable array, since qh_new_qhull takes a non-const command string. The False passed
        // with the coordinates keeps their ownership here, so the next iteration can use them
        // again.
        char options[] = "qhull d Qbb Qc Qz Qt";
        if (qh_new_qhull(&qh, 2, int(points.size()), coordinates.data(), False, options, nullptr, stderr) != 0) {
            state.SkipWithError("qhull failed");
            return;
        }
        triangles = 0;
        // The list ends in a sentinel facet whose next is null, hence the test on facet->next: the
        // sentinel is not counted.
        for (facetT* facet = qh.facet_list; facet && facet->next; facet = facet->next)
            triangles += facet->upperdelaunay ? 0 : 1;
        // With !qh_ALL this frees the long memory blocks but leaves the short ones, which
        // qh_memfreeshort releases afterwards. Both calls are needed, in this order.
        qh_freeqhull(&qh, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(&qh, &curlong, &totlong);
    }
    PerPoint(state, points.size(), triangles);
}

// Keys look like "BM_Ours/10000" and values are in seconds. SummaryReporter fills the map while
// the benchmarks run and PrintSummary() reads it afterwards.
std::map<std::string, double> gSeconds;  // per point, by run name

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Means and medians of repeated runs arrive here too and are left out by their run
            // type. A Qhull run that failed returned before PerPoint(), so it has no such counter.
            const auto perPoint = run.counters.find("per_point");
            if (run.run_type != Run::RT_Iteration || perPoint == run.counters.end())
                continue;
            // With --benchmark_repetitions the fastest run counts.
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            // The count() test has to come first: gSeconds[name] on a missing key would insert 0,
            // and no measured time could then be smaller.
            if (!gSeconds.count(name) || perPoint->second.value < gSeconds[name])
                gSeconds[name] = perPoint->second.value;
        }
    }
};

void PrintSummary()
{
    std::printf("\ntime per point, growth exponent k between sizes, ours / Qhull (goal at 1,000,000: at most 2)\n");
    const std::vector<int> sizes = Sizes();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string size = std::to_string(sizes[i]);
        if (!gSeconds.count("BM_Ours/" + size) || !gSeconds.count("BM_Qhull/" + size))
            continue;
        const double ours = gSeconds["BM_Ours/" + size];
        const double qhull = gSeconds["BM_Qhull/" + size];
        std::printf("%8d points: ours %6.2f us, Qhull %6.2f us, ours / Qhull %.2f", sizes[i], ours * 1e6, qhull * 1e6,
                    ours / qhull);
        // The first size has no predecessor; the index then stays at 0 and the i > 0 test below
        // keeps the value from being used.
        const std::string previous = std::to_string(sizes[i - (i > 0 ? 1 : 0)]);
        if (i > 0 && gSeconds.count("BM_Ours/" + previous) && gSeconds.count("BM_Qhull/" + previous)) {
            // The times are per point, so k is the exponent of the cost per point, one less than
            // that of the total time. With 1.0 us at 10,000 points and 1.2 us at 100,000, k = ln
            // 1.2 / ln 10 = 0.08.
            const double step = std::log(double(sizes[i]) / sizes[i - 1]);
            std::printf(", k ours %.2f, k Qhull %.2f", std::log(ours / gSeconds["BM_Ours/" + previous]) / step,
                        std::log(qhull / gSeconds["BM_Qhull/" + previous]) / step);
        }
        std::printf("\n");
    }
    const std::string largest = "1000000";
    constexpr const char* kLabel = "time per point at 1,000,000 points, ours / Qhull";
    if (!gSeconds.count("BM_Ours/" + largest) || !gSeconds.count("BM_Qhull/" + largest))
        ReportGoalNotMeasured(kLabel, "1,000,000 points run only with --slow");
    else
        ReportGoal(kLabel, gSeconds["BM_Ours/" + largest] / gSeconds["BM_Qhull/" + largest], GoalSense::AtMost, 2.0,
                   "x");
}

}  // namespace

int main(int argc, char** argv)
{
    // Collects what is left for Google Benchmark once --slow is taken out. argv[0] stays in front,
    // where Initialize() expects the program name.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--slow") == 0)
            gSlow = true;
        else
            arguments.push_back(argv[i]);
    }
    int count = int(arguments.size());
    // Registered at run time and not through the BENCHMARK macro, because the sizes depend on the
    // command line.
    for (int size : Sizes()) {
        // One run per size at the largest: both sides pay for first touching their memory.
        benchmark::RegisterBenchmark("BM_Ours", BM_Ours)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Qhull", BM_Qhull)->Arg(size)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&count, arguments.data());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary();
    return 0;
}
