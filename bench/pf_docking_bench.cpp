// Panels beside the toolkit's own containers, on the offscreen platform: one
// splitter drag step between two panes of 100 controls each in a 1920 x 1080
// window (relayout and redraw) beside a QSplitter moved by setSizes and
// repainted; a tab switch in a 12-tab view of 100-control panes beside
// QTabWidget::setCurrentIndex and a repaint; one reorder step in a 50-tab bar
// beside QTabBar::moveTab and a repaint. Each step should also stay under the
// 16 ms of one screen refresh.
#include "benchratio.h"

#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_slider.h"
#include "pf_splitview.h"
#include "pf_statictext.h"
#include "pf_tabbar.h"
#include "pf_tabview.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Times each toolkit fixture beside a Qt counterpart making the same move on the same number of
// controls or tabs. Window holds the shared window and layer; Split, Tabs and Bar fill it in their
// constructors, show it, and stay in globals that Made fills on first use, so a benchmark function
// called again finds its window ready. The Qt functions build their widgets as locals ahead of the
// timed loop. Every step drains the event queue, so layout and paint events it posts count toward
// its time. Fixtures need the application object first and must go before the fonts.
constexpr int kWidth = 1920, kHeight = 1080;
// kControls counts single controls, while kPerRow counts groups of four. The pane builders
// therefore loop 100 / 4 = 25 times, and a full row holds 16 controls.
constexpr int kControls = 100, kPerRow = 4;
constexpr int kTabs = 12, kBarTabs = 50;
constexpr unsigned int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

// Owns the two fonts while PF_App's globals get bare pointers to them, the normal and small sizes
// sharing one font. It must exist before the views are built and outlive them.
struct InterfaceFonts {
    InterfaceFonts()
        : fRegular(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall)),
          fBold(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldSmall))
    {
        PF_App::gRegularFont = PF_App::gRegularSmallFont = fRegular.get();
        PF_App::gBoldFont = PF_App::gBoldSmallFont = fBold.get();
    }
    std::unique_ptr<PF_Font> fRegular, fBold;
};

// 100 controls in rows of four (button, check box, slider, text).
PF_View* ControlPane()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
    for (int i = 0; i < kControls / 4; ++i) {
        // Every fourth group opens a row: i = 0, 4, ... 24 gives seven rows, the last with a
        // single group. The row before is popped first, except at i = 0, when none is open yet.
        if (i % kPerRow == 0) {
            if (i > 0)
                column->Pop();
            column->PushH(ALIGN_LEFT, 8);
        }
        column->AddChild(new PF_Button("Apply", 1, 64, false, FOLLOW_LEFT | FOLLOW_TOP));
        column->AddChild(new PF_CheckBox("Visible", 2, FOLLOW_LEFT | FOLLOW_TOP));
        auto* slider = new PF_Slider(120, false, true, 3, FOLLOW_LEFT | FOLLOW_TOP);
        slider->SetValue(i % 10 + 1, false, false);
        column->AddChild(slider);
        column->AddChild(new PF_StaticText("Opacity", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
    }
    // Closes the last row, which the loop leaves open.
    column->Pop();
    column->DoLayout();
    return column;
}

// Lays the same 25 groups out in a grid, each taking four columns: i = 6 lands in row 1, columns 8
// to 11. The pane is returned without a parent, so the caller must hand it to a splitter or tab
// widget, which then owns it.
QWidget* QtControlPane()
{
    auto* pane = new QWidget;
    auto* grid = new QGridLayout(pane);
    for (int i = 0; i < kControls / 4; ++i) {
        const int row = i / kPerRow, column = (i % kPerRow) * 4;
        grid->addWidget(new QPushButton("Apply"), row, column);
        grid->addWidget(new QCheckBox("Visible"), row, column + 1);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(1, 10);
        slider->setValue(i % 10 + 1);
        grid->addWidget(slider, row, column + 2);
        grid->addWidget(new QLabel("Opacity"), row, column + 3);
    }
    return pane;
}

// A window of the full size with one layer, shown.
struct Window {
    // The rectangle's corners are inclusive, so a width of 1920 ends at 1919, whereas SetShape
    // takes the size itself.
    Window() : fWindow("bench", PF_Rect(0, 0, kWidth - 1, kHeight - 1), true, 0, nullptr)
    {
        fLayer = new PF_Layer(kFollowAll);
        fLayer->SetShape(kWidth, kHeight);
        fWindow.AddLayer(fLayer);
    }
    // Kept out of the constructor so that a derived fixture can fill the layer first. Draining the
    // events here keeps the work of showing the window out of the timed steps.
    void Show()
    {
        fWindow.Show();
        QApplication::processEvents();
    }
    PF_Wnd fWindow;
    PF_Layer* fLayer;
};

// Ends its construction in the middle of a drag: the bar is pressed and not released, so each
// OnMouseMove in the benchmark carries that drag on.
struct Split : Window {
    Split()
    {
        fSplit = new PF_SplitView(kFollowAll);
        fSplit->SetSideBySide(true);
        fSplit->SetThickness(5);
        fSplit->SetBevelled(1);
        fSplit->SetShape(kWidth, kHeight);
        fLayer->AddChild(fSplit);
        for (int i = 0; i < 2; ++i) {
            auto* pane = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
            pane->AddChild(ControlPane());
            fSplit->AddChild(pane);
        }
        fSplit->AdjustSubviews();
        Show();
        const PF_Rect bar = fSplit->SplitterRects()[0];
        // The bar is 5 pixels thick, so left + 2 hits its middle pixel. A change to SetThickness
        // has to keep this point inside the bar.
        fWindow.OnMouseDown(PF_Point(bar.left + 2, 100), 1, 0, nullptr);
    }
    PF_SplitView* fSplit;
};

struct Tabs : Window {
    Tabs()
    {
        fTabs = new PF_TabView(kFollowAll, 0, 0);
        for (int i = 0; i < kTabs; ++i)
            fTabs->_AddTab(("Panel " + std::to_string(i)).c_str(), ControlPane(), nullptr, nullptr);
        fLayer->AddChild(fTabs);
        fTabs->SetShape(kWidth, kHeight);
        fTabs->ActivateTab(0);
        Show();
    }
    PF_TabView* fTabs;
};

struct Bar : Window {
    Bar()
    {
        fBar = new PF_TabBar(1, FOLLOW_LEFT | FOLLOW_TOP, 2, 0, false);
        for (int i = 0; i < kBarTabs; ++i)
            fBar->AddTab(("Document " + std::to_string(i)).c_str(), i);
        fBar->fDragReorder = true;
        fLayer->AddChild(fBar);
        // The height is asked for once all the tabs are in, so it is the bar's preferred height
        // with its final content.
        fBar->SetShape(kWidth, fBar->PreferredSize().y);
        Show();
    }
    PF_TabBar* fBar;
};

// Empty until a benchmark asks for them, because static initialisation runs before main has made
// the application object. A benchmark that is filtered out leaves its slot empty, and resetting an
// empty slot does nothing.
std::unique_ptr<InterfaceFonts> gFonts;
std::unique_ptr<Split> gSplit;
std::unique_ptr<Tabs> gTabs;
std::unique_ptr<Bar> gBar;

// Makes the fonts before the fixture, since the fixture's controls are built against PF_App's font
// globals. Later calls return the same object in whatever state the last run left it.
template <typename T> T& Made(std::unique_ptr<T>& slot)
{
    if (!gFonts)
        gFonts = std::make_unique<InterfaceFonts>();
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}

void BM_SplitterDragStep(benchmark::State& state)
{
    Split& split = Made(gSplit);
    int step = 0;
    for (auto _ : state) {
        // The pointer alternates between x = 1100 (odd steps) and 700 (even steps), so consecutive
        // steps move it 400 pixels. y stays at 100, where the bar was pressed.
        split.fWindow.OnMouseMove(PF_Point(700 + (++step % 2) * 400, 100), 0, nullptr);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SplitterDragStep)->Unit(benchmark::kMillisecond);

void BM_QSplitterSetSizes(benchmark::State& state)
{
    QSplitter splitter(Qt::Horizontal);
    splitter.addWidget(QtControlPane());
    splitter.addWidget(QtControlPane());
    splitter.resize(kWidth, kHeight);
    splitter.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const int left = 700 + (++step % 2) * 400;
        // Gives {1100, 820} and {700, 1220}, the same two positions as the toolkit's drag. The
        // sizes add up to the full width, and QSplitter itself takes the handle's share out of
        // them.
        splitter.setSizes({left, kWidth - left});
        splitter.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_QSplitterSetSizes)->Unit(benchmark::kMillisecond);

void BM_TabSwitch(benchmark::State& state)
{
    Tabs& tabs = Made(gTabs);
    int tab = 0;
    for (auto _ : state) {
        // Incrementing first makes a run visit tabs 1, 2, ... 11, 0 and round again, so successive
        // steps name different tabs.
        tabs.fTabs->ActivateTab(++tab % kTabs);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TabSwitch)->Unit(benchmark::kMillisecond);

void BM_QTabWidgetSwitch(benchmark::State& state)
{
    QTabWidget tabs;
    for (int i = 0; i < kTabs; ++i)
        tabs.addTab(QtControlPane(), QString("Panel %1").arg(i));
    tabs.resize(kWidth, kHeight);
    tabs.show();
    QApplication::processEvents();
    int tab = 0;
    for (auto _ : state) {
        tabs.setCurrentIndex(++tab % kTabs);
        tabs.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_QTabWidgetSwitch)->Unit(benchmark::kMillisecond);

void BM_TabBarReorderStep(benchmark::State& state)
{
    Bar& bar = Made(gBar);
    int step = 0;
    for (auto _ : state) {
        const bool forward = ++step % 2 != 0;
        // Moves a tab from 3 to 4 and then back from 4 to 3, so every pair of steps restores the
        // order and the bar does not drift over a long run.
        bar.fBar->MoveTab(forward ? 3 : 4, forward ? 4 : 3);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TabBarReorderStep)->Unit(benchmark::kMillisecond);

void BM_QTabBarMoveTab(benchmark::State& state)
{
    QTabBar bar;
    bar.setTabsClosable(true);
    bar.setMovable(true);
    for (int i = 0; i < kBarTabs; ++i)
        bar.addTab(QString("Document %1").arg(i));
    bar.resize(kWidth, bar.sizeHint().height());
    bar.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const bool forward = ++step % 2 != 0;
        bar.moveTab(forward ? 3 : 4, forward ? 4 : 3);
        bar.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_QTabBarMoveTab)->Unit(benchmark::kMillisecond);

// Compares wall time with the budget, not processor time, because a screen refresh comes round on
// the wall clock whether or not the process is running.
void PrintFrameBudget(const RatioReporter& reporter, const char* label, const char* name)
{
    reporter.PrintSeconds(std::string(label) + ", a step", name, 0.016, RatioReporter::Clock::Real);
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed.
    // The final 1 overrides a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions letter for letter, and the results exist only
    // after the benchmarks have run.
    reporter.PrintRatio("splitter drag step, 2 x 100 controls", "BM_SplitterDragStep", "BM_QSplitterSetSizes", 1.5);
    reporter.PrintRatio("tab switch, 12 tabs of 100 controls", "BM_TabSwitch", "BM_QTabWidgetSwitch", 1.5);
    reporter.PrintRatio("reorder step, 50 tabs", "BM_TabBarReorderStep", "BM_QTabBarMoveTab", 1.5);
    PrintFrameBudget(reporter, "splitter drag step", "BM_SplitterDragStep");
    PrintFrameBudget(reporter, "tab switch", "BM_TabSwitch");
    PrintFrameBudget(reporter, "tab bar reorder step", "BM_TabBarReorderStep");
    std::fflush(stdout);
    // The windows go first, then the fonts they were built with, all while the application object
    // still exists. Left to static destruction, they would outlive it.
    gSplit.reset();
    gTabs.reset();
    gBar.reset();
    gFonts.reset();
    benchmark::Shutdown();
    return 0;
}
