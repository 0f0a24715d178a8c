// Every editing gesture of the timeline is one undo step, and undoing it
// gives the saved document back.
#include "pf_keys.h"
#include "timelinetest.h"
#include "zavocommands.h"

#include <functional>

namespace {

// The row id that RowIndex() turns into fRow; every key gesture in the first test is aimed at that
// row.
constexpr int kBlur = 10013;

}  // namespace

// The fixture gives the gestures three blur keys to work on: 10 and 20 start out selected, and 30
// alone has a cycle. The row index is looked up last, once the panel exists.
class TimelineUndoTest : public TimelineTest {
protected:
    void SetUp() override
    {
        TimelineTest::SetUp();
        // A key's value equals its frame (10.0 at frame 10, and so on), so keys that swap places
        // or lose their value show up in the saved text.
        for (int f : {10, 20, 30})
            fLayer->fBlur.SetValue(f, static_cast<float>(f));
        fLayer->fBlur.SetKeyInterp(30, INTERP_CYCLE, 5.0f, -1.0f);
        fLayer->fBlur.SetKeySelected(10, true);
        fLayer->fBlur.SetKeySelected(20, true);
        MakePanel();
        fRow = RowIndex(kBlur);
    }
    // Vertical middle of the ruler, which lies below the toolbar: a toolbar of 20 and a ruler of
    // 10 give 25.
    int RulerY() const { return fPanel->fToolbarHeight + fPanel->fRulerHeight / 2; }
    int fRow = -1;
};

TEST_F(TimelineUndoTest, EachGestureIsOneStepThatUndoesToTheSavedDocument)
{
    // Selections are no undo steps: each gesture starts from its own.
    const struct {
        const char* name;
        std::vector<int> selected;
        std::function<void()> gesture;
    } cases[] = {
        {"key drag", {10, 20},
         [&] {
             // Two moves lie between press and release, so a gesture that recorded a step per move
             // would raise the undo count by more than one.
             Press(KeyPoint(fRow, 10));
             Move(KeyPoint(fRow, 13));
             Move(KeyPoint(fRow, 15));
             Release(KeyPoint(fRow, 15));
         }},
        {"hold drag", {10},
         [&] {
             // Option with one key selected is the hold drag; the scale case below uses the same
             // modifier with two keys selected.
             Press(KeyPoint(fRow, 10), 1, PF_Modifier::Option);
             Move(KeyPoint(fRow, 13), PF_Modifier::Option);
             Move(KeyPoint(fRow, 15), PF_Modifier::Option);
             Release(KeyPoint(fRow, 15), 1, PF_Modifier::Option);
         }},
        {"cycle drag", {30},
         [&] {
             Press(KeyPoint(fRow, 30), 1, PF_Modifier::Command);
             Move(KeyPoint(fRow, 28), PF_Modifier::Command);
             Release(KeyPoint(fRow, 28), 1, PF_Modifier::Command);
         }},
        {"layer timing drag", {},
         [&] {
             Press(PF_Point(FrameX(10), RulerY()), 2);
             Move(PF_Point(FrameX(14), RulerY()));
             Release(PF_Point(FrameX(14), RulerY()), 2);
         }},
        {"block drag", {},
         [&] {
             // Mode 3 is needed for this gesture only. It is set to 1 afterwards because the cases
             // that follow aim at key rows again.
             fPanel->fMode = 3;
             const int y = fPanel->KeyframeRect().top + fPanel->fRowHeight + 5;
             Press(PF_Point(FrameX(10), y));
             Move(PF_Point(FrameX(12), y));
             Move(PF_Point(FrameX(15), y));
             Release(PF_Point(FrameX(15), y));
             fPanel->fMode = 1;
         }},
        {"scale", {10, 20},
         [&] {
             Press(KeyPoint(fRow, 20), 1, PF_Modifier::Option);
             Move(KeyPoint(fRow, 25), PF_Modifier::Option);
             Move(KeyPoint(fRow, 30), PF_Modifier::Option);
             Release(KeyPoint(fRow, 30), 1, PF_Modifier::Option);
         }},
        {"paste", {10, 20},
         [&] {
             fPanel->CopyKeys();
             // The move to frame 40, past the last key at 30, is part of the gesture, yet the
             // whole must still count as one step.
             fDoc->SetCurFrame(40, false, kMuteHonoured);
             fPanel->HandleCommand(MainCommand::kEditPaste);
         }},
        {"clear", {10, 20}, [&] { fPanel->HandleCommand(MainCommand::kEditClear); }},
        {"add keyframe", {},
         [&] {
             // Frame 25 lies between the keys at 20 and 30 and holds none, so the command has a
             // key to add.
             Press(KeyPoint(fRow, 25), 2);
             Release(KeyPoint(fRow, 25), 2);
             fPanel->HandleCommand(TimelineCommand::kAddKeyframe);
         }},
    };
    // The cases share one document, so each relies on the undo of the one before it having
    // restored the keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc->SetCurFrame(0, false, kMuteHonoured);
        fPanel->UpdatePalette(false);
        fPanel->DeselectAllKeys();
        for (int f : c.selected)
            fPanel->SelectKey(fRow, f, true, true);
        const std::string before = SavedJSON();
        const int steps = fDoc->fUndoCount;
        c.gesture();
        EXPECT_EQ(fDoc->fUndoCount, steps + 1);
        // Without this check a gesture that did nothing would pass the comparison after the undo.
        EXPECT_NE(SavedJSON(), before);
        fDoc->Undo();
        // Frame 0 is set before both snapshots, so a gesture that moves the current frame, as
        // paste does, causes no difference by that alone.
        fDoc->SetCurFrame(0, false, kMuteHonoured);
        fPanel->UpdatePalette(false);
        EXPECT_EQ(SavedJSON(), before);
    }
}

// A step names no more than a limited number of layers: a drag of keys in more
// layers than that is undone whole, the last layers' keys with the first.
TEST_F(TimelineUndoTest, ADragOfKeysInMoreLayersThanAStepNamesIsUndoneWhole)
{
    const int savedLimit = ZavoGlobals::MaxTimelineLayers;
    // Four layers more than one step can name, so the last ones can't be covered by the names
    // alone.
    const int count = UndoState::kMaxLayers + 4;
    ZavoGlobals::MaxTimelineLayers = count;
    std::vector<MeshLayer*> layers{fLayer};
    fLayer->SetShownOnTimeline(true);
    while (static_cast<int>(layers.size()) < count) {
        layers.push_back(AddVectorLayer("more"));
        layers.back()->SetShownOnTimeline(true);
        layers.back()->fBlur.SetValue(10, 1.0f);
        layers.back()->fBlur.SetKeySelected(10, true);
    }
    fPanel->UpdatePalette(false);
    const std::string before = SavedJSON();
    // No mouse press starts this drag, so the flag is set by hand before the keys move.
    fPanel->fUndoPending = true;
    fPanel->MoveKeys(10, 14, 0.0f, 0);
    fPanel->MakeKeyframesConsistent();
    // The second and the last layer must really have moved; otherwise the undo would have nothing
    // to prove.
    ASSERT_TRUE(layers.back()->fBlur.HasKey(14));
    ASSERT_TRUE(layers[1]->fBlur.HasKey(14));
    fDoc->Undo();
    EXPECT_TRUE(SavedJSON() == before) << "a text diff of this many layers is too large to show";
    ZavoGlobals::MaxTimelineLayers = savedLimit;
}
