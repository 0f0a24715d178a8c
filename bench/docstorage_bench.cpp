// Document storage: the legacy text reader over a generated document of 10,000
// animated layers, beside a plain scan of the same bytes into white-space
// separated tokens (the least any reader of that text must do). Goal: the
// legacy reader at 20 MB/s or more.
#include "benchratio.h"
#include "meshlayer.h"
#include "pf_memstream.h"
#include "zavodoc.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kLayers = 10000;

void Animate(ZavoLayer& layer, int i)
{
    layer.fName = ("Layer " + std::to_string(i)).c_str();
    layer.fUUID = ("00000000-0000-0000-0000-" + std::to_string(100000000000 + i)).c_str();
    for (int frame = 1; frame <= 48; frame += 6) {
        layer.fTranslation.SetValue(frame, PF_Vector3(0.01f * frame + i, -0.5f * frame, 0.0f));
        layer.fRotationZ.SetValue(frame, 0.1f * frame);
        layer.fAlpha.SetValue(frame, 1.0f - 0.01f * frame);
    }
}

const std::string& LegacyText()
{
    static const std::string text = [] {
        PF_MemStream stream;
        stream.OpenWrite(1 << 20);
        const auto write = [&stream](const char* text) { stream.WriteBytes(text, static_cast<int>(std::strlen(text))); };
        write("application/x-vnd.pf_zavodoc\nversion 56\n#escaped_quotes\n\n### layers\n");
        for (int i = 0; i < kLayers; ++i) {
            MeshLayer layer;
            Animate(layer, i);
            write("layer_type 1\n{\n");
            ++stream.fIndent;
            layer.SaveGenerics(&stream);
            --stream.fIndent;
            write("}\n");
        }
        return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
    }();
    return text;
}

void BM_LegacyRead(benchmark::State& state)
{
    const std::string& text = LegacyText();
    for (auto _ : state) {
        PF_MemStream stream;
        stream.OpenRead(text.data(), static_cast<int>(text.size()));
        ZavoDoc doc(&stream, true);
        if (doc.fLoadError || doc.CountLayers() != kLayers)
            state.SkipWithError("the generated document did not read back");
        benchmark::DoNotOptimize(doc.CountLayers());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LegacyTokenScan(benchmark::State& state)
{
    const std::string& text = LegacyText();
    for (auto _ : state) {
        size_t tokens = 0;
        bool inToken = false;
        for (const char c : text) {
            const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
            tokens += !space && !inToken;
            inToken = !space;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_LegacyRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyTokenScan)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double seconds = reporter.Seconds("BM_LegacyRead");
    if (seconds > 0.0)
        std::printf("legacy text read: %.1f MB/s (goal at least 20)\n", LegacyText().size() / seconds / 1e6);
    reporter.PrintRatio("legacy read beside a token scan", "BM_LegacyRead", "BM_LegacyTokenScan");
    benchmark::Shutdown();
    return 0;
}
