// Baking 1,000 frames of a 20-layer document: vector, image and text layers
// with eased keys (recorded at every frame) and a bone rig whose follower bone
// is moved by a control parent, as the FBX export bakes its private copy. No
// outside program bakes this model's animation, so the figure is printed per
// frame beside the plain frame evaluation the baking runs on. Also the whole
// FBX export job (copy, bake, write) over 300 frames, per frame.
#include "benchratio.h"
#include "bonelayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "zavodoc.h"
#include "zavofbxexportjob.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The total includes the rig: Document() adds kLayers - 1 eased layers and then one BoneLayer, so
// 20 means 19 + 1.
constexpr int kLayers = 20;
constexpr int kFrames = 1000;
const char* const kClasses[] = {"MeshLayer", "ImageLayer", "TextLayer", "PatchLayer"};

// The index picks both the class and the size of the motion. For i = 5 the class is kClasses[1],
// ImageLayer, and t = 5 / 20 = 0.25, so the layer moves from (0.25, -0.25, 0) through (-0.25,
// 0.25, 0.5) to (0.25, 0.25, 0) and its last rotation key is 1.5.
ZavoLayer* EasedLayer(int i)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject(kClasses[i % 4]);
    layer->fName = ("Layer " + std::to_string(i)).c_str();
    const float t = static_cast<float>(i) / kLayers;
    layer->fTranslation.SetValue(0, PF_Vector3(t, -t, 0.0f));
    layer->fTranslation.SetValue(kFrames / 2, PF_Vector3(-t, t, 0.5f));
    layer->fTranslation.SetValue(kFrames, PF_Vector3(t, t, 0.0f));
    layer->fRotationZ.SetValue(0, 0.0f);
    layer->fRotationZ.SetValue(kFrames, t * 6.0f);
    // These are the frames keyed just above; easing is set after the keys exist, and the list has
    // to follow any change to them.
    for (int f : {0, kFrames / 2, kFrames})
        layer->fTranslation.SetKeyInterp(f, INTERP_EASE, 0.1f, 0.5f);
    layer->fRotationZ.SetKeyInterp(0, INTERP_EASE, 0.1f, 0.5f);
    return layer;
}

// Only the driver is given an animation key. The follower gets none, so its motion has to be
// worked out through control parent 0 with a scale of 2, which is the case the baking must
// resolve.
ZavoLayer* Rig()
{
    auto* rig = new BoneLayer;
    rig->fName = "rig";
    M_Bone* driver = rig->fSkeleton.AddBone(0);
    driver->fLength = 1.0f;
    driver->fAnimAngle.SetValue(kFrames, 3.0f);
    M_Bone* follower = rig->fSkeleton.AddBone(0);
    follower->fLength = 1.0f;
    follower->fAngleControlParent = 0;
    follower->fAngleControlScale = 2.0f;
    return rig;
}

// The argument sets only the end frame. Keys stay at 0, kFrames / 2 and kFrames, so a 300-frame
// document plays the first part of the same curves, not a compressed version of them.
std::unique_ptr<ZavoDoc> Document(int frames = kFrames)
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->SetEndFrame(frames);
    for (int i = 0; i < kLayers - 1; ++i)
        doc->AddLayer(EasedLayer(i));
    doc->AddLayer(Rig());
    return doc;
}

void BM_BakeTimeline(benchmark::State& state)
{
    const std::unique_ptr<ZavoDoc> source = Document();
    for (auto _ : state) {
        state.PauseTiming();
        // Baking changes the document, so each iteration needs a fresh copy; reusing one would
        // time the baking of keys already baked. Copying and destroying both happen while the
        // clock is paused.
        auto copy = std::make_unique<ZavoDoc>(*source, true);
        state.ResumeTiming();
        copy->BakeTimeline(kFrames);
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    // The rate counts 1,000 frames for each iteration, and kInvert turns frames per second into
    // seconds per frame: an iteration of 50 ms gives 50 us.
    state.counters["per_frame"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_BakeTimeline)->Unit(benchmark::kMillisecond);

// The evaluation alone: the frames the baking steps through.
void BM_EvaluateTimeline(benchmark::State& state)
{
    const std::unique_ptr<ZavoDoc> doc = Document();
    for (auto _ : state) {
        // Both ends are included, so the keys at frame 0 and at kFrames are evaluated too.
        for (int f = 0; f <= kFrames; ++f)
            doc->SetCurFrame(f, false, kMuteHonoured);
        benchmark::DoNotOptimize(doc.get());
    }
    state.counters["per_frame"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateTimeline)->Unit(benchmark::kMillisecond);

constexpr int kExportFrames = 300;

void BM_FbxExportJob(benchmark::State& state)
{
    const std::unique_ptr<ZavoDoc> source = Document(kExportFrames);
    std::string folder = std::filesystem::temp_directory_path().string() + "/zavo-bake-bench-XXXXXX";
    // mkdtemp replaces the six trailing X characters in place, so it needs the string's own
    // writable buffer, and the file path can be built only afterwards.
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = folder + "/bench.fbx";
    for (auto _ : state) {
        // Every iteration exports the same source to the same path, and constructing and
        // destroying the job are timed with the run.
        ZavoFbxExportJob job(*source, path.c_str());
        if (!job.Run())
            state.SkipWithError("the export failed");
    }
    std::filesystem::remove_all(folder);
    state.counters["per_frame"] = benchmark::Counter(double(kExportFrames),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_FbxExportJob)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bake = reporter.Seconds("BM_BakeTimeline");
    // A benchmark left out by a command-line filter has no time to print. Otherwise seconds per
    // iteration become microseconds per frame: 0.05 s / 1000 * 1e6 = 50.
    if (bake > 0)
        std::printf("baking %d layers: %.2f us per frame\n", kLayers, bake / kFrames * 1e6);
    reporter.PrintRatio("baking / frame evaluation", "BM_BakeTimeline", "BM_EvaluateTimeline");
    const double job = reporter.Seconds("BM_FbxExportJob");
    if (job > 0)
        std::printf("FBX export job, %d layers: %.2f us per frame\n", kLayers, job / kExportFrames * 1e6);
    benchmark::Shutdown();
    return 0;
}
