// Queries that the canvas and render workers make of one document at the same
// time. The hints and caches these queries keep are shared between the
// callers; the suite runs under ThreadSanitizer, which fails on a race.
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "switchlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCallers = 4;
constexpr int kRounds = 200;

// Runs ask(caller) on kCallers threads released together; each returns how
// many of its answers were wrong.
int WrongAnswers(const std::function<int(int)>& ask)
{
    std::latch start(kCallers);
    std::vector<int> wrong(kCallers, 0);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            start.arrive_and_wait();
            wrong[c] = ask(c);
        });
    int total = 0;
    for (int c = 0; c < kCallers; ++c) {
        callers[c].join();
        total += wrong[c];
    }
    return total;
}

}  // namespace

// Callers ask for the child shown at different frames; each gets its own answer.
TEST(ModelQueriesTogether, SwitchLayerActiveChild)
{
    std::unique_ptr<SwitchLayer> layer(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    for (const char* name : {"A", "B", "C"}) {
        ZavoLayer* child = MeshLayer::newMeshLayer();
        child->SetName(name);
        layer->AddLayer(child);
    }
    layer->fSwitchValues.SetValue(0, "A");
    layer->fSwitchValues.SetValue(10, "B");
    layer->fSwitchValues.SetValue(20, "C");
    layer->SetCurFrame(0, false, kMuteHonoured);
    const int wrong = WrongAnswers([&](int caller) {
        int mistakes = 0;
        for (int round = 0; round < kRounds; ++round) {
            const int frame = (caller * 7 + round * 3) % 30;
            const char* expected = frame < 10 ? "A" : frame < 20 ? "B" : "C";
            const ZavoLayer* child = layer->ActiveChild(frame);
            mistakes += !child || std::string(child->Name()) != expected;
        }
        return mistakes;
    });
    EXPECT_EQ(wrong, 0);
}

// Bone 1 is the group's active bone, bone 2 another member and bone 3 a child
// of bone 2; callers ask about them while one of them marks the cache unknown.
TEST(ModelQueriesTogether, BoneGroupVisibility)
{
    M_Skeleton skeleton;
    for (int i = 0; i < 4; ++i)
        skeleton.AddBone(0);
    skeleton.Bone(3)->fParent = 2;
    M_BoneGroup* group = skeleton.AddGroup();
    group->AddBone(1);
    group->AddBone(2);
    group->fActiveBone.SetValue(0, 0.0f);
    group->fActiveBone.value = 0.0f;
    const bool expected[] = {true, true, false, false};
    const int wrong = WrongAnswers([&](int caller) {
        int mistakes = 0;
        for (int round = 0; round < kRounds; ++round) {
            if (caller == 0 && round % 10 == 0)
                skeleton.MarkGroupVisibilityUnknown();
            const int bone = (caller + round) % 4;
            mistakes += skeleton.Bone(bone)->IsGroupVisible(true) != expected[bone];
            mistakes += group->GetActiveBone(true) != skeleton.Bone(1);
        }
        return mistakes;
    });
    EXPECT_EQ(wrong, 0);
}
