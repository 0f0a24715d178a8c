// The shape effects' settings dialogs on the offscreen platform: one field
// change of the soft, shaded, halo and image texture dialogs up to the redrawn
// preview and the change applied to the document, beside drawing the same
// effect once through Process2 on a 180 x 180 image (goal: at most 1.5 times
// that, and under 16 ms); and one drag step on the gradient bar of 8 stops up
// to the redrawn bar and preview (goal: under 16 ms).
#include "benchinterfacefonts.h"
#include "benchratio.h"

#include "effectdialogs.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_textcontrol.h"
#include "ss_gradient2.h"
#include "ss_gradient2dlog.h"
#include "ss_halodlog.h"
#include "ss_shadeddlog.h"
#include "ss_softdlog.h"
#include "ss_texture2.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <QApplication>
#include <QColor>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Taking the preview's own side keeps the reference drawing the same number of pixels as the
// dialog.
constexpr int kSize = StyleDlog::kPreviewSize;
constexpr rgb_color kBlue{40, 90, 200, 255};

std::unique_ptr<BenchInterfaceFonts> gFonts;
// This stays empty if no scratch folder could be made, and RemovePicture then has nothing to do.
std::string gPicture;  // a picture for the image texture

// A document 320 x 240 whose current vector layer holds one selected shape.
struct BenchDocument {
    // The shape and its layer are selected before a dialog opens, so that a change in the dialog
    // has a shape in the document to apply to.
    BenchDocument()
    {
        doc.fWidth = 320;
        doc.fHeight = 240;
        layer = new MeshLayer();
        doc.AddLayer(layer);
        auto* shape = new M_Shape(0);
        shape->fSelected = true;
        layer->fMesh.AddShape(shape);
        doc.SetSelLayer(layer, false, false);
    }
    ZavoDoc doc;
    MeshLayer* layer;
};

// The image texture gets the path of the scratch picture, so MakePicture has to run before the
// benchmarks.
std::unique_ptr<M_ShapeStyle> NewEffect(int id)
{
    std::unique_ptr<M_ShapeStyle> effect(M_ShapeStyle::Create(id));
    if (id == kShapeStyleTexture2)
        effect->SetPath(gPicture.c_str());
    return effect;
}

// Runs `inside` in the modal loop of the dialog that editing `effect` opens.
void InsideDialog(benchmark::State& state, BenchDocument& scene, M_ShapeStyle* effect,
                  const std::function<void(StyleDlog*)>& inside)
{
    // The answer is queued before Edit is called, because Edit does not return until its dialog
    // closes. The callback then runs inside the modal loop, does the measured work and cancels the
    // dialog.
    PF_ModalAnswers::Activate([&state](const std::string& text) { state.SkipWithError(text.c_str()); });
    PF_ModalAnswers::Push(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        StyleDlog* dialog = StyleDlog::Running();
        inside(dialog);
        PF_Message cancel(PF_Dialog::kCancel);
        dialog->HandleMessage(&cancel);
    }));
    effect->Edit(kBlue, rgb_color{255, 255, 255, 255}, 0.0f, nullptr, &scene.doc);
    // The failure handler refers to this benchmark's state, so it is removed before that state
    // goes away.
    PF_ModalAnswers::Activate(nullptr);
}

// The field each dialog's benchmark types into, and what it types: the effect's
// default, which the reference draws with (an effect's cost grows with its sizes).
struct FieldChange {
    // A plain function pointer is enough, as the lambdas in ChangeOf capture nothing.
    PF_TextControl* (*field)(StyleDlog*);
    const char* value;
};

// The casts rely on the running dialog being the one that belongs to this id. The image texture
// falls to the default and has no field to type into, so its benchmark sends only the change
// message.
FieldChange ChangeOf(int id)
{
    switch (id) {
    case kShapeStyleSoft:
        return {[](StyleDlog* d) { return static_cast<SS_SoftDlog*>(d)->BlurField(); }, "3.95"};
    case kShapeStyleShaded:
        return {[](StyleDlog* d) { return static_cast<SS_ShadedDlog*>(d)->OffsetField(); }, "8"};
    case kShapeStyleHalo:
        return {[](StyleDlog* d) { return static_cast<SS_HaloDlog*>(d)->RadiusField(); }, "4"};
    default:
        return {nullptr, nullptr};
    }
}

void BM_FieldChangeToPreview(benchmark::State& state)
{
    const int id = static_cast<int>(state.range(0));
    BenchDocument scene;
    std::unique_ptr<M_ShapeStyle> effect = NewEffect(id);
    // The timed loop runs inside the callback, so opening and closing the dialog are not measured.
    InsideDialog(state, scene, effect.get(), [&](StyleDlog* dialog) {
        const FieldChange change = ChangeOf(id);
        PF_Message changed(StyleDlog::kControlChanged);
        for (auto _ : state) {
            if (change.field)
                change.field(dialog)->SetValue(change.value, true, false);
            dialog->HandleMessage(&changed);
        }
    });
}
BENCHMARK(BM_FieldChangeToPreview)
    ->Arg(kShapeStyleSoft)
    ->Arg(kShapeStyleShaded)
    ->Arg(kShapeStyleHalo)
    ->Arg(kShapeStyleTexture2)
    ->Unit(benchmark::kMillisecond);

// The effect drawn once as the preview draws it, on a prepared disc.
void BM_Process2Once(benchmark::State& state)
{
    const int id = static_cast<int>(state.range(0));
    BenchDocument scene;
    std::unique_ptr<M_ShapeStyle> effect = NewEffect(id);
    PF_BaseImage disc, image, scratch;
    if (disc.Initialize(kSize, kSize, 32) != 0 || image.Initialize(kSize, kSize, 32) != 0 ||
        scratch.Initialize(kSize, kSize, 32) != 0) {
        state.SkipWithError("no images");
        return;
    }
    PF_ImageOps::Clear(&disc, rgb_color{0, 0, 0, 0});
    {
        // The disc is drawn once, by a graphics object of its own that is gone before the timed
        // one attaches to an image.
        XGraphics g;
        g.AttachToImage(&disc);
        g.ResetTransformMatrix();
        g.SetColor(kBlue);
        // With a side of 180 the oval runs from 32 to 147, which leaves 32 pixels free on each
        // side for what an effect draws outside the shape.
        g.FillOval(PF_Rect(32, 32, kSize - 33, kSize - 33));
    }
    XGraphics g;
    g.SetViewMode(2);
    PF_BBox bounds;
    bounds.fMin = PF_Vector3(-0.65f, -0.65f, 0.0f);
    bounds.fMax = PF_Vector3(0.65f, 0.65f, 0.0f);
    for (auto _ : state) {
        // Process2 draws into the image, so each iteration starts again from the clean disc.
        // Without the copy an effect would be applied to its own last result.
        PF_ImageOps::Blit(&disc, &image, 0, 0);
        g.AttachToImage(&image);
        g.ResetTransformMatrix();
        effect->Process2(&g, &image, PF_Rect(0, 0, kSize - 1, kSize - 1), bounds, &scratch, &scene.doc, nullptr, 1.0f,
                         nullptr, true, nullptr);
    }
}
BENCHMARK(BM_Process2Once)
    ->Arg(kShapeStyleSoft)
    ->Arg(kShapeStyleShaded)
    ->Arg(kShapeStyleHalo)
    ->Arg(kShapeStyleTexture2)
    ->Unit(benchmark::kMillisecond);

void BM_GradientBarDragStep(benchmark::State& state)
{
    BenchDocument scene;
    SS_Gradient2 gradient;
    // Six stops are added to those a new gradient starts with, at 1/7 to 6/7. Red rises by 40 a
    // stop to 240, which still fits a byte.
    for (int i = 1; i <= 6; ++i)
        gradient.AddStop(static_cast<float>(i) / 7.0f, rgb_color{static_cast<uint8_t>(40 * i), 80, 160, 255});
    InsideDialog(state, scene, &gradient, [&](StyleDlog* dialog) {
        auto* d = static_cast<SS_Gradient2Dlog*>(dialog);
        const int y = d->BarFrame().bottom + 8;
        // The press lands on the marker of the third added stop, at 3/7 or about 0.43, and starts
        // the drag that the timed moves continue.
        d->OnMouseDown(PF_Point(d->MarkerPosition(3.0f / 7.0f), y), 0, 0, nullptr);
        int turn = 0;
        for (auto _ : state)
            d->OnMouseMove(PF_Point(d->MarkerPosition((turn++ & 1) ? 0.40f : 0.46f), y), 0, nullptr);
        // The button is released before InsideDialog cancels the dialog, so it does not close in
        // the middle of a drag.
        d->OnMouseUp(PF_Point(d->MarkerPosition(0.4f), y), 0, 0, nullptr);
    });
}
BENCHMARK(BM_GradientBarDragStep)->Unit(benchmark::kMillisecond);

void MakePicture()
{
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a string
    // literal.
    char folder[] = "/tmp/effectdlog_bench_XXXXXX";
    if (!mkdtemp(folder))
        return;
    gPicture = std::string(folder) + "/picture.png";
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(QColor(200, 60, 30));
    picture.save(QString::fromStdString(gPicture));
}

void RemovePicture()
{
    if (gPicture.empty())
        return;
    std::remove(gPicture.c_str());
    // rmdir removes only an empty folder, so the picture has to go first. The text before the last
    // slash is the folder's path.
    rmdir(gPicture.substr(0, gPicture.rfind('/')).c_str());
}

// The limit is in seconds, 0.016 for 16 ms, and is held against wall time, which is what a user
// waits for.
void PrintUnder(const RatioReporter& reporter, const char* label, const std::string& name)
{
    reporter.PrintSeconds(label, name, 0.016, RatioReporter::Clock::Real);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // The fonts are loaded once QApplication exists and are released below while it is still
    // alive.
    gFonts = std::make_unique<BenchInterfaceFonts>();
    EffectDialogs::Register();
    MakePicture();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* label;
        int id;
    } dialogs[] = {{"soft", kShapeStyleSoft},
                   {"shaded", kShapeStyleShaded},
                   {"halo", kShapeStyleHalo},
                   {"image texture", kShapeStyleTexture2}};
    for (const auto& d : dialogs) {
        // Google Benchmark adds the argument to the name after a slash, so the id given to Arg
        // finds the result again.
        const std::string ours = "BM_FieldChangeToPreview/" + std::to_string(d.id);
        const std::string reference = "BM_Process2Once/" + std::to_string(d.id);
        reporter.PrintRatio(std::string(d.label) + " dialog, field change to preview", ours, reference, 1.5);
        PrintUnder(reporter, (std::string(d.label) + " dialog, field change to preview").c_str(), ours);
    }
    PrintUnder(reporter, "gradient bar of 8 stops, one drag step", "BM_GradientBarDragStep");
    std::fflush(stdout);
    RemovePicture();
    gFonts.reset();
    benchmark::Shutdown();
    return 0;
}
