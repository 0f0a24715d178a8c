// The keyframe and action panels: one keystroke of the action filter over
// 10,000 labels beside a plain loop of ICU decomposition, case folding and
// search over the same labels; one slider move of the pose blend panel on a
// 100-bone rig with 20 morphs beside evaluating one frame of that document;
// and the keyframe panel's display update over 200 rows with 500 selected
// keys (its goal is an absolute 20 ms); an action moved to the front of a
// layer's 2,500 actions and the list refilled, beside the same over 250
// actions (linear: 10 times, beyond the caches somewhat more).
#include "actionlist.h"
#include "benchinterfacefonts.h"
#include "benchratio.h"
#include "bonelayer.h"
#include "keyframedlog.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_slider.h"
#include "pf_table.h"
#include "poseblenddlog.h"
#include "timelinewnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLabels = 10000;
constexpr const char* kWords[] = {"walk", "Wälk cycle", "run", "jump", "smile", "frown", "idle", "wave"};

std::vector<std::string> Labels()
{
    std::vector<std::string> labels;
    for (int i = 0; i < kLabels; ++i)
        labels.push_back(std::string(kWords[i % 8]) + " " + std::to_string(i));
    return labels;
}

struct ListScene {
    ActionList list{nullptr, FOLLOW_LEFT | FOLLOW_TOP};
    ListScene()
    {
        list.SetShape(300, 600);
        for (const std::string& label : Labels())
            list.AddItem(label.c_str(), false);
        list.Table()->ReloadData();
    }
};

void BM_ActionFilterKeystroke(benchmark::State& state)
{
    static ListScene scene;
    bool odd = false;
    for (auto _ : state) {
        scene.list.Table()->SetFilterString(odd ? "WALK" : "WAL");
        odd = !odd;
    }
    scene.list.Table()->SetFilterString("");
}
BENCHMARK(BM_ActionFilterKeystroke)->Unit(benchmark::kMillisecond);

std::u16string Folded(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::u16string utf16(text.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.c_str(),
                  static_cast<int32_t>(text.size()), &status);
    utf16.resize(static_cast<size_t>(length));
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    std::u16string decomposed(utf16.size() * 4 + 4, u'\0');
    const int32_t n = unorm2_normalize(nfd, utf16.data(), length, decomposed.data(),
                                       static_cast<int32_t>(decomposed.size()), &status);
    decomposed.resize(static_cast<size_t>(n));
    std::u16string folded(decomposed.size() * 3 + 4, u'\0');
    const int32_t f = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), decomposed.data(), n,
                                    U_FOLD_CASE_DEFAULT, &status);
    folded.resize(static_cast<size_t>(f));
    return folded;
}

void BM_ICUFilterLoop(benchmark::State& state)
{
    static const std::vector<std::string> labels = Labels();
    bool odd = false;
    for (auto _ : state) {
        const std::u16string needle = Folded(odd ? "WALK" : "WAL");
        int kept = 0;
        for (const std::string& label : labels) {
            const std::u16string hay = Folded(label);
            kept += u_strFindFirst(hay.data(), static_cast<int32_t>(hay.size()), needle.data(),
                                   static_cast<int32_t>(needle.size())) != nullptr;
        }
        benchmark::DoNotOptimize(kept);
        odd = !odd;
    }
}
BENCHMARK(BM_ICUFilterLoop)->Unit(benchmark::kMillisecond);

// A layer with `count` actions of one blur key each, current in the list.
struct ActionsScene {
    ZavoDoc doc;
    MeshLayer* layer = new MeshLayer;  // owned by the document
    ActionList list{nullptr, FOLLOW_LEFT | FOLLOW_TOP};

    explicit ActionsScene(int count)
    {
        doc.AddLayer(layer);
        doc.SetSelLayer(layer, false, true);
        for (int i = 0; i < count; ++i) {
            layer->ActivatePose(("action " + std::to_string(i)).c_str(), true);
            layer->fBlur.SetValue(1 + i % 50, 1.0f);
            layer->ActivatePose(nullptr, true);
        }
        list.SetShape(300, 600);
        list.SetDoc(&doc);
    }
};

// Moving an action forgets the measured lengths, which the refill measures again.
void BM_MoveActionAndRefill(benchmark::State& state)
{
    ActionsScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const PF_String last = scene.layer->ActionName(scene.layer->CountActions() - 1);
        scene.layer->ReorderPose(last.Buffer(), nullptr);
        scene.list.UpdateList();
    }
}
BENCHMARK(BM_MoveActionAndRefill)->Arg(250)->Arg(2500)->Unit(benchmark::kMillisecond);

struct RigScene {
    ZavoDoc doc;
    BoneLayer* rig = new BoneLayer;  // owned by the document
    std::unique_ptr<PoseBlendDlog> panel;
    RigScene()
    {
        doc.AddLayer(rig);
        M_Skeleton* skeleton = rig->Skeleton();
        for (int i = 0; i < 100; ++i) {
            M_Bone* bone = skeleton->AddBone(0);
            bone->fName = ("bone " + std::to_string(i)).c_str();
            bone->fParent = i > 0 ? i - 1 : -1;
        }
        for (int m = 0; m < 20; ++m) {
            rig->ActivatePose(("morph " + std::to_string(m)).c_str(), true);
            for (int i = 0; i < 100; ++i)
                skeleton->Bone(i)->fAnimAngle.SetValue(1, 0.01f * static_cast<float>(m + i));
            rig->ActivatePose(nullptr, true);
        }
        doc.SetSelLayer(rig, false, true);
        doc.SetCurFrame(5, false, kMuteHonoured);
        panel = std::make_unique<PoseBlendDlog>(nullptr, &doc, nullptr);
    }
};

RigScene& TheRig()
{
    static RigScene scene;
    return scene;
}

void MoveSlider(RigScene& scene, int value)
{
    scene.panel->Slider(1)->SetValue(value, false, false);
    PF_Message moved(9104);
    scene.panel->HandleMessage(&moved);
}

// The moves of a drag: the first move of each run, which opens the preview and
// writes the layer out once, stays outside the timing, or its share would
// depend on how many moves the library chooses to time.
void BM_PoseBlendSliderMove(benchmark::State& state)
{
    RigScene& scene = TheRig();
    MoveSlider(scene, 100);
    int value = 0;
    for (auto _ : state) {
        MoveSlider(scene, value);
        value = (value + 7) % 200;
    }
    PF_Message reset(9105);
    scene.panel->HandleMessage(&reset);
}
BENCHMARK(BM_PoseBlendSliderMove)->Unit(benchmark::kMillisecond);

void BM_EvaluateRigFrame(benchmark::State& state)
{
    RigScene& scene = TheRig();
    for (auto _ : state)
        scene.doc.SetCurFrame(5, false, kMuteHonoured);
}
BENCHMARK(BM_EvaluateRigFrame)->Unit(benchmark::kMillisecond);

struct TimelineScene {
    ZavoDoc doc;
    std::unique_ptr<TimelineWnd> timeline;
    std::unique_ptr<KeyframeDlog> panel;
    TimelineScene()
    {
        // Four layers listed on the timeline, each with its channels shown.
        for (int l = 0; l < 4; ++l) {
            auto* layer = new MeshLayer;
            layer->SetName(("Layer " + std::to_string(l)).c_str());
            doc.AddLayer(layer);
            for (int f = 1; f <= 125; ++f)
                layer->fBlur.SetValue(f * 2, static_cast<float>(f));
            for (int f = 1; f <= 125; ++f)
                layer->fBlur.SetKeySelected(f * 2, true);
            doc.SetSelLayer(layer, l > 0, true);
        }
        timeline = std::make_unique<TimelineWnd>(nullptr, &doc);
        timeline->SetShape(800, 4000);
        timeline->UpdatePalette(false);
        panel = std::make_unique<KeyframeDlog>(timeline.get(), &doc);
    }
};

void BM_KeyframeUpdateDisplay(benchmark::State& state)
{
    static TimelineScene scene;
    state.counters["rows"] = scene.timeline->RowCount();
    state.counters["selected"] = scene.timeline->CountSelectedKeys();
    for (auto _ : state)
        scene.panel->UpdateDisplay();
}
BENCHMARK(BM_KeyframeUpdateDisplay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    BenchInterfaceFonts fonts;
    PF_App::gItalicFont = PF_App::gMenuFont = fonts.fRegular.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("action filter keystroke / ICU decomposition, folding and search", "BM_ActionFilterKeystroke",
                        "BM_ICUFilterLoop", 1.5);
    reporter.PrintRatio("pose blend slider move / one frame of the rig", "BM_PoseBlendSliderMove",
                        "BM_EvaluateRigFrame", 2.0);
    reporter.PrintSeconds("keyframe panel display update", "BM_KeyframeUpdateDisplay", 0.020);
    reporter.PrintRatio("action moved and the list refilled, 2,500 actions / 250 (linear: 10, quadratic: 100)",
                        "BM_MoveActionAndRefill/2500", "BM_MoveActionAndRefill/250", 40.0);
    benchmark::Shutdown();
    return 0;
}
