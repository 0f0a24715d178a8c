// Draws a 20 KB paragraph word-wrapped into a column through the drawing
// interface with a built-in font and reports paragraphs and bytes per second.
#include "pf_baseimage.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace {

std::string Paragraph()
{
    static const char* const kWords[] = {"onion", "skin", "keyframe", "tween", "ease", "bone", "layer", "stage",
                                         "camera", "frame", "motion", "path"};
    std::string text;
    // Stops at 20,480 bytes or just past, since the last word is added whole. The i / 3 term
    // shifts the choice every three words: i = 0, 1, 2, 3 pick words 0, 7, 2 and 10. Without it
    // the words would repeat every 12.
    for (unsigned i = 0; text.size() < 20 * 1024; ++i) {
        text += kWords[(i * 7 + i / 3) % 12];
        text += i % 41 == 40 ? "\n" : " ";
    }
    return text;
}

void BM_WrappedParagraph(benchmark::State& state)
{
    PF_BaseImage target;
    if (target.Initialize(800, 4000, 32) != 0) {
        state.SkipWithError("no image");
        return;
    }
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    PF_Graphics g(&target);
    // Only the raw pointer is handed over; font is declared before g and so outlives it.
    g.fFont = font.get();
    g.SetColor(rgb_color{0, 0, 0, 255});
    const std::string text = Paragraph();
    for (auto _ : state)
        g.DrawString(text.c_str(), PF_Rect(10, 10, 789, 3989), TEXT_WRAP, TEXT_LEFT);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    // One paragraph per iteration: the flag multiplies by the iteration count before dividing by
    // the time.
    state.counters["paragraphs/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WrappedParagraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
