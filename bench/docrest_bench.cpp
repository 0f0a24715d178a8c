// The document window's rest, beside outside programs doing the same work:
// - pruning 1,000 backups (half of them 31 days old) beside
//   "find -mtime +30 -delete" (goal: at most 2 times);
// - the FBX export of 300 frames of 20 layers beside "assimp export" of the
//   written file to FBX (goal: at most 2 times);
// - the main thread's stall copying a 50 MB document before the FBX worker
//   starts (goal: under 20 ms);
// - the thumbnail of a style document of 9 styles (goal: under 200 ms);
// - the folder test of 200 legacy documents beside "zavo -ff-roundtrip" on
//   the same files (goal: at most 1.1 times).
#include "autosavebackups.h"
#include "fileformatfoldertest.h"
#include "m_style.h"
#include "pf_baseimage.h"
#include "pf_font.h"
#include "stylethumbnail.h"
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
constexpr double kCopyStallGoal = 0.020;  // seconds at 50 MB
constexpr double kThumbnailGoal = 0.200;  // seconds for 9 styles
constexpr int kLegacyDocuments = 200;

// Made on the first call and the same for the rest of the run. mkdtemp writes the final name into
// the pattern, which is why that is a local array and not a pointer to a literal.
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
    // Both sides delete half of the files, so the folder is made anew before each timed pass.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // find counts age in whole days and drops the fraction, and +30 means more than 30. A file
    // 30.5 days old counts as 30 and stays; one of 31 days counts as 31 and goes. The age of 31
    // days thus puts these files over find's limit.
    const time_t old = std::time(nullptr) - 31 * 24 * 3600;
    for (int i = 0; i < kBackups; ++i) {
        const std::string path = folder + "/Autosave_doc_" + std::to_string(i) + ".zavo";
        std::ofstream(path) << "x";
        if (i % 2 == 0) {
            // Sets the access and the modification time alike; the latter is what -mtime looks at.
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
        // The clock runs for the pruning alone. Making 1,000 files would otherwise drown it.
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
        // -mindepth 1 keeps the folder itself out of the search. Starting the program is part of
        // the measured time.
        if (!RunProgram({"find", folder, "-mindepth", "1", "-type", "f", "-mtime", "+30", "-delete"}))
            state.SkipWithError("find failed");
    }
}
BENCHMARK(BM_FindDelete)->Unit(benchmark::kMillisecond)->UseRealTime();

ZavoLayer* EasedLayer(int i)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject(i % 2 ? "MeshLayer" : "TextLayer");
    layer->fName = ("Layer " + std::to_string(i)).c_str();
    // The cast is needed: i / kLayers in whole numbers would be 0 for each layer. With 20 layers t
    // runs from 0 to 0.9, so the layers move by different amounts.
    const float t = static_cast<float>(i) / kLayers;
    layer->fTranslation.SetValue(0, PF_Vector3(t, -t, 0.0f));
    layer->fTranslation.SetValue(kFrames / 2, PF_Vector3(-t, t, 0.5f));
    layer->fTranslation.SetValue(kFrames, PF_Vector3(t, t, 0.0f));
    layer->fRotationZ.SetValue(kFrames, t * 6.0f);
    // Gives the key at frame 150, set just above, an eased interpolation. Layer 10, with t = 0.5,
    // goes from (0.5, -0.5) to (-0.5, 0.5) at that key and ends at (0.5, 0.5).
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
    // Takes the place of the twentieth layer, so the document has kLayers layers in total. Its one
    // bone has its angle keyed at the last frame.
    auto* rig = new BoneLayer;
    rig->fName = "rig";
    M_Bone* bone = rig->fSkeleton.AddBone(0);
    bone->fLength = 1.0f;
    bone->fAnimAngle.SetValue(kFrames, 3.0f);
    doc->AddLayer(rig);
    return doc;
}

// Written by BM_FbxExport and read by BM_AssimpExport, so both have to agree on this path.
std::string ExportedFile()
{
    return Scratch() + "/animated.fbx";
}

void BM_FbxExport(benchmark::State& state)
{
    const std::unique_ptr<ZavoDoc> doc = AnimatedDocument();
    for (auto _ : state) {
        // The job is constructed inside the loop, so setting it up counts as part of the export.
        ZavoFbxExportJob job(*doc, ExportedFile().c_str());
        if (!job.Run())
            state.SkipWithError("the export failed");
    }
}
BENCHMARK(BM_FbxExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AssimpExport(benchmark::State& state)
{
    // A benchmark filter can leave BM_FbxExport out, and the file is then made here, untimed. The
    // temporary document is gone once the job is constructed, so Run() relies on the job having
    // its own copy.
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
            // Finding the size takes a full write of the document, so it is done after each 200
            // layers and the loop ends on a multiple of 200.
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
    // Built here on the first call, ahead of the loop, so generating the document is not measured.
    const ZavoDoc& doc = LargeDocument();
    for (auto _ : state) {
        // Timed by hand so that the constructor alone counts. The job is destroyed at the end of
        // the iteration, after the time has been taken.
        const auto start = std::chrono::steady_clock::now();
        auto job = std::make_unique<ZavoFbxExportJob>(doc, ExportedFile().c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(job.get());
    }
}
// UseManualTime makes the library use the seconds given to SetIterationTime, and it reports them
// as the real time, the clock main asks for.
BENCHMARK(BM_FbxCopyStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StyleThumbnail(benchmark::State& state)
{
    ZavoDoc doc;
    for (int i = 0; i < 9; ++i) {
        auto* style = new M_Style(0);
        style->fName = ("Style " + std::to_string(i)).c_str();
        // A different colour for each style: red rises from 0 to 160 and blue falls from 200 to
        // 40, both within the range of uint8_t.
        style->fFillCol.SetValue(0, rgb_color{uint8_t(20 * i), 100, uint8_t(200 - 20 * i), 255});
        doc.AddStyle(style);
    }
    // The thumbnail needs a template file on disk. Draw() returning no image is reported as an
    // error, so a run without the template does not pass for a fast one.
    const PF_Path path = StyleThumbnail::TemplatePath();
    for (auto _ : state) {
        std::unique_ptr<PF_BaseImage> image = StyleThumbnail::Draw(doc, path);
        if (!image)
            state.SkipWithError("no thumbnail: the template is missing");
    }
}
BENCHMARK(BM_StyleThumbnail)->Unit(benchmark::kMillisecond);

// 200 legacy documents of a few keyed layers each, made once.
const std::string& LegacyFolder()
{
    // One document of eight layers with eight keys each is saved under 200 names, doc0.orva to
    // doc199.orva. Both round-trip benchmarks use this folder, so they read the same files.
    static const std::string folder = [] {
        const std::string made = Scratch() + "/legacy";
        fs::create_directories(made);
        ZavoDoc doc;
        for (int i = 0; i < 8; ++i) {
            ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
            layer->fName = ("Layer " + std::to_string(i)).c_str();
            for (int frame = 1; frame <= 48; frame += 6)
                layer->fTranslation.SetValue(frame, PF_Vector3(0.01f * frame + i, -0.5f * frame, 0.0f));
            doc.AddLayer(layer);
        }
        for (int i = 0; i < kLegacyDocuments; ++i) {
            const std::string path = made + "/doc" + std::to_string(i) + ".orva";
            if (doc.Save(path.c_str(), 21, "", false, nullptr, ZavoDoc::kLegacyVersion, false, false) != 0)
                std::fprintf(stderr, "could not write %s\n", path.c_str());
        }
        return made;
    }();
    return folder;
}

// What a test run wrote beside the documents goes before the next run.
void RemoveTestOutputs()
{
    for (const auto& entry : fs::directory_iterator(LegacyFolder())) {
        const std::string name = entry.path().filename().string();
        // Keeps names with a single dot and the ending .orva. "doc3.orva" stays; "doc3.new.orva"
        // goes because its first and last dot differ, and "doc3.txt" because of its ending.
        if (name.find('.') != name.rfind('.') || entry.path().extension() != ".orva")
            fs::remove(entry.path());
    }
}

void BM_FolderTest(benchmark::State& state)
{
    // Serves as a pattern: each iteration runs a fresh copy, so an error count from one pass does
    // not carry over into the next.
    const FileFormatFolderTest test(FileFormatFolderTest::Kind::kRoundTrip, PF_Path(LegacyFolder().c_str()), false);
    // Stays false, so no pass is cut short.
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTestOutputs();
        FileFormatFolderTest run = test;
        state.ResumeTiming();
        // Listing the documents is timed together with testing them. The report goes to the
        // scratch folder, outside the folder under test.
        run.Run(run.Documents(cancel), PF_Path((Scratch() + "/report.txt").c_str()), cancel);
        if (run.fErrors > 0)
            state.SkipWithError("a document failed its test");
    }
}
BENCHMARK(BM_FolderTest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ProgramRoundTrip(benchmark::State& state)
{
    // One process gets the 200 paths by name, so its start-up is paid once per iteration and not
    // once per document.
    std::vector<std::string> arguments = {ZAVO_PROGRAM, "-ff-roundtrip", "-quiet"};
    for (int i = 0; i < kLegacyDocuments; ++i)
        arguments.push_back(LegacyFolder() + "/doc" + std::to_string(i) + ".orva");
    for (auto _ : state) {
        state.PauseTiming();
        // Clears away the outputs of either benchmark, so this one starts from the same folder
        // contents as BM_FolderTest.
        RemoveTestOutputs();
        state.ResumeTiming();
        if (!RunProgram(arguments))
            state.SkipWithError("zavo -ff-roundtrip failed");
    }
}
BENCHMARK(BM_ProgramRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Set before anything else so that Qt code started later needs no display. The final 1
    // replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    (void)PF_Font::InitFreeType();  // the thumbnail's badge uses the system's font
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names have to match the registered functions. Real time is compared because find, assimp
    // and zavo work in processes of their own, whose CPU time is not part of this one's.
    reporter.PrintRatio("pruning 1,000 backups", "BM_PruneBackups", "BM_FindDelete", 2.0, RatioReporter::Clock::Real);
    reporter.PrintRatio("FBX export of 300 frames x 20 layers", "BM_FbxExport", "BM_AssimpExport", 2.0,
                        RatioReporter::Clock::Real);
    reporter.PrintSeconds("main-thread copy before the FBX worker at 50 MB", "BM_FbxCopyStall", kCopyStallGoal,
                          RatioReporter::Clock::Real);
    reporter.PrintSeconds("thumbnail of 9 styles", "BM_StyleThumbnail", kThumbnailGoal);
    reporter.PrintRatio("folder test of 200 legacy documents", "BM_FolderTest", "BM_ProgramRoundTrip", 1.1,
                        RatioReporter::Clock::Real);
    benchmark::Shutdown();
    // Comes last, since the backups, the exports, the legacy documents and the report lie in this
    // folder.
    fs::remove_all(Scratch());
    return 0;
}
