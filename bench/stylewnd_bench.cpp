// The style panel: the brush preview (160 x 120 at scale 2, a folder brush)
// redrawn per keystroke beside Cairo stamping the same four dabs along the same
// two Bezier segments (cairo_mask_surface at the same spacing and jitter); a redraw of the swatch palette holding a 4000 x 3000
// picture beside QImage::scaled (smooth) done once and a blit; and a change of
// the selected shape (the refresh, the controls and the redraw) beside a
// QWidget form of 30 controls taking new values and painting.
#include "benchratio.h"
#include "brushpreview.h"
#include "m_brush.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_padview.h"
#include "pf_wnd.h"
#include "stylewnd.h"
#include "xgraphics.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cairo.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPreviewW = 320, kPreviewH = 240;  // 160 x 120 at scale 2
constexpr float kStroke = 48.0f;                 // 24 x scale

std::string gBrushFolder;  // removed when the program ends

// A folder brush of four 64 x 64 round dabs.
M_Brush* FolderBrush()
{
    static std::unique_ptr<M_Brush> brush;
    if (brush)
        return brush.get();
    gBrushFolder =
        (std::filesystem::temp_directory_path() / ("stylewnd_bench_" + std::to_string(getpid()))).string();
    const std::string& folder = gBrushFolder;
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 4; ++i) {
        QImage dab(64, 64, QImage::Format_ARGB32);
        dab.fill(Qt::white);
        QPainter painter(&dab);
        painter.setBrush(QColor(0, 0, 0, 255 - 40 * i));
        painter.drawEllipse(8 + i, 8, 48 - 2 * i, 48);
        painter.end();
        dab.save(QString::fromStdString(folder + "/dab" + std::to_string(i) + ".png"), "PNG");
    }
    brush = std::make_unique<M_Brush>(folder.c_str(), 0);
    brush->UpdateImages();
    return brush.get();
}

void BM_BrushPreviewKeystroke(benchmark::State& state)
{
    M_Brush* brush = FolderBrush();
    PF_BaseImage image;
    if (image.Initialize(kPreviewW, kPreviewH, 32) != 0) {
        state.SkipWithError("no image");
        return;
    }
    BrushPreview::Settings settings;
    settings.spacing = 0.25f;
    settings.jitter = 0.3f;
    XGraphics g;
    for (auto _ : state) {
        BrushPreview::DrawSample(g, image, brush, settings, 2);
        benchmark::DoNotOptimize(image.fPixels);
    }
}
BENCHMARK(BM_BrushPreviewKeystroke)->Unit(benchmark::kMicrosecond);

// The four dabs of the folder brush as Cairo masks: the same round shapes.
std::vector<cairo_surface_t*> CairoDabs()
{
    std::vector<cairo_surface_t*> dabs;
    for (int i = 0; i < 4; ++i) {
        cairo_surface_t* dab = cairo_image_surface_create(CAIRO_FORMAT_A8, 64, 64);
        cairo_t* cr = cairo_create(dab);
        cairo_set_source_rgba(cr, 0, 0, 0, (255 - 40 * i) / 255.0);
        cairo_translate(cr, 32.0, 32.0);
        cairo_scale(cr, (48 - 2 * i) / 2.0, 24.0);
        cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
        cairo_fill(cr);
        cairo_destroy(cr);
        dabs.push_back(dab);
    }
    return dabs;
}

struct Point {
    double x, y;
};

Point CubicAt(const Point (&c)[4], double t)
{
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3.0 * u * u * t, d = 3.0 * u * t * t, e = t * t * t;
    return {a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x, a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
}

void StampCairoDab(cairo_t* cr, cairo_surface_t* dab, Point at, double width, double angle)
{
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, 1.25 * width / 64.0, 1.25 * width / 64.0);
    cairo_mask_surface(cr, dab, -32.0, -32.0);
    cairo_restore(cr);
}

// Stamps the dabs along one Bezier as the preview does: the width easing from
// w0 to w1, a dab every spacing x width of arc length but no closer than a
// 128th of the curve, each dab 1.25 widths across and turned by a random angle
// of the jitter, the four dabs in turn.
void StampCairoBezier(cairo_t* cr, const std::vector<cairo_surface_t*>& dabs, const Point (&curve)[4], double w0,
                      double w1, double spacing, double jitter, unsigned& random, int& counter)
{
    constexpr int kChords = 256;  // the arc length is walked along this many chords
    Point points[kChords + 1];
    double length = 0.0;
    for (int i = 0; i <= kChords; ++i) {
        points[i] = CubicAt(curve, static_cast<double>(i) / kChords);
        if (i > 0)
            length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    }
    const double leastStep = length / 128.0;
    double travelled = 0.0, nextDab = 0.0;
    for (int i = 1; i <= kChords; ++i) {
        const Point from = points[i - 1], to = points[i];
        const double chord = std::hypot(to.x - from.x, to.y - from.y);
        while (nextDab <= travelled + chord) {
            const double along = chord > 0.0 ? (nextDab - travelled) / chord : 0.0;
            const double t = (i - 1 + along) / kChords;
            const double w = w0 + (w1 - w0) * (3.0 * t * t - 2.0 * t * t * t);
            random = random * 1664525u + 1013904223u;
            const double angle = (random / 4294967296.0 * 2.0 - 1.0) * jitter * 0.5;
            if (w >= 0.25)  // a narrower dab covers nothing (and a zero scale would stop the context)
                StampCairoDab(cr, dabs[static_cast<size_t>(counter++ % 4)],
                              {from.x + along * (to.x - from.x), from.y + along * (to.y - from.y)}, w, angle);
            const double half = 0.5 * spacing * w;
            nextDab += std::max(leastStep, half) + half;
        }
        travelled += chord;
    }
}

// Cairo stamping the same dabs along the same two Bezier segments at the same
// widths, spacing and jitter.
void BM_CairoStampedDabs(benchmark::State& state)
{
    const std::vector<cairo_surface_t*> dabs = CairoDabs();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPreviewW, kPreviewH);
    cairo_t* cr = cairo_create(surface);
    const double w = kPreviewW, h = kPreviewH, a = w / h;
    auto at = [&](double x, double y) { return Point{(x / a + 1.0) * 0.5 * w, (y + 1.0) * 0.5 * h}; };
    const Point first[4] = {at(-a, 1), at(-a, -1), at(-a / 2, -1), at(0, 0)};
    const Point second[4] = {at(0, 0), at(a / 2, 1), at(a, 1), at(a, -1)};
    unsigned random = 1;
    for (auto _ : state) {
        int counter = 0;
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        StampCairoBezier(cr, dabs, first, 0.0, kStroke, 0.25, 0.3, random, counter);
        StampCairoBezier(cr, dabs, second, kStroke, 0.0, 0.25, 0.3, random, counter);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        state.SkipWithError(cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    for (cairo_surface_t* dab : dabs)
        cairo_surface_destroy(dab);
}
BENCHMARK(BM_CairoStampedDabs)->Unit(benchmark::kMicrosecond);

// The panel in a window of its own, bound to a document with one vector layer
// of two shapes.
struct PanelScene {
    ZavoDoc doc;
    PF_Wnd window;
    PF_Layer* holder = new PF_Layer;  // owned by the window
    MeshLayer* layer = new MeshLayer;
    StyleWnd* panel = nullptr;

    PanelScene()
    {
        doc.AddLayer(layer);
        doc.SetSelLayer(layer, false, true);
        for (int i = 0; i < 2; ++i)
            AddShape();
        layer->Mesh()->Shape(0)->fSelected = true;
        holder->SetShape(400, 700);
        window.AddLayer(holder);
        panel = new StyleWnd(&window, &doc);
        holder->AddChild(panel);
    }
    ~PanelScene()
    {
        holder->RemoveChild(panel);
        delete panel;
    }
    void AddShape()
    {
        M_Mesh& mesh = *layer->Mesh();
        PF_Vector2 corners[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}};
        mesh.AddLonePoint(corners[0], 0);
        mesh.AppendPoint(corners[1], 0);
        mesh.AppendPoint(corners[2], 0);
        const int curve = mesh.CountCurves() - 1;
        mesh.Curve(curve)->fClosed = true;
        auto* shape = new M_Shape(0);
        for (int segment = 0; segment < 3; ++segment)
            shape->AddEdge(curve, segment);
        mesh.AddShape(shape);
    }
};

PanelScene& ThePanel()
{
    static PanelScene scene;
    return scene;
}

QImage BigPicture()
{
    QImage picture(4000, 3000, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 255);
    }
    return picture;
}

void BM_SwatchRedraw(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    const QImage picture = BigPicture();
    if (StyleWnd::fPaletteImg.Initialize(picture.width(), picture.height(), 32) != 0) {
        state.SkipWithError("no palette");
        return;
    }
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            (void)StyleWnd::fPaletteImg.WriteColor(
                x, y, rgb_color{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                static_cast<uint8_t>(qBlue(c)), 255});
        }
    ++StyleWnd::sPaletteGeneration;
    scene.panel->DrawPalette();  // the picture is scaled for its area once
    for (auto _ : state)
        scene.panel->DrawPalette();
}
BENCHMARK(BM_SwatchRedraw)->Unit(benchmark::kMicrosecond);

void BM_QImageScaledOnceAndBlit(benchmark::State& state)
{
    const QImage picture = BigPicture();
    const PF_Rect area = ThePanel().panel->PaletteRect();
    const QImage scaled = picture.scaled(area.right - area.left + 1, area.bottom - area.top + 1,
                                         Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage target(ThePanel().panel->Width(), ThePanel().panel->Height(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), QColor(207, 207, 207));
        painter.drawImage(area.left, area.top, scaled);
    }
}
BENCHMARK(BM_QImageScaledOnceAndBlit)->Unit(benchmark::kMicrosecond);

void BM_SelectionChange(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    M_Mesh* mesh = scene.layer->Mesh();
    int selected = 0;
    for (auto _ : state) {
        mesh->Shape(selected)->fSelected = false;
        selected = 1 - selected;
        mesh->Shape(selected)->fSelected = true;
        scene.panel->SendMessage(AppMessage::kRefreshPanels);  // the refresh sets and redraws every control
    }
}
BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMicrosecond);

// The reference form: the same number of controls, given new values and painted.
struct FormScene {
    QWidget form;
    std::vector<QCheckBox*> checks;
    std::vector<QLineEdit*> fields;
    std::vector<QComboBox*> combos;
    QImage image{232, 700, QImage::Format_ARGB32_Premultiplied};

    FormScene()
    {
        auto* layout = new QFormLayout(&form);
        for (int i = 0; i < 10; ++i) {
            checks.push_back(new QCheckBox(QString("Check %1").arg(i)));
            fields.push_back(new QLineEdit);
            combos.push_back(new QComboBox);
            combos.back()->addItems({"<plain>", "Shaded", "Soft Edge", "Halo"});
            layout->addRow(checks.back());
            layout->addRow("Field", fields.back());
            layout->addRow("Menu", combos.back());
        }
        form.resize(232, 700);
    }
};

void BM_QWidgetFormUpdate(benchmark::State& state)
{
    static FormScene scene;
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (int i = 0; i < 10; ++i) {
            scene.checks[i]->setChecked((n + i) % 2 == 0);
            scene.fields[i]->setText(QString::number(n * 0.25 + i));
            scene.combos[i]->setCurrentIndex((n + i) % 4);
        }
        QPainter painter(&scene.image);
        scene.form.render(&painter);
    }
}
BENCHMARK(BM_QWidgetFormUpdate)->Unit(benchmark::kMicrosecond);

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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("brush preview per keystroke / Cairo stamping the same dabs", "BM_BrushPreviewKeystroke",
                        "BM_CairoStampedDabs", 1.5);
    reporter.PrintRatio("swatch redraw of a 4000 x 3000 picture / scaled once and blitted", "BM_SwatchRedraw",
                        "BM_QImageScaledOnceAndBlit", 1.0);
    reporter.PrintRatio("selection change / QWidget form of 30 controls", "BM_SelectionChange",
                        "BM_QWidgetFormUpdate", 1.5);
    benchmark::Shutdown();
    if (!gBrushFolder.empty())
        std::filesystem::remove_all(gBrushFolder);
    return 0;
}
