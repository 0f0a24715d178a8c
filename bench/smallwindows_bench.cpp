// The small services beside references doing the same work: decoding 64 MiB
// of ASCII and of CJK text beside iconv's UTF-8 to UTF-32LE (goal at most 2),
// launching a render in a second instance beside saving the same document
// (goal at most 1.1), and building the export format and preset menus beside
// filling a QMenu with the same items (goal at most 1.5).
#include "benchratio.h"

#include "exportformatmenu.h"
#include "exportpresetmenu.h"
#include "pf_app.h"
#include "pf_argumentlist.h"
#include "pf_convertutf.h"
#include "pf_tempfile.h"
#include "rendererlauncher.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <QApplication>
#include <QMenu>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iconv.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Measures three small services, each beside a reference doing comparable work, and prints the
// ratios by benchmark name. The inputs are shared: Text builds its two strings once and Sample
// loads one document once, so both sides of a pair work on the same data. The menu pair shares its
// content too, as the reference copies the texts out of the real menus before its timing starts.
// main creates the Qt and PF applications and assigns the globals before any benchmark runs.
constexpr size_t kTextBytes = 64u << 20;
constexpr size_t kChunkCharacters = 1u << 20;  // both decoders write into a reused buffer this big

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

// The first call builds both texts, whichever is asked for, so callers fetch theirs before the
// timed loop. Only whole lines are added, so no character is cut at the end: the 56-byte ASCII
// line fits 1,198,372 times, giving 67,108,832 bytes, 32 short of the limit.
const std::string& Text(bool cjk)
{
    static const std::string ascii = [] {
        std::string text;
        const std::string line = "The quick brown fox jumps over the lazy dog 0123456789.\n";
        while (text.size() + line.size() <= kTextBytes)
            text += line;
        return text;
    }();
    static const std::string ideographs = [] {
        std::string text;
        const std::string line = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82"
                                 "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xEF\xBC\x8C\xED\x95\x9C\xEA\xB5\xAD\n";
        while (text.size() + line.size() <= kTextBytes)
            text += line;
        return text;
    }();
    return cjk ? ideographs : ascii;
}

void BM_ConvertUTF8toUTF32(benchmark::State& state)
{
    const std::string& text = Text(state.range(0) == 1);
    std::vector<UTF32> buffer(kChunkCharacters);
    for (auto _ : state) {
        const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
        const UTF8* end = source + text.size();
        // Starts as targetExhausted only to enter the loop.
        ConversionResult result = targetExhausted;
        while (result == targetExhausted) {
            // The target goes back to the start of the buffer on each pass while `source` keeps
            // the place the decoder reached. The ASCII text, one character per byte, takes 64
            // passes of 1,048,576 characters.
            UTF32* target = buffer.data();
            result = ConvertUTF8toUTF32(&source, end, &target, buffer.data() + buffer.size());
            benchmark::DoNotOptimize(target);
        }
        // The inner loop ends on any result but a full buffer, so malformed or truncated text ends
        // up here.
        if (result != conversionOK)
            state.SkipWithError("the text did not decode");
    }
    // Counts the UTF-8 bytes read, not the UTF-32 written, as BM_Iconv does.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertUTF8toUTF32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Iconv(benchmark::State& state)
{
    // A copy, because iconv takes its input through a pointer to non-const char.
    std::string text = Text(state.range(0) == 1);
    std::vector<char> buffer(kChunkCharacters * 4);
    // Naming the byte order keeps iconv from writing a byte-order mark, so the output is the
    // characters alone.
    iconv_t decoder = iconv_open("UTF-32LE", "UTF-8");
    for (auto _ : state) {
        // A call with null buffers puts the decoder back in its initial state for the new pass
        // over the text.
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        char* in = text.data();
        size_t inLeft = text.size();
        while (inLeft > 0) {
            char* out = buffer.data();
            size_t outLeft = buffer.size();
            // E2BIG only says that the output buffer is full: `in` and `inLeft` have moved on, and
            // the next pass continues from there. Any other error would leave input that never
            // shrinks, so the loop is left.
            if (iconv(decoder, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) {
                state.SkipWithError("iconv failed");
                break;
            }
            benchmark::DoNotOptimize(out);
        }
    }
    iconv_close(decoder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The shipped sample, as the user has it open.
ZavoDoc& Sample()
{
    static ZavoDoc doc;
    // Hanging the load on a second static makes it run once, after `doc` is constructed and before
    // the first caller gets the reference.
    static const bool loaded = [] {
        const std::string path = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
        return doc.Load(path.c_str(), false, false, nullptr);
    }();
    (void)loaded;
    return doc;
}

void BM_RendererLaunch(benchmark::State& state)
{
    ZavoRenderOptions options;
    options.outputFormat = ZavoExportFormat(EXPORT_FORMAT_IMAGE, "PNG", 0);
    RendererLauncher launcher;
    launcher.fDoc = &Sample();
    launcher.fOptions = &options;
    std::string copy;
    // Stands in for starting the second instance, so the time covers the launcher's own work and
    // no process start. The last argument is taken as the path of the saved copy, which the loop
    // needs for removing it.
    RendererLauncher::sLaunch = [&copy](const char*, PF_ArgumentList& arguments) {
        copy = arguments[arguments.Count() - 1];
    };
    for (auto _ : state) {
        launcher.Launch();
        state.PauseTiming();
        std::filesystem::remove(copy);  // what the second instance does once it has rendered
        state.ResumeTiming();
    }
    // The hook is static and holds a reference to the local `copy`, so it must be cleared before
    // this function returns.
    RendererLauncher::sLaunch = nullptr;
}
BENCHMARK(BM_RendererLaunch)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State& state)
{
    // The process id keeps two benches running at once from writing the same file.
    const std::string path = std::string(PF_TempFolder().Buffer()) + "/bench-save-" + std::to_string(getpid()) + ".zavo";
    for (auto _ : state) {
        if (Sample().Save(path.c_str(), 1, "Rendersave", false, nullptr, 0, false, false) != 0)
            state.SkipWithError("the save failed");
        // Removing the file is left out of the time, and each save then creates its file anew
        // instead of overwriting one.
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

// The export settings dialog's ranges, every preset built.
void BuildEveryPreset(ExportPresetMenu& presets)
{
    // Three adjoining ranges of 50 ids each, 6700 to 6849 without overlap, set before BuildPresets
    // is called.
    presets.fImageSequenceFirstID = 6700;
    presets.fImageSequenceLastID = 6749;
    presets.fMediaFirstID = 6750;
    presets.fMediaLastID = 6799;
    presets.fOtherFirstID = 6800;
    presets.fOtherLastID = 6849;
    presets.BuildPresets(kExportPresetsAll);
}

void BM_BuildExportMenus(benchmark::State& state)
{
    // Both menus are made anew each time, so construction, filling and destruction are all timed,
    // as for the QMenu in BM_FillQMenu.
    for (auto _ : state) {
        ExportFormatMenu formats("Format", 6500);
        ExportPresetMenu presets("Presets");
        BuildEveryPreset(presets);
        benchmark::DoNotOptimize(presets.CountItems() + formats.CountItems());
    }
}
BENCHMARK(BM_BuildExportMenus)->Unit(benchmark::kMicrosecond);

// A toolkit menu holding the same texts and separators.
void BM_FillQMenu(benchmark::State& state)
{
    ExportFormatMenu formats("Format", 6500);
    ExportPresetMenu presets("Presets");
    BuildEveryPreset(presets);
    std::vector<QString> texts;
    // Formats first, then presets, converted to QString here so that the timed loop only fills the
    // menu. The casts give the list a single element type.
    for (PF_Menu* menu : {static_cast<PF_Menu*>(&formats), static_cast<PF_Menu*>(&presets)})
        for (int i = 0; i < menu->CountItems(); ++i)
            texts.push_back(QString::fromUtf8(menu->ItemAt(i)->fText.Buffer()));
    for (auto _ : state) {
        QMenu menu;
        for (const QString& text : texts) {
            // An item without text stands for a separator.
            if (text.isEmpty())
                menu.addSeparator();
            else
                menu.addAction(text)->setCheckable(true);
        }
        benchmark::DoNotOptimize(menu.actions().size());
    }
}
BENCHMARK(BM_FillQMenu)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication reads it, so the menus need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    BenchApp app;
    ZavoGlobals::AssignFreshValues();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The suffix is the benchmark's argument, 0 for ASCII and 1 for CJK; these names must match
    // the registered ones for the reporter to find the runs.
    reporter.PrintRatio("decoding 64 MiB of ASCII", "BM_ConvertUTF8toUTF32/0", "BM_Iconv/0", 2.0);
    reporter.PrintRatio("decoding 64 MiB of CJK text", "BM_ConvertUTF8toUTF32/1", "BM_Iconv/1", 2.0);
    reporter.PrintRatio("launching a render", "BM_RendererLaunch", "BM_SaveDocument", 1.1);
    reporter.PrintRatio("building the export menus", "BM_BuildExportMenus", "BM_FillQMenu", 1.5);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
