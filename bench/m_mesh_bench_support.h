#pragma once
// Shared by the mesh benchmarks: the sizes, the time per operation, memory
// footprints measured in a child process, and the summary's records.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace mesh_bench {

extern bool gSlow;  // --slow: the 1,000,000-point sizes too
std::vector<int> Sizes();

// The memory a load takes, per point: the peak of its resident size above the
// footprint before it (getrusage), and the heap bytes the loaded mesh keeps in
// use (freed memory the allocator keeps does not count there). Also the time of
// that first run in a fresh process, where every page the work takes is touched
// for the first time.
struct Footprint {
    double peakBytesPerPoint = 0.0;
    double keptBytesPerPoint = 0.0;
    double firstSeconds = 0.0;
};

long BytesInUse();  // the allocator's bytes in use
// Runs `work` in a child process (so each measurement starts from the same
// footprint and the peak of getrusage is its own). `work` stores the bytes its
// result keeps resident and returns false on failure. The fork leaves every page
// of this process copy-on-write: the next write to each one faults. So timing
// loops run before the measurement, or after a warm-up when the figures are
// measured once per `key` (later calls with the key reuse them).
Footprint MeasureInChild(int points, const std::function<bool(long* keptBytes)>& work);
Footprint MeasureInChildOnce(const std::string& key, int points, const std::function<bool(long* keptBytes)>& work);

void PerOperation(benchmark::State& state, double operations);
void Record(benchmark::State& state, const Footprint& footprint);

void RegisterMeshBenchmarks();
void RegisterJSONBenchmarks();

}  // namespace mesh_bench
