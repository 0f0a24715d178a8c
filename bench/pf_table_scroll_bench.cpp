// The outline table beside the toolkit's tree view, on the offscreen platform:
// a table of three text columns (800 x 600) scrolled a page at a time to the
// end with each step drawn, at 10,000 and 100,000 rows, beside a QTreeView over
// a QStandardItemModel of the same data and size.
#include "benchratio.h"

#include "pf_app.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_scrollbar.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times one page step down a long table, for the framework's table and for a QTreeView. TableSetup
// and QtSetup each build a filled view from the same CellText strings before timing begins. Each
// timed step then moves the scroll bar by one page, going back to the top once the end is reached,
// and draws. main runs the benchmarks and compares them by name, so the names it passes must match
// the registered functions and their row counts.
constexpr int kWidth = 800, kHeight = 600, kColumns = 3;

// Owns the two fonts and lends them to PF_App as raw pointers, so an instance has to stay alive
// for as long as the table draws.
struct InterfaceFonts {
    InterfaceFonts()
        : fRegular(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall)),
          fBold(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldSmall))
    {
        PF_App::gRegularFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
    }
    std::unique_ptr<PF_Font> fRegular, fBold;
};
// Filled on the first run of the table benchmark and kept for later runs, because the benchmark
// function is entered more than once. main releases it while the application still exists.
std::unique_ptr<InterfaceFonts> gFonts;

// Gives both sides identical text, so they lay out and draw the same strings. Row 3, column 1
// picks word (21 + 1) % 8 = 6 and yields "text 3.1". Since 7 and 8 share no factor, eight
// successive rows of a column show all eight words.
std::string CellText(int row, int column)
{
    static const char* const words[] = {"layer", "bone", "group", "switch", "image", "audio", "text", "patch"};
    return std::string(words[(row * 7 + column) % 8]) + " " + std::to_string(row) + "." + std::to_string(column);
}

// Rows of three texts.
class Rows : public PF_TableDataSource, public PF_TableUIDelegate {
public:
    // The texts are stored as PF_String objects because the table is given pointers to them, not
    // copies made for each request.
    class Row : public PF_Object {
    public:
        PF_String fTexts[kColumns];
    };

    // The vector gets its full size here and is not resized afterwards. ChildOfItem hands out
    // addresses of its elements, which a later reallocation would leave dangling.
    explicit Rows(int count) : fRows(static_cast<size_t>(count))
    {
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < kColumns; ++c)
                fRows[static_cast<size_t>(i)].fTexts[c] = CellText(i, c).c_str();
        }
    }
    // A null item stands for the root, which holds all the rows. A row has no children, so the
    // table is flat.
    int NumChildrenOfItem(PF_Table*, PF_Object* item) override { return item ? 0 : static_cast<int>(fRows.size()); }
    PF_Object* ChildOfItem(PF_Table*, int index, PF_Object*) override { return &fRows[static_cast<size_t>(index)]; }
    PF_Object* ObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item) override
    {
        // The column is found from the first character of its identifier, so "2" gives index 2.
        // TableSetup has to name the columns "0", "1" and so on, and more than ten columns would
        // break this scheme.
        return &static_cast<Row*>(item)->fTexts[column->fIdentifier.Buffer()[0] - '0'];
    }

    std::vector<Row> fRows;
};

struct TableSetup {
    explicit TableSetup(int count) : fRows(count), fWindow("bench", PF_Rect(0, 0, kWidth - 1, kHeight - 1), false, 0, nullptr)
    {
        fLayer = new PF_Layer;
        fLayer->SetShape(kWidth, kHeight);
        fTable = new PF_Table(PF_Point(kWidth, kHeight), false, false, FOLLOW_LEFT | FOLLOW_TOP);
        fTable->SetDataSource(&fRows);
        fTable->SetDelegate(&fRows);
        fTable->SetSortEnabled(false);
        fTable->SetWantsScrollBars(true, false);
        for (int c = 0; c < kColumns; ++c) {
            auto* column = new PF_TableColumn;
            column->fIdentifier = std::to_string(c).c_str();
            // Three columns of 250 take 750 of the 800 pixels of width.
            column->fWidth = 250;
            column->fItemViewTemplate = new PF_TextControl(40, nullptr, 0, PF_TextControl::FIELD_TEXT,
                                                           FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP);
            fTable->AddColumn(column);
        }
        fLayer->AddChild(fTable);
        fWindow.AddLayer(fLayer);
        fTable->SetAutoSizeBehavior(1, nullptr);
        // Geometry and a first redraw are done here, which keeps them out of the measured steps.
        fTable->_UpdateDisplayGeometry();
        fTable->Redraw();
    }
    // Declared before the window so that it is destroyed after it: the table holds a pointer to
    // these rows as its data source and delegate.
    Rows fRows;
    PF_Wnd fWindow;
    PF_Layer* fLayer = nullptr;
    PF_Table* fTable = nullptr;
};

struct QtSetup {
    explicit QtSetup(int count) : fImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)
    {
        fModel.setColumnCount(kColumns);
        for (int i = 0; i < count; ++i) {
            QList<QStandardItem*> row;
            for (int c = 0; c < kColumns; ++c)
                row << new QStandardItem(QString::fromStdString(CellText(i, c)));
            fModel.appendRow(row);
        }
        fView.setModel(&fModel);
        // Lets the view measure one row and use that height for all of them, instead of asking for
        // the height of each row.
        fView.setUniformRowHeights(true);
        fView.resize(kWidth, kHeight);
        fView.show();
        // Handles the pending show and layout events now, so that the scroll bar has its range
        // before the first step.
        QApplication::processEvents();
    }
    // Declared before the view, so the view is destroyed while its model still exists.
    QStandardItemModel fModel;
    QTreeView fView;
    QImage fImage;
};

void ScrollPages(benchmark::State& state, PF_Table* table)
{
    PF_ScrollBar* bar = table->VerticalScrollBar();
    if (!bar) {
        state.SkipWithError("no scroll bar");
        return;
    }
    for (auto _ : state) {
        // The last step may ask for a position past the end. The test uses >= so that the
        // following step returns to the top whether or not the bar limited the value.
        const int next = bar->Value() >= bar->GetRange().y ? 0 : bar->Value() + bar->PageStep();
        bar->SetValue(next, false, false);
        table->InitBackground();
    }
}

void BM_TableScrollPage(benchmark::State& state)
{
    if (!gFonts)
        gFonts = std::make_unique<InterfaceFonts>();
    TableSetup setup(static_cast<int>(state.range(0)));
    ScrollPages(state, setup.fTable);
}
BENCHMARK(BM_TableScrollPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_QTreeViewScrollPage(benchmark::State& state)
{
    QtSetup setup(static_cast<int>(state.range(0)));
    QScrollBar* bar = setup.fView.verticalScrollBar();
    for (auto _ : state) {
        // QScrollBar limits the value to its maximum. With a maximum of 1000 and a page of 300 the
        // steps are 300, 600, 900, 1000 and then 0.
        const int next = bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep();
        bar->setValue(next);
        // render paints at once into the image, so the drawing falls inside the timed step without
        // waiting for a paint event.
        setup.fView.render(&setup.fImage);
    }
}
BENCHMARK(BM_QTreeViewScrollPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin when it is constructed.
    // The last argument replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("page step drawn, 10,000 rows", "BM_TableScrollPage/10000", "BM_QTreeViewScrollPage/10000", 1.5);
    reporter.PrintRatio("page step drawn, 100,000 rows", "BM_TableScrollPage/100000", "BM_QTreeViewScrollPage/100000",
                        1.5);
    // The goal of 1.0 says that a step must not cost more with more rows: a page of 600 pixels
    // shows the same number of rows in both tables.
    reporter.PrintRatio("page step at 100,000 rows beside 10,000 rows", "BM_TableScrollPage/100000",
                        "BM_TableScrollPage/10000", 1.0);
    std::fflush(stdout);
    gFonts.reset();
    benchmark::Shutdown();
    return 0;
}
