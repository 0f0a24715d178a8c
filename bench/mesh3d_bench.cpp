// The 3D layer beside its references: a sphere of 130,050 triangles rendered
// at 1920 x 1080 through our software render at oversampling 1, 2 and 4 and
// through Mesa's llvmpipe on one thread (EGL surfaceless, LP_NUM_THREADS=1)
// at the same samples a pixel (drawn at 1, 2 and 4 times the size, averaged
// down by halving blits);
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

template <typename F>
F GLProc(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// Frames of the frame's size or larger, to average a supersampled frame down
// to the frame's size: each halving blit averages 2 x 2 samples, so that x2
// ends with 4 samples a pixel and x4 with 16, as our oversampling does.
class Reduction {
public:
    Reduction(int factor)
    {
        auto genFramebuffers = GLProc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        auto genRenderbuffers = GLProc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
        auto bindRenderbuffer = GLProc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
        auto storage = GLProc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
        auto attach = GLProc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
        fBind = GLProc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        fBlit = GLProc<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fSource);
        for (int f = factor / 2; f >= 1; f /= 2) {
            Level level{0, 0, kWidth * f, kHeight * f};
            genFramebuffers(1, &level.framebuffer);
            genRenderbuffers(1, &level.colour);
            fBind(GL_FRAMEBUFFER, level.framebuffer);
            bindRenderbuffer(GL_RENDERBUFFER, level.colour);
            storage(GL_RENDERBUFFER, GL_RGBA8, level.width, level.height);
            attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, level.colour);
            fLevels.push_back(level);
        }
        fBind(GL_FRAMEBUFFER, static_cast<GLuint>(fSource));
    }
    Reduction(const Reduction&) = delete;
    Reduction& operator=(const Reduction&) = delete;
    ~Reduction()
    {
        auto deleteFramebuffers = GLProc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
        auto deleteRenderbuffers = GLProc<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
        for (Level& level : fLevels) {
            deleteFramebuffers(1, &level.framebuffer);
            deleteRenderbuffers(1, &level.colour);
        }
    }

    void Reduce(int width, int height) const
    {
        GLuint from = static_cast<GLuint>(fSource);
        for (const Level& level : fLevels) {
            fBind(GL_READ_FRAMEBUFFER, from);
            fBind(GL_DRAW_FRAMEBUFFER, level.framebuffer);
            fBlit(0, 0, width, height, 0, 0, level.width, level.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            from = level.framebuffer;
            width = level.width;
            height = level.height;
        }
        fBind(GL_FRAMEBUFFER, static_cast<GLuint>(fSource));
    }

private:
    struct Level {
        GLuint framebuffer, colour;
        int width, height;
    };
    std::vector<Level> fLevels;
    GLint fSource = 0;
    PFNGLBINDFRAMEBUFFERPROC fBind = nullptr;
    PFNGLBLITFRAMEBUFFERPROC fBlit = nullptr;
};

// The same triangles, smooth-shaded and depth-tested, through llvmpipe, at
// the same samples a pixel as our oversampling: drawn 1, 2 or 4 times the
// frame's size each way and averaged down to it.
void BM_Llvmpipe(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const int width = kWidth * factor, height = kHeight * factor;
    GLTestContext context;
    if (!context.Create(width, height)) {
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
    const Reduction reduction(factor);
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glClearDepth(0.0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glColorPointer(3, GL_FLOAT, 0, colours.data());
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions.size() / 3));
        reduction.Reduce(width, height);
        glFinish();
    };
    frame();
    if (glGetError() != GL_NO_ERROR) {
        state.SkipWithError("llvmpipe could not draw or reduce the frame");
        return;
    }
    Time(state, "llvmpipe/" + std::to_string(factor), frame);
}
BENCHMARK(BM_Llvmpipe)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    PrintRatio("render x1 / llvmpipe", "ours/1", "llvmpipe/1", 3.0);
    PrintRatio("render x2 / llvmpipe at 4 samples a pixel", "ours/2", "llvmpipe/2", 3.0);
    PrintRatio("render x4 / llvmpipe at 16 samples a pixel", "ours/4", "llvmpipe/4", 3.0);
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
