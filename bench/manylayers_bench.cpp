// Rendering as the layer count grows. The sample document
// that ships with the program copied 1, 16 and 64 times renders three frames on
// one thread: the time a layer costs in 64 copies beside the time it costs in
// one is the ratio printed (goal: at most 1.5).
#include "benchratio.h"
#include "grouplayer.h"
#include "pf_baseimage.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kFrames = 3;
constexpr int kCopies[] = {1, 16, 64};

// The sample with its top-level layers cloned `copies` times over.
std::unique_ptr<ZavoDoc> CopiedSample(int copies)
{
    auto doc = std::make_unique<ZavoDoc>();
    const std::string path = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    if (ZavoRenderDocument::Get().Load(doc.get(), path.c_str()) != ZavoRenderDocument::kLoaded)
        return nullptr;
    const int originals = doc->CountLayers();
    for (int copy = 1; copy < copies; ++copy)
        for (int i = 0; i < originals; ++i)
            doc->AddLayer(doc->Root()->Layer(i)->Clone());
    return doc;
}

int CountAllLayers(ZavoDoc& doc)
{
    int count = 0;
    while (doc.LayerByAbsoluteID(count))
        ++count;
    return count;
}

void RenderCopies(benchmark::State& state)
{
    const int saved = ZavoGlobals::MaxRenderThreads;
    ZavoGlobals::MaxRenderThreads = 1;
    std::unique_ptr<ZavoDoc> doc = CopiedSample(static_cast<int>(state.range(0)));
    if (!doc) {
        state.SkipWithError("the sample did not load");
        return;
    }
    PF_BaseImage target;
    (void)target.Initialize(doc->fWidth, doc->fHeight, 32);
    for (auto _ : state) {
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = doc.get();
        options.targetImage = &target;
        options.startFrame = 1;
        options.endFrame = kFrames;
        ZavoRenderMgr manager;
        manager.SetFrameHandOver([](int, const PF_image&) { return true; });
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
    }
    const int layers = CountAllLayers(*doc);
    state.counters["layers"] = layers;
    // Seconds a frame and a layer of a frame (shown with their unit prefixes).
    const auto kPerItem = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    state.counters["frame"] = benchmark::Counter(kFrames, kPerItem);
    state.counters["layer"] = benchmark::Counter(static_cast<double>(kFrames) * layers, kPerItem);
    ZavoGlobals::MaxRenderThreads = saved;
}

}  // namespace

BENCHMARK(RenderCopies)->ArgName("copies")->Arg(kCopies[0])->Arg(kCopies[1])->Arg(kCopies[2])->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The same number of frames at every size; 64 copies hold 64 times the layers.
    const double one = reporter.Seconds("RenderCopies/copies:1");
    const double many = reporter.Seconds("RenderCopies/copies:64");
    if (one > 0.0 && many > 0.0)
        ReportGoal("time per layer, 64 copies / 1 copy", many / (64.0 * one), GoalSense::AtMost, 1.5, "x");
    else
        ReportGoalNotMeasured("time per layer, 64 copies / 1 copy", "a render did not run");
    benchmark::Shutdown();
    return 0;
}
