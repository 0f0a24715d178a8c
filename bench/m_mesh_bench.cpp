// Vector mesh: reading a legacy block of 10,000 and 100,000 points, copying it, and
// collecting the points of a shape with many edges.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_memstream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr int kVersion = 56;

std::string ChannelText(AnimChannel&& channel)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = kVersion;
    channel.Save(&stream, true, false);
    return std::string(stream.Data(), stream.FileSize()) + " ";
}

std::string PositionText(float x, float y)
{
    AnimVec2 position;
    position.SetValue(0, PF_Vector2(x, y));
    return ChannelText(std::move(position));
}

// One open curve through every point; channels in their shortest legacy form.
std::string MakeLegacyBlock(int kPoints)
{
    return [kPoints] {
        const std::string val = ChannelText(AnimVal());
        const std::string color = ChannelText(AnimColor());
        std::string block = "[ points " + std::to_string(kPoints) + "\n";
        for (int i = 0; i < kPoints; ++i)
            block += PositionText(float(i % 1000), float(i / 1000)) + val + "-2 false false false " + color + val + "0\n";
        block += "curves 1 " + std::to_string(kPoints) + " false \"\" -1 16\n";
        for (int i = 0; i < kPoints; ++i)
            block += std::to_string(i) + " true " + val + val + val + val + val + "\n";
        return block + val + val + "]\n";
    }();
}

const std::string& LegacyBlock(int points)
{
    static std::map<int, std::string> blocks;
    auto found = blocks.find(points);
    if (found == blocks.end())
        found = blocks.emplace(points, MakeLegacyBlock(points)).first;
    return found->second;
}

void LoadInto(M_Mesh& mesh, int points)
{
    const std::string& text = LegacyBlock(points);
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = kVersion;
    if (!mesh.Load(&stream, false, nullptr, nullptr)) {
        std::fprintf(stderr, "mesh block not read: %s\n", stream.fError.Buffer());
        std::abort();
    }
}

void BM_LegacyLoad(benchmark::State& state)
{
    LegacyBlock(int(state.range(0)));
    for (auto _ : state) {
        M_Mesh mesh;
        LoadInto(mesh, int(state.range(0)));
        benchmark::DoNotOptimize(mesh.CountPoints());
    }
}
BENCHMARK(BM_LegacyLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state)
{
    M_Mesh source;
    LoadInto(source, int(state.range(0)));
    for (auto _ : state) {
        M_Mesh copy;
        copy.Copy(source);
        benchmark::DoNotOptimize(copy.CountPoints());
    }
}
BENCHMARK(BM_Copy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShapePoints(benchmark::State& state)
{
    M_Mesh mesh;
    LoadInto(mesh, int(state.range(0)));
    M_Shape* shape = new M_Shape(0);
    mesh.fCleanupEnabled = false;  // edges are added in order; no sort needed here
    mesh.TakeShape(shape);
    for (int s = 0; s + 1 < state.range(0); ++s)
        shape->AddEdge(0, s);
    for (auto _ : state) {
        shape->fNumPoints = -1;
        benchmark::DoNotOptimize(shape->GetNumPoints());
    }
}
BENCHMARK(BM_ShapePoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
