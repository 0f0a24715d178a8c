// Builds a text of 1 MB by appending small pieces to one PF_String and to one
// std::string, and prints the ratios ours / std::string. Our growth is exact
// (the buffer holds the text and its zero, never more), so every append past the
// first 32 bytes grows the buffer; the goal is that this stays linear in the text
// built, as std::string's doubling is. The "amid" runs keep a small allocation
// alive after every append, as the code around a growing text does, so the
// buffer cannot simply take the free space behind it.
#include "pf_string.h"
#include "benchratio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kTextSize = 1 << 20;
const char kPiece[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-0123456789abcdefghijklmnopqrstu";

void Append(PF_String& text, size_t piece)
{
    text.Append(kPiece, piece);
}

void Append(std::string& text, size_t piece)
{
    text.append(kPiece, piece);
}

size_t Length(const PF_String& text)
{
    return static_cast<size_t>(text.Length());
}

size_t Length(const std::string& text)
{
    return text.size();
}

template <typename Text>
size_t Build(size_t piece, bool amid)
{
    Text text;
    std::vector<std::unique_ptr<char[]>> others;
    for (size_t built = 0; built < kTextSize; built += piece) {
        Append(text, piece);
        if (amid)
            others.emplace_back(new char[24]);
    }
    return Length(text);
}

template <typename Text>
void BuildText(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    const bool amid = state.range(1) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Build<Text>(piece, amid));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextSize));
}

void AppendOurs(benchmark::State& state)
{
    BuildText<PF_String>(state);
}

void AppendStd(benchmark::State& state)
{
    BuildText<std::string>(state);
}

constexpr int kPieces[] = {1, 16, 96};

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int amid : {0, 1})
        for (int piece : kPieces)
            benchmark->Args({piece, amid});
}

}  // namespace

BENCHMARK(AppendOurs)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendStd)->Apply(Sizes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int amid : {0, 1}) {
        for (int piece : kPieces) {
            const std::string args = "/" + std::to_string(piece) + "/" + std::to_string(amid);
            reporter.PrintRatio("1 MB in pieces of " + std::to_string(piece) + (amid ? " amid others" : ""),
                                "AppendOurs" + args, "AppendStd" + args);
        }
    }
    benchmark::Shutdown();
    return 0;
}
