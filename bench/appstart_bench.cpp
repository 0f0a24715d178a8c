// The application's start-up work beside outside references: filling the
// custom content folder beside cp -a, loading 200 image brushes beside
// FreeImage decoding their pictures, and the time of "zavo -info".
#include "benchprocess.h"
#include "benchratio.h"
#include "copydirectory.h"
#include "m_brush.h"
#include "m_brushloader.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_path.h"
#include "zavoglobals.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Split evenly over 50 folders: 5000 / 50 gives files f0 to f99 in each. Another count also needs
// another file name in the test in ContentTree.
constexpr int kContentFiles = 5000;
constexpr int kBrushes = 200;

// 5,000 small files in 50 folders, made once.
std::string ContentTree()
{
    // The static runs the lambda on the first call only; the benchmarks call this ahead of their
    // loops, so making the files is not timed.
    static const std::string root = [] {
        const std::string folder = BenchScratchFile("appstart_bench", "content");
        // d49/f99 is the last file the loops create, so a tree cut short earlier is filled again
        // from the start.
        if (!std::filesystem::exists(folder + "/d49/f99")) {
            for (int d = 0; d < 50; ++d) {
                const std::string sub = folder + "/d" + std::to_string(d);
                std::filesystem::create_directories(sub);
                for (int f = 0; f < kContentFiles / 50; ++f)
                    if (std::FILE* file = std::fopen((sub + "/f" + std::to_string(f)).c_str(), "w")) {
                        std::fputs("a sample, a tutorial or an extra file of the content folder\n", file);
                        std::fclose(file);
                    }
            }
        }
        return folder;
    }();
    return root;
}

// 200 brush pictures of 128 by 128 pixels, made once.
std::string BrushFolder()
{
    static const std::string root = [] {
        const std::string folder = BenchScratchFile("appstart_bench", "brushes");
        std::filesystem::create_directories(folder + "/Support/Brushes");
        for (int i = 0; i < kBrushes; ++i) {
            const std::string path = folder + "/Support/Brushes/Brush" + std::to_string(i) + ".png";
            // Checked picture by picture, so a partly filled folder is completed. Existing
            // pictures are kept as they are, even after a change to the size or colour below.
            if (std::filesystem::exists(path))
                continue;
            PF_BaseImage image;
            if (image.Initialize(128, 128, 32) != PF_BaseImage::kOK)
                continue;
            // The index becomes the red value, so the 200 pictures differ from one another; past
            // 256 brushes the cast would wrap and colours repeat.
            PF_ImageOps::Clear(&image, rgb_color{static_cast<uint8_t>(i), 90, 160, 255});
            (void)PF_ImageIo::SaveImage(path.c_str(), &image);
        }
        return folder;
    }();
    return root;
}

void BM_ContentFolder_CopyDirectory(benchmark::State& state)
{
    const std::string root = ContentTree();
    const std::string copy = BenchScratchFile("appstart_bench", "ours");
    for (auto _ : state) {
        state.PauseTiming();
        // Removed off the clock, so that each iteration copies into a folder that does not exist
        // yet.
        std::filesystem::remove_all(copy);
        state.ResumeTiming();
        // Counting first, then copying, as the content folder is filled.
        int total = 0;
        // Both passes are timed. The first gets a total of 0, and the number it counts becomes the
        // total handed to the second.
        for (int run = 0; run < 2; ++run) {
            int count = 0;
            CopyDirectory(PF_Path(root.c_str()), PF_Path(copy.c_str()), nullptr, count, total, false, nullptr);
            total = count;
        }
    }
}
BENCHMARK(BM_ContentFolder_CopyDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContentFolder_CpA(benchmark::State& state)
{
    const std::string root = ContentTree();
    const std::string copy = BenchScratchFile("appstart_bench", "theirs");
    for (auto _ : state) {
        state.PauseTiming();
        // With the target left in place, cp would put the tree inside it as a subfolder instead of
        // writing the same paths again.
        std::filesystem::remove_all(copy);
        state.ResumeTiming();
        RunProgram({"cp", "-a", root, copy});
    }
}
BENCHMARK(BM_ContentFolder_CpA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Brushes_Load(benchmark::State& state)
{
    const std::string root = BrushFolder();
    for (auto _ : state) {
        M_BrushLoader::LoadBrushes(PF_Path(root.c_str()), PF_Path());
        for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i)
            static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i))->UpdateImages();
        // The program keeps its brushes for the whole run: freeing them is no
        // part of loading.
        state.PauseTiming();
        M_BrushLoader::UnloadBrushes();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Brushes_Load)->Unit(benchmark::kMillisecond);

void BM_Brushes_FreeImage(benchmark::State& state)
{
    const std::string root = BrushFolder();
    for (auto _ : state) {
        for (int i = 0; i < kBrushes; ++i) {
            // The same names as BrushFolder writes; the two have to change together.
            const std::string path = root + "/Support/Brushes/Brush" + std::to_string(i) + ".png";
            FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
            benchmark::DoNotOptimize(bitmap);
            // Only one bitmap is held at a time, and releasing it is part of the measured time.
            FreeImage_Unload(bitmap);
        }
    }
}
BENCHMARK(BM_Brushes_FreeImage)->Unit(benchmark::kMillisecond);

// Each iteration launches the program afresh, so process start-up is part of the figure.
void BM_Info(benchmark::State& state)
{
    for (auto _ : state)
        RunProgram({ZAVO_PROGRAM, "-info", "-q"});
}
BENCHMARK(BM_Info)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Both set-ups come before any benchmark runs, since the brush pictures are made and loaded
    // inside the benchmarks.
    FreeImage_Initialise(TRUE);
    PF_ImageOps::InitAlphaTables();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto wall = RatioReporter::Clock::Real;
    // cp runs as a child process: only the wall clock sees its work.
    reporter.PrintRatio("content folder of 5,000 files", "BM_ContentFolder_CopyDirectory", "BM_ContentFolder_CpA", 2.0,
                        wall);
    reporter.PrintRatio("200 image brushes", "BM_Brushes_Load", "BM_Brushes_FreeImage", 2.0);
    reporter.PrintSeconds("zavo -info", "BM_Info", 0.100, wall);
    benchmark::Shutdown();
    FreeImage_DeInitialise();
    return 0;
}
