// Builds a text of 1 MB by appending small pieces to one PF_String and to one
// std::string, and prints the ratios ours / std::string. Our growth is exact
// (the buffer holds the text and its zero, never more), so every append past the
// first 32 bytes grows the buffer; the goal is that this stays linear in the text
// built, as std::string's doubling is: 4 MB in pieces of one byte take at most
// six times as long as 1 MB (four when linear, sixteen when quadratic). The
// "amid" runs keep a small allocation alive after every append, as the code
// around a growing text does, so the buffer cannot simply take the free space
// behind it.
#include "pf_string.h"
#include "benchratio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMegabyte = 1 << 20;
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
size_t Build(size_t size, size_t piece, bool amid)
{
    Text text;
    std::vector<std::unique_ptr<char[]>> others;
    for (size_t built = 0; built < size; built += piece) {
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
    const size_t size = static_cast<size_t>(state.range(2));
    for (auto _ : state)
        benchmark::DoNotOptimize(Build<Text>(size, piece, amid));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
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

// Every piece at 1 MB; the smallest pieces at 4 MB too, to show the growth
// linear.
void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int amid : {0, 1}) {
        for (int piece : kPieces)
            benchmark->Args({piece, amid, kMegabyte});
        benchmark->Args({1, amid, 4 * kMegabyte});
    }
}

std::string Arguments(int piece, int amid, int size)
{
    return "/" + std::to_string(piece) + "/" + std::to_string(amid) + "/" + std::to_string(size);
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
        const std::string where = amid ? " amid others" : "";
        for (int piece : kPieces) {
            const std::string args = Arguments(piece, amid, kMegabyte);
            reporter.PrintRatio("1 MB in pieces of " + std::to_string(piece) + where, "AppendOurs" + args,
                                "AppendStd" + args);
        }
        reporter.PrintRatio("4 MB / 1 MB in pieces of 1" + where + " (linear: 4, quadratic: 16)",
                            "AppendOurs" + Arguments(1, amid, 4 * kMegabyte),
                            "AppendOurs" + Arguments(1, amid, kMegabyte), 6.0);
    }
    benchmark::Shutdown();
    return 0;
}
