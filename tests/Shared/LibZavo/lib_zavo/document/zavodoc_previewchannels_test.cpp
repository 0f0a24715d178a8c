// A preview that redoes a pose blend many times: the document takes the last
// blend back in memory, and refuses to once a snapshot read back or a new undo
// step may have replaced the channels it remembered.
#include "zavodoc.h"

#include "bonelayer.h"
#include "channelrestorepoint.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "savedtextdates.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int kBones = 3;

class PreviewChannelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fRig = new BoneLayer;
        fDoc.AddLayer(fRig);
        for (int i = 0; i < kBones; ++i) {
            M_Bone* bone = fRig->Skeleton()->AddBone(0);
            bone->fName = ("bone " + std::to_string(i)).c_str();
            // Each bone hangs from the one before it, so the three form a chain; bone 0 gets
            // parent -1 and is the root.
            bone->fParent = i - 1;
        }
        // The keys that follow have to be written while "smile" is active, as they make up the
        // pose that Blend() mixes in. The nullptr call further down leaves the pose again before
        // any test starts.
        fRig->ActivatePose("smile", true);
        for (int i = 0; i < kBones; ++i)
            Bone(i)->fAnimAngle.SetValue(1, 0.25f * static_cast<float>(i + 1));
        Bone(0)->fAnimPos.SetValue(1, PF_Vector2(0.5f, 0.25f));
        fRig->ActivatePose(nullptr, true);
        fDoc.SetSelLayer(fRig, false, true);
        fDoc.SetCurFrame(4, false, kMuteHonoured);
    }
    M_Bone* Bone(int i) { return fRig->Skeleton()->Bone(i); }
    // The whole document as saved text, so comparing two results covers everything the writer
    // saves. Pinning the dates keeps the time of saving from showing up as a difference.
    std::string State()
    {
        ZavoDocWriter writer(false);
        fDoc.SaveToWriter(writer, nullptr, false, nullptr, 0);
        return WithDatesPinned(std::string(writer.text(), writer.length()));
    }
    // The morph at `weight` added to the current pose, remembered in the top preview.
    void Blend(float weight)
    {
        const PF_String names[] = {"", "smile"};
        const float weights[] = {0.0f, weight};
        // PreviewChannels() is null unless a preview is open, so a blend is remembered only
        // between BeginPreviewingChanges() and the end of that preview.
        fRig->BlendPosesWithMode(fDoc.CurrentFrame(), 2, 2, names, weights, nullptr, fDoc.PreviewChannels());
        fDoc.SetCurFrame(fDoc.CurrentFrame(), false, kMuteHonoured);
    }
    ZavoDoc fDoc;
    BoneLayer* fRig = nullptr;  // owned by the document
};

}  // namespace

TEST_F(PreviewChannelsTest, RevertingTakesEachBlendBackAndKeepsThePreviewOpen)
{
    const std::string before = State();
    EXPECT_EQ(fDoc.PreviewChannels(), nullptr);
    EXPECT_FALSE(fDoc.RevertPreviewChannels());
    fDoc.BeginPreviewingChanges(fRig);
    ASSERT_NE(fDoc.PreviewChannels(), nullptr);
    // Every round is compared with the same starting text, so anything one revert left behind
    // would also show up in the following rounds.
    for (float weight : {1.0f, -1.5f, 0.3f}) {
        Blend(weight);
        EXPECT_NE(State(), before);
        ASSERT_TRUE(fDoc.RevertPreviewChannels());
        fDoc.SetCurFrame(fDoc.CurrentFrame(), false, kMuteHonoured);
        EXPECT_EQ(State(), before);
    }
    // The preview is still open after the last revert, so this blend needs no new one. Converting
    // keeps its result, and a single Undo() then goes back past all four blends.
    Blend(2.0f);
    const std::string blended = State();
    fDoc.ConvertPreviewToUndo();
    EXPECT_EQ(fDoc.PreviewChannels(), nullptr);
    EXPECT_EQ(State(), blended);
    fDoc.Undo();
    EXPECT_EQ(State(), before);
}

TEST_F(PreviewChannelsTest, NothingIsRevertedOnceTheChannelsMayBeGone)
{
    // Each event happens while a preview holds a remembered blend. The first two differ only in
    // the step's name: "turn" repeats the step prepared at the top of the loop and merges with it,
    // while "edit" starts a new one.
    const struct {
        const char* what;
        std::function<void()> happen;
    } events[] = {
        {"an undo step", [this] { fDoc.PrepUndo("edit", fRig, false); }},
        {"an edit merged into the last step", [this] { fDoc.PrepUndo("turn", fRig, false); }},
        {"an undo", [this] { fDoc.Undo(); }},
        {"a nested preview cancelled", [this] {
             fDoc.BeginPreviewingChanges(fRig);
             fDoc.CancelPreview(true);
         }},
        {"a nested preview kept", [this] {
             fDoc.BeginPreviewingChanges(fRig);
             fDoc.ConvertPreviewToUndo();
         }},
    };
    for (const auto& event : events) {
        SCOPED_TRACE(event.what);
        fDoc.PrepUndo("turn", fRig, false);  // something for the undo to take back
        Bone(2)->fAnimAngle.SetValue(6, 1.0f);
        fDoc.BeginPreviewingChanges(fRig);
        Blend(1.0f);
        event.happen();
        // The nested cases matter here: the outer preview was not the one ended, yet its channels
        // must be forgotten too.
        EXPECT_EQ(fDoc.PreviewChannels(), nullptr);
        EXPECT_FALSE(fDoc.RevertPreviewChannels());
        fDoc.CancelPreview(true);
        fDoc.BeginPreviewingChanges(fRig);  // a new preview remembers afresh
        EXPECT_NE(fDoc.PreviewChannels(), nullptr);
        fDoc.CancelPreview(true);
    }
}
