// Text options, objects and shortcuts: 200 keys typed into the live text
// preview, the outlines of a 1000-letter text, the insert-object dialog on a 50-layer 2000 x 2000 PSD until shown
// beside `identify` reading the file, OK there with 4000 layers checked,
// building the text options view with the system's fonts beside `fc-list`
// listing them, and the keyboard-shortcut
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
#include "filecommandservices.h"
#include "grouplayer.h"
#include "insertlayerdlog.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_imageops.h"
#include "pf_messageids.h"
#include "pf_psdwriter.h"
#include "pf_contentview_qt.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "m_mesh.h"
#include "textdlog.h"
#include "textlayer.h"
#include "textoptionsview.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The document is made once, outside the loop, and each pass builds and destroys a whole view, so
// the destructor is part of the measured time.
void BM_BuildTextOptionsView(benchmark::State& state)
{
    ZavoDoc doc;
    for (auto _ : state) {
        TextOptionsView view(&doc, nullptr, false, false);
        benchmark::DoNotOptimize(view.FontList());
    }
}
// Real time, because main divides this by the fc-list run, whose work happens in another process
// and would hardly show in this process's CPU time.
BENCHMARK(BM_BuildTextOptionsView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FcList(benchmark::State& state)
{
    for (auto _ : state) {
        // Each pass starts a new process, so the figure holds the program's start-up as well as
        // its listing of the fonts.
        if (!RunProgram({"fc-list", "--quiet"}))
            state.SkipWithError("fc-list is missing");
    }
}
BENCHMARK(BM_FcList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outlines of a text of 1000 letters, as the live preview builds them on
// the window's thread when the canvas draws (goal: under a second).
void BM_LongTextOutlines(benchmark::State& state)
{
    // Called before the loop, so that its cost stays out of the reported outline time.
    PF_Font::BuildFontTables(nullptr);
    ZavoDoc doc;
    doc.SetShape(640, 480);
    InsertTextParams params = ZavoGlobals::InsertText;
    params.Text = std::string(1000, 'a').c_str();
    params.FontName = "DejaVu Sans Book";
    // Measured apart from the library's own timing, which also covers making the layer and setting
    // its parameters. Each pass overwrites the value, which is why the benchmark is registered
    // with a single iteration.
    double seconds = 0.0;
    for (auto _ : state) {
        TextLayer layer;
        layer.SetDoc(&doc);
        layer.SetTextParams(&params);
        const auto start = std::chrono::steady_clock::now();
        layer.UpdateMesh();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A mesh without points means that no letter gave an outline. Returning here keeps a
        // meaningless short time from being reported as a goal that was met.
        if (layer.InnerLayer()->Mesh()->CountPoints() == 0) {
            state.SkipWithError("the font is missing");
            return;
        }
    }
    ReportGoal("outlines of 1000 letters", seconds * 1000.0, GoalSense::AtMost, 1000.0, " ms");
}
BENCHMARK(BM_LongTextOutlines)->Unit(benchmark::kMillisecond)->Iterations(1);

// 200 letters typed one by one into the insert-text dialog while it previews:
// the time of each keystroke (goal: 95 % under 30 ms), and the document's
// preview snapshots, which must not pile up.
void BM_LivePreviewTyping(benchmark::State& state)
{
    ZavoDoc doc;
    auto* base = new MeshLayer;
    doc.AddLayer(base);
    doc.SetSelLayer(base, false, true);
    std::vector<double> perKey;
    // Both are written by the dialog's callback. They are read only after the check that at least
    // one key was timed, so the starting values never reach the report.
    int snapshotsAtStart = -2, snapshotsAtEnd = -2;
    for (auto _ : state) {
        auto* dialog = new TextDlog(&doc, nullptr, false, false);
        // The answer is pushed before DoModal, since the callback does its work while that call is
        // running. It captures by reference, which holds because everything it captures outlives
        // DoModal within the same pass.
        PF_ModalAnswers::Push(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            window->BringToFront();
            // Lets Qt deal with the events already waiting, such as those of raising the window,
            // so that they are not charged to the first keystroke.
            QApplication::processEvents();
            // The activation is posted by hand instead of waiting for a window system to report
            // it, as the program runs on the offscreen platform.
            PF_Message active(PF_MessageId::kWindowActivation);
            active.SetPtr("Window", window);
            active.Set("Activate", true);
            PF_NotificationCenter::DefaultCenter()->PostNotification(active);
            TextOptionsView* view = dialog->Options();
            std::string text;
            for (int i = 0; i < 200; ++i) {
                // The letters run from a to z and start again: key 0 adds 'a', key 25 'z' and key
                // 26 'a'. The text only grows, so later keys work on longer texts than earlier
                // ones.
                text += static_cast<char>('a' + i % 26);
                // One sample covers both halves of a keystroke: putting the whole new text into
                // the entry, then handing the view the message that the text changed. The text
                // goes in first, so that it is in place when the message is handled.
                const auto start = std::chrono::steady_clock::now();
                view->TextEntry()->SetValue(text.c_str(), false, false);
                PF_Message typed(TextOptionsView::kText);
                view->HandleMessage(&typed);
                perKey.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                // The first count is taken after the first key, not before it, so a snapshot made
                // when the preview starts belongs to the baseline. Only growth during the other
                // 199 keys shows in the difference.
                if (i == 0)
                    snapshotsAtStart = doc.fPreviewTop;
            }
            // Read before Cancel is sent, so that it tells the state while typing and not what
            // closing the dialog leaves behind.
            snapshotsAtEnd = doc.fPreviewTop;
            PF_Message cancel(PF_Dialog::kCancel);
            view->HandleMessage(&cancel);
        }));
        dialog->DoModal();
    }
    // With no samples the percentile below would read element 0 of an empty vector, so this check
    // has to come first.
    if (perKey.empty()) {
        state.SkipWithError("the dialog did not run");
        return;
    }
    std::sort(perKey.begin(), perKey.end());
    // Whole-number arithmetic on the sorted times: 200 samples give index 190, with 190 samples
    // before it in the order. For a vector that is not empty the index stays below the size; one
    // sample gives index 0.
    const double p95 = perKey[perKey.size() * 95 / 100];
    ReportGoal("live preview, 95 % of keystrokes under", p95 * 1000.0, GoalSense::AtMost, 30.0, " ms");
    // The goal of 0 allows no growth at all: one snapshot more at the last key than after the
    // first misses it.
    ReportGoal("live preview, snapshots at the last key beside the first", snapshotsAtEnd - snapshotsAtStart,
               GoalSense::AtMost, 0.0);
}
BENCHMARK(BM_LivePreviewTyping)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 2000 x 2000 Photoshop file of 50 layers, each a small square, made once.
std::string FiftyLayerPsd()
{
    // A file already at this path is returned as it is, so a change to the size, the layer count
    // or the pixels below shows only after the old file is gone. Both benchmarks that read the
    // picture share it.
    const std::string path = BenchScratchFile("textdlog_bench", "fifty.psd");
    if (std::filesystem::exists(path))
        return path;
    constexpr int kSize = 2000, kLayers = 50;
    PF_PsdWriter writer;
    if (writer.Create(path.c_str(), kSize, kSize) != PF_PsdWriter::kOK)
        return "";
    // A PSD file keeps the records of all layers ahead of their pixel data, so this loop has to
    // finish before the first channel is written. The ids run from 1 to 50.
    for (int i = 0; i < kLayers; ++i)
        writer.WriteLayerInfo(("Layer " + std::to_string(i)).c_str(), "norm", 255, i + 1);
    PF_BaseImage image;
    if (image.Initialize(kSize, kSize, 32) != PF_BaseImage::kOK)
        return "";
    for (int i = 0; i < kLayers; ++i) {
        // One image serves all the layers, so the square of the layer before must be cleared
        // first. Each square lies 30 pixels further right and down: the last starts at 1470 and
        // ends at 1669, inside the 2000 pixels.
        PF_ImageOps::Clear(&image, PF_ColorOps::Clear);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                // The row is widened to size_t before it is multiplied by the row length, so the
                // byte offset is not worked out in int.
                uint8_t* pixel = image.fPixels + static_cast<size_t>(y + i * 30) * image.fRowBytes + (x + i * 30) * 4;
                pixel[0] = 255, pixel[1] = static_cast<uint8_t>(i * 5), pixel[2] = 90, pixel[3] = 200;
            }
        // In a PSD file channel -1 is the transparency and 0, 1 and 2 are red, green and blue.
        for (int channel : {-1, 0, 1, 2})
            writer.WriteCompressedChannel(&image, channel);
        // Moves the writer on to the next layer's channels. It must happen once per layer, after
        // all four channels, to keep the pixels in step with the records written above.
        ++writer.fChannelLayer;
    }
    // Every failure in this function comes back as an empty path, which a caller can test for.
    return writer.Finish() == PF_PsdWriter::kOK ? path : "";
}

// The insert-object dialog on that file, from reading it until the dialog shows.
void BM_InsertObjectDialogShown(benchmark::State& state)
{
    const std::string path = FiftyLayerPsd();
    if (path.empty()) {
        state.SkipWithError("no Photoshop file");
        return;
    }
    ZavoDoc target;
    for (auto _ : state) {
        PF_String error;
        // Loading is inside the timed loop on purpose: identify has to read the file too, so the
        // ratio compares like with like.
        std::unique_ptr<ZavoDoc> source = InsertLayerDlog::LoadSource(PF_Path(path.c_str()), &error);
        if (!source) {
            state.SkipWithError(error.Buffer());
            return;
        }
        InsertLayerOptions options;
        options.path = path.c_str();
        // The loaded document is moved into the dialog, so source is empty from here on and must
        // not be used again in this pass.
        auto* dialog = new InsertLayerDlog(nullptr, options, &target, std::move(source));
        // The callback ends the run as soon as it is called, so a pass goes no further than the
        // shown dialog. It answers Cancel and not OK, as the target document is shared by all
        // passes.
        PF_ModalAnswers::Push(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) { run.fEnd(PF_Dialog::kCancel); }));
        dialog->DoModal();
    }
}
BENCHMARK(BM_InsertObjectDialogShown)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kManyLayers = 4000;

std::unique_ptr<ZavoDoc> DocumentOfManyLayers()
{
    // The layers are plain new objects handed to the document. Both the dialog benchmark and its
    // reference start from this function, so they handle equal layers.
    auto doc = std::make_unique<ZavoDoc>();
    for (int i = 0; i < kManyLayers; ++i)
        doc->AddLayer(new MeshLayer);
    return doc;
}

// OK in the insert-object dialog with every layer of a 4000-layer document
// checked: the insertion runs on the window's thread.
void BM_InsertManyLayers(benchmark::State& state)
{
    int inserted = 0;
    for (auto _ : state) {
        // A new target for each pass, so that the count read at its end holds the layers of this
        // pass alone.
        ZavoDoc target;
        InsertLayerOptions options;
        options.multiple = true;
        auto* dialog = new InsertLayerDlog(nullptr, options, &target, DocumentOfManyLayers());
        double seconds = 0.0;
        PF_ModalAnswers::Push(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            // All layers are checked before the clock starts; the measured span is the handling of
            // OK and nothing else. That message also ends the dialog, as the callback does not
            // call the run's end itself.
            PF_Message all(InsertLayerDlog::kCheckAll);
            dialog->HandleMessage(&all);
            const auto start = std::chrono::steady_clock::now();
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }));
        dialog->DoModal();
        // With manual time this value is all the library counts for the pass. Building 4000 layers
        // and opening the dialog stay out of the result.
        state.SetIterationTime(seconds);
        inserted = target.CountLayers();
    }
    if (inserted != kManyLayers)
        state.SkipWithError("the layers did not go in");
}
// The count is fixed because the library would otherwise choose it from the manual time alone, and
// the costly setup outside that time would be repeated with every added pass.
BENCHMARK(BM_InsertManyLayers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The reference: the same layers taken out of their document and added to
// another by hand, without a dialog.
void BM_MoveManyLayers(benchmark::State& state)
{
    for (auto _ : state) {
        // Keeps the building of 4000 layers out of the result. Both documents are destroyed at the
        // end of the pass with the timer running, so their destruction is counted.
        state.PauseTiming();
        std::unique_ptr<ZavoDoc> source = DocumentOfManyLayers();
        ZavoDoc target;
        state.ResumeTiming();
        // Takes the first layer until none is left. Each layer leaves the source before it joins
        // the target, so it is never in both documents at once.
        while (source->CountLayers() > 0) {
            ZavoLayer* layer = source->Layer(0);
            source->Root()->RemoveLayer(layer, true);
            target.AddLayer(layer);
        }
    }
}
BENCHMARK(BM_MoveManyLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_IdentifyPsd(benchmark::State& state)
{
    // Fetched before the loop, so that a first run which still has to make the picture does not
    // charge that to identify.
    const std::string path = FiftyLayerPsd();
    for (auto _ : state) {
        if (!RunProgram({"identify", path}))
            state.SkipWithError("ImageMagick's identify failed or is missing");
    }
}
BENCHMARK(BM_IdentifyPsd)->Unit(benchmark::kMillisecond)->UseRealTime();

KeyBindingEditor::Places FactoryPlaces()
{
    KeyBindingEditor::Places places;
    // The path is joined to the macro at compile time, so ZAVO_SOURCE_DIR must be defined as a
    // string literal.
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
        // Switching between a filter and none makes each pass a real change of the list. The
        // result is the mean of narrowing and widening it.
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
    // A set left by an earlier run would still hold that run's assignments, so it is removed
    // before the factory file is copied.
    std::remove(set.c_str());
    PF_Path(places.factoryFile).CopyFile(set.c_str());
    // The editor is not passed the name of the set, so this global has to be in place, and the
    // file copied, before the editor is built.
    ZavoGlobals::KeyBindingsFileName = "Bench.json";
    KeyBindingEditor editor(nullptr, places);
    const int row = editor.RowOfAction("/Menus/File/Open");
    if (row < 0) {
        state.SkipWithError("no Open action in the factory set");
        return;
    }
    // The key message names no action, so the row must be selected before the first key is sent.
    editor.SelectRow(row);
    int key = 0;
    for (auto _ : state) {
        // The letter differs from the one before in every pass: 0 gives 'a', 25 gives 'z' and 26
        // gives 'a' again. So no pass assigns the key that is already there.
        const char text[2] = {static_cast<char>('a' + key++ % 26), '\0'};
        PF_Message pressed(KeyBindingEditor::kKeyPressed);
        pressed.Set("Key", text);
        pressed.Set("Modifiers", "2");
        editor.HandleMessage(&pressed);
    }
    // The name is global and would otherwise still point to the bench's own set for whatever
    // builds an editor later.
    ZavoGlobals::KeyBindingsFileName = "";
}
BENCHMARK(BM_ShortcutAssignment)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when it is constructed.
    // Offscreen lets the bench run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    if (!PF_Font::InitFreeType())
        return 1;
    // These two pointers own the fonts, while the globals below only borrow them, so both must
    // live until the benchmarks are done. Four of the globals share the plain font, the italic one
    // included.
    std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
    PF_App::gRegularFont = PF_App::gItalicFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = regular.get();
    PF_App::gBoldFont = bold.get();
    const PF_Path factory(ZAVO_SOURCE_DIR "/resources/Text/KeyBindings.json");
    // The version comes from the same file that is loaded next. If that file cannot be loaded the
    // program ends with 1 before any benchmark runs.
    auto registry = std::make_unique<PF_KeyBindingManager>("", PF_KeyBindingManager::GetBindingsVersion(factory));
    if (!registry->UpdateBindings(factory))
        return 1;
    PF_KeyBindingManager::sSharedMgr = registry.get();
    // The dialogs are answered by the benchmarks themselves.
    PF_ModalAnswers::Activate([](const std::string& text) { std::fprintf(stderr, "unanswered: %s\n", text.c_str()); });
    // Takes the benchmark flags out of argc and argv; the reporter can print ratios only after the
    // run below has given it the times.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("insert-object dialog on a 50-layer PSD until shown / identify", "BM_InsertObjectDialogShown",
                        "BM_IdentifyPsd", 2.0, RatioReporter::Clock::Real);
    reporter.PrintRatio("text options view with the system's fonts / fc-list", "BM_BuildTextOptionsView",
                        "BM_FcList", 2.0, RatioReporter::Clock::Real);
    // The dialog's side is manual time, which the library reports in place of real time, so both
    // sides are read from the real clock.
    reporter.PrintRatio("OK on 4000 checked layers in the insert-object dialog / moving them by hand",
                        "BM_InsertManyLayers", "BM_MoveManyLayers", 5.0, RatioReporter::Clock::Real);
    const struct {
        const char* label;
        const char* name;
        double goal;  // seconds
    } kGoals[] = {{"shortcut editor opened on the factory set", "BM_OpenShortcutEditor", 0.300},
                  {"shortcut filter keystroke", "BM_ShortcutFilterKey", 0.030},
                  {"shortcut assignment", "BM_ShortcutAssignment", 0.050}};
    for (const auto& goal : kGoals)
        reporter.PrintSeconds(goal.label, goal.name, goal.goal);
    // The shared pointer only borrows the registry, so it is cleared before the registry is
    // destroyed at the end of main.
    PF_KeyBindingManager::sSharedMgr = nullptr;
    benchmark::Shutdown();
    return 0;
}
