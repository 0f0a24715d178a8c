// The controls beside the toolkit's own widgets, on the offscreen platform: a
// panel of 200 controls redrawn whole into a 1280 x 800 image, one slider
// value change with its redraw, and a 10 KB text wrapped to 300 pixels (once
// more at 20 KB, to show the wrap grows linearly with the text).
#include "benchinterfacefonts.h"
#include "benchratio.h"

#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTextLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 800;
// Fifty of each kind at four kinds gives the 200 controls. Four groups to a row make 13 rows, the
// last holding two groups (50 = 12 * 4 + 2). QtPanel uses the same two numbers, so a change here
// alters both sides of the comparison alike.
constexpr int kEachKind = 50, kGroupsPerRow = 4;
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 200 controls in rows of four groups (button, check box, slider, text).
struct Panel {
    Panel() : fWindow("bench", PF_Rect(0, 0, kWidth - 1, kHeight - 1), false, 0, nullptr)
    {
        fLayer = new PF_Layer;
        fLayer->SetShape(kWidth, kHeight);
        auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
        for (int i = 0; i < kEachKind; ++i) {
            // A row opens at i = 0, 4, 8 and so on up to 48, after closing the one before it; at i
            // = 0 there is none to close. The last row is still open when the loop ends, so the
            // Pop after the loop balances the final PushH.
            if (i % kGroupsPerRow == 0) {
                if (i > 0)
                    column->Pop();
                column->PushH(ALIGN_LEFT, 8);
            }
            column->AddChild(new PF_Button("Apply", 1, 64, false, FOLLOW_LEFT | FOLLOW_TOP));
            column->AddChild(new PF_CheckBox("Visible", 2, FOLLOW_LEFT | FOLLOW_TOP));
            auto* slider = new PF_Slider(120, false, true, 3, FOLLOW_LEFT | FOLLOW_TOP);
            slider->SetValue(i % 10 + 1, false, false);
            column->AddChild(slider);
            // Keeps the first slider, which starts at 1, for BM_SliderChange.
            if (!fSlider)
                fSlider = slider;
            column->AddChild(new PF_StaticText("Opacity", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
        }
        column->Pop();
        column->DoLayout();
        fLayer->AddChild(column);
        fWindow.AddLayer(fLayer);
        fWindow.Show();
        // Handles the events that showing the window has queued, so that they don't land in a
        // timed loop.
        QApplication::processEvents();
    }
    void RedrawWhole()
    {
        PF_ImageOps::Clear(&fLayer->Image(), PF_ColorOps::WindowBackground);
        fLayer->InitBackground();
    }
    PF_Wnd fWindow;
    PF_Layer* fLayer;
    PF_Slider* fSlider = nullptr;
};

// Made on first use and taken down by main before the application object.
std::unique_ptr<BenchInterfaceFonts> gFonts;
std::unique_ptr<Panel> gPanel;

Panel& ThePanel()
{
    // The fonts are made before the panel and dropped after it in TakeDown, so they are in place
    // for the panel's whole life.
    if (!gPanel) {
        gFonts = std::make_unique<BenchInterfaceFonts>();
        gPanel = std::make_unique<Panel>();
    }
    return *gPanel;
}

struct QtPanel {
    QtPanel() : fImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)
    {
        // Built on fWidget, the grid makes it the parent of the widgets added below, so they are
        // deleted with it and fSlider must not be used after that.
        auto* grid = new QGridLayout(&fWidget);
        for (int i = 0; i < kEachKind; ++i) {
            // Each group takes four grid columns: i = 5 gives row 1, column 4, so its button,
            // check box, slider and label fill columns 4 to 7.
            const int row = i / kGroupsPerRow, column = (i % kGroupsPerRow) * 4;
            grid->addWidget(new QPushButton("Apply"), row, column);
            grid->addWidget(new QCheckBox("Visible"), row, column + 1);
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setRange(1, 10);
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setValue(i % 10 + 1);
            if (!fSlider)
                fSlider = slider;
            grid->addWidget(slider, row, column + 2);
            grid->addWidget(new QLabel("Opacity"), row, column + 3);
        }
        fWidget.resize(kWidth, kHeight);
        fWidget.show();
        QApplication::processEvents();
    }
    QWidget fWidget;
    QImage fImage;
    QSlider* fSlider = nullptr;
};

std::unique_ptr<QtPanel> gQtPanel;

QtPanel& TheQtPanel()
{
    if (!gQtPanel)
        gQtPanel = std::make_unique<QtPanel>();
    return *gQtPanel;
}

void BM_PanelRedraw(benchmark::State& state)
{
    // Fetched ahead of the loop, so building the panel on first use is not timed.
    Panel& panel = ThePanel();
    for (auto _ : state)
        panel.RedrawWhole();
}
BENCHMARK(BM_PanelRedraw)->Unit(benchmark::kMillisecond);

void BM_QtPanelRender(benchmark::State& state)
{
    QtPanel& panel = TheQtPanel();
    for (auto _ : state)
        panel.fWidget.render(&panel.fImage);
}
BENCHMARK(BM_QtPanelRender)->Unit(benchmark::kMillisecond);

void BM_SliderChange(benchmark::State& state)
{
    PF_Slider* slider = ThePanel().fSlider;
    int value = 0;
    for (auto _ : state) {
        // Steps through 2, 3, up to 10, then 1 again. Successive values in a run differ, so no
        // step repeats the value just set.
        slider->SetValue(++value % 10 + 1, true, true);
        slider->RefreshNow();
    }
}
BENCHMARK(BM_SliderChange)->Unit(benchmark::kMicrosecond);

void BM_QSliderChange(benchmark::State& state)
{
    QSlider* slider = TheQtPanel().fSlider;
    int value = 0;
    for (auto _ : state) {
        slider->setValue(++value % 10 + 1);
        // repaint() paints at once, where update() would only queue a paint event that this loop
        // never handles.
        slider->repaint();
    }
}
BENCHMARK(BM_QSliderChange)->Unit(benchmark::kMicrosecond);

std::string Prose(size_t bytes)
{
    static const char* const words[] = {"the", "layer", "moves", "along", "its", "path", "while", "bones",
                                        "bend", "smoothly", "between", "keys", "and", "frames"};
    std::string text;
    for (size_t i = 0; text.size() < bytes; ++i) {
        // The i / 3 term varies the order: i * 7 alone, modulo 14, would give only words 0 and 7.
        // With it, i = 0, 1, 2, 3 pick words 0, 7, 0 and 8. The 14 must match the length of the
        // array.
        text += words[(i * 7 + i / 3) % 14];
        text += (i % 40 == 39) ? "\n" : " ";
    }
    // The last word can run past the size asked for; the cut makes the text exactly `bytes` long.
    text.resize(bytes);
    return text;
}

std::unique_ptr<PF_Font> gWrapFont;

PF_Font* WrapFont()
{
    // Loaded once and kept. If FreeType or the font file fails, the result is null, callers skip
    // their benchmark, and the next call tries again.
    if (!gWrapFont && PF_Font::InitFreeType())
        gWrapFont.reset(PF_Font::GetFreeTypeFontFile(kDejaVuSans));
    return gWrapFont.get();
}

void TakeDown()
{
    gPanel.reset();
    gFonts.reset();
    gQtPanel.reset();
    // The font goes before FreeType shuts down, since a face can't outlive its library. Resetting
    // a pointer that was never filled does nothing, so a filtered run can end here too.
    gWrapFont.reset();
    PF_Font::ShutdownFreeType();
}

void BM_WrapText(benchmark::State& state)
{
    const std::string text = Prose(static_cast<size_t>(state.range(0)));
    PF_Font* font = WrapFont();
    if (!font) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PF_DynamicText::WrapText(font, text.c_str(), 300, false));
}
BENCHMARK(BM_WrapText)->Arg(10240)->Arg(20480)->Unit(benchmark::kMicrosecond);

// One word longer than many lines, as a pasted address or a run of digits is.
void BM_WrapLongWord(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    PF_Font* font = WrapFont();
    if (!font) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PF_DynamicText::WrapText(font, text.c_str(), 300, false));
}
BENCHMARK(BM_WrapLongWord)->Arg(10240)->Arg(20480)->Unit(benchmark::kMicrosecond);

void BM_QTextLayoutWrap(benchmark::State& state)
{
    const QString text = QString::fromStdString(Prose(static_cast<size_t>(state.range(0))));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    for (auto _ : state) {
        // A new layout each time, so that no iteration reuses the lines of the one before.
        QTextLayout layout(text, font);
        layout.beginLayout();
        // The width decides how much text a line takes, so it is set before the next line is
        // created. An invalid line means the text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(300);
        layout.endLayout();
        benchmark::DoNotOptimize(layout.lineCount());
    }
}
BENCHMARK(BM_QTextLayoutWrap)->Arg(10240)->Arg(20480)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. The 1
    // replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("200 controls redrawn whole", "BM_PanelRedraw", "BM_QtPanelRender", 1.5);
    reporter.PrintRatio("one slider change with redraw", "BM_SliderChange", "BM_QSliderChange", 1.5);
    reporter.PrintRatio("10 KB wrapped to 300 pixels", "BM_WrapText/10240", "BM_QTextLayoutWrap/10240", 1.5);
    // Doubling the text should double the time: 3 ms and 6 ms print 2.00, while quadratic growth
    // would print about 4. The check below also keeps a zero out of the divisor.
    const double small = reporter.Seconds("BM_WrapText/10240"), large = reporter.Seconds("BM_WrapText/20480");
    if (small > 0 && large > 0)
        std::printf("wrap, 20 KB / 10 KB = %.2f (linear: about 2)\n", large / small);
    const double shortWord = reporter.Seconds("BM_WrapLongWord/10240"),
                 longWord = reporter.Seconds("BM_WrapLongWord/20480");
    if (shortWord > 0 && longWord > 0)
        std::printf("wrap of one word, 20 KB / 10 KB = %.2f (linear: about 2)\n", longWord / shortWord);
    std::fflush(stdout);
    // The globals would otherwise be destroyed after main returns, when `application` is already
    // gone, and widgets must not outlive it.
    TakeDown();
    benchmark::Shutdown();
    return 0;
}
