// The document window's rest, beside outside programs doing the same work:
// - pruning 1,000 backups (half of them 31 days old) beside
//   "find -mtime +30 -delete" (goal: at most 2 times);
// - the FBX export of 300 frames of 20 layers beside "assimp export" of the
//   written file to FBX (goal: at most 2 times);
// - the main thread's stall copying a 50 MB document before the FBX worker
//   starts (goal: under 100 ms).
#include "autosavebackups.h"
#include "benchprocess.h"
#include "benchratio.h"
#include "bonelayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "zavodoc.h"
#include "zavodocwriter.h"
#include "zavofbxexportjob.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int kBackups = 1000;
constexpr int kLayers = 20;
constexpr int kFrames = 300;
constexpr double kCopyStallGoal = 0.100;  // seconds at 50 MB

const std::string& Scratch()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/zavo_docrest_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// 1,000 backups, every other one last changed 31 days ago.
void MakeBackups(const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const time_t old = std::time(nullptr) - 31 * 24 * 3600;
    for (int i = 0; i < kBackups; ++i) {
        const std::string path = folder + "/Autosave_doc_" + std::to_string(i) + ".zavo";
        std::ofstream(path) << "x";
        if (i % 2 == 0) {
            const struct timespec times[2] = {{old, 0}, {old, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
}

void BM_PruneBackups(benchmark::State& state)
{
    const std::string folder = Scratch() + "/Backups";
    const AutosaveBackups backups{PF_Path(folder.c_str())};
    for (auto _ : state) {
        state.PauseTiming();
        MakeBackups(folder);
        state.ResumeTiming();
        backups.Prune();
    }
}
BENCHMARK(BM_PruneBackups)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindDelete(benchmark::State& state)
{
    const std::string folder = Scratch() + "/Backups";
    for (auto _ : state) {
        state.PauseTiming();
        MakeBackups(folder);
        state.ResumeTiming();
        if (!RunProgram({"find", folder, "-mindepth", "1", "-type", "f", "-mtime", "+30", "-delete"}))
            state.SkipWithError("find failed");
    }
}
BENCHMARK(BM_FindDelete)->Unit(benchmark::kMillisecond)->UseRealTime();

ZavoLayer* EasedLayer(int i)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject(i % 2 ? "MeshLayer" : "TextLayer");
    layer->fName = ("Layer " + std::to_string(i)).c_str();
    const float t = static_cast<float>(i) / kLayers;
    layer->fTranslation.SetValue(0, PF_Vector3(t, -t, 0.0f));
    layer->fTranslation.SetValue(kFrames / 2, PF_Vector3(-t, t, 0.5f));
    layer->fTranslation.SetValue(kFrames, PF_Vector3(t, t, 0.0f));
    layer->fRotationZ.SetValue(kFrames, t * 6.0f);
    layer->fTranslation.SetKeyInterp(kFrames / 2, INTERP_EASE, 0.1f, 0.5f);
    return layer;
}

// 19 animated layers and a bone rig on top, 300 frames long.
std::unique_ptr<ZavoDoc> AnimatedDocument()
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->SetEndFrame(kFrames);
    for (int i = 0; i < kLayers - 1; ++i)
        doc->AddLayer(EasedLayer(i));
    auto* rig = new BoneLayer;
    rig->fName = "rig";
    M_Bone* bone = rig->fSkeleton.AddBone(0);
    bone->fLength = 1.0f;
    bone->fAnimAngle.SetValue(kFrames, 3.0f);
    doc->AddLayer(rig);
    return doc;
}

std::string ExportedFile()
{
    return Scratch() + "/animated.fbx";
}

void BM_FbxExport(benchmark::State& state)
{
    const std::unique_ptr<ZavoDoc> doc = AnimatedDocument();
    for (auto _ : state) {
        ZavoFbxExportJob job(*doc, ExportedFile().c_str());
        if (!job.Run())
            state.SkipWithError("the export failed");
    }
}
BENCHMARK(BM_FbxExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AssimpExport(benchmark::State& state)
{
    if (!fs::exists(ExportedFile())) {
        ZavoFbxExportJob job(*AnimatedDocument(), ExportedFile().c_str());
        (void)job.Run();
    }
    const std::string out = Scratch() + "/assimp.fbx";
    for (auto _ : state) {
        if (!RunProgram({"assimp", "export", ExportedFile(), out, "-ffbx"}))
            state.SkipWithError("assimp export failed");
    }
}
BENCHMARK(BM_AssimpExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 50 MB of project text: many keyed vector layers.
const ZavoDoc& LargeDocument()
{
    static const std::unique_ptr<ZavoDoc> doc = [] {
        auto made = std::make_unique<ZavoDoc>();
        const size_t goal = 50u * 1000 * 1000;
        size_t bytes = 0;
        for (int i = 0; bytes < goal; ++i) {
            ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
            layer->fName = ("Layer " + std::to_string(i)).c_str();
            for (int frame = 1; frame <= 48; frame += 6) {
                layer->fTranslation.SetValue(frame, PF_Vector3(0.01f * frame + i, -0.5f * frame, 0.0f));
                layer->fRotationZ.SetValue(frame, 0.1f * frame);
            }
            made->AddLayer(layer);
            if (i % 200 == 199) {
                ZavoDocWriter writer(false);
                made->SaveToWriter(writer, nullptr, false, nullptr, 0);
                bytes = writer.length();
            }
        }
        return made;
    }();
    return *doc;
}

// What the window does on the main thread before the worker starts.
void BM_FbxCopyStall(benchmark::State& state)
{
    const ZavoDoc& doc = LargeDocument();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto job = std::make_unique<ZavoFbxExportJob>(doc, ExportedFile().c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(job.get());
    }
}
BENCHMARK(BM_FbxCopyStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("pruning 1,000 backups", "BM_PruneBackups", "BM_FindDelete", 2.0, RatioReporter::Clock::Real);
    reporter.PrintRatio("FBX export of 300 frames x 20 layers", "BM_FbxExport", "BM_AssimpExport", 2.0,
                        RatioReporter::Clock::Real);
    const double stall = reporter.Seconds("BM_FbxCopyStall", RatioReporter::Clock::Real);
    if (stall >= 0.0)
        std::printf("main-thread copy before the FBX worker at 50 MB: %.1f ms (goal under %.0f ms)%s\n",
                    stall * 1000.0, kCopyStallGoal * 1000.0, stall < kCopyStallGoal ? "" : "  <-- over the goal");
    benchmark::Shutdown();
    fs::remove_all(Scratch());
    return 0;
}
