// The message a drop of many files builds: one key per path. Building it must
// stay linear in the paths, so ten times the paths take about ten times as long
// (a key search before each new key would take a hundred times as long).
#include "benchratio.h"
#include "pf_message.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<PF_String> DroppedPaths(int count)
{
    std::vector<PF_String> paths;
    paths.reserve(static_cast<size_t>(count));
    char path[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(path, sizeof path, "/home/someone/drop/picture_%06d.png", i);
        paths.emplace_back(path);
    }
    return paths;
}

void BM_DropMessage(benchmark::State& state)
{
    const std::vector<PF_String> paths = DroppedPaths(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PF_Message files;
        files.SetAll(paths, "");
        benchmark::DoNotOptimize(files.CountKeys());
    }
}
BENCHMARK(BM_DropMessage)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("drop message, 50,000 paths against 5,000", "BM_DropMessage/50000", "BM_DropMessage/5000",
                        15.0);
    reporter.PrintSeconds("drop message of 50,000 paths", "BM_DropMessage/50000", 0.5);
    benchmark::Shutdown();
    return AnyGoalMissed() ? 1 : 0;
}
