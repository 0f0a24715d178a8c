// Onion skins: which frames are drawn, in which colour and at which opacity,
// and that the document comes back to its frame.
#include "zavoviewtest.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "particlelayer.h"

#include <gtest/gtest.h>

#include <limits>

#include <array>

namespace {

constexpr int kNone = ZavoDoc::kOnionUnset;

class ZavoViewOnionTest : public ZavoViewTest {
protected:
    void SetUp() override
    {
        ZavoViewTest::SetUp();
        fLayer = Add("a");
        fDoc->fOnionsEnabled = true;
    }
    // The document at `frame` with these slots (set after the move, which
    // shifts relative slots).
    void AtFrame(int frame, const std::array<int, 8>& slots)
    {
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
        fDoc->fOnionFrames = slots;
        gFrameChanges.clear();
    }
    // The onion-skin calls of one pass.
    std::vector<DrawCall> Onions()
    {
        std::vector<DrawCall> onions;
        for (const DrawCall& call : Pass()) {
            if (call.mode == 8 || call.mode == 9)
                onions.push_back(call);
        }
        return onions;
    }

    RecordingLayer* fLayer = nullptr;
};

// Counts the worlds a physics group builds and the frames it steps them.
class CountingPhysicsGroup : public GroupLayer {
public:
    void InitializePhysics(int) override
    {
        fHasPhysicsWorld = true;
        ++fBuilds;
    }
    void StepPhysicsWorld(int, float) override { ++fFrames; }
    int fBuilds = 0;
    long long fFrames = 0;
};

}  // namespace

// Onion frames show their keys: neither a near one nor a far one walks the
// physics out and back, and the simulation goes on from the current frame.
TEST_F(ZavoViewOnionTest, OnionFramesLeaveTheSimulationWhereItStood)
{
    auto* group = new CountingPhysicsGroup();
    fDoc->AddLayer(group);
    group->fEnablePhysics.SetValue(0, true);
    AtFrame(5, {2, 1000000, kNone, kNone, kNone, kNone, kNone, kNone});
    group->fBuilds = 0;
    group->fFrames = 0;
    EXPECT_EQ(Onions().size(), 2u);
    EXPECT_EQ(group->fBuilds, 0);
    EXPECT_EQ(group->fFrames, 0);
    EXPECT_EQ(fDoc->CurrentFrame(), 5);
    fDoc->SetCurFrame(6, false, kMuteHonoured);
    EXPECT_EQ(group->fBuilds, 0);
    EXPECT_EQ(group->fFrames, 1);
}

namespace {

// A bone layer whose bone swings while its base moves to the right.
BoneLayer* AddSwingingRig(ZavoDoc& doc)
{
    auto* rig = new BoneLayer;
    M_Bone* tail = rig->fSkeleton.AddBone(0);
    tail->fName = "tail";
    tail->fParent = -1;
    tail->fLength = 1.0f;
    tail->fAnimAngle.SetValue(0, -1.5707964f);
    tail->fAnimPos.SetValue(60, PF_Vector2(6.0f, 0.0f));
    tail->fBoneDynamics.SetValue(0, true);
    doc.AddLayer(rig);
    return rig;
}

}  // namespace

// Onion frames swing no bones, near or far, and the swing goes on from the
// current frame as if no onion had been drawn.
TEST_F(ZavoViewOnionTest, OnionFramesLeaveBoneDynamicsWhereTheyStood)
{
    const bool dynamicsWere = ZavoGlobals::EnableBoneDynamics;
    ZavoGlobals::EnableBoneDynamics = true;
    ZavoDoc reference;
    BoneLayer* plain = AddSwingingRig(reference);
    reference.SetCurFrame(40, false, kMuteHonoured);
    reference.SetCurFrame(41, false, kMuteHonoured);

    BoneLayer* rig = AddSwingingRig(*fDoc);
    AtFrame(40, {39, 1, 1000000, kNone, kNone, kNone, kNone, kNone});
    rig->fDynamicsStepCount = 0;
    EXPECT_EQ(Onions().size(), 3u);
    EXPECT_EQ(rig->fDynamicsStepCount, 0);
    fDoc->SetCurFrame(41, false, kMuteHonoured);
    EXPECT_EQ(rig->fDynamicsStepCount, 1);
    EXPECT_EQ(rig->fSkeleton.Bone(0)->fAngle, plain->fSkeleton.Bone(0)->fAngle);
    ZavoGlobals::EnableBoneDynamics = dynamicsWere;
}

// Slots 10, 20, empty and 40 at frame 30: two frames before, one after; the
// nearest are the strongest. Relative slots, which follow every change of
// the document's frame, still name the frames they named when the pass began.
TEST_F(ZavoViewOnionTest, EachFrameGetsItsColourAndOpacity)
{
    const struct {
        bool filled, relative;
        int flags;
        std::array<float, 3> opacities;
    } cases[] = {
        {true, true, 188, {0.0625f, 0.25f, 0.25f}},
        {false, true, LDQ_WIREFRAME, {0.25f, 1.0f, 1.0f}},
        {true, false, 188, {0.0625f, 0.25f, 0.25f}},
    };
    constexpr rgb_color red{255, 0, 0, 255}, green{0, 255, 0, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filled ? "filled" : "outlines") + (c.relative ? ", relative" : ""));
        fDoc->fOnionsFilled = c.filled;
        fDoc->fOnionsRelative = c.relative;
        AtFrame(30, {10, 20, -1, 40, kNone, kNone, kNone, kNone});
        const std::vector<DrawCall> onions = Onions();
        ASSERT_EQ(onions.size(), 3u);
        const int frames[] = {10, 20, 40};
        const rgb_color colors[] = {red, red, green};
        for (size_t i = 0; i < onions.size(); ++i) {
            EXPECT_EQ(onions[i].frame, frames[i]);
            EXPECT_FLOAT_EQ(onions[i].opacity, c.opacities[i]);
            EXPECT_EQ(onions[i].onionColor, colors[i]);
            EXPECT_EQ(onions[i].flags, c.flags);
            EXPECT_EQ(onions[i].status, 0);
        }
        EXPECT_EQ(fDoc->CurrentFrame(), 30);
        EXPECT_EQ(fDoc->fOnionFrames[0], 10);
        EXPECT_EQ(ZavoGlobals::QualityFlags, 3694);  // the application's flags come back
    }
}

TEST_F(ZavoViewOnionTest, ThreeFramesAfterFadeAwayFromTheCurrentOne)
{
    fDoc->fOnionsFilled = false;
    AtFrame(5, {6, 7, 8, kNone, kNone, kNone, kNone, kNone});
    const std::vector<DrawCall> onions = Onions();
    ASSERT_EQ(onions.size(), 3u);
    EXPECT_FLOAT_EQ(onions[0].opacity, 1.0f);
    EXPECT_FLOAT_EQ(onions[1].opacity, 0.5f * (1.0f - 1.0f / 6.0f) + 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(onions[2].opacity, 1.0f / 6.0f);
}

// Drawing the onion skins leaves relative slots naming what they named, even
// when the visit to a far frame shifts another slot past the unset mark or
// beyond the frames an int can name.
TEST_F(ZavoViewOnionTest, FarFramesLeaveTheRelativeSlotsAsTheyWere)
{
    const int most = std::numeric_limits<int>::max();
    const struct {
        std::array<int, 8> slots;
        size_t drawn;
    } cases[] = {
        {{0, -10, 150001, kNone, kNone, kNone, kNone, kNone}, 2},
        {{most, 5, 149999, -most, kNone, kNone, kNone, kNone}, 3},
    };
    fDoc->fOnionsRelative = true;
    for (const auto& c : cases) {
        AtFrame(150000, c.slots);
        EXPECT_EQ(Onions().size(), c.drawn);
        EXPECT_EQ(fDoc->fOnionFrames, c.slots);
        EXPECT_EQ(fDoc->CurrentFrame(), 150000);
    }
}

TEST_F(ZavoViewOnionTest, NothingIsDrawnWithoutAnotherFrame)
{
    const std::array<int, 8> slots[] = {
        {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
        {30, -1, 30, -7, kNone, kNone, kNone, kNone},
    };
    for (const auto& s : slots) {
        AtFrame(30, s);
        EXPECT_TRUE(Onions().empty());
        EXPECT_TRUE(gFrameChanges.empty());
        EXPECT_EQ(fDoc->CurrentFrame(), 30);
    }
}

TEST_F(ZavoViewOnionTest, WhenOnionSkinsAreLeftOut)
{
    static bool playing = false;
    ZavoView::sPlaying = [](const ZavoView&) { return playing; };
    const struct {
        const char* what;
        bool enabled;
        const char* tool;
        int frame;
        bool play;
        size_t drawn;
    } cases[] = {
        {"on", true, "", 3, false, 2},
        {"off", false, "", 3, false, 0},
        {"bones at frame 0", true, "PF_ManipulateBones", 0, false, 0},
        {"bones at frame 1", true, "PF_ManipulateBones", 1, false, 1},
        {"playing", true, "", 3, true, 0},
    };
    for (const auto& c : cases) {
        fDoc->fOnionsEnabled = c.enabled;
        fDoc->fCurrentTool = c.tool;
        playing = c.play;
        AtFrame(c.frame, {1, 2, kNone, kNone, kNone, kNone, kNone, kNone});
        EXPECT_EQ(Onions().size(), c.drawn) << c.what;
    }
}

// Onion skins of the selected layer only are asked for with mode 9; the
// layers decide what that means.
TEST_F(ZavoViewOnionTest, BehindOrOverTheLayersAndForTheSelectedLayerOnly)
{
    AtFrame(3, {2, kNone, kNone, kNone, kNone, kNone, kNone, kNone});
    const struct {
        bool behind, selectedOnly;
        const char* expected;
    } cases[] = {
        {true, false, "a8 a0"},
        {false, false, "a0 a8"},
        {true, true, "a9 a0"},
    };
    for (const auto& c : cases) {
        fDoc->fOnionsBehind = c.behind;
        fDoc->fOnionsSelLayer = c.selectedOnly;
        EXPECT_EQ(Modes(Pass()), c.expected);
    }
}

namespace {

ParticleLayer* AddParticles(ZavoDoc& doc)
{
    auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    layer->AddLayer(GroupLayer::newGroupLayer());
    layer->fRandomSeed = 1234;
    layer->fLifetime = 7;
    layer->SetNumParticles(50, 50);
    layer->FinalizeSettings();
    doc.AddLayer(layer);
    return layer;
}

}  // namespace

// Onion frames walk no particles out and back: the particles at the next
// frame are those of a document that never drew onions.
TEST_F(ZavoViewOnionTest, OnionFramesLeaveParticlesWhereTheyStood)
{
    ZavoDoc reference;
    ParticleLayer* plain = AddParticles(reference);
    for (int frame = 1; frame <= 41; ++frame)
        reference.SetCurFrame(frame, false, kMuteHonoured);

    ParticleLayer* particles = AddParticles(*fDoc);
    for (int frame = 1; frame < 40; ++frame)
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
    AtFrame(40, {39, 1, 1000000, kNone, kNone, kNone, kNone, kNone});
    EXPECT_EQ(Onions().size(), 3u);
    EXPECT_EQ(particles->CurFrame(), 40);
    fDoc->SetCurFrame(41, false, kMuteHonoured);
    ASSERT_EQ(particles->NumParticles(), plain->NumParticles());
    for (int i = 0; i < plain->NumParticles(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(particles->ParticleAt(i).fActive, plain->ParticleAt(i).fActive);
        EXPECT_EQ(particles->ParticleAt(i).fPos.x, plain->ParticleAt(i).fPos.x);
        EXPECT_EQ(particles->ParticleAt(i).fPos.y, plain->ParticleAt(i).fPos.y);
    }
}
