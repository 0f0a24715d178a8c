// The 3D layer beside its references: a sphere of 130,050 triangles rendered
// at 1920 x 1080 through our software render at oversampling 1, 2 and 4 and
// through Mesa's llvmpipe on one thread (EGL surfaceless, LP_NUM_THREADS=1);
// and a 1,000,000-face OBJ file, in file order and shuffled, loaded by our
// reader and by the assimp library. Prints ms per frame or load, the ratios
// ours / reference and the peak memory. Goals: the render within 3x of
// llvmpipe, 4x oversampling under 2 s a frame; loading within 3x of assimp.
//
// Times are wall-clock (llvmpipe draws on a thread of its own), after one
// frame drawn untimed on each side.
#include "benchratio.h"
#include "mesh3dlayer.h"

#include "gl_test_context.h"
#include "pf_imageops.h"
#include "pf_raster3d.h"
#include "xgraphics.h"
#include "zavorenderoptions.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRings = 255;
constexpr int kSegments = 255;  // 2 x 255 x 255 = 130,050 triangles

std::map<std::string, double> gMilliseconds;

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <typename Work>
void Time(benchmark::State& state, const std::string& name, Work work)
{
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    gMilliseconds[name] = total / static_cast<double>(state.iterations());
    state.counters["ms"] = gMilliseconds[name];
    state.counters["peak MB"] = PeakMegabytes();
}

// The sphere as points and triangles, radius 0.9, in front of the default camera.
struct Sphere {
    std::vector<PF_Vector3> points;
    std::vector<std::array<int, 3>> triangles;
};

const Sphere& TheSphere()
{
    static const Sphere sphere = [] {
        Sphere s;
        for (int r = 0; r <= kRings; ++r)
            for (int k = 0; k < kSegments; ++k) {
                const float a = 3.14159265f * r / kRings, b = 6.2831853f * k / kSegments;
                s.points.emplace_back(0.9f * std::sin(a) * std::cos(b), 0.9f * std::cos(a), 0.9f * std::sin(a) * std::sin(b));
            }
        for (int r = 0; r < kRings; ++r)
            for (int k = 0; k < kSegments; ++k) {
                const int a = r * kSegments + k, b = r * kSegments + (k + 1) % kSegments;
                s.triangles.push_back({a, a + kSegments, b + kSegments});
                s.triangles.push_back({a, b + kSegments, b});
            }
        return s;
    }();
    return sphere;
}

void BM_SoftwareRender(benchmark::State& state)
{
    const int oversampling = static_cast<int>(state.range(0));
    PF_ImageOps::InitAlphaTables();
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    for (const PF_Vector3& p : TheSphere().points)
        mesh.AddPoint(p);
    for (const auto& t : TheSphere().triangles)
        mesh.AddFace(t[0], t[1], t[2]);
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
    PF_BaseImage target, quality;
    if (target.Initialize(kWidth, kHeight, 32) != 0) {
        state.SkipWithError("no target");
        return;
    }
    XGraphics g;
    g.SetViewMode(2);
    (void)g.AttachToImage(&target);
    g.ResetTransformMatrix();
    ZavoRenderOptions options;
    options.antialiasing = oversampling > 1;
    options.extraImageQuality = oversampling == 4;
    options.qualityImage = &quality;
    // A render run draws many frames: the buffers it makes once stay out of the frame time.
    layer.RenderMe(nullptr, &g, &target, nullptr, 0, &options);
    Time(state, "ours/" + std::to_string(oversampling), [&] {
        if (options.raster3D)
            options.raster3D->ClearDepth();
        layer.RenderMe(nullptr, &g, &target, nullptr, 0, &options);
    });
}
BENCHMARK(BM_SoftwareRender)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same triangles, smooth-shaded and depth-tested, through llvmpipe.
void BM_Llvmpipe(benchmark::State& state)
{
    GLTestContext context;
    if (!context.Create(kWidth, kHeight)) {
        state.SkipWithError(context.Error().c_str());
        return;
    }
    const Sphere& sphere = TheSphere();
    std::vector<float> positions, colours;
    for (const auto& t : sphere.triangles)
        for (int i : t) {
            const PF_Vector3& p = sphere.points[static_cast<size_t>(i)];
            positions.insert(positions.end(), {p.x * kHeight / kWidth, p.y, p.z});
            const float shade = std::max(0.1f, (p.x + 2.0f * p.y - p.z) / 2.2f);
            colours.insert(colours.end(), {shade, shade * 0.5f, 0.2f});
        }
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glClearDepth(0.0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glColorPointer(3, GL_FLOAT, 0, colours.data());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions.size() / 3));
    glFinish();
    Time(state, "llvmpipe", [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions.size() / 3));
        glFinish();
    });
}
BENCHMARK(BM_Llvmpipe)->Unit(benchmark::kMillisecond)->Iterations(3);

// A grid of 1,000,000 triangles as OBJ text, its faces in order or shuffled.
std::string WriteGridOBJ(bool shuffled)
{
    const std::string path = std::string("/tmp/zavo_mesh3d_bench_") + (shuffled ? "shuffled" : "ordered") + ".obj";
    if (FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        return path;
    }
    constexpr int kColumns = 1000, kRows = 500;
    std::string text;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c)
            text += "v " + std::to_string(c * 0.001) + " " + std::to_string(r * 0.001) + " 0\n";
    std::vector<std::string> faces;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int a = r * (kColumns + 1) + c + 1, b = a + 1, d = a + kColumns + 1, e = d + 1;
            faces.push_back("f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(e) + "\n");
            faces.push_back("f " + std::to_string(a) + " " + std::to_string(e) + " " + std::to_string(d) + "\n");
        }
    if (shuffled)
        std::shuffle(faces.begin(), faces.end(), std::mt19937(11));
    for (const std::string& f : faces)
        text += f;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    return path;
}

void BM_LoadOBJ(benchmark::State& state)
{
    const bool shuffled = state.range(0) != 0;
    const std::string path = WriteGridOBJ(shuffled);
    Time(state, std::string("load ours/") + (shuffled ? "shuffled" : "ordered"), [&] {
        M_Mesh3D mesh;
        benchmark::DoNotOptimize(mesh.ImportOBJ(path.c_str()));
        if (mesh.CountFaces() != 1000000)
            state.SkipWithError("wrong face count");
    });
}
BENCHMARK(BM_LoadOBJ)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadOBJAssimp(benchmark::State& state)
{
    const bool shuffled = state.range(0) != 0;
    const std::string path = WriteGridOBJ(shuffled);
    Time(state, std::string("load assimp/") + (shuffled ? "shuffled" : "ordered"), [&] {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0)
            state.SkipWithError("assimp failed");
    });
}
BENCHMARK(BM_LoadOBJAssimp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// ours / reference in milliseconds a run against a goal of at most `goal`.
void PrintRatio(const char* label, const std::string& ours, const std::string& reference, double goal)
{
    if (!gMilliseconds.count(ours) || !gMilliseconds.count(reference)) {
        ReportGoalNotMeasured(label, (gMilliseconds.count(ours) ? reference : ours) + " did not run");
        return;
    }
    ReportGoal(label, gMilliseconds[ours] / gMilliseconds[reference], GoalSense::AtMost, goal, "x");
}

}  // namespace

int main(int argc, char** argv)
{
    // One llvmpipe thread, set before Mesa starts.
    setenv("LP_NUM_THREADS", "1", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio("render x1 / llvmpipe", "ours/1", "llvmpipe", 3.0);
    PrintRatio("render x2 / llvmpipe", "ours/2", "llvmpipe", 3.0);
    PrintRatio("render x4 / llvmpipe", "ours/4", "llvmpipe", 3.0);
    if (gMilliseconds.count("ours/4"))
        ReportGoal("render x4, a frame", gMilliseconds["ours/4"], GoalSense::AtMost, 2000.0, " ms");
    else
        ReportGoalNotMeasured("render x4, a frame", "ours/4 did not run");
    PrintRatio("OBJ load in file order / assimp", "load ours/ordered", "load assimp/ordered", 3.0);
    PrintRatio("OBJ load shuffled / assimp", "load ours/shuffled", "load assimp/shuffled", 3.0);
    std::printf("peak memory: %.0f MB\n", PeakMegabytes());
    benchmark::Shutdown();
    return 0;
}
