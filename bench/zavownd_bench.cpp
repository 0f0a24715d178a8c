// The document window on the offscreen platform: building the menu bar and its
// native mirror beside building the same items straight into a QMenuBar, and
// switching between two of 64 open documents of 50 layers each (view state
// saved and restored, panels rebound) against its 30 ms budget.
#include "benchratio.h"

#include "grouplayer.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_nativemenu_qt.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavownd.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two of the benchmarks start from the bar that MainLayer::BuildMenuBar returns: one builds and
// mirrors it in each iteration, the other flattens it once, before the timing, into a list of
// PlainItem records and replays that list into a QMenuBar. The third fills one shown window with
// documents ahead of its loop and times nothing but the switching. The results are looked up by
// benchmark name at the end, so the strings given to the reporter in main must match the function
// names.
constexpr int kDocuments = 64;
constexpr int kLayersPerDocument = 50;
constexpr double kSwitchBudget = 0.030;  // seconds

// One item of the menu bar as the reference builds it.
struct PlainItem {
    int depth = 0;  // 0: a menu of the bar
    std::string text;
    std::string shortcut;
    int command = 0;
    bool submenu = false;
};

// Writes a menu depth first: a submenu's own record comes directly before those of its children,
// which are one deeper. A submenu at depth 1 is thus followed by its items at depth 2, and
// BM_QMenuBarDirect needs this order to find each item's parent.
void Flatten(const PF_Menu& menu, int depth, std::vector<PlainItem>& items)
{
    for (int i = 0; i < menu.CountItems(); ++i) {
        const PF_MenuItem& item = *menu.ItemAt(i);
        PlainItem plain{depth, item.fText.Buffer(), "", item.fCommand, item.fSubmenu != nullptr};
        // A zero key leaves the shortcut empty. Otherwise Ctrl is put in front and bit 0 of the
        // modifiers adds Shift, so key 'S' with modifiers 1 becomes "Ctrl+Shift+S".
        if (item.fKey)
            plain.shortcut =
                std::string("Ctrl+") + ((item.fModifiers & 1) ? "Shift+" : "") + static_cast<char>(item.fKey);
        items.push_back(plain);
        if (item.fSubmenu)
            Flatten(*item.fSubmenu, depth + 1, items);
    }
}

std::vector<PlainItem> PlainMenuBar()
{
    MainLayer::MenuBarParts parts;
    // The bar ends with this function; the records hold their own copies of its strings and stay
    // valid.
    std::unique_ptr<PF_MenuBar> bar(MainLayer::BuildMenuBar(&parts));
    std::vector<PlainItem> items;
    for (int i = 0; i < bar->CountMenus(); ++i) {
        items.push_back({0, bar->MenuAt(i)->Title().Buffer(), "", 0, true});
        Flatten(*bar->MenuAt(i), 1, items);
    }
    return items;
}

void BM_MenuBarWithMirror(benchmark::State& state)
{
    for (auto _ : state) {
        MainLayer::MenuBarParts parts;
        std::unique_ptr<PF_MenuBar> bar(MainLayer::BuildMenuBar(&parts));
        // Declared after the bar and so destroyed before it: the native menus never outlive the
        // menus they were built from.
        QMenuBar native;
        for (int i = 0; i < bar->CountMenus(); ++i) {
            QMenu* menu = native.addMenu(QString::fromUtf8(bar->MenuAt(i)->Title().Buffer()));
            PFi_BuildMacMenu(bar->MenuAt(i), menu, nullptr);
        }
        benchmark::DoNotOptimize(native.actions().size());
    }
}
BENCHMARK(BM_MenuBarWithMirror)->Unit(benchmark::kMillisecond);

// The same items, titles, shortcuts and a command for each, straight into the toolkit.
void BM_QMenuBarDirect(benchmark::State& state)
{
    const std::vector<PlainItem> items = PlainMenuBar();
    for (auto _ : state) {
        QMenuBar native;
        std::vector<QMenu*> open;
        for (const PlainItem& item : items) {
            // Cuts the stack back to the menus that enclose this item. After a submenu's items at
            // depth 2, an item at depth 1 leaves just the bar's menu, and open.back() is its
            // parent; at depth 0 the stack is empty and the bar itself takes the menu.
            open.resize(static_cast<size_t>(item.depth));
            if (item.submenu) {
                QMenu* menu = item.depth == 0 ? native.addMenu(QString::fromStdString(item.text))
                                              : open.back()->addMenu(QString::fromStdString(item.text));
                open.push_back(menu);
            } else if (item.text.empty()) {
                open.back()->addSeparator();
            } else {
                QString text = QString::fromStdString(item.text);
                // Qt shows what follows the tab in the menu's shortcut column.
                if (!item.shortcut.empty())
                    text += QLatin1Char('\t') + QString::fromStdString(item.shortcut);
                QAction* action = open.back()->addAction(text);
                action->setProperty("command", item.command);
                const int command = item.command;
                QObject::connect(action, &QAction::triggered, action, [command] { benchmark::DoNotOptimize(command); });
            }
        }
        benchmark::DoNotOptimize(native.actions().size());
    }
}
BENCHMARK(BM_QMenuBarDirect)->Unit(benchmark::kMillisecond);

void BM_SwitchDocuments(benchmark::State& state)
{
    auto* window = new ZavoWnd(nullptr, PF_Rect(0, 0, 1279, 799));
    window->Show();
    for (int d = 0; d < kDocuments; ++d) {
        PF_Message newDocument(MainCommand::kFileNew);
        window->HandleMessage(&newDocument);
        ZavoDoc* doc = window->CurrentDocument();
        // Counts from 1, so 49 layers are added and the new document's own layer is taken as the
        // first of the 50.
        for (int l = 1; l < kLayersPerDocument; ++l) {
            auto* layer = new MeshLayer();
            layer->SetDoc(doc);
            doc->Root()->AddLayer(layer, true);
        }
    }
    int next = 0;
    for (auto _ : state) {
        window->OnFileActivate(next, false);
        // Alternates 0, 63, 0, 63, so two calls in a row never ask for the same document.
        next = next == 0 ? kDocuments - 1 : 0;
    }
    delete window;
}
BENCHMARK(BM_SwitchDocuments)->Unit(benchmark::kMillisecond);

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform while it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    BenchApp app;
    ZavoGlobals::AssignFreshValues();
    ZavoGlobals::DisableAllOpenGL = true;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("menu bar and its native mirror", "BM_MenuBarWithMirror", "BM_QMenuBarDirect", 1.5);
    reporter.PrintSeconds("switching between two of 64 documents", "BM_SwitchDocuments", kSwitchBudget,
                          RatioReporter::Clock::Real);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
