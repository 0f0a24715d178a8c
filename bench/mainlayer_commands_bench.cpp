// The main window's commands on the offscreen platform: copy and paste of
// 10,000 selected points beside writing and parsing the same JSON with
// rapidjson alone, and one validation of every menu item on a 10,000-point
// mesh against its 5 ms budget.
#include "benchratio.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_message.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavownd.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kPoints = 10000;
constexpr int kRounds = 10;  // the copy and paste rounds, the same on both sides
constexpr double kValidationBudget = 0.005;  // seconds

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

// A window with a document whose vector layer holds one open curve of
// kPoints points, all selected.
struct Scene {
    Scene()
    {
        window = new ZavoWnd(nullptr, PF_Rect(0, 0, 1279, 799));
        window->Show();
        PF_Message newDocument(MainCommand::kFileNew);
        window->HandleMessage(&newDocument);
        auto* layer = static_cast<MeshLayer*>(window->CurrentDocument()->Layer(0));
        M_Mesh& mesh = *layer->Mesh();
        PF_Vector2 first(0.0f, 0.0f);
        mesh.AddLonePoint(first, 0);
        for (int i = 1; i < kPoints; ++i) {
            PF_Vector2 p(static_cast<float>(i) * 0.001f, static_cast<float>(i % 7) * 0.01f);
            mesh.AppendPoint(p, 0);
        }
        mesh.SelectAll();
    }
    ~Scene() { delete window; }
    void Send(int what) const
    {
        PF_Message message(what);
        window->fMainLayer->HandleMessage(&message);
    }
    ZavoWnd* window;
};

// Copies and pastes, then takes the paste back: every round pastes into the
// same mesh.
void CopyAndPaste(const Scene& scene)
{
    scene.Send(MainCommand::kEditCopy);
    scene.Send(MainCommand::kEditPaste);
}

void TakeBackPaste(const Scene& scene)
{
    scene.Send(MainCommand::kEditUndo);
    auto* layer = static_cast<MeshLayer*>(scene.window->CurrentDocument()->Layer(0));
    layer->Mesh()->SelectAll();
}

void BM_CopyAndPastePoints(benchmark::State& state)
{
    Scene scene;
    // The first round of either side touches memory the process never used;
    // it is not timed on either side, so that the figures compare work, not
    // how many rounds the library ran.
    CopyAndPaste(scene);
    TakeBackPaste(scene);
    for (auto _ : state) {
        CopyAndPaste(scene);
        state.PauseTiming();
        TakeBackPaste(scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyAndPastePoints)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// The same snapshot text written and parsed by rapidjson alone.
void BM_RapidjsonWriteAndParse(benchmark::State& state)
{
    Scene scene;
    scene.Send(MainCommand::kEditCopy);
    const std::string text = scene.window->fMainLayer->fPointClipboard.text();
    rapidjson::Document parsed;
    parsed.Parse(text.c_str(), text.size());
    const auto writeAndParse = [&parsed] {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        parsed.Accept(writer);
        rapidjson::Document again;
        again.Parse(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(again.IsObject());
    };
    writeAndParse();  // untimed, as the first round of ours
    for (auto _ : state)
        writeAndParse();
}
BENCHMARK(BM_RapidjsonWriteAndParse)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_MenuValidation(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.window->fMainLayer->UpdateMenus();
}
BENCHMARK(BM_MenuValidation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    BenchApp app;
    ZavoGlobals::AssignFreshValues();
    ZavoGlobals::DisableAllOpenGL = true;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("copy and paste of 10,000 points", "BM_CopyAndPastePoints", "BM_RapidjsonWriteAndParse", 1.5);
    reporter.PrintSeconds("one menu validation on a 10,000-point mesh", "BM_MenuValidation", kValidationBudget);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
