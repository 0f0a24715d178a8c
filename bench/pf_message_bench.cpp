// The message a drop of many files builds: one key per path. Building it must
// stay linear in the paths, so ten times the paths take about ten times as long
// (a key search before each new key would take a hundred times as long).
// A preference file grown to a couple of hundred thousand keys is read key by
// key at start-up: each lookup must cost about what a hash table's does, not a
// walk through every key.
#include "benchratio.h"
#include "pf_message.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPreferenceKeys = 200000;
constexpr int kLookupsPerRun = 1000;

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

// Keys spread over the whole message, the last one included, so a walk from
// the first key cannot find them early.
std::vector<PF_String> LookedUpKeys(const std::vector<PF_String>& keys)
{
    std::vector<PF_String> looked;
    for (int i = 0; i < kLookupsPerRun; ++i)
        looked.push_back(keys[keys.size() - 1 - static_cast<size_t>(i) * (keys.size() / kLookupsPerRun)]);
    return looked;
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

void BM_GetFromLargeMessage(benchmark::State& state)
{
    const std::vector<PF_String> keys = DroppedPaths(kPreferenceKeys);
    PF_Message preferences;
    preferences.SetAll(keys, "1");
    const std::vector<PF_String> looked = LookedUpKeys(keys);
    for (auto _ : state) {
        int sum = 0;
        for (const PF_String& key : looked)
            sum += preferences.GetInt(key.Buffer());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetFromLargeMessage)->Unit(benchmark::kMicrosecond);

// The same lookups in a hash table of the same keys, each parsing its text as Get does.
void BM_GetFromLargeMessageReference(benchmark::State& state)
{
    const std::vector<PF_String> keys = DroppedPaths(kPreferenceKeys);
    std::unordered_map<std::string, std::string> preferences;
    for (const PF_String& key : keys)
        preferences.emplace(key.Buffer(), "1");
    const std::vector<PF_String> looked = LookedUpKeys(keys);
    for (auto _ : state) {
        int sum = 0;
        for (const PF_String& key : looked) {
            const auto found = preferences.find(key.Buffer());
            if (found != preferences.end())
                sum += std::atoi(found->second.c_str());
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetFromLargeMessageReference)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("drop message, 50,000 paths against 5,000", "BM_DropMessage/50000", "BM_DropMessage/5000",
                        15.0);
    reporter.PrintSeconds("drop message of 50,000 paths", "BM_DropMessage/50000", 0.5);
    reporter.PrintRatio("get from a message of 200,000 keys against a hash table", "BM_GetFromLargeMessage",
                        "BM_GetFromLargeMessageReference", 4.0);
    benchmark::Shutdown();
    return AnyGoalMissed() ? 1 : 0;
}
