// The layers panel: refreshing a table of 10,000 layers (100 groups of 100)
// beside a QTreeView over a QStandardItemModel of the same tree reloaded and
// repainted; one filter keystroke ('sky, -night | moon') over them beside a
// QSortFilterProxyModel with a regular expression; and importing a 200-layer
// 2048 x 2048 Photoshop file layer by layer beside `convert x.psd l_%d.png`;
// and sorting 3,000 layer comps over 3,000 layers by their visibility beside
// a QSortFilterProxyModel sorting 3,000 rows by a number. The same refresh
// with every layer selected, and over 100 chains of groups nested 50 deep,
// beside the tree view reloading, selecting and expanding the same rows.
#include "benchprocess.h"
#include "benchratio.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "layercompsview.h"
#include "layerwnd.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_psdwriter.h"
#include "pf_table.h"
#include "pf_wnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Both sides build their 100 × 100 rows from these two numbers, FillGroups for the panel and
// TreeScene::Reload for Qt, so a change here keeps the comparison even. The labels printed by main
// spell out 10,000 and have to be changed by hand.
constexpr int kGroups = 100, kPerGroup = 100;
// The words are mixed so that the filter has something to keep and something to drop: "sky",
// "moon" and "Sky2" pass, "night sky" and "skynight" fall to the -night part, and "arm" and "leg"
// match nothing. Three names in seven stay.
constexpr const char* kWords[] = {"sky", "night sky", "moon", "Sky2", "skynight", "arm", "leg"};

// Gives the same text for the same place in either scene, so that both filters run over equal
// names. Group 1, child 2 gives 102 % 7 = 4, hence "skynight 2".
std::string NameOf(int group, int child)
{
    return std::string(kWords[(group * kPerGroup + child) % 7]) + " " + std::to_string(child);
}

// 100 groups of 100 layers.
void FillGroups(ZavoDoc& doc)
{
    for (int g = 0; g < kGroups; ++g) {
        auto* group = new GroupLayer;
        group->SetName(("Group " + std::to_string(g)).c_str());
        group->Expand(true);
        doc.AddLayer(group);
        for (int c = 0; c < kPerGroup; ++c) {
            auto* layer = new MeshLayer;
            layer->SetName(NameOf(g, c).c_str());
            group->AddLayer(layer, false);
        }
        // Called once per group, after its hundred layers are in, and not after each of them.
        group->FullDepthSort(&doc);
    }
}

// Makes 100 × 50 = 5,000 groups and 100 × 49 = 4,900 layers, so 9,900 rows in all, close to the
// row count of the flat scene.
constexpr int kChains = 100, kDepth = 50;

// 100 chains of 50 expanded groups, each group holding a layer and the next.
void FillChains(ZavoDoc& doc)
{
    for (int c = 0; c < kChains; ++c) {
        auto* group = new GroupLayer;
        group->SetName(("Chain " + std::to_string(c)).c_str());
        group->Expand(true);
        doc.AddLayer(group);
        // Starts at 1 because the chain's outer group is already the first level: 1 + 49 inner
        // groups make 50. The innermost group stays empty.
        for (int d = 1; d < kDepth; ++d) {
            auto* layer = new MeshLayer;
            layer->SetName(NameOf(c, d).c_str());
            group->AddLayer(layer, false);
            auto* inner = new GroupLayer;
            inner->SetName(("Level " + std::to_string(d)).c_str());
            inner->Expand(true);
            group->AddLayer(inner, false);
            // Steps down a level, so that the next round adds its layer and group inside the one
            // just made.
            group = inner;
        }
    }
}

// Marks each child first and then goes down into it if it is a group. The group passed in is not
// marked itself, which suits a call with the document's root. IsGroupType() is what makes the cast
// below it valid.
void SelectEveryLayer(GroupLayer* group)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        group->Layer(i)->SetSecondarySelection(true);
        if (group->Layer(i)->IsGroupType())
            SelectEveryLayer(static_cast<GroupLayer*>(group->Layer(i)));
    }
}

// A document and a layers panel inside a window, without a running application loop. Members are
// destroyed in reverse order, so the window goes before the document that the panel was built on.
struct PanelScene {
    ZavoDoc doc;
    PF_Wnd window;
    PF_Layer* holder = new PF_Layer;  // owned by the window
    LayerWnd* panel = nullptr;

    explicit PanelScene(void (*fill)(ZavoDoc&) = FillGroups, bool selectAll = false)
    {
        // The document is filled before the panel exists, so building the panel sees the finished
        // tree. The line after it takes Layer(0), so a fill function has to add at least one
        // layer.
        fill(doc);
        doc.SetSelLayer(doc.Layer(0), false, true);
        if (selectAll)
            SelectEveryLayer(doc.Root());
        holder->SetShape(320, 800);
        window.AddLayer(holder);
        panel = new LayerWnd(&window, &doc);
        panel->SetShape(320, 800);
        holder->AddChild(panel);
    }
    ~PanelScene()
    {
        // The panel is detached before it is deleted, since the holder outlives it and would
        // otherwise be left with a pointer to a dead child when the window is destroyed.
        holder->RemoveChild(panel);
        delete panel;
    }
};

PanelScene& ThePanel()
{
    // Built at the first call, which the benchmarks make ahead of their timed loops. The refresh
    // and the filter benchmarks share this one scene, so whatever one of them changes has to be
    // put back.
    static PanelScene scene;
    return scene;
}

// The Qt counterpart: the items go through a filter proxy into a tree view of the panel's size.
// The view is declared after the two models and so is destroyed before them.
struct TreeScene {
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTreeView view;
    QImage image{320, 800, QImage::Format_ARGB32_Premultiplied};
    bool chains = false;

    explicit TreeScene(bool nested = false) : chains(nested)
    {
        // A tree view starts in single selection mode, in which selectAll() could not select all
        // the rows.
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        Reload();
        proxy.setSourceModel(&model);
        // Keeps a group whose own name fails the filter as long as something below it passes.
        // Without it "Group 3" would be dropped for not matching, and its hundred children with
        // it.
        proxy.setRecursiveFilteringEnabled(true);
        view.setModel(&proxy);
        view.resize(320, 800);
        view.expandAll();
    }
    void Reload()
    {
        // Deletes the old items and resets the view through the proxy, which also forgets
        // expansion and selection. That is why the benchmarks call expandAll() again after each
        // reload.
        model.clear();
        if (chains) {
            ReloadChains();
            return;
        }
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new QStandardItem(QString("Group %1").arg(g));
            // The group is filled while it is still outside the model, so the proxy and view hear
            // of one inserted row per group and not of each child.
            for (int c = 0; c < kPerGroup; ++c)
                group->appendRow(new QStandardItem(QString::fromStdString(NameOf(g, c))));
            model.appendRow(group);
        }
    }
    void ReloadChains()
    {
        for (int c = 0; c < kChains; ++c) {
            auto* group = new QStandardItem(QString("Chain %1").arg(c));
            // Here the chain's head joins the model first, so each row added below it is announced
            // on its own. The order within a group, layer and then inner group, is that of
            // FillChains.
            model.appendRow(group);
            for (int d = 1; d < kDepth; ++d) {
                auto* inner = new QStandardItem(QString("Level %1").arg(d));
                group->appendRow(new QStandardItem(QString::fromStdString(NameOf(c, d))));
                group->appendRow(inner);
                group = inner;
            }
        }
    }
    void Paint()
    {
        // Renders straight into the image. A plain update() would merely queue a repaint for an
        // event loop that does not run here, and the painting would drop out of the measured time.
        QPainter painter(&image);
        view.render(&painter);
    }
};

TreeScene& TheTree()
{
    // Shared by the reload and the keystroke benchmarks. The reload is registered first and so
    // runs over an unfiltered proxy; the keystroke one leaves its last expression set.
    static TreeScene scene;
    return scene;
}

void BM_RefreshLayersTable(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    for (auto _ : state) {
        scene.panel->RefreshLayersTable();
        scene.panel->Table()->InitBackground();
    }
}
BENCHMARK(BM_RefreshLayersTable)->Unit(benchmark::kMillisecond);

void BM_QTreeViewReload(benchmark::State& state)
{
    TreeScene& tree = TheTree();
    for (auto _ : state) {
        tree.Reload();
        tree.view.expandAll();
        tree.Paint();
    }
}
BENCHMARK(BM_QTreeViewReload)->Unit(benchmark::kMillisecond);

void BM_RefreshAllSelected(benchmark::State& state)
{
    // Uses a scene of its own, so that the selection of every layer does not reach the benchmarks
    // that share ThePanel().
    PanelScene scene(FillGroups, true);
    for (auto _ : state) {
        scene.panel->RefreshLayersTable();
        scene.panel->Table()->InitBackground();
    }
}
BENCHMARK(BM_RefreshAllSelected)->Unit(benchmark::kMillisecond);

void BM_QTreeViewReloadSelectAll(benchmark::State& state)
{
    TreeScene tree;
    for (auto _ : state) {
        tree.Reload();
        tree.view.expandAll();
        // Has to follow the reload, which clears the selection, and expandAll(), because a tree
        // view selects just the rows laid out under expanded parents.
        tree.view.selectAll();
        tree.Paint();
    }
}
BENCHMARK(BM_QTreeViewReloadSelectAll)->Unit(benchmark::kMillisecond);

void BM_RefreshNestedGroups(benchmark::State& state)
{
    PanelScene scene(FillChains);
    for (auto _ : state) {
        scene.panel->RefreshLayersTable();
        scene.panel->Table()->InitBackground();
    }
}
BENCHMARK(BM_RefreshNestedGroups)->Unit(benchmark::kMillisecond);

void BM_QTreeViewReloadNested(benchmark::State& state)
{
    TreeScene tree(true);
    for (auto _ : state) {
        tree.Reload();
        tree.view.expandAll();
        tree.Paint();
    }
}
BENCHMARK(BM_QTreeViewReloadNested)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State& state)
{
    PanelScene& scene = ThePanel();
    bool odd = false;
    for (auto _ : state) {
        // The text changes by its last letter each round, so no round repeats the search before
        // it. Among the words in kWords "moo" occurs in "moon" alone, so both texts aim at the
        // same names.
        scene.panel->SetSearchContextValue(odd ? "sky, -night | moon" : "sky, -night | moo", false);
        odd = !odd;
    }
    // Empties the search text again, since the panel is shared and a later refresh would otherwise
    // run over a filtered table.
    scene.panel->SetSearchContextValue("", false);
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

// The reference matches each name once per pass and repaints, as the panel does.
void BM_QSortFilterProxyKeystroke(benchmark::State& state)
{
    TreeScene& tree = TheTree();
    bool odd = false;
    for (auto _ : state) {
        const QString moon = odd ? "moon" : "moo";
        // The panel's text as an expression: the comma becomes two lookaheads, one asking for
        // "sky" and one refusing "night", and the bar becomes the alternative. "Sky2 3" passes
        // because case is ignored; "night sky 1" fails the second lookahead.
        tree.proxy.setFilterRegularExpression(
            QRegularExpression("^(?=.*sky)(?!.*night).*$|" + moon, QRegularExpression::CaseInsensitiveOption));
        tree.Paint();  // as the panel's keystroke, up to the pixels
        odd = !odd;
    }
}
BENCHMARK(BM_QSortFilterProxyKeystroke)->Unit(benchmark::kMillisecond);

std::string LayeredPsd()
{
    const std::string path = BenchScratchFile("layerwnd_bench", "layers.psd");
    // An existing file is taken as it is, so after a change to the size, the layer count or the
    // pixels below it has to be deleted by hand. An empty return value means that the file could
    // not be made.
    if (std::filesystem::exists(path))
        return path;
    constexpr int kSize = 2048, kLayers = 200;
    PF_PsdWriter writer;
    if (writer.Create(path.c_str(), kSize, kSize) != PF_PsdWriter::kOK)
        return "";
    // All layer records come before any pixel data, as the Photoshop format lays them out, hence
    // two loops over the layers and not one.
    for (int i = 0; i < kLayers; ++i)
        writer.WriteLayerInfo(("L" + std::to_string(i)).c_str(), "norm", 255, i + 1);
    PF_BaseImage image;
    if (image.Initialize(kSize, kSize, 32) != PF_BaseImage::kOK)
        return "";
    for (int i = 0; i < kLayers; ++i) {
        // One image serves all the layers, so the square of the layer before has to be wiped
        // first.
        PF_ImageOps::Clear(&image, PF_ColorOps::Clear);
        // Spreads the squares sideways and keeps them inside the image: the remainder is at most
        // 1919, and 1919 + 127 = 2046. Layer 52 wraps round to 1924 % 1920 = 4. Downwards the last
        // layer ends at row 199 + 127 = 326.
        const int x = (i * 37) % (kSize - 128);
        for (int y = 0; y < 128; ++y)
            for (int k = 0; k < 128; ++k) {
                // Four bytes per pixel, rows fRowBytes apart; the cast makes the row offset a
                // size_t product. The second byte holds the layer's number, which fits because
                // there are 200 layers, so no two layers hold the same pixels.
                uint8_t* pixel = image.fPixels + static_cast<size_t>(y + i % 1900) * image.fRowBytes + (x + k) * 4;
                pixel[0] = 255, pixel[1] = static_cast<uint8_t>(i), pixel[2] = 80, pixel[3] = 160;
            }
        // In a Photoshop file channel -1 is the transparency and 0 to 2 are the colours. The
        // writer's layer counter is moved on by hand once these four are written.
        for (int channel : {-1, 0, 1, 2})
            writer.WriteCompressedChannel(&image, channel);
        ++writer.fChannelLayer;
    }
    return writer.Finish() == PF_PsdWriter::kOK ? path : "";
}

void BM_ImportLayeredPsd(benchmark::State& state)
{
    // Fetched before the loop, so that making the file on a first run is not timed.
    const std::string path = LayeredPsd();
    if (path.empty()) {
        state.SkipWithError("no Photoshop file");
        return;
    }
    for (auto _ : state) {
        // Document, window and panel are new in each round and their setup and teardown are timed
        // with the import, so nothing imported earlier is left in the document.
        ZavoDoc doc;
        auto* base = new MeshLayer;
        doc.AddLayer(base);
        doc.SetSelLayer(base, false, true);
        PF_Wnd window;
        auto* holder = new PF_Layer;
        window.AddLayer(holder);
        auto* panel = new LayerWnd(&window, &doc);
        holder->AddChild(panel);
        PSDImportMethod method = 1;
        panel->NewImageLayer(path.c_str(), &method);
        holder->RemoveChild(panel);
        delete panel;
    }
}
BENCHMARK(BM_ImportLayeredPsd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ImageMagick's default resource policy refuses 200 layers of 2048 x 2048 (its
// pixel cache needs several GiB): a policy of the benchmark's own lets the
// cache spill to disk, as a user who converts such files would configure it.
std::string MagickPolicyFolder()
{
    // The file has to bear this very name: ImageMagick is given the folder and looks for
    // policy.xml in it. The unnamed stream is closed at the end of its statement, so the file is
    // complete before convert starts.
    const std::string policy = BenchScratchFile("layerwnd_bench", "policy.xml");
    std::ofstream(policy) << "<policymap>\n"
                             "  <policy domain=\"resource\" name=\"memory\" value=\"2GiB\"/>\n"
                             "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
                             "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                             "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                             "</policymap>\n";
    return std::filesystem::path(policy).parent_path().string();
}

void BM_ConvertLayeredPsd(benchmark::State& state)
{
    const std::string path = LayeredPsd();
    const std::string out = BenchScratchFile("layerwnd_bench", "l_%d.png");
    // Handed to env, so the variable is set for the convert process alone and not for the
    // benchmark. convert replaces %d in the output name with the number of each image.
    const std::string policy = "MAGICK_CONFIGURE_PATH=" + MagickPolicyFolder();
    for (auto _ : state) {
        if (!RunProgram({"env", policy, "convert", path, out}))
            state.SkipWithError("ImageMagick's convert failed (missing, or over its resource limits)");
    }
}
BENCHMARK(BM_ConvertLayeredPsd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

constexpr int kComps = 3000;

// Comp i holds layers i and 7i (mod kComps); a third of the layers are hidden,
// so the comps show all three states.
struct CompsScene {
    ZavoDoc doc;
    PF_Wnd window;
    PF_Layer* holder = new PF_Layer;  // owned by the window
    LayerWnd* panel = nullptr;

    CompsScene()
    {
        // Borrowed pointers, kept so that the comps below can pick layers by number; the layers
        // themselves are handed to the document.
        std::vector<ZavoLayer*> layers;
        for (int i = 0; i < kComps; ++i) {
            auto* layer = new MeshLayer;
            layer->SetName(("layer " + std::to_string(i)).c_str());
            layer->SetVisible(i % 3 != 0);
            doc.AddLayer(layer);
            layers.push_back(layer);
        }
        for (int i = 0; i < kComps; ++i) {
            auto comp = std::make_unique<LayerComp>();
            comp->SetName(("comp " + std::to_string(i)).c_str());
            comp->AddLayer(*layers[static_cast<size_t>(i)]);
            comp->AddLayer(*layers[static_cast<size_t>((i * 7) % kComps)]);
            // release() gives the comp up to the document, so the unique_ptr no longer deletes it.
            doc.AddLayerComp(comp.release());
        }
        doc.SortLayerComps();
        doc.SetSelLayer(doc.Layer(0), false, true);
        holder->SetShape(320, 800);
        window.AddLayer(holder);
        panel = new LayerWnd(&window, &doc);
        panel->SetShape(320, 800);
        holder->AddChild(panel);
        // Comes last, once the panel has its shape and its place in the window. The destructor
        // goes the opposite way: comps hidden, panel detached, panel deleted.
        panel->ShowLayerComps(true);
    }
    ~CompsScene()
    {
        panel->ShowLayerComps(false);
        holder->RemoveChild(panel);
        delete panel;
    }
};

// Each round turns the order round, so that every sort moves the rows.
void BM_SortCompsByVisibility(benchmark::State& state)
{
    CompsScene scene;
    PF_Table* table = scene.panel->LayerComps()->Table();
    bool ascending = true;
    for (auto _ : state) {
        table->ReplaceSortDescriptors("Visibility", ascending);
        table->Sort();
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortCompsByVisibility)->Unit(benchmark::kMillisecond);

void BM_QSortFilterProxySort(benchmark::State& state)
{
    QStandardItemModel model;
    for (int i = 0; i < kComps; ++i) {
        auto* item = new QStandardItem(QString("comp %1").arg(i));
        const bool a = i % 3 != 0, b = (i * 7) % kComps % 3 != 0;
        // The key is worked out here, before the timing, so the reference sorts plain stored
        // numbers: item 1 has 1 % 3 and 7 % 3 both nonzero and gets 2, item 3 has both zero and
        // gets 0.
        item->setData(a && b ? 2 : (a || b ? 1 : 0), Qt::UserRole);
        model.appendRow(item);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // By default the proxy would sort by the displayed text, comparing strings such as "comp 10"
    // and "comp 2" instead of the numbers.
    proxy.setSortRole(Qt::UserRole);
    bool ascending = true;
    for (auto _ : state) {
        proxy.sort(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
}
BENCHMARK(BM_QSortFilterProxySort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin. With "offscreen" the benchmark needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    if (!PF_Font::InitFreeType())
        return 1;
    // These two pointers own the fonts and the globals below just borrow them, four of them
    // sharing the regular one. They live until main returns, so the fonts outlast the benchmark
    // runs. FreeType has to be initialised before either is requested.
    std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
    PF_App::gRegularFont = PF_App::gItalicFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = regular.get();
    PF_App::gBoldFont = bold.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Benchmarks are named here by text, so renaming a function means changing its string too. The
    // ratios are printed after the run, from what the reporter has gathered.
    reporter.PrintRatio("refresh of 10,000 layers / QTreeView reload and paint", "BM_RefreshLayersTable",
                        "BM_QTreeViewReload", 1.5);
    reporter.PrintRatio("refresh of 10,000 selected layers / QTreeView reload, select all and paint",
                        "BM_RefreshAllSelected", "BM_QTreeViewReloadSelectAll", 1.5);
    reporter.PrintRatio("refresh of 100 chains of groups 50 deep / QTreeView reload and paint",
                        "BM_RefreshNestedGroups", "BM_QTreeViewReloadNested", 1.5);
    reporter.PrintRatio("filter keystroke / QSortFilterProxyModel", "BM_FilterKeystroke",
                        "BM_QSortFilterProxyKeystroke", 1.5);
    // Compared by wall clock, because convert works in a child process whose processor time is not
    // counted as this one's.
    reporter.PrintRatio("200-layer PSD import / convert", "BM_ImportLayeredPsd",
                        "BM_ConvertLayeredPsd", 2.0, RatioReporter::Clock::Real);
    reporter.PrintRatio("sort of 3,000 comps by visibility / QSortFilterProxyModel", "BM_SortCompsByVisibility",
                        "BM_QSortFilterProxySort", 3.0);
    benchmark::Shutdown();
    return 0;
}
