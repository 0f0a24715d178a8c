// Evaluation of a float channel in each interpolation mode, at random frames and
// in playback order, beside a plain evaluator of the same mode over the same keys
// (a binary search and the mode's formula, nothing else); a frame change over
// 50,000 channels beside the plain evaluators; and the memory of channels that
// are not animated. Prints ours / reference for every pair.
#include "animcolor.h"
#include "animval.h"
#include "animvec2.h"
#include "benchratio.h"
#include "pf_math.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFrameSpacing = 7;
constexpr int kFrameSamples = 4096;
constexpr int kCycleLength = 5;  // a cycle key replays the five frames before it
const int kKeyCounts[] = {2, 16, 256, 4096};
// The pose channel's action: keys on these frames, so that it lasts a whole segment.
const int kActionFrames[] = {1, 3, 5, 7};

const char* const kModeNames[] = {"linear", "smooth",   "ease",   "step",   "noisy",  "cycle",
                                  "pose",   "ease_in", "ease_out", "bezier", "bounce", "elastic"};

// Keys every kFrameSpacing frames with random values. Cycle and pose keys take
// every other key (the odd ones), so that each replays or leads into a linear one.
std::unique_ptr<AnimVal> MakeChannel(int keys, int mode, std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    auto ch = std::make_unique<AnimVal>();
    if (mode == INTERP_POSE) {
        ch->SetActivePose("a");
        for (int f : kActionFrames)
            ch->SetValue(f, value(random));
        ch->SetActivePose(nullptr);
    }
    const bool alternate = mode == INTERP_CYCLE || mode == INTERP_POSE;
    for (int k = 0; k < keys; ++k) {
        const int frame = k * kFrameSpacing;
        ch->SetValue(frame, value(random));
        if (alternate && k % 2 == 0)
            ch->SetKeyInterp(frame, INTERP_LINEAR, 0.1f, 0.5f);
        else if (mode == INTERP_CYCLE)
            ch->SetKeyInterp(frame, mode, static_cast<float>(kCycleLength), -1.0f);
        else if (mode == INTERP_POSE)
            ch->SetKeyInterp(frame, mode, 0.0f, -1.0f);
        else
            ch->SetKeyInterp(frame, mode, 3.0f, 0.5f);
    }
    return ch;
}

// The plain evaluator: the channel's keys copied into vectors, and each mode's
// formula as the channel describes it, for keys without hold, interval or stagger.
class PlainChannel {
public:
    explicit PlainChannel(const AnimVal& ch)
        : fWhen(ch.fWhen, ch.fWhen + ch.fNumKeys),
          fVals(ch.fVals, ch.fVals + ch.fNumKeys),
          fInterp(ch.fInterp, ch.fInterp + ch.fNumKeys)
    {
        if (ch.CountActions() > 0) {
            const auto* action = static_cast<const AnimVal*>(ch.ActionAt(0));
            fActionWhen.assign(action->fWhen, action->fWhen + action->fNumKeys);
            fActionVals.assign(action->fVals, action->fVals + action->fNumKeys);
        }
    }

    float Value(int f) const
    {
        if (f <= fWhen.front())
            return fVals.front();
        if (f > fWhen.back())
            return AfterLast(f);
        const size_t k = static_cast<size_t>(std::upper_bound(fWhen.begin(), fWhen.end(), f) - fWhen.begin()) - 1;
        return fWhen[k] == f ? OnKey(k) : Between(k, f);
    }

private:
    float OnKey(size_t k) const { return fInterp[k].interpMode == INTERP_POSE ? ActionValue(fVals[k], 1) : fVals[k]; }

    float AfterLast(int f) const
    {
        const size_t last = fWhen.size() - 1;
        const InterpSetting& s = fInterp[last];
        switch (s.interpMode) {
        case INTERP_NOISY:
            return WithNoise(fVals[last], f, s);
        case INTERP_CYCLE:
            return Replayed(last, f);
        case INTERP_POSE:
            return ActionValue(fVals[last], f - fWhen[last] + 1);
        default:
            return fVals[last];
        }
    }

    float Between(size_t k, int f) const
    {
        const InterpSetting& s = fInterp[k];
        const float y0 = fVals[k];
        const float y1 = OnKey(k + 1);
        const float u = static_cast<float>(f - fWhen[k]) / static_cast<float>(fWhen[k + 1] - fWhen[k]);
        const auto blend = [&](float w) { return y0 + w * (y1 - y0); };
        switch (s.interpMode) {
        case INTERP_LINEAR:
            return blend(u);
        case INTERP_SMOOTH:
            return Spline(fWhen, fVals, k, f);
        case INTERP_EASE:
            return blend(InterpSetting::Ease(u));
        case INTERP_STEP:
            return y0;
        case INTERP_NOISY: {
            const float smooth = Spline(fWhen, fVals, k, f);
            return WithNoise(smooth, f, s);
        }
        case INTERP_CYCLE:
            return Replayed(k, f);
        case INTERP_POSE:
            return ActionValue(y0, f - fWhen[k] + 1);
        case INTERP_EASE_IN:
        case INTERP_EASE_OUT: {
            const float smooth = Spline(fWhen, fVals, k, f);
            const float eased = blend(InterpSetting::Ease(u));
            const float w = InterpSetting::Smoothstep(u);
            return s.interpMode == INTERP_EASE_IN ? eased + w * (smooth - eased) : smooth + w * (eased - smooth);
        }
        case INTERP_BEZIER:
            return Bezier(s, k, y1, f);
        case INTERP_BOUNCE:
            return blend(s.Bounce(u));
        case INTERP_ELASTIC:
            return blend(s.Elastic(u));
        default:
            return blend(u);
        }
    }

    float Spline(const std::vector<int>& when, const std::vector<float>& vals, size_t k, int f) const
    {
        return Spline(when, vals, k, f, vals.front());
    }

    // The smooth spline between keys k and k + 1, the first key holding `first`; at
    // either end the nearest key stands in for the missing neighbour.
    static float Spline(const std::vector<int>& when, const std::vector<float>& vals, size_t k, int f, float first)
    {
        const size_t before = k > 0 ? k - 1 : 0;
        const size_t after = std::min(k + 2, when.size() - 1);
        const auto point = [&](size_t i) { return PF_Vector2(static_cast<float>(when[i]), i == 0 ? first : vals[i]); };
        return PF_Math::SplineInterp4(static_cast<float>(f), point(before), point(k), point(k + 1), point(after));
    }

    float Bezier(const InterpSetting& s, size_t k, float y1, int f) const
    {
        const float x0 = static_cast<float>(fWhen[k]);
        const float x1 = static_cast<float>(fWhen[k + 1]);
        const float dx = x1 - x0;
        const float a = s.bezierOutPercentage[0] * dx;
        const float b = -dx * s.bezierInPercentage[0];
        const PF_Vector2 p0(x0, fVals[k]);
        const PF_Vector2 p3(x1, y1);
        const PF_Vector2 c1(p0.x + a * std::cos(s.bezierOutAngle[0]), p0.y + a * std::sin(s.bezierOutAngle[0]));
        const PF_Vector2 c2(p3.x + b * std::cos(s.bezierInAngle[0]), p3.y + b * std::sin(s.bezierInAngle[0]));
        return PF_Math::SplineInterp(static_cast<float>(f), p0, c1, c2, p3);
    }

    float WithNoise(float v, int f, const InterpSetting& s) const
    {
        float depth = 5.0f * fVals.back() + static_cast<float>(fVals.size() % 65536);
        if (std::fabs(v) > 1e-6f)
            depth /= v;
        return v + PF_Math::Noise(PF_Vector3(static_cast<float>(f), v, depth), s.val1, s.val2);
    }

    // A cycle key replays the frames from kCycleLength before it up to itself.
    float Replayed(size_t k, int f) const
    {
        const int b = fWhen[k];
        const int c = b - kCycleLength;
        const int replayed = c + (f - b - 1) % (b - c + 1);
        return replayed >= f ? fVals[k] : Value(replayed);
    }

    // The action at action frame a, its first key holding `first`.
    float ActionValue(float first, int a) const
    {
        if (a <= fActionWhen.front())
            return first;
        if (a >= fActionWhen.back())
            return fActionVals.back();
        const size_t k =
            static_cast<size_t>(std::upper_bound(fActionWhen.begin(), fActionWhen.end(), a) - fActionWhen.begin()) - 1;
        if (fActionWhen[k] == a)
            return fActionVals[k];
        return Spline(fActionWhen, fActionVals, k, a, first);
    }

    std::vector<int> fWhen;
    std::vector<float> fVals;
    std::vector<InterpSetting> fInterp;
    std::vector<int> fActionWhen;
    std::vector<float> fActionVals;
};

enum Order { kRandom = 0, kPlayback = 1 };

// Random frames from a little before the first key to a little after the last, or
// every frame of that span in order.
std::vector<int> Frames(int keys, Order order, std::mt19937& random)
{
    const int first = -5;
    const int last = (keys - 1) * kFrameSpacing + 12;
    std::vector<int> frames(kFrameSamples);
    std::uniform_int_distribution<int> frame(first, last);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = order == kRandom ? frame(random) : first + static_cast<int>(i) % (last - first + 1);
    return frames;
}

struct Case {
    std::unique_ptr<AnimVal> channel;
    std::unique_ptr<PlainChannel> plain;
    std::vector<int> frames;
    int mismatches = 0;
};

Case MakeCase(int mode, int keys, Order order)
{
    std::mt19937 random(1234);
    Case c;
    c.channel = MakeChannel(keys, mode, random);
    c.plain = std::make_unique<PlainChannel>(*c.channel);
    c.frames = Frames(keys, order, random);
    for (int f : c.frames) {
        const float ours = c.channel->GetValue(f);
        const float plain = c.plain->Value(f);
        if (!(std::fabs(ours - plain) <= 1e-4f * std::max(1.0f, std::fabs(plain))))
            ++c.mismatches;
    }
    return c;
}

void RunChannel(benchmark::State& state, int mode, int keys, Order order)
{
    Case c = MakeCase(mode, keys, order);
    if (c.mismatches > 0) {
        state.SkipWithError("the plain evaluator disagrees with the channel");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.channel->GetValue(c.frames[i]));
        i = (i + 1) % c.frames.size();
    }
}

void RunPlain(benchmark::State& state, int mode, int keys, Order order)
{
    Case c = MakeCase(mode, keys, order);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.plain->Value(c.frames[i]));
        i = (i + 1) % c.frames.size();
    }
}

std::string CaseName(const char* side, int mode, int keys, Order order)
{
    return std::string(side) + "/" + kModeNames[mode] + "/keys:" + std::to_string(keys) +
           (order == kRandom ? "/random" : "/playback");
}

// Each channel case right beside its plain one, so that both see the same machine.
void RegisterModes()
{
    for (int mode = INTERP_LINEAR; mode <= INTERP_ELASTIC; ++mode) {
        for (int keys : kKeyCounts) {
            for (Order order : {kRandom, kPlayback}) {
                benchmark::RegisterBenchmark(CaseName("channel", mode, keys, order).c_str(), RunChannel, mode, keys,
                                             order)
                    ->MinTime(0.1);
                benchmark::RegisterBenchmark(CaseName("plain", mode, keys, order).c_str(), RunPlain, mode, keys,
                                             order)
                    ->MinTime(0.1);
            }
        }
    }
}

// One frame change of a document: every channel caches its value at the next
// frame, half of them smooth, half linear, 16 keys each.
constexpr int kChannels = 50000;

std::vector<std::unique_ptr<AnimVal>> DocumentChannels()
{
    std::mt19937 random(99);
    std::vector<std::unique_ptr<AnimVal>> channels;
    channels.reserve(kChannels);
    for (int c = 0; c < kChannels; ++c)
        channels.push_back(MakeChannel(16, c % 2 == 0 ? INTERP_SMOOTH : INTERP_LINEAR, random));
    return channels;
}

void BM_FrameChange50000Channels(benchmark::State& state)
{
    std::vector<std::unique_ptr<AnimVal>> channels = DocumentChannels();
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % (16 * kFrameSpacing);
        for (auto& ch : channels)
            ch->SetCurFrame(frame, kMuteHonoured);
        benchmark::DoNotOptimize(channels.front()->value);
    }
}

void BM_FrameChange50000PlainChannels(benchmark::State& state)
{
    std::vector<PlainChannel> plain;
    std::vector<float> values(kChannels);
    for (const auto& ch : DocumentChannels())
        plain.emplace_back(*ch);
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % (16 * kFrameSpacing);
        for (size_t c = 0; c < plain.size(); ++c)
            values[c] = plain[c].Value(frame);
        benchmark::DoNotOptimize(values.data());
    }
}

// Heap bytes per channel, the channel object included, for channels made as a
// drawing makes them: one key, never animated.
template <class Channel>
double BytesPerUnanimatedChannel()
{
    constexpr int kCount = 100000;
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;  // small blocks and mapped ones
    };
    const size_t before = inUse();
    auto channels = std::make_unique<Channel[]>(kCount);
    const size_t after = inUse();
    benchmark::DoNotOptimize(channels.get());
    return static_cast<double>(after - before) / kCount;
}

void PrintMemory()
{
    std::printf("memory of an unanimated channel (object and key storage): AnimVal %.0f bytes (object %zu), "
                "AnimVec2 %.0f (object %zu), AnimColor %.0f (object %zu)\n",
                BytesPerUnanimatedChannel<AnimVal>(), sizeof(AnimVal), BytesPerUnanimatedChannel<AnimVec2>(),
                sizeof(AnimVec2), BytesPerUnanimatedChannel<AnimColor>(), sizeof(AnimColor));
}

// One table of ratios, channel case over `reference` of the same key count and order.
template <class Reference>
void PrintTable(const char* title, const RatioReporter& reporter, Reference reference)
{
    std::printf("\n%s\n%-9s", title, "");
    for (int keys : kKeyCounts)
        std::printf("  %4d random %4d playback", keys, keys);
    std::printf("\n");
    for (int mode = INTERP_LINEAR; mode <= INTERP_ELASTIC; ++mode) {
        std::printf("%-9s", kModeNames[mode]);
        for (int keys : kKeyCounts) {
            for (Order order : {kRandom, kPlayback}) {
                const double ratio = reporter.Ratio(CaseName("channel", mode, keys, order), reference(mode, keys, order));
                if (ratio < 0.0)
                    std::printf("  %13s", "-");
                else
                    std::printf("  %11.2f%s", ratio, ratio > 2.5 ? " !" : "  ");
            }
        }
        std::printf("\n");
    }
}

void PrintRatios(const RatioReporter& reporter)
{
    PrintTable("channel / plain evaluator of the same mode, CPU time per value", reporter,
               [](int mode, int keys, Order order) { return CaseName("plain", mode, keys, order); });
    PrintTable("channel / plain linear evaluator, CPU time per value (goal: at most 2.50)", reporter,
               [](int, int keys, Order order) { return CaseName("plain", INTERP_LINEAR, keys, order); });
    reporter.PrintSeconds("frame change over " + std::to_string(kChannels) + " channels", "BM_FrameChange50000Channels",
                          0.002);
    reporter.PrintRatio("frame change, channels / plain evaluators", "BM_FrameChange50000Channels",
                        "BM_FrameChange50000PlainChannels");
}

}  // namespace

BENCHMARK(BM_FrameChange50000Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameChange50000PlainChannels)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PrintMemory();
    RegisterModes();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
