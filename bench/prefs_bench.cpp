// The settings dialogs, on the offscreen platform: reading a folder of 1,000
// render option configurations beside a python3 json loop over the same
// files; opening the preferences dialog up to its first paint beside a
// QDialog with a QTabWidget of eight pages of the same controls; and one live
// project-settings edit (a width with constrained height, and the depth of
// field) up to the repainted owner window, against a frame's 16 ms; and a
// preference file of 200,000 keys read and pruned.
#include "benchinterfacefonts.h"
#include "benchprocess.h"
#include "benchratio.h"

#include "zavocommands.h"
#include "pf_app.h"
#include "pf_arraylist.h"
#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "prefsdlog.h"
#include "projdlog.h"
#include "renderoptionsconfig.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kConfigCount = 1000;

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

std::unique_ptr<BenchInterfaceFonts> gFonts;

void UseInterfaceFonts()
{
    if (!gFonts)
        gFonts = std::make_unique<BenchInterfaceFonts>();
}

// 1,000 configurations, written once per machine.
std::string ConfigFolder()
{
    const std::string folder = BenchScratchFile("prefs_bench", "Render Options");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kConfigCount; ++i) {
        RenderOptionsConfig config;
        config.path = PF_Path((folder + "/Config " + std::to_string(i) + ".json").c_str());
        config.halfSize = i % 2 == 0;
        config.exportLayerCompIndex = i % 3 == 0 ? RenderOptionsConfig::kAllLayerComps : -1;
        if (!config.path.FileExists())
            (void)config.Write();
    }
    return folder;
}

void BM_ReadConfigFolder(benchmark::State& state)
{
    const std::string folder = ConfigFolder();
    for (auto _ : state) {
        PF_ArrayList list;
        RenderOptionsConfig::ReadConfigsInDirectory(PF_Path(folder.c_str()), list);
        if (list.Count() != kConfigCount)
            state.SkipWithError("not every configuration was read");
        for (int i = 0; i < list.Count(); ++i)
            delete static_cast<RenderOptionsConfig*>(list.ItemAt(i));
    }
}
BENCHMARK(BM_ReadConfigFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PythonReadConfigFolder(benchmark::State& state)
{
    const std::string folder = ConfigFolder();
    for (auto _ : state) {
        if (!RunProgram({"python3", "-c",
                         "import json, os, sys\nd = sys.argv[1]\n"
                         "c = [json.load(open(os.path.join(d, n), newline='')) for n in os.listdir(d)\n"
                         "     if n.endswith('.json') and not n.startswith('.')]\nassert len(c) == 1000",
                         folder}))
            state.SkipWithError("python3 failed");
    }
}
BENCHMARK(BM_PythonReadConfigFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// A preference file of 200,000 keys, as a runaway script could leave it:
// reading it and taking out a tenth of its keys, as the save at quit merges
// removals, within a frame's 16 ms per 10,000 keys (a search of every key
// before each one took a minute).
void BM_LoadAndPruneManyPreferenceKeys(benchmark::State& state)
{
    const std::string path = BenchScratchFile("prefs_bench", "many.settings");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 200000; ++i)
            file << "\"Key" << i << "\"\t\"" << i << "\"\n";
        if (!file)
            state.SkipWithError("the file could not be written");
    }
    for (auto _ : state) {
        PF_Message loaded;
        loaded.LoadHandEdited(path.c_str());
        if (loaded.CountKeys() != 200000)
            state.SkipWithError("not every key was read");
        loaded.RemoveWhere([](const char* key) { return key[3] == '7'; });
        benchmark::DoNotOptimize(loaded.CountKeys());
    }
}
BENCHMARK(BM_LoadAndPruneManyPreferenceKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each run paints the dialog's window once and cancels it.
void PaintAndCancel(PF_ModalRun& run)
{
    static_cast<QWidget*>(run.fPanel)->repaint();
    run.fEnd(PF_Dialog::kCancel);
}

void BM_PrefsDialogOpen(benchmark::State& state)
{
    UseInterfaceFonts();
    PrefsDlog::sInstalledTools = nullptr;
    PF_ModalAnswers::Activate([&state](const std::string& text) { state.SkipWithError(text.c_str()); });
    for (auto _ : state) {
        PF_ModalAnswers::Push(PF_ModalAnswer::Callback("dialog", PaintAndCancel));
        benchmark::DoNotOptimize((new PrefsDlog(nullptr))->DoModal());  // the dialog's window deletes it
    }
    PF_ModalAnswers::Activate(nullptr);
    QApplication::processEvents();
}
BENCHMARK(BM_PrefsDialogOpen)->Unit(benchmark::kMillisecond);

// Eight pages of the preferences' kinds of controls: check boxes, fields and
// pop-ups in the numbers of the busiest tabs.
QWidget* ReferencePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (int i = 0; i < 14; ++i)
        layout->addWidget(new QCheckBox(QStringLiteral("Setting number %1 of this page").arg(i)));
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new QLineEdit(QStringLiteral("100")));
    for (int i = 0; i < 2; ++i) {
        auto* combo = new QComboBox;
        combo->addItems({"Default Startup File", "Empty Document", "No Document", "Last Saved Document"});
        layout->addWidget(combo);
    }
    return page;
}

void BM_QTabDialogOpen(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* tabs = new QTabWidget;
        for (int i = 0; i < 8; ++i)
            tabs->addTab(ReferencePage(), QStringLiteral("Tab %1").arg(i));
        layout->addWidget(tabs);
        layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.repaint();
            dialog.reject();
        });
        benchmark::DoNotOptimize(dialog.exec());
    }
    QApplication::processEvents();
}
BENCHMARK(BM_QTabDialogOpen)->Unit(benchmark::kMillisecond);

// The document window as the dialog's owner: the redraw message repaints it.
class CanvasWindow : public PF_Wnd {
public:
    CanvasWindow() : PF_Wnd("canvas", PF_Rect(0, 0, 1279, 719), false, 0, nullptr) {}
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == AppMessage::kRedrawViews) {
            Redraw(ContentBounds());
            static_cast<QWidget*>(fSystemWindow)->repaint();
            return;
        }
        PF_Wnd::HandleMessage(message);
    }
};

void BM_ProjectSettingsLiveEdit(benchmark::State& state)
{
    UseInterfaceFonts();
    CanvasWindow canvas;
    canvas.Show();
    QApplication::processEvents();
    ZavoDoc doc;
    doc.SetShape(1920, 1080);
    ProjDlog dialog(&doc, &canvas);
    dialog.UpdateData(false);
    int width = 1000;
    for (auto _ : state) {
        width = width == 1000 ? 1200 : 1000;
        dialog.WidthField()->SetValue(width, false, false);
        PF_Message widthEdited(ProjDlog::kWidthEdited);
        dialog.HandleMessage(&widthEdited);
        dialog.DepthOfFieldBox()->SetValue(!dialog.DepthOfFieldBox()->Value(), false, false);
        PF_Message depthOfField(ProjDlog::kDepthOfFieldSwitch);
        dialog.HandleMessage(&depthOfField);
    }
    dialog.OnEndDialog(PF_Dialog::kCancel);
}
BENCHMARK(BM_ProjectSettingsLiveEdit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ZavoGlobals::AssignFreshValues();
    auto app = std::make_unique<BenchApp>();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("1,000 configurations read / python3 json", "BM_ReadConfigFolder", "BM_PythonReadConfigFolder",
                        1.0, RatioReporter::Clock::Real);
    reporter.PrintRatio("preferences dialog to first paint / QTabWidget dialog", "BM_PrefsDialogOpen",
                        "BM_QTabDialogOpen", 1.5);
    reporter.PrintSeconds("live project-settings edit to repainted window", "BM_ProjectSettingsLiveEdit", 0.016,
                          RatioReporter::Clock::Real);
    reporter.PrintSeconds("200,000 preference keys read and a tenth taken out", "BM_LoadAndPruneManyPreferenceKeys",
                          0.32, RatioReporter::Clock::Real);
    std::fflush(stdout);
    benchmark::Shutdown();
    app.reset();
    gFonts.reset();
    return 0;
}
