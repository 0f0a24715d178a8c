// Tables and menus beside the toolkit's views, on the offscreen platform: a
// filter keystroke over 100,000 rows beside QSortFilterProxyModel, a recursive
// expand of a 10,000-node tree beside QTreeView::expandAll, and opening a
// 1,000-item menu beside QMenu::popup; and a 100,000-row folder collapsed and
// reloaded beside a 10,000-row one.
#include "benchratio.h"

#include "pf_app.h"
#include "pf_font.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the same names as a Node tree for PF_Table and as a QStandardItemModel for the Qt views,
// then times matching operations on both. NodeSource answers the table's questions from the Node
// tree, and the table keeps pointers to the source and its nodes, so each benchmark declares the
// source before the table and the table is destroyed first. Filling is done ahead of the loops,
// and work that only restores the starting state runs with the timer paused. main lends the fonts
// to PF_App, runs everything and prints the ratios by benchmark name.
constexpr int kFilterRows = 100000;
constexpr int kBranching = 10;  // 10 + 100 + 1,000 + 10,000 nodes below the root
constexpr int kMenuItems = 1000;

// The same names for both sides: "row <n>".
std::string RowName(int n)
{
    return "row " + std::to_string(n);
}

// Children are held by pointer so that a node keeps its address while its parent's vector grows.
// The table uses these addresses as its items.
class Node : public PF_Object {
public:
    std::string fName;
    std::vector<std::unique_ptr<Node>> fChildren;
};

// Adds kBranching children per node for the given number of levels. A node takes its number before
// its own children do, so names run depth first: with depth 4 each top node heads 1 + 10 + 100 +
// 1,000 = 1,111 nodes, the first top node is "row 0" and the second is "row 1111". The whole tree
// has 11,110 nodes.
void Grow(Node* node, int depth, int* counter)
{
    if (depth == 0)
        return;
    for (int i = 0; i < kBranching; ++i) {
        auto child = std::make_unique<Node>();
        child->fName = RowName((*counter)++);
        Grow(child.get(), depth - 1, counter);
        node->fChildren.push_back(std::move(child));
    }
}

class NodeSource : public PF_TableDataSource, public PF_TableUIDelegate {
public:
    int NumChildrenOfItem(PF_Table*, PF_Object* item) override
    {
        return static_cast<int>(NodeOf(item)->fChildren.size());
    }
    PF_Object* ChildOfItem(PF_Table*, int index, PF_Object* item) override
    {
        return NodeOf(item)->fChildren[static_cast<size_t>(index)].get();
    }
    bool IsItemExpandable(PF_Table*, PF_Object* item) override { return !NodeOf(item)->fChildren.empty(); }
    // Returns true for a row to be hidden, that is, one whose name does not contain the text. The
    // match is case-sensitive, like the proxy model's default, so both sides keep the same rows.
    bool ShouldFilterItem(PF_Table*, PF_Object* item, const PF_String& text) override
    {
        return NodeOf(item)->fName.find(text.Buffer()) == std::string::npos;
    }
    // The table passes null for the root. The cast holds because the items it gets from
    // ChildOfItem are Nodes.
    Node* NodeOf(PF_Object* item) { return item ? static_cast<Node*>(item) : &fRoot; }
    Node fRoot;
};

void AddRows(QStandardItem* parent, const Node& node)
{
    for (const auto& child : node.fChildren) {
        auto* item = new QStandardItem(QString::fromStdString(child->fName));
        // Fills the item's subtree before attaching it. A detached item belongs to no model, so
        // the model announces one insertion per top item instead of one per node.
        AddRows(item, *child);
        parent->appendRow(item);
    }
}

// The benchmarks alternate between these, so each step changes the filter, narrowing and widening
// in turn. Of rows 0 to 99,999, "row 1" keeps the 11,111 whose number begins with 1, and "row 12"
// keeps 1,111.
const char* const kKeystrokes[] = {"row 1", "row 12"};

void BM_TableFilterKeystroke(benchmark::State& state)
{
    NodeSource source;
    for (int i = 0; i < kFilterRows; ++i) {
        source.fRoot.fChildren.push_back(std::make_unique<Node>());
        source.fRoot.fChildren.back()->fName = RowName(i);
    }
    PF_Table table(false);
    table.AddColumn(new PF_TableColumn);  // a table without columns shows no rows
    table.SetDataSource(&source);
    table.SetDelegate(&source);
    table.SetSortEnabled(false);
    table.ReloadData();
    int n = 0;
    for (auto _ : state) {
        table.SetFilterString(kKeystrokes[n++ % 2]);
        // Asking for the count inside the loop also times any filtering that is left until the
        // rows are needed.
        benchmark::DoNotOptimize(table.CountVisibleRows());
    }
}
BENCHMARK(BM_TableFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_QSortFilterProxyKeystroke(benchmark::State& state)
{
    QStandardItemModel model;
    for (int i = 0; i < kFilterRows; ++i)
        model.appendRow(new QStandardItem(QString::fromStdString(RowName(i))));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    int n = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(QString::fromLatin1(kKeystrokes[n++ % 2]));
        // The proxy builds its row mapping on demand. Without this call there would be no mapping
        // to filter, and a keystroke would cost next to nothing.
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_QSortFilterProxyKeystroke)->Unit(benchmark::kMillisecond);

void BM_TableRecursiveExpand(benchmark::State& state)
{
    NodeSource source;
    int counter = 0;
    // Depth and branching must match those in BM_QTreeViewExpandAll, or the two would expand
    // different trees.
    Grow(&source.fRoot, 4, &counter);
    PF_Table table(true);
    table.AddColumn(new PF_TableColumn);
    table.SetDataSource(&source);
    table.SetDelegate(&source);
    table.SetSortEnabled(false);
    for (auto _ : state) {
        state.PauseTiming();
        // Each run begins from freshly reloaded data; the reload itself is not measured.
        table.ReloadData();
        state.ResumeTiming();
        // The root is not an item of its own, so each of its ten children is expanded with
        // everything below it.
        for (const auto& top : source.fRoot.fChildren)
            table.ExpandItem(top.get(), true, true);
        benchmark::DoNotOptimize(table.CountVisibleRows());
    }
}
BENCHMARK(BM_TableRecursiveExpand)->Unit(benchmark::kMillisecond);

// A folder of 10,000 or 100,000 rows, all selected, collapsed and its children
// reloaded: each goes through the rows a fixed number of times, not once per row.
void BM_TableLargeFolderCollapseAndReload(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    NodeSource source;
    source.fRoot.fChildren.push_back(std::make_unique<Node>());
    Node* folder = source.fRoot.fChildren.back().get();
    folder->fName = "folder";
    for (int i = 0; i < rows; ++i) {
        folder->fChildren.push_back(std::make_unique<Node>());
        folder->fChildren.back()->fName = RowName(i);
    }
    PF_Table table(true);
    table.AddColumn(new PF_TableColumn);
    table.SetDataSource(&source);
    table.SetDelegate(&source);
    table.SetSortEnabled(false);
    table.ReloadData();
    for (auto _ : state) {
        state.PauseTiming();
        // The timed part leaves the folder collapsed, so it is opened again and all rows are
        // selected before each run. Collapsing then has to deal with a selection as large as the
        // folder.
        table.ExpandItem(folder, true, false);
        table.OnKeyDown('a', PF_Modifier::Command, 'a');
        state.ResumeTiming();
        table.ExpandItem(folder, false, false);
        // The folder is already collapsed here, so its children are reloaded while they are out of
        // view.
        table.ReloadItemChildren(folder);
        benchmark::DoNotOptimize(table.CountRows());
    }
}
BENCHMARK(BM_TableLargeFolderCollapseAndReload)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QTreeViewExpandAll(benchmark::State& state)
{
    Node root;
    int counter = 0;
    Grow(&root, 4, &counter);
    QStandardItemModel model;
    AddRows(model.invisibleRootItem(), root);
    QTreeView view;
    view.resize(800, 600);
    view.setModel(&model);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        view.collapseAll();
        // Works off the events of the collapse while the timer is paused, so that they are not
        // charged to the expansion.
        QApplication::processEvents();
        state.ResumeTiming();
        view.expandAll();
        // Layout and painting that expandAll leaves to the event loop belong to its cost and are
        // handled before the run ends.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_QTreeViewExpandAll)->Unit(benchmark::kMillisecond);

void BM_MenuOpen(benchmark::State& state)
{
    PF_Wnd window("bench", PF_Rect(0, 0, 799, 599), false, 0, nullptr);
    auto* layer = new PF_Layer;
    layer->SetShape(800, 600);
    window.AddLayer(layer);
    window.Show();
    PF_Menu menu("Big");
    for (int i = 0; i < kMenuItems; ++i)
        menu.AddItem(RowName(i).c_str(), 0, i + 1, 0, nullptr);
    for (auto _ : state) {
        // Go has to return with the menu still open, since the same loop closes it with Stop
        // below.
        menu.Go(&window, PF_Point(10, 10), 0);
        // Handles the events queued by opening the menu, so showing it counts as part of the time.
        QApplication::processEvents();
        state.PauseTiming();
        menu.Stop();
        // Finishes the closing before the timer starts again; otherwise the next opening would pay
        // for it.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuOpen)->Unit(benchmark::kMillisecond);

void BM_QMenuPopup(benchmark::State& state)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QMenu menu;
    for (int i = 0; i < kMenuItems; ++i)
        menu.addAction(QString::fromStdString(RowName(i)));
    for (auto _ : state) {
        // popup returns at once, where exec would wait for a choice. It takes screen coordinates,
        // hence the mapping from the window's.
        menu.popup(window.mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        state.PauseTiming();
        menu.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QMenuPopup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // Declared after the application, so the fonts are freed before it. PF_App only borrows them.
    std::unique_ptr<PF_Font> regular(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    std::unique_ptr<PF_Font> menuFont(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kMenuSmall));
    PF_App::gRegularFont = regular.get();
    PF_App::gMenuFont = menuFont.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("filter keystroke, 100,000 rows", "BM_TableFilterKeystroke", "BM_QSortFilterProxyKeystroke",
                        1.5);
    // Linear work grows about ten times with ten times the rows (a little more as the
    // rows leave the caches); a pass over the rows for each row would grow a hundred times.
    reporter.PrintRatio("folder collapse and reload at 100,000 rows beside 10,000 rows",
                        "BM_TableLargeFolderCollapseAndReload/100000", "BM_TableLargeFolderCollapseAndReload/10000", 25);
    reporter.PrintRatio("recursive expand, 10,000 nodes", "BM_TableRecursiveExpand", "BM_QTreeViewExpandAll", 1.5);
    reporter.PrintRatio("opening a 1,000-item menu", "BM_MenuOpen", "BM_QMenuPopup", 1.5);
    std::fflush(stdout);
    // The fonts are freed when main returns, so the borrowed pointers are cleared first.
    PF_App::gRegularFont = nullptr;
    PF_App::gMenuFont = nullptr;
    benchmark::Shutdown();
    return 0;
}
