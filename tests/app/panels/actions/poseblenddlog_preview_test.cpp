// The pose blend panel's preview over many slider moves on a small bone rig:
// discarding it leaves the document as it was, byte for byte, and Apply keeps
// exactly the blend the sliders show as one undo step, whatever moves led there.
#include "bonelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "pf_slider.h"
#include "poseblenddlog.h"
#include "timelinetest.h"

namespace {

constexpr int kBones = 4;
constexpr int kMorphs = 3;
constexpr int kModeRelative = 9102;
constexpr int kModeAbsolute = 9103;
constexpr int kSliderMoved = 9104;
constexpr int kReset = 9105;
constexpr int kApply = 9106;

}  // namespace

class PoseBlendPreviewTest : public TimelineTest {
protected:
    void SetUp() override
    {
        TimelineTest::SetUp();
        PoseBlendDlog::gPoseBlendingMode = 2;
        fRig = new BoneLayer;
        fDoc->AddLayer(fRig);
        M_Skeleton* skeleton = fRig->Skeleton();
        for (int i = 0; i < kBones; ++i) {
            M_Bone* bone = skeleton->AddBone(0);
            bone->fName = ("bone " + std::to_string(i)).c_str();
            bone->fParent = i - 1;
        }
        // Each morph turns every bone, moves one and blurs the layer; the main
        // timeline has keys of its own on both sides of the blended frame.
        for (int m = 0; m < kMorphs; ++m) {
            fRig->ActivatePose(("morph " + std::to_string(m)).c_str(), true);
            for (int i = 0; i < kBones; ++i)
                skeleton->Bone(i)->fAnimAngle.SetValue(1, 0.1f * static_cast<float>((m + 1) * (i + 1)));
            skeleton->Bone(m)->fAnimPos.SetValue(1, PF_Vector2(0.25f * static_cast<float>(m + 1), -0.5f));
            fRig->fBlur.SetValue(1, 2.0f * static_cast<float>(m + 1));
            fRig->ActivatePose(nullptr, true);
        }
        skeleton->Bone(1)->fAnimAngle.SetValue(3, 0.5f);
        skeleton->Bone(1)->fAnimAngle.SetValue(9, -0.5f);
        fDoc->SetSelLayer(fRig, false, true);
        fDoc->SetCurFrame(5, false, kMuteHonoured);
        // Read back once, so that the rig holds the numbers a document keeps (six
        // decimals) and every blend below starts from the very same values.
        fDoc->BeginPreviewingChanges(fRig);
        fDoc->CancelPreview(true);
        fBlend = std::make_unique<PoseBlendDlog>(nullptr, fDoc.get(), nullptr);
        ASSERT_EQ(fBlend->EntryCount(), kMorphs + 1);
    }
    void TearDown() override
    {
        fBlend.reset();
        TimelineTest::TearDown();
    }
    void Send(int what)
    {
        PF_Message message(what);
        fBlend->HandleMessage(&message);
    }
    // The document as its writer puts it, but for the dates: the writer reads the
    // clock for a document never saved, and every preview renews the modification.
    std::string Bytes()
    {
        ZavoDocWriter writer(false);
        fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        return WithDatesPinned(std::string(writer.text(), writer.length()));
    }
    // Slider `entry` moved to `value` percent, as a drag reports it.
    void Move(int entry, int value)
    {
        fBlend->Slider(entry)->SetValue(value, false, false);
        Send(kSliderMoved);
    }
    // The blend the sliders end at: 60, -40 and 150 percent (limited to the range).
    std::vector<int> Final() const
    {
        std::vector<int> values;
        for (int v : {60, -40, 150})
            values.push_back(std::clamp(v, fBlend->Slider(1)->Minimum(), fBlend->Slider(1)->Maximum()));
        return values;
    }
    // Forty moves over every morph, the default pose included where it is
    // enabled, ending at Final.
    void Drag()
    {
        const int low = fBlend->Slider(1)->Minimum();
        const int span = fBlend->Slider(1)->Maximum() - low + 1;
        const int first = fBlend->Slider(0)->IsEnabled() ? 0 : 1;
        for (int step = 0; step < 40; ++step)
            Move(first + step % (kMorphs + 1 - first), low + (step * 37) % span);
        if (first == 0)
            Move(0, 0);
        const std::vector<int> values = Final();
        for (int m = 0; m < kMorphs; ++m)
            Move(m + 1, values[static_cast<size_t>(m)]);
    }
    // The same blend reached in one move.
    void MoveOnce()
    {
        const std::vector<int> values = Final();
        for (int m = 0; m < kMorphs; ++m)
            fBlend->Slider(m + 1)->SetValue(values[static_cast<size_t>(m)], false, false);
        Send(kSliderMoved);
    }
    BoneLayer* fRig = nullptr;  // owned by the document
    std::unique_ptr<PoseBlendDlog> fBlend;
};

TEST_F(PoseBlendPreviewTest, DiscardingAfterManyMovesLeavesTheDocumentByteIdentical)
{
    const struct {
        const char* how;
        std::function<void()> discard;
    } ways[] = {
        {"Reset", [this] { Send(kReset); }},
        {"rebuild", [this] { fBlend->HandleLayerChange(); }},
        {"closing the panel", [this] {
             fBlend.reset();
             fBlend = std::make_unique<PoseBlendDlog>(nullptr, fDoc.get(), nullptr);
         }},
    };
    const std::string before = Bytes();
    for (int mode : {kModeRelative, kModeAbsolute}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.how) + (mode == kModeRelative ? ", relative" : ", absolute"));
            Send(mode);
            Drag();
            ASSERT_TRUE(fBlend->IsPreviewing());
            EXPECT_NE(Bytes(), before);
            way.discard();
            EXPECT_FALSE(fBlend->IsPreviewing());
            EXPECT_EQ(Bytes(), before);
            EXPECT_FALSE(fDoc->IsUndoable());
        }
    }
}

TEST_F(PoseBlendPreviewTest, ApplyAfterManyMovesKeepsTheShownBlendAsOneUndoStep)
{
    const std::string before = Bytes();
    for (int mode : {kModeRelative, kModeAbsolute}) {
        SCOPED_TRACE(mode == kModeRelative ? "relative" : "absolute");
        Send(mode);
        MoveOnce();
        Send(kApply);
        const std::string once = Bytes();
        ASSERT_NE(once, before);
        fDoc->Undo();
        ASSERT_EQ(Bytes(), before);
        ASSERT_FALSE(fDoc->IsUndoable());

        Drag();
        Send(kApply);
        EXPECT_FALSE(fBlend->IsPreviewing());
        EXPECT_EQ(Bytes(), once);
        ASSERT_TRUE(fDoc->IsUndoable());
        fDoc->Undo();
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(fDoc->IsUndoable());
    }
}

// An undo during the preview reads the rig back, bones and channels anew: the
// moves after it start the preview afresh instead of writing into the channels
// that went, and Reset still returns to the state the preview began from.
TEST_F(PoseBlendPreviewTest, MovesAfterAnUndoDuringThePreviewStartItAfresh)
{
    fDoc->PrepUndo("turn", fRig, false);
    fRig->Skeleton()->Bone(0)->fAnimAngle.SetValue(7, 1.25f);
    const std::string turned = Bytes();
    Drag();
    fDoc->Undo();
    EXPECT_NE(Bytes(), turned);
    Drag();
    Send(kReset);
    EXPECT_EQ(Bytes(), turned);
}
