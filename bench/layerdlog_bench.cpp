// The layer settings dialog: applying an opacity change to 500 selected
// layers in one undo step beside saving the same document; the Image tab's
// toon preview of one keystroke on a 1080p picture beside
// `convert -posterize 6 -edge 1`; opening the dialog on a vector layer to its
// first paint beside a QDialog with a QTabWidget of the same number of
// fields; and one noise preview frame.
#include "benchprocess.h"
#include "benchratio.h"
#include "imagelayer.h"
#include "layerdlog.h"
#include "meshlayer.h"
#include "noisepreview.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The figure is also written into the name BM_ApplyOpacityTo500Layers and the ratio's label in
// main, so a change here has to be carried there by hand.
constexpr int kLayers = 500;
constexpr int kTabs = 5;           // a vector layer's tabs
constexpr int kFieldsPerTab = 12;  // about as many controls as each of them holds

// A document of 500 vector layers, all selected, the last one current.
ZavoDoc& Crowd()
{
    // Built on the first call and never deleted. The apply and save benchmarks get the same
    // object, so the save writes out the very layers the dialog edits.
    static ZavoDoc* doc = [] {
        auto* d = new ZavoDoc;
        d->SetShape(1280, 720);
        for (int i = 0; i < kLayers; ++i) {
            auto* layer = new MeshLayer;
            layer->SetName(("Layer " + std::to_string(i + 1)).c_str());
            d->AddLayer(layer);
            // The second argument is false for the first layer alone; from the second on it is
            // true, so that each layer joins the selection instead of replacing it.
            d->SetSelLayer(layer, i > 0, false);
        }
        return d;
    }();
    return *doc;
}

void BM_ApplyOpacityTo500Layers(benchmark::State& state)
{
    PF_Wnd owner;
    auto* dialog = new LayerDlog(&owner, &Crowd());
    dialog->DoModeless(false);
    PF_TextControl* opacity = dialog->Field(LayerDlog::kGeneralTab, "Opacity (%)");
    int value = 50;
    for (auto _ : state) {
        // The message goes straight to HandleMessage instead of through a button click, so a pass
        // times the field change and the apply but no event delivery.
        opacity->SetValue(value, false, false);
        PF_Message apply(LayerDlog::kApply);
        dialog->HandleMessage(&apply);
        // The value runs 50, 60, 50 and so on, so every apply after the first brings an opacity
        // other than the one just set.
        value = value == 50 ? 60 : 50;
    }
    dialog->DismissDialog();
    // Delivers what the dismissal left queued while the local owner still exists.
    QApplication::processEvents();
}
BENCHMARK(BM_ApplyOpacityTo500Layers)->Unit(benchmark::kMillisecond);

void BM_SaveTheSameDocument(benchmark::State& state)
{
    const std::string path = BenchScratchFile("layerdlog_bench", "crowd.zavo");
    for (auto _ : state) {
        if (Crowd().Save(path.c_str(), 1, nullptr, false, nullptr, 0, false, false) != 0)
            state.SkipWithError("the save failed");
        // Deleting the file stays outside the timing, and each save then creates a new file
        // instead of replacing one.
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveTheSameDocument)->Unit(benchmark::kMillisecond);

// A 1920 x 1080 picture with detail for the edge finder.
const std::string& Picture1080p()
{
    // The picture is made once per run. The path is returned even if convert fails; the toon
    // benchmark then notices when LoadImage fails.
    static const std::string path = [] {
        const std::string file = BenchScratchFile("layerdlog_bench", "picture.png");
        RunProgram({"convert", "-size", "1920x1080", "plasma:fractal", "-seed", "7", file});
        return file;
    }();
    return path;
}

// What one keystroke in a toon level field costs: the preview computed again.
void BM_ToonPreviewKeystroke(benchmark::State& state)
{
    ZavoDoc doc;
    doc.SetShape(1920, 1080);
    auto* image = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
    doc.AddLayer(image);
    image->SetSourceImage(Picture1080p().c_str());
    if (image->LoadImage(32, &doc) != 0 || !image->Image()) {
        state.SkipWithError("the picture could not be made or read (ImageMagick's convert missing?)");
        return;
    }
    // The effect is applied to this copy. Each pass first blits the layer's image over it, so the
    // effect never runs on its own earlier result.
    PF_BaseImage picture;
    (void)picture.Initialize(image->Image()->fWidth, image->Image()->fHeight, 32);
    int gray = 96;
    image->fToonPreview = true;
    for (auto _ : state) {
        PF_ImageOps::Blit(image->Image(), &picture, 0, 0);
        image->SetToonEffect(true, 216, 220, gray, 32, 60, 0, 6);
        image->ApplyToonEffect(&picture);
        // Going between 96 and 97 makes each pass differ from the last in one level, as a
        // keystroke does, while the other settings stay fixed.
        gray = gray == 96 ? 97 : 96;
    }
}
BENCHMARK(BM_ToonPreviewKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertPosterizeEdge(benchmark::State& state)
{
    const std::string out = BenchScratchFile("layerdlog_bench", "toon.png");
    for (auto _ : state) {
        if (!RunProgram({"convert", Picture1080p(), "-posterize", "6", "-edge", "1", out}))
            state.SkipWithError("ImageMagick's convert failed");
    }
}
// The work happens in a child process, whose CPU time is not counted as this process's, so only
// wall time shows the cost. The toon benchmark uses wall time too, and main compares the two by
// that clock.
BENCHMARK(BM_ConvertPosterizeEdge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDialogToFirstPaint(benchmark::State& state)
{
    ZavoDoc doc;
    doc.SetShape(1280, 720);
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, false);
    PF_Wnd owner;
    for (auto _ : state) {
        auto* dialog = new LayerDlog(&owner, &doc);
        dialog->DoModeless(false);
        // Redrawing the whole content and then delivering the queued events keeps the first paint
        // inside the timed part.
        dialog->DialogWindow()->Redraw(dialog->DialogWindow()->ContentBounds());
        QApplication::processEvents();
        state.PauseTiming();
        dialog->DismissDialog();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDialogToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_QDialogWithTabsToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog dialog;
        // Qt's parent links own every widget made here: the dialog owns the tabs, the tabs own the
        // pages, and the pages own their fields. All of them go when the local dialog is destroyed
        // at the end of the pass.
        auto* tabs = new QTabWidget(&dialog);
        for (int t = 0; t < kTabs; ++t) {
            auto* page = new QWidget;
            auto* form = new QFormLayout(page);
            for (int f = 0; f < kFieldsPerTab; ++f) {
                // Even fields are line edits and odd ones check boxes: 6 of each on a tab of 12,
                // 60 fields over the five tabs.
                if (f % 2 == 0)
                    form->addRow(QString("Field %1").arg(f), new QLineEdit(QString::number(f)));
                else
                    form->addRow(new QCheckBox(QString("Option %1").arg(f)));
            }
            tabs->addTab(page, QString("Tab %1").arg(t));
        }
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(tabs);
        dialog.show();
        // Rendering into a pixmap makes layout and painting happen at once; show() alone would
        // leave the paint to the event loop.
        benchmark::DoNotOptimize(dialog.grab());
    }
}
BENCHMARK(BM_QDialogWithTabsToFirstPaint)->Unit(benchmark::kMillisecond);

// One tick of the preview with sixteen noisy strokes; the goal is under 2 ms.
void BM_NoisePreviewFrame(benchmark::State& state)
{
    ZavoDoc doc;
    doc.SetShape(1280, 720);
    auto* layer = new MeshLayer;
    layer->fNoisyLines = layer->fNoisyShapes = layer->fAnimatedNoise = true;
    // Fifteen extra lines and the stroke itself make the sixteen.
    layer->fExtraLines = 15;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, false);
    PF_Wnd owner;
    auto* dialog = new LayerDlog(&owner, &doc);
    dialog->DoModeless(false);
    NoisePreview* preview = dialog->Preview();
    // Stopped so that the loop below, not the preview's own ticking, asks for the frames.
    preview->Stop();
    PF_Graphics graphics(&preview->Picture());
    graphics.BeginDraw();
    int frame = 0;
    for (auto _ : state)
        preview->DrawFrame(&graphics, frame++, 0, 0);
    dialog->DismissDialog();
    QApplication::processEvents();
}
BENCHMARK(BM_NoisePreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. The last
    // argument replaces a value already set, so no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    if (!PF_Font::InitFreeType())
        return 1;
    std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
    // The globals are plain pointers; the two unique_ptrs in main own the fonts and keep them
    // alive until every benchmark has run.
    PF_App::gRegularFont = PF_App::gItalicFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = regular.get();
    PF_App::gBoldFont = bold.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("apply to 500 layers / save", "BM_ApplyOpacityTo500Layers", "BM_SaveTheSameDocument", 1.0);
    reporter.PrintRatio("toon preview keystroke at 1080p / convert -posterize 6 -edge 1",
                        "BM_ToonPreviewKeystroke", "BM_ConvertPosterizeEdge", 1.5,
                        RatioReporter::Clock::Real);
    reporter.PrintRatio("dialog to first paint / QDialog with tabs", "BM_OpenDialogToFirstPaint",
                        "BM_QDialogWithTabsToFirstPaint", 1.5);
    benchmark::Shutdown();
    return 0;
}
