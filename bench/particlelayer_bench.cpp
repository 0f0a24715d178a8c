// Particle layers: 1000 particles stepped from frame 0 to 240, 50 random
// jumps between frames, a frame far into the timeline reached from frame 0,
// a 1080p render of the crowd, and opening a document of particle layers
// nested 100, 400 and 1000 deep (the legacy text 100 and 400 deep: its
// indentation grows with the depth, to 215 MB of text at 1000 levels).
// There is no outside program that simulates the same particles, so the
// program reports the time per frame ("s_per_frame", in seconds with an SI
// prefix) and the time of one open.
#include "particlelayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kParticles = 1000;
constexpr int kLastFrame = 240;
constexpr int kJumps = 50;

// A template that fills a small square through the drawing context.
class Spark : public ZavoLayer {
public:
    ZavoLayer* Clone() const override { return new Spark(*this); }
    int LayerType() const override { return LT_IMAGE; }
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc*, XGraphics* g, const PF_image*, const PF_image*, int, ZavoRenderOptions*) override
    {
        g->SetColor(rgb_color{255, 160, 40, 255});
        PF_Vector2 corners[5] = {{-0.02f, -0.02f}, {0.02f, -0.02f}, {0.02f, 0.02f}, {-0.02f, 0.02f}, {-0.02f, -0.02f}};
        g->BeginShape();
        for (int i = 0; i < 4; ++i)
            g->AddLine(&corners[i], 0.0f, 1.0f);
        (void)g->EndShape();
    }
};

struct Crowd {
    Crowd()
    {
        layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        layer->AddLayer(new Spark());
        layer->fRandomSeed = 2026;
        layer->fSourceDimensions = PF_Vector3(0.5f, 0.2f, 0.2f);
        layer->fDamping = 0.2f;
        layer->SetNumParticles(kParticles, 100);
        layer->FinalizeSettings();
        doc.fWidth = 1920;
        doc.fHeight = 1080;
        doc.AddLayer(layer);
    }
    ZavoDoc doc;
    ParticleLayer* layer;  // owned by the document
};

void BM_StepFrames(benchmark::State& state)
{
    Crowd crowd;
    for (auto _ : state)
        for (int f = 0; f <= kLastFrame; ++f)
            crowd.layer->SetCurFrame(f, false, kMuteHonoured);
    state.counters["s_per_frame"] =
        benchmark::Counter(kLastFrame + 1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepFrames)->Unit(benchmark::kMillisecond);

void BM_RandomJumps(benchmark::State& state)
{
    Crowd crowd;
    std::mt19937 pick(7);
    std::uniform_int_distribution<int> frame(0, kLastFrame);
    for (auto _ : state)
        for (int i = 0; i < kJumps; ++i)
            crowd.layer->SetCurFrame(frame(pick), false, kMuteHonoured);
    state.counters["s_per_frame"] =
        benchmark::Counter(kJumps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RandomJumps)->Unit(benchmark::kMillisecond);

// Frame 100000 straight from frame 0 in a flat crowd (no depth to order):
// the particles come from their last births, so this costs about a lifetime
// of steps, not 100000 frames.
void BM_FarFrame(benchmark::State& state)
{
    Crowd crowd;
    crowd.layer->fSourceDimensions.z = 0.0f;
    for (auto _ : state) {
        crowd.layer->SetCurFrame(0, false, kMuteHonoured);
        crowd.layer->SetCurFrame(100000, false, kMuteHonoured);
    }
    state.counters["s_per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FarFrame)->Unit(benchmark::kMillisecond);

void BM_Render1080p(benchmark::State& state)
{
    Crowd crowd;
    crowd.doc.SetCurFrame(60, false, kMuteHonoured);
    PF_BaseImage target;
    if (target.Initialize(1920, 1080, 32) != 0) {
        state.SkipWithError("no 1080p image");
        return;
    }
    XGraphics g;
    ZavoRenderOptions options;
    for (auto _ : state) {
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        g.SetViewMode(2);
        (void)g.AttachToImage(&target);
        g.ResetTransformMatrix();
        g.SetSmoothing(true);
        g.EnableExternalRaster(true);
        crowd.layer->RenderMe(&crowd.doc, &g, &target, nullptr, 0, &options);
    }
    state.counters["s_per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Render1080p)->Unit(benchmark::kMillisecond);

// A document of `depth` nested layers: particle layers, each holding the
// next, down to a group.
ZavoDoc* NestedDocument(int depth)
{
    auto* doc = new ZavoDoc();
    GroupLayer* holder = doc->Root();
    for (int level = 1; level < depth; ++level) {
        auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        layer->fRandomSeed = 100 + level;
        holder->AddLayer(layer);
        holder = layer;
    }
    holder->AddLayer(GroupLayer::newGroupLayer());
    return doc;
}

// The file form by the extension: 3 JSON, 21 the legacy text.
void OpenNested(benchmark::State& state, int format, const char* extension)
{
    const int depth = static_cast<int>(state.range(0));
    const std::string path = "/tmp/zavo_nested_particles_" + std::to_string(getpid()) + extension;
    {
        std::unique_ptr<ZavoDoc> saved(NestedDocument(depth));
        if (saved->Save(path.c_str(), format, nullptr, false, nullptr, 0, false, false) != 0) {
            state.SkipWithError("the nested document was not saved");
            return;
        }
    }
    for (auto _ : state) {
        ZavoDoc opened;
        if (!opened.Load(path.c_str(), false, false, nullptr))
            state.SkipWithError("the nested document did not open");
    }
    (void)unlink(path.c_str());
}

void BM_OpenNestedJSON(benchmark::State& state)
{
    OpenNested(state, 3, ".zavoproj");
}
BENCHMARK(BM_OpenNestedJSON)->Arg(100)->Arg(400)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenNestedLegacy(benchmark::State& state)
{
    OpenNested(state, 21, ".orva");
}
BENCHMARK(BM_OpenNestedLegacy)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
