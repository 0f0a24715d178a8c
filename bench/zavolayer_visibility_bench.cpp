// Layer visibility: IsFullyVisible for every layer of a 500-layer document at
// one frame, as the canvas asks it for each drawn frame. The layers sit in
// groups, in a switch layer and in a bone layer whose bones bind them; their
// opacity and visibility are keyed. Goal: under 1 ms a frame. There is no
// outside program that answers the same question, so the program prints the
// time per frame against the goal.
#include "benchratio.h"
#include "bonelayer.h"
#include "m_bonegroup.h"
#include "grouplayer.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLayers = 500;
constexpr int kFrames = 240;

class PlainLayer : public ZavoLayer {
public:
    ZavoLayer* Clone() const override { return new PlainLayer(*this); }
    int LayerType() const override { return LT_IMAGE; }
};

ZavoLayer* KeyedLeaf(int i)
{
    auto* layer = new PlainLayer;
    layer->SetName(("L" + std::to_string(i)).c_str());
    layer->fAlpha.SetValue(1, 1.0f);
    layer->fAlpha.SetValue(100 + i % 50, i % 7 == 0 ? 0.0f : 0.8f);
    layer->fVisibility.SetValue(1, true);
    layer->fVisibility.SetValue(150 + i % 30, i % 5 != 0);
    return layer;
}

// 500 layers in all: five groups of 60 leaves, a switch of 10 groups of 9
// leaves, and a bone layer with 8 bones binding 96 leaves.
struct Scene {
    ZavoDoc doc;
    std::vector<ZavoLayer*> layers;

    Scene()
    {
        int n = 0;
        auto add = [&](GroupLayer* parent, ZavoLayer* layer) {
            if (parent)
                parent->AddLayer(layer);
            else
                doc.AddLayer(layer);
            layers.push_back(layer);
            ++n;
        };
        for (int g = 0; g < 5; ++g) {
            auto* group = new GroupLayer;
            add(nullptr, group);
            for (int i = 0; i < 60; ++i)
                add(group, KeyedLeaf(n));
        }
        auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        add(nullptr, s);
        for (int g = 0; g < 10; ++g) {
            auto* group = new GroupLayer;
            group->SetName(("S" + std::to_string(g)).c_str());
            add(s, group);
            s->fSwitchValues.SetValue(1 + 24 * g, group->Name());
            for (int i = 0; i < 9; ++i)
                add(group, KeyedLeaf(n));
        }
        s->fInterpMode = true;
        auto* bones = new BoneLayer;
        add(nullptr, bones);
        for (int b = 0; b < 8; ++b) {
            M_Bone* bone = bones->fSkeleton.AddBone(0);
            bone->fParent = b - 1;
            bone->fAnimParent.SetValue(0, static_cast<float>(b - 1));
        }
        // Bone 3 is hidden by a bone group that shows bone 4.
        M_BoneGroup* group = bones->fSkeleton.AddGroup();
        group->AddBone(3);
        group->AddBone(4);
        group->fActiveBone.SetValue(0, 1.0f);
        while (n < kLayers) {
            ZavoLayer* leaf = KeyedLeaf(n);
            leaf->fParentBone = n % 8;
            add(bones, leaf);
        }
    }
};

// The question for every layer at the frame the document was evaluated at.
void BM_IsFullyVisible500_EvaluatedFrame(benchmark::State& state)
{
    Scene scene;
    int frame = 1;
    int visible = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.doc.SetCurFrame(frame, false, kMuteHonoured);
        state.ResumeTiming();
        for (ZavoLayer* layer : scene.layers)
            visible += layer->IsFullyVisible(&scene.doc, false, false, -1, false);
        frame = frame % kFrames + 1;
    }
    benchmark::DoNotOptimize(visible);
}

// The same at another frame than the evaluated one (the timeline, a render of
// a neighbouring frame): the opacity and visibility are evaluated there.
void BM_IsFullyVisible500_OtherFrame(benchmark::State& state)
{
    Scene scene;
    scene.doc.SetCurFrame(1, false, kMuteHonoured);
    int frame = 2;
    int visible = 0;
    for (auto _ : state) {
        for (ZavoLayer* layer : scene.layers)
            visible += layer->IsFullyVisible(&scene.doc, true, true, frame, true);
        frame = frame % (kFrames - 1) + 2;
    }
    benchmark::DoNotOptimize(visible);
}

BENCHMARK(BM_IsFullyVisible500_EvaluatedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsFullyVisible500_OtherFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintSeconds("visibility of 500 layers at the evaluated frame", "BM_IsFullyVisible500_EvaluatedFrame",
                          0.001);
    reporter.PrintSeconds("visibility of 500 layers at another frame", "BM_IsFullyVisible500_OtherFrame", 0.001);
    return 0;
}
