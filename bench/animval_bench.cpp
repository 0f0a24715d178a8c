// Evaluation of a float channel in each interpolation mode at random frames, beside
// a plain reference evaluator (binary search plus linear interpolation) over the
// same keys, and a frame change over many channels.
#include "animval.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <random>
#include <vector>

namespace {

constexpr int kFrameSpacing = 7;
constexpr int kFrameSamples = 4096;

// Keys every kFrameSpacing frames with random values, all in `mode`.
std::unique_ptr<AnimVal> MakeChannel(int keys, int mode, std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    auto ch = std::make_unique<AnimVal>();
    if (mode == INTERP_POSE) {
        ch->SetActivePose("a");
        for (int f = 1; f <= 6; ++f)
            ch->SetValue(f, value(random));
        ch->SetActivePose(nullptr);
    }
    for (int k = 0; k < keys; ++k) {
        const int frame = k * kFrameSpacing;
        ch->SetValue(frame, value(random));
        const float val1 = mode == INTERP_CYCLE ? 5.0f : (mode == INTERP_POSE ? 0.0f : 3.0f);
        const float val2 = mode == INTERP_CYCLE || mode == INTERP_POSE ? -1.0f : 0.5f;
        ch->SetKeyInterp(frame, mode, val1, val2);
    }
    return ch;
}

std::vector<int> RandomFrames(int keys, std::mt19937& random)
{
    std::uniform_int_distribution<int> frame(-5, keys * kFrameSpacing + 5);
    std::vector<int> frames(kFrameSamples);
    for (int& f : frames)
        f = frame(random);
    return frames;
}

// The plain evaluator the channel is measured against.
struct ReferenceChannel {
    std::vector<int> when;
    std::vector<float> values;

    float Value(int frame) const
    {
        if (frame <= when.front())
            return values.front();
        if (frame >= when.back())
            return values.back();
        const size_t k = static_cast<size_t>(std::upper_bound(when.begin(), when.end(), frame) - when.begin()) - 1;
        const float u = static_cast<float>(frame - when[k]) / static_cast<float>(when[k + 1] - when[k]);
        return values[k] + u * (values[k + 1] - values[k]);
    }
};

void BM_AnimValGetValue(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int keys = static_cast<int>(state.range(1));
    std::mt19937 random(1234);
    std::unique_ptr<AnimVal> ch = MakeChannel(keys, mode, random);
    const std::vector<int> frames = RandomFrames(keys, random);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ch->GetValue(frames[i]));
        i = (i + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReferenceLinear(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    std::mt19937 random(1234);
    std::unique_ptr<AnimVal> ch = MakeChannel(keys, INTERP_LINEAR, random);
    ReferenceChannel reference;
    for (int k = 0; k < ch->fNumKeys; ++k) {
        reference.when.push_back(ch->fWhen[k]);
        reference.values.push_back(ch->fVals[k]);
    }
    const std::vector<int> frames = RandomFrames(keys, random);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.Value(frames[i]));
        i = (i + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// One frame change of a document: every channel caches its value at the new frame.
void BM_FrameChange50000Channels(benchmark::State& state)
{
    constexpr int kChannels = 50000;
    std::mt19937 random(99);
    std::vector<std::unique_ptr<AnimVal>> channels;
    channels.reserve(kChannels);
    for (int c = 0; c < kChannels; ++c)
        channels.push_back(MakeChannel(16, c % 2 == 0 ? INTERP_SMOOTH : INTERP_LINEAR, random));
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % (16 * kFrameSpacing);
        for (auto& ch : channels)
            ch->SetCurFrame(frame, kMuteHonoured);
        benchmark::DoNotOptimize(channels.front()->value);
    }
}

void ModesAndKeyCounts(benchmark::internal::Benchmark* b)
{
    for (int mode = INTERP_LINEAR; mode <= INTERP_ELASTIC; ++mode) {
        for (int keys : {2, 16, 256, 4096})
            b->Args({mode, keys});
    }
}

// Keeps each run's time per evaluation for the summary.
std::map<std::string, double> gNanoseconds;

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                gNanoseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }
};

void PrintRatios()
{
    std::printf("\nchannel / reference time per evaluation (goal: at most 2.00 for linear and smooth)\n");
    for (const auto& [mode, label] : {std::pair{INTERP_LINEAR, "linear"}, std::pair{INTERP_SMOOTH, "smooth"}}) {
        for (int keys : {2, 16, 256, 4096}) {
            const std::string ours =
                "BM_AnimValGetValue/mode:" + std::to_string(mode) + "/keys:" + std::to_string(keys);
            const std::string reference = "BM_ReferenceLinear/" + std::to_string(keys);
            if (gNanoseconds.count(ours) && gNanoseconds.count(reference))
                std::printf("  %s, %4d keys: %.2f\n", label, keys, gNanoseconds[ours] / gNanoseconds[reference]);
        }
    }
}

}  // namespace

BENCHMARK(BM_ReferenceLinear)->Arg(2)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_AnimValGetValue)->Apply(ModesAndKeyCounts)->ArgNames({"mode", "keys"});
BENCHMARK(BM_FrameChange50000Channels)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios();
    return 0;
}
