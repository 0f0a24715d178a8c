// Text options and shortcuts: building the text options view with the
// system's fonts beside `fc-list` listing them, and the keyboard-shortcut
// editor opened on the factory set, one filter keystroke and one assignment
// (goals of 300, 30 and 50 ms).
#include "benchprocess.h"
#include "benchratio.h"
#include "keybindingeditor.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_listview.h"
#include "pf_keybindingmanager.h"
#include "pf_message.h"
#include "textoptionsview.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

void BM_BuildTextOptionsView(benchmark::State& state)
{
    ZavoDoc doc;
    for (auto _ : state) {
        TextOptionsView view(&doc, nullptr, false, false);
        benchmark::DoNotOptimize(view.FontList());
    }
}
BENCHMARK(BM_BuildTextOptionsView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FcList(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunProgram({"fc-list", "--quiet"}))
            state.SkipWithError("fc-list is missing");
    }
}
BENCHMARK(BM_FcList)->Unit(benchmark::kMillisecond)->UseRealTime();

KeyBindingEditor::Places FactoryPlaces()
{
    KeyBindingEditor::Places places;
    places.factoryFile = PF_Path(ZAVO_SOURCE_DIR "/resources/Text/KeyBindings.json");
    places.olderFolder = PF_Path(BenchScratchFile("textdlog_bench", "Bindings").c_str());
    return places;
}

void BM_OpenShortcutEditor(benchmark::State& state)
{
    for (auto _ : state) {
        KeyBindingEditor editor(nullptr, FactoryPlaces());
        benchmark::DoNotOptimize(editor.List());
    }
}
BENCHMARK(BM_OpenShortcutEditor)->Unit(benchmark::kMillisecond);

void BM_ShortcutFilterKey(benchmark::State& state)
{
    KeyBindingEditor editor(nullptr, FactoryPlaces());
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        editor.List()->SetFilterString(narrow ? "op" : "");
    }
}
BENCHMARK(BM_ShortcutFilterKey)->Unit(benchmark::kMillisecond);

// The editor on a set of its own, so that the assignment edits a copy.
void BM_ShortcutAssignment(benchmark::State& state)
{
    KeyBindingEditor::Places places = FactoryPlaces();
    const std::string set = BenchScratchFile("textdlog_bench", "Bindings/Bench.json");
    std::remove(set.c_str());
    PF_Path(places.factoryFile).CopyFile(set.c_str());
    ZavoGlobals::KeyBindingsFileName = "Bench.json";
    KeyBindingEditor editor(nullptr, places);
    const int row = editor.RowOfAction("/Menus/File/Open");
    if (row < 0) {
        state.SkipWithError("no Open action in the factory set");
        return;
    }
    editor.SelectRow(row);
    int key = 0;
    for (auto _ : state) {
        const char text[2] = {static_cast<char>('a' + key++ % 26), '\0'};
        PF_Message pressed(KeyBindingEditor::kKeyPressed);
        pressed.Set("Key", text);
        pressed.Set("Modifiers", "2");
        editor.HandleMessage(&pressed);
    }
    ZavoGlobals::KeyBindingsFileName = "";
}
BENCHMARK(BM_ShortcutAssignment)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    if (!PF_Font::InitFreeType())
        return 1;
    std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
    PF_App::gRegularFont = PF_App::gItalicFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = regular.get();
    PF_App::gBoldFont = bold.get();
    const PF_Path factory(ZAVO_SOURCE_DIR "/resources/Text/KeyBindings.json");
    auto registry = std::make_unique<PF_KeyBindingManager>("", PF_KeyBindingManager::GetBindingsVersion(factory));
    if (!registry->UpdateBindings(factory))
        return 1;
    PF_KeyBindingManager::sSharedMgr = registry.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("text options view with the system's fonts / fc-list", "BM_BuildTextOptionsView",
                        "BM_FcList", 2.0, RatioReporter::Clock::Real);
    const struct {
        const char* label;
        const char* name;
        double goal;  // seconds
    } kGoals[] = {{"shortcut editor opened on the factory set", "BM_OpenShortcutEditor", 0.300},
                  {"shortcut filter keystroke", "BM_ShortcutFilterKey", 0.030},
                  {"shortcut assignment", "BM_ShortcutAssignment", 0.050}};
    for (const auto& goal : kGoals) {
        const double seconds = reporter.Seconds(goal.name);
        if (seconds >= 0)
            std::printf("%s: %.2f ms (goal under %.0f ms)%s\n", goal.label, seconds * 1000.0, goal.goal * 1000.0,
                        seconds < goal.goal ? "" : "  <-- over the goal");
    }
    PF_KeyBindingManager::sSharedMgr = nullptr;
    benchmark::Shutdown();
    return 0;
}
