// The keyframe panel: what it shows of the timeline's selected keys and what
// its commands write back to them.
#include "animval.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "keyframedlog.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dockingwnd.h"
#include "pf_dynamictext.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_numbertext.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_shownpixels.h"
#include "pf_textcontrol.h"
#include "timelinetest.h"
#include "zavocommands.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Goes by key index, so no frames need be known. Tests that loop over cases on the same layer call
// this first, or keys selected in one case would still be selected in the next.
void DeselectAll(AnimChannel& channel)
{
    for (int i = 0; i < channel.CountKeys(); ++i)
        channel.SetKeySelectedByID(i, false);
}

}  // namespace

// The fixture owns the panel under test in fKeyframes. Some tests also lend the pointer to the
// timeline through fPanel->fKeyframePanel, and others create a panel that only the timeline holds,
// so ownership has to be settled before teardown.
class KeyframeDlogTest : public TimelineTest {
protected:
    void TearDown() override
    {
        // The timeline takes its keyframe panel along when it goes, so a pointer still lent to it
        // would be deleted a second time after the reset below.
        if (fPanel)
            fPanel->fKeyframePanel = nullptr;
        // The panel was built with pointers to the timeline and the document, so it goes before
        // the base class tears those down.
        fKeyframes.reset();
        TimelineTest::TearDown();
    }
    // Blur keys at the frames, those in `selected` selected, each with the
    // mode and values given, and the keyframe panel showing them.
    KeyframeDlog* Show(const std::vector<int>& frames, const std::vector<int>& selected, int mode = INTERP_SMOOTH,
                       float val1 = -1, float val2 = -1)
    {
        // Works on the layer's existing blur channel. Keys from an earlier call at other frames
        // are not cleared here, which matters to tests that call this in a loop.
        KeyBlur(frames, selected);
        for (int f : frames)
            fLayer->fBlur.SetKeyInterp(f, mode, val1, val2);
        // The timeline is brought up to date with the keys and their selection before the panel is
        // built on it. Tests that change the selection directly afterwards make the same call.
        fPanel->UpdatePalette(false);
        // The new panel is built before the assignment deletes the old one. Any control pointer
        // taken from Parts() before this call dangles afterwards.
        fKeyframes = std::make_unique<KeyframeDlog>(fPanel, fDoc.get());
        return fKeyframes.get();
    }
    // Delivers the command straight to the panel, with no queue, so its effect can be checked on
    // the next line. Commands that take a value read it from the controls, which must be set
    // beforehand.
    void Send(int what)
    {
        PF_Message message(what);
        fKeyframes->HandleMessage(&message);
    }
    // Types into a field and commits it as Return would.
    void Type(PF_TextControl* field, const char* text)
    {
        field->SetValue(text, false, false);
        fKeyframes->CommitTextEdit(field);
    }
    // Returns a copy of the key's settings. A test that changes the copy has to write it back with
    // SetKeyInterp.
    InterpSetting Blur(int frame)
    {
        InterpSetting s;
        fLayer->fBlur.GetKeyInterp(frame, s);
        return s;
    }
    // The reference belongs to the current panel, so fetch it again after each Show.
    const KeyframeDlog::Controls& Parts() const { return fKeyframes->Parts(); }

    std::unique_ptr<KeyframeDlog> fKeyframes;
};

TEST_F(KeyframeDlogTest, TheFrameTextShowsTheFirstSelectedKeyAndWhetherThereAreMore)
{
    // The second case names 20 before 12 and still expects "12+": the first key is the earliest by
    // frame, not the first one selected.
    const struct {
        std::vector<int> selected;
        const char* shown;
        bool enabled;
    } cases[] = {
        {{12}, "12", true},
        {{20, 12}, "12+", true},
        {{}, "-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Without this the last case would inherit the keys selected by the two before it and
        // never show the dash.
        DeselectAll(fLayer->fBlur);
        Show({12, 20}, c.selected);
        EXPECT_STREQ(Parts().frameText->Value().Buffer(), c.shown);
        EXPECT_EQ(Parts().interpPopup->IsEnabled(), c.enabled);
        EXPECT_EQ(Parts().hold->IsEnabled(), c.enabled);
    }
}

TEST_F(KeyframeDlogTest, MixedModesCheckTheDashAndShowTheEmptyArea)
{
    Show({10, 20}, {10, 20});
    // Show gave both keys the smooth mode; making one linear leaves the selection without a common
    // mode, which the panel reports as -1. The change goes straight to the channel, so the display
    // is updated by hand.
    fLayer->fBlur.SetKeyInterp(20, INTERP_LINEAR, -1, -1);
    fKeyframes->UpdateDisplay();
    EXPECT_EQ(fKeyframes->DisplayedMode(), -1);
    EXPECT_TRUE(Parts().interpMenu->IsChecked(KeyframeDlog::kMixedItem));
    EXPECT_EQ(fKeyframes->ShownArea(), 0);
}

TEST_F(KeyframeDlogTest, EachModeShowsItsOwnParameterArea)
{
    // Step has no parameters and shares area 0 with a mixed selection. The menu checks in the loop
    // tell the two apart: step checks its own item and leaves the dash unchecked.
    const struct {
        int mode;
        int area;
        int item;
    } cases[] = {{INTERP_NOISY, 1, KeyframeCommand::kModeNoisy},
                 {INTERP_CYCLE, 2, KeyframeCommand::kModeCycle},
                 {INTERP_BOUNCE, 3, KeyframeCommand::kModeBounce},
                 {INTERP_ELASTIC, 4, KeyframeCommand::kModeElastic},
                 {INTERP_STEP, 0, KeyframeCommand::kModeStep}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same two values serve every mode, since only the area and the menu item are looked
        // at here.
        Show({10}, {10}, c.mode, 3, 0.5f);
        EXPECT_EQ(fKeyframes->ShownArea(), c.area);
        EXPECT_TRUE(Parts().interpMenu->IsChecked(c.item));
        EXPECT_FALSE(Parts().interpMenu->IsChecked(KeyframeDlog::kMixedItem));
    }
}

TEST_F(KeyframeDlogTest, AnAdditiveAbsoluteCycleShowsTheFrameAndTheDistanceBack)
{
    // A cycle uses one of its two values and leaves the other as a mark: -1 for a plain cycle,
    // -1000000 for an additive one. Here val2 holds the absolute frame 25, and the key at 40 lies
    // 40 - 25 = 15 frames after it.
    Show({10, 40}, {40}, INTERP_CYCLE, -1000000, 25);
    EXPECT_TRUE(Parts().cycleAbsolute->Value());
    EXPECT_FALSE(Parts().cycleRelative->Value());
    EXPECT_STREQ(Parts().cycleAbsoluteField->Value(), "25");
    EXPECT_TRUE(Parts().additive->Value());
    EXPECT_STREQ(Parts().cycleRelativeField->Value(), "15");
}

// An absolute cycle typed for a shifted layer's key and a document marker
// together: the layer's key cycles to the frame in its own time, the
// marker, which has no offset, to the frame as typed.
TEST_F(KeyframeDlogTest, AnAbsoluteCycleFrameMovesIntoTheLayersTimeButNotTheMarkers)
{
    fLayer->SetTimingOffset(5);
    fDoc->fTimelineMarkers.SetValue(30, "m");
    fDoc->fTimelineMarkers.SetKeyInterp(30, INTERP_CYCLE, 3, -1);
    // The marker is selected along with the layer's key, so one typed frame is written to both.
    // Both start as cycles back by 3 frames, which gives the radios a common state to show.
    fDoc->fTimelineMarkers.SetKeySelected(30, true);
    Show({15, 45}, {45}, INTERP_CYCLE, 3, -1);  // shown at frames 10 and 40
    ASSERT_TRUE(Parts().cycleRelative->Value());
    Type(Parts().cycleAbsoluteField, "12");
    // The layer's keys are stored 5 frames later than they are shown, so the typed 12 is stored as
    // 12 + 5 = 17. Showing it takes the 5 off again, and the field reads 12.
    EXPECT_FLOAT_EQ(Blur(45).val2, 17);
    InterpSetting marker;
    fDoc->fTimelineMarkers.GetKeyInterp(30, marker);
    EXPECT_EQ(marker.interpMode, INTERP_CYCLE);
    EXPECT_FLOAT_EQ(marker.val2, 12);
    EXPECT_TRUE(Parts().cycleAbsolute->Value());
    EXPECT_STREQ(Parts().cycleAbsoluteField->Value(), "12");
}

// A cycle back by a number of frames holds no frame to move by the layer's
// offset: its additive mark shows as such on layers shifted either way.
TEST_F(KeyframeDlogTest, AnAdditiveRelativeCycleShowsAsAdditiveWhateverTheLayersOffset)
{
    // Offsets this large expose a mark treated as a frame: -1000000 moved by 250000 either way
    // would become -750000 or -1250000 and no longer match the additive mark.
    for (int offset : {0, 250000, -250000}) {
        SCOPED_TRACE(offset);
        // Each offset puts its keys at different frames, so those of the previous round are
        // removed; left in place, they would still be selected.
        fLayer->fBlur.Clear(0);
        fLayer->SetTimingOffset(offset);
        // With offset 250000 the keys are stored at 250010 and 250040 and shown at 10 and 40. With
        // -250000 they are stored at 10 and 40 and shown 250000 frames later, so no key gets a
        // negative frame.
        const int shown = std::max(offset, 0);  // keys at document frames 10 and 40 or later
        Show({shown + 10, shown + 40}, {shown + 40}, INTERP_CYCLE, 12, -1000000);
        EXPECT_TRUE(Parts().cycleRelative->Value());
        EXPECT_FALSE(Parts().cycleAbsolute->Value());
        EXPECT_STREQ(Parts().cycleRelativeField->Value(), "12");
        EXPECT_TRUE(Parts().additive->Value());
    }
}

// Keys whose parameters are not numbers (a script's, a damaged file's) show
// the mode's defaults, not "nan".
TEST_F(KeyframeDlogTest, ParametersThatAreNotNumbersShowTheModesDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is not equal even to itself, so two keys holding it never compare as alike, and a mean
    // that includes it is NaN too. The panel has to sort such values out before it combines the
    // keys.
    Show({10, 20}, {10, 20}, INTERP_BOUNCE, nan, nan);
    ASSERT_EQ(fKeyframes->DisplayedMode(), INTERP_BOUNCE);
    // The text is read back as a number, so the check does not depend on how many decimals the
    // field shows.
    EXPECT_EQ(PF_NumberText::ReadTypedDouble(Parts().bounceCount->Value()), 3.0);
    EXPECT_EQ(PF_NumberText::ReadTypedDouble(Parts().bounceScale->Value()), 0.5);
}

TEST_F(KeyframeDlogTest, BackwardsElasticKeysShowTheirCountWithTheBoxOn)
{
    // Backwards is stored in the count itself by adding 10000, so 10004 means 4 with the box on.
    Show({10}, {10}, INTERP_ELASTIC, 10004, 0.5f);
    EXPECT_EQ(Parts().elasticCount->IntValue(), 4);
    EXPECT_TRUE(Parts().backwards->Value());
}

TEST_F(KeyframeDlogTest, TheHoldShownIsTheRoundedMeanOfTheHoldsAboveZero)
{
    // The key at 0 exists but is not selected, so it has no part in the mean.
    Show({0, 10, 20, 30}, {10, 20, 30});
    // Only 4 and 5 count: their mean of 4.5 rounds up to 5. Including the zero would give 9 / 3 =
    // 3.
    const int holds[] = {0, 4, 5};
    for (int i = 0; i < 3; ++i) {
        InterpSetting s = Blur(10 * (i + 1));
        s.hold = holds[i];
        fLayer->fBlur.SetKeyInterp(10 * (i + 1), s);
    }
    fKeyframes->UpdateDisplay();
    EXPECT_STREQ(Parts().hold->Value(), "5");
}

TEST_F(KeyframeDlogTest, TheIntervalMenuChecksItsItemOrCustom)
{
    // Item numbers match the interval only for those with an item of their own. 12 has none and
    // checks the custom item, base + 7, while a stored 0 is shown and checked as 1.
    const struct {
        int interval;
        const char* shown;
        int item;
    } cases[] = {{3, "3", KeyframeDlog::kIntervalBase + 3},
                 {12, "12", KeyframeDlog::kIntervalBase + 7},
                 {0, "1", KeyframeDlog::kIntervalBase + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        Show({10}, {10});
        InterpSetting s = Blur(10);
        s.interval = c.interval;
        fLayer->fBlur.SetKeyInterp(10, s);
        fKeyframes->UpdateDisplay();
        EXPECT_STREQ(Parts().interval->Value(), c.shown);
        EXPECT_TRUE(Parts().intervalMenu->IsChecked(c.item));
    }
}

TEST_F(KeyframeDlogTest, WithoutADocumentEveryControlIsDisabledAndTheFrameTextStays)
{
    Show({12}, {12});
    // The notice carries no document, and the panel lets go of the one it had. The frame text is
    // left alone while the controls are disabled.
    PF_Message gone(AppNotice::kDocumentChanged);
    fKeyframes->HandleMessage(&gone);
    EXPECT_EQ(fKeyframes->Document(), nullptr);
    EXPECT_EQ(fKeyframes->ShownArea(), 0);
    EXPECT_FALSE(Parts().interpPopup->IsEnabled());
    EXPECT_FALSE(Parts().next->IsEnabled());
    EXPECT_STREQ(Parts().frameText->Value().Buffer(), "12");
}

TEST_F(KeyframeDlogTest, ChoosingNoisyWritesItsDefaultsAndShowsTheScaleAsAReciprocal)
{
    Show({10}, {10});
    Send(KeyframeCommand::kModeNoisy);
    const InterpSetting s = Blur(10);
    EXPECT_EQ(s.interpMode, INTERP_NOISY);
    EXPECT_FLOAT_EQ(s.val1, 0.1f);
    EXPECT_FLOAT_EQ(s.val2, 2.0f);
    // The amplitude is shown as stored, but the scale field shows 1 / val2, so the stored 2 reads
    // 0.5.
    EXPECT_FLOAT_EQ(Parts().noisyAmplitude->FloatValue(), 0.1f);
    EXPECT_FLOAT_EQ(Parts().noisyScale->FloatValue(), 0.5f);
}

TEST_F(KeyframeDlogTest, ChoosingTheShownModeRecordsNoUndoStep)
{
    Show({10}, {10}, INTERP_LINEAR);
    // Show writes to the channel directly and records no undo step, so a step found later must
    // come from the panel's commands.
    ASSERT_FALSE(fDoc->IsUndoable());
    Send(KeyframeCommand::kModeLinear);
    EXPECT_FALSE(fDoc->IsUndoable());
    // The first mode is smooth, which differs from the linear one shown, so this command does
    // write and record.
    Send(KeyframeCommand::kFirstMode);
    EXPECT_TRUE(fDoc->IsUndoable());
    EXPECT_EQ(Blur(10).interpMode, INTERP_SMOOTH);
}

TEST_F(KeyframeDlogTest, TypedValuesAreClampedBeforeTheyReachTheKeys)
{
    struct Case {
        int mode;
        float val1, val2;
        const char* what;
        const char* typed;
        bool backwards;
        float stored1, stored2;
    };
    // The noisy scale is stored as its reciprocal: 4 becomes 0.25, and 0, which has none, ends as
    // 10000. The elastic count is limited to 1000 before the backwards mark is added, so 5000 is
    // stored as 10000 + 1000 = 11000. An elastic scale of 0 is raised to 0.001.
    const Case cases[] = {
        {INTERP_NOISY, 0.1f, 2, "noisy scale", "0", false, 0.1f, 10000},
        {INTERP_NOISY, 0.1f, 2, "noisy scale", "4", false, 0.1f, 0.25f},
        {INTERP_ELASTIC, 4, 0.5f, "elastic count", "5000", true, 11000, 0.5f},
        {INTERP_ELASTIC, 4, 0.5f, "elastic count", "7", false, 7, 0.5f},
        {INTERP_ELASTIC, 4, 0.5f, "elastic scale", "0", false, 4, 0.001f},
        {INTERP_BOUNCE, 3, 0.5f, "bounce count", "6", false, 6, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.typed);
        Show({10}, {10}, c.mode, c.val1, c.val2);
        // The box is set without sending its command: committing the count reads the box as it
        // stands at that moment.
        Parts().backwards->SetValue(c.backwards, false, false);
        // Looked up after Show, because each case has a new panel with controls of its own.
        PF_TextControl* field = std::string(c.what) == "noisy scale"      ? Parts().noisyScale
                                : std::string(c.what) == "elastic count" ? Parts().elasticCount
                                : std::string(c.what) == "elastic scale" ? Parts().elasticScale
                                                                          : Parts().bounceCount;
        Type(field, c.typed);
        EXPECT_FLOAT_EQ(Blur(10).val1, c.stored1);
        EXPECT_FLOAT_EQ(Blur(10).val2, c.stored2);
    }
}

TEST_F(KeyframeDlogTest, TheIntervalFieldKeepsToOneToAThousand)
{
    // Text that is not a number ends at the lower limit, just as 0 does.
    const struct {
        const char* typed;
        const char* shown;
        int stored;
    } cases[] = {{"0", "1", 1}, {"2000", "1000", 1000}, {"x", "1", 1}, {"4", "4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Show({10}, {10});
        Parts().interval->SetValue(c.typed, false, false);
        Send(KeyframeCommand::kInterval);
        EXPECT_EQ(Blur(10).interval, c.stored);
        EXPECT_STREQ(Parts().interval->Value(), c.shown);
    }
}

TEST_F(KeyframeDlogTest, AHoldStopsAtTheNextKeyAndNeverGoesBelowZero)
{
    // The next key is 10 frames on, so a typed 15 is cut to 10. A negative hold becomes 0, and 4
    // fits and is kept.
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"15", 10}, {"-3", 0}, {"4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Show({10, 20}, {10});
        Type(Parts().hold, c.typed);
        EXPECT_EQ(Blur(10).hold, c.stored);
        EXPECT_TRUE(fDoc->IsUndoable());
    }
}

TEST_F(KeyframeDlogTest, ARelativeCycleFillsTheAbsoluteFieldFromTheFirstKey)
{
    Show({0, 30}, {30}, INTERP_CYCLE, 5, -1);
    Parts().cycleRelativeField->SetValue("12", false, false);
    Send(KeyframeCommand::kCycleRelativeFrames);
    // The key is at 30, so a cycle back by 12 frames starts from 30 - 12 = 18.
    EXPECT_STREQ(Parts().cycleAbsoluteField->Value(), "18");
    const InterpSetting s = Blur(30);
    EXPECT_EQ(s.interpMode, INTERP_CYCLE);
    EXPECT_FLOAT_EQ(s.val1, 12);
    // An absolute frame below 1 means that none is set, so the test asks for that rather than for
    // one particular mark.
    EXPECT_LT(s.val2, 1);
}

// Keys changed elsewhere (the timeline, a script) show their new mode,
// interval and label in the menus as soon as the panel shows them.
TEST_F(KeyframeDlogTest, MenusShowTheKeysNewChoiceAtOnce)
{
    KeyBlur({10}, {10});
    fPanel->UpdatePalette(false);
    // Created with new and handed to the timeline rather than kept in fKeyframes; the Close at the
    // end of the test disposes of it.
    auto* keyframes = new KeyframeDlog(fPanel, fDoc.get());
    fPanel->fKeyframePanel = keyframes;
    keyframes->Float();  // in a window of its own, as the panel opens
    keyframes->FloatingWindow()->SetContentSize(400, 400);  // every row in sight
    // Lets the new window draw itself before the pixels of its menus are read.
    ProcessEvents();
    const KeyframeDlog::Controls& parts = keyframes->Parts();
    const struct {
        const char* what;
        std::function<void(InterpSetting&)> change;
        PF_PopupMenu* popup;
    } cases[] = {
        {"mode", [](InterpSetting& s) { s.interpMode = INTERP_LINEAR; }, parts.interpPopup},
        {"interval", [](InterpSetting& s) { s.interval = 3; }, parts.intervalPopup},
        {"label", [](InterpSetting& s) { s.tags = (s.tags & ~15) | 3; }, parts.labelPopup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterpSetting s = Blur(10);
        c.change(s);
        fLayer->fBlur.SetKeyInterp(10, s);
        keyframes->UpdateDisplay();
        // Taken before the redraw is forced. If UpdateDisplay had already redrawn the menu,
        // drawing it once more changes nothing and the two pictures match.
        const std::vector<uint8_t> shown = ShownPixels(*c.popup);
        // Two empty pictures would compare as equal and let the test pass without looking at
        // anything.
        ASSERT_FALSE(shown.empty());
        c.popup->RedrawWidget();
        EXPECT_TRUE(shown == ShownPixels(*c.popup)) << "the menu still showed the choice before";
    }
    keyframes->Close();
}

TEST_F(KeyframeDlogTest, TheLabelAndIntervalMenusWriteTheirNumbers)
{
    Show({10}, {10});
    Send(KeyframeDlog::kLabelBase + 3);  // the third colour
    EXPECT_EQ(Blur(10).tags & 15, 3);
    EXPECT_TRUE(Parts().labelMenu->IsChecked(KeyframeDlog::kLabelBase + 3));
    // The base item itself stands for no label and writes 0.
    Send(KeyframeDlog::kLabelBase);
    EXPECT_EQ(Blur(10).tags & 15, 0);
    Send(KeyframeDlog::kIntervalBase + 5);
    EXPECT_EQ(Blur(10).interval, 5);
    // The custom item has no interval of its own to write, so the keys keep the 5 from the item
    // before.
    PF_Message custom(KeyframeDlog::kIntervalBase + 7);
    fKeyframes->HandleMessage(&custom);
    EXPECT_EQ(Blur(10).interval, 5);
}

TEST_F(KeyframeDlogTest, StepButtonsMoveEachRowsSelectionToItsNeighbourKey)
{
    fLayer->fBlur.SetValue(10, 1.0f);
    fLayer->fBlur.SetValue(20, 2.0f);
    fLayer->fBlur.SetValue(30, 3.0f);
    Show({10, 20, 30}, {20});
    Send(KeyframeCommand::kNextKeyframe);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{30}));
    Send(KeyframeCommand::kPreviousKeyframe);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{20}));
    DeselectAll(fLayer->fBlur);
    // The channel has a key at frame 0 besides the three set above. Stepping back from it finds no
    // neighbour, and the selection stays rather than being lost.
    fLayer->fBlur.SetKeySelected(0, true);
    // The selection was changed directly on the channel, so the timeline is brought up to date
    // before the panel steps from it.
    fPanel->UpdatePalette(false);
    Send(KeyframeCommand::kPreviousKeyframe);  // the first key has none before it
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{0}));
}

// Keys a script or a damaged file put near the int's limit are stepped to and
// cap holds as any other, with no sum wrapping round.
TEST_F(KeyframeDlogTest, KeysNearTheLastFrameAreSteppedToAndCapHolds)
{
    constexpr int kLast = std::numeric_limits<int>::max();
    // The gaps are 5 frames and less than the largest int, so they can be compared as differences,
    // while adding to the later frames could overflow.
    Show({10, kLast - 5, kLast}, {10});
    Send(KeyframeCommand::kNextKeyframe);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{kLast - 5}));
    Send(KeyframeCommand::kNextKeyframe);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{kLast}));
    Send(KeyframeCommand::kPreviousKeyframe);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{kLast - 5}));
    fPanel->UpdatePalette(false);
    Type(Parts().hold, "15");
    // Frame plus hold would be kLast + 10, beyond an int. The distance to the next key, kLast -
    // (kLast - 5) = 5, is the cap.
    EXPECT_EQ(Blur(kLast - 5).hold, 5);
}

// A script may take a layer out of the document before the timeline rebuilds
// its rows: what the panel shows or writes next never reaches that layer.
TEST_F(KeyframeDlogTest, ALayerTakenAwayUnderThePanelIsNeitherReadNorWritten)
{
    const struct {
        const char* what;
        int message;  // what the panel gets before the hold is typed, if anything
    } cases[] = {{"the window's commands refreshed", AppNotice::kCommandsRefreshed},
                 {"the key selection changed", AppNotice::kKeySelectionChanged},
                 {"nothing", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The test keeps the layer alive after its removal, so a stray write would show up in its
        // key instead of landing in freed memory.
        std::unique_ptr<ZavoLayer> gone(AddVectorLayer("Gone"));
        gone->fBlur.SetValue(10, 1.0f);
        gone->fBlur.SetValue(20, 2.0f);
        gone->fBlur.SetKeySelected(10, true);
        fDoc->SetSelLayer(gone.get(), false, true);
        // The timeline is built while the layer is selected, so its rows start out pointing at the
        // layer that is about to be removed.
        MakePanel();
        fKeyframes = std::make_unique<KeyframeDlog>(fPanel, fDoc.get());
        ASSERT_STREQ(Parts().frameText->Value().Buffer(), "10");
        fDoc->Root()->RemoveLayer(gone.get(), true);
        fDoc->SetSelLayer(fLayer, false, true);
        // In the last case the panel has heard nothing, so its text is not checked; the hold typed
        // below must still miss the layer.
        if (c.message) {
            Send(c.message);
            EXPECT_STREQ(Parts().frameText->Value().Buffer(), "-");
        }
        Parts().hold->SetValue("4", false, false);
        Send(KeyframeCommand::kHold);  // as Return in the field sends
        InterpSetting s;
        gone->fBlur.GetKeyInterp(10, s);
        EXPECT_EQ(s.hold, 0);
        // By now the timeline must have dropped the layer's rows as well, or a later command could
        // reach it through them.
        for (int r = 0; r < fPanel->RowCount(); ++r)
            EXPECT_NE(fPanel->Row(r)->fOwner, gone.get());
        // The panel goes before the layer is deleted at the end of this round and before MakePanel
        // is called again in the next.
        fKeyframes.reset();
    }
}

TEST_F(KeyframeDlogTest, TheKeyframePanelGoesWithItsTimeline)
{
    KeyBlur({10}, {10});
    auto* keyframes = new KeyframeDlog(fPanel, fDoc.get());
    fPanel->fKeyframePanel = keyframes;
    EXPECT_TRUE(fPanel->IsKeyframePanelOpen());
    // Closing also clears the timeline's record of the panel, so it no longer counts as open.
    keyframes->Close();
    EXPECT_FALSE(fPanel->IsKeyframePanelOpen());

    fPanel->fKeyframePanel = new KeyframeDlog(fPanel, fDoc.get());
    DropPanel();  // the timeline goes and takes its keyframe panel along
    PF_Message refresh(AppNotice::kCommandsRefreshed);
    // Nothing is expected but survival: a deleted panel still registered for this notice would be
    // called here.
    PF_NotificationCenter::DefaultCenter()->PostNotification(refresh);
}

TEST_F(KeyframeDlogTest, ATimelineRefreshShowsTheKeysAsTheyAreNow)
{
    for (int what : {AppMessage::kRefreshPanels, AppMessage::kRefreshKeys, ZavoMessageId::kPreviewCancelled}) {
        SCOPED_TRACE(what);
        // Puts the key back to smooth, so that each message has a change to linear to pick up.
        Show({10}, {10});
        // The timeline passes a refresh on to its keyframe panel, so it has to know this one.
        fPanel->fKeyframePanel = fKeyframes.get();
        fLayer->fBlur.SetKeyInterp(10, INTERP_LINEAR, -1, -1);
        PF_Message refresh(what);
        fPanel->HandleMessage(&refresh);
        EXPECT_EQ(fKeyframes->DisplayedMode(), INTERP_LINEAR);
        // The pointer was only lent. The next Show deletes this panel, and the timeline must not
        // be left holding it.
        fPanel->fKeyframePanel = nullptr;
    }
}

// Opened beside a floating timeline, the panel stays when the timeline docks
// and its window goes: what the panel leaves, "Custom..." say, still reaches
// the document window.
TEST_F(KeyframeDlogTest, APanelOpenedBesideAFloatingTimelineOutlivesTheTimelinesWindow)
{
    class LoggingWnd : public PF_Wnd {
    public:
        // Records the codes and passes nothing on, so the test can see what finally arrived at the
        // document window.
        void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
        std::vector<int> fCodes;
    };
    LoggingWnd document;
    MakePanel(640, 320, 1, &document);
    fPanel->Float();
    ASSERT_NE(fPanel->FloatingWindow(), nullptr);
    // The panel is created while the timeline floats, which is when it could tie itself to the
    // floating window instead of the document's.
    Show({10, 20}, {10});
    fPanel->Dock(nullptr, FOLLOW_LEFT | FOLLOW_TOP);  // leaving its floating window, which goes
    // Lets the emptied floating window go before the command is sent; anything still aimed at it
    // would not arrive.
    ProcessEvents();
    Send(KeyframeDlog::kIntervalBase + 7);
    ASSERT_FALSE(document.fCodes.empty());
    EXPECT_EQ(document.fCodes.back(), KeyframeDlog::kIntervalBase + 7);
}

// A value typed while keys were selected may be committed once none is: the
// document stays as it was, not even marked changed.
TEST_F(KeyframeDlogTest, CommandsWithoutASelectedKeyLeaveTheDocumentUnchanged)
{
    const struct {
        int what;
        // A member pointer names the field because the controls do not exist until Show has run.
        // It is null for commands that read no field.
        PF_TextControl* KeyframeDlog::Controls::*field;
    } cases[] = {
        {KeyframeCommand::kHold, &KeyframeDlog::Controls::hold},
        {KeyframeCommand::kInterval, &KeyframeDlog::Controls::interval},
        {KeyframeCommand::kStagger, nullptr},
        {KeyframeDlog::kLabelBase + 2, nullptr},
        {KeyframeDlog::kIntervalBase + 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Show({10, 20}, {});
        // The setup above changes keys, so the flag is cleared to see only what the command does.
        fDoc->fDirty = false;
        if (c.field)
            (Parts().*c.field)->SetValue("7", false, false);
        Send(c.what);
        EXPECT_FALSE(fDoc->fDirty);
        EXPECT_FALSE(fDoc->IsUndoable());
    }
}

// The radios pick which field the keys cycle by; the additive box keeps the
// other value at -1000000. The two fields go on adding up to the first key's frame.
TEST_F(KeyframeDlogTest, TheCycleRadiosAndTheAdditiveBoxRewriteTheSelectedKeys)
{
    Show({0, 30}, {30}, INTERP_CYCLE, 12, -1);
    ASSERT_TRUE(Parts().cycleRelative->Value());
    ASSERT_STREQ(Parts().cycleAbsoluteField->Value(), "18");
    // The box is set first and its command sent after, as a click would do; the command acts on
    // the state the box then has.
    Parts().additive->SetValue(true, false, false);
    Send(KeyframeCommand::kAdditiveCycle);
    EXPECT_FLOAT_EQ(Blur(30).val1, 12);
    EXPECT_FLOAT_EQ(Blur(30).val2, -1000000);
    EXPECT_TRUE(Parts().additive->Value());

    Parts().additive->SetValue(false, false, false);
    // Both radios are set by hand before the command. The absolute field already shows 18, which
    // becomes val2, and with the additive box off the unused val1 gets the plain mark -1.
    Parts().cycleAbsolute->SetValue(true, false, false);
    Parts().cycleRelative->SetValue(false, false, false);
    Send(KeyframeCommand::kCycleAbsolute);
    EXPECT_FLOAT_EQ(Blur(30).val1, -1);
    EXPECT_FLOAT_EQ(Blur(30).val2, 18);
    EXPECT_TRUE(Parts().cycleAbsolute->Value());
    EXPECT_FALSE(Parts().cycleRelative->Value());
    EXPECT_STREQ(Parts().cycleRelativeField->Value(), "12");
}

TEST_F(KeyframeDlogTest, TheBackwardsBoxRewritesTheElasticCount)
{
    Show({10}, {10}, INTERP_ELASTIC, 4, 0.5f);
    Parts().backwards->SetValue(true, false, false);
    Send(KeyframeCommand::kBackwards);
    EXPECT_FLOAT_EQ(Blur(10).val1, 10004);
    Parts().backwards->SetValue(false, false, false);
    Send(KeyframeCommand::kBackwards);
    EXPECT_FLOAT_EQ(Blur(10).val1, 4);
}

TEST_F(KeyframeDlogTest, KeysInPoseModeCheckNoItem)
{
    Show({10}, {10}, INTERP_POSE);
    // Every item is checked for, the dash included: a pose is a single mode, not a mixture, though
    // the menu has no item for it.
    for (int i = 0; i < Parts().interpMenu->CountItems(); ++i)
        EXPECT_FALSE(Parts().interpMenu->IsChecked(Parts().interpMenu->ItemAt(i)->fCommand)) << i;
}

// A value typed but not confirmed with Return reaches the keys before the
// next command of the panel acts.
TEST_F(KeyframeDlogTest, AValueTypedButNotConfirmedIsCommittedBeforeTheNextCommand)
{
    Show({10, 20}, {10});
    // The field is emptied first, so the key press leaves exactly 4 rather than adding a digit to
    // the hold shown.
    Parts().hold->SetValue("", false, false);
    Parts().hold->OnKeyDown('4', 0, '4');
    Send(KeyframeDlog::kLabelBase + 3);
    EXPECT_EQ(Blur(10).hold, 4);
    EXPECT_EQ(Blur(10).tags & 15, 3);

    Parts().interval->SetValue("", false, false);
    Parts().interval->OnKeyDown('3', 0, '3');
    // The pending interval is written before the mode changes, and the mode command must then keep
    // it rather than put back the settings from before the typing.
    Send(KeyframeCommand::kModeCycle);
    EXPECT_EQ(Blur(10).interval, 3);
    EXPECT_EQ(Blur(10).interpMode, INTERP_CYCLE);
}

// Each edit through the panel is one undo step of its own.
TEST_F(KeyframeDlogTest, EachEditIsUndoneOnItsOwn)
{
    Show({10, 20}, {10, 20}, INTERP_CYCLE, 5, -1);
    // The three edits touch different parts of the same keys, so each undo below can be seen to
    // take back one and leave the earlier ones.
    Type(Parts().hold, "4");
    Type(Parts().cycleRelativeField, "9");
    Send(KeyframeDlog::kLabelBase + 3);
    ASSERT_EQ(Blur(10).hold, 4);
    ASSERT_FLOAT_EQ(Blur(10).val1, 9);
    ASSERT_EQ(Blur(10).tags & 15, 3);
    fDoc->Undo();
    EXPECT_EQ(Blur(10).tags & 15, 0);
    EXPECT_FLOAT_EQ(Blur(10).val1, 9);
    fDoc->Undo();
    EXPECT_FLOAT_EQ(Blur(10).val1, 5);
    EXPECT_EQ(Blur(10).hold, 4);
    fDoc->Undo();
    EXPECT_EQ(Blur(10).hold, 0);
    // Undo changed the keys, so the panel is updated before its field is read.
    fKeyframes->UpdateDisplay();
    EXPECT_STREQ(Parts().hold->Value(), "0");
}

// A frame typed into a cycle field is corrected before it reaches the keys,
// and both fields then show what the key holds, adding up to its frame: an
// absolute frame below 1 would turn the key into a cycle back by -1 frames.
TEST_F(KeyframeDlogTest, ACycleFieldTypedOutOfRangeStoresWhatTheFieldsShow)
{
    // The key is at 30, so the two fields add up to 30 in each case. An absolute 0, -4 or "x"
    // becomes 1, leaving 29 for the distance; a relative -4 also becomes 1, leaving frame 29.
    const struct {
        float val1, val2;  // the key before: relative or absolute
        int command;
        const char* typed;
        float stored1, stored2;
        const char *relative, *absolute;
    } cases[] = {
        {12, -1, KeyframeCommand::kCycleAbsoluteFrame, "0", -1, 1, "29", "1"},
        {12, -1, KeyframeCommand::kCycleAbsoluteFrame, "-4", -1, 1, "29", "1"},
        {12, -1, KeyframeCommand::kCycleAbsoluteFrame, "x", -1, 1, "29", "1"},
        {12, -1, KeyframeCommand::kCycleAbsoluteFrame, "20", -1, 20, "10", "20"},
        {-1, 20, KeyframeCommand::kCycleRelativeFrames, "-4", 1, -1, "1", "29"},
        {-1, 20, KeyframeCommand::kCycleRelativeFrames, "7", 7, -1, "7", "23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.val1 << " " << c.typed);
        Show({0, 30}, {30}, INTERP_CYCLE, c.val1, c.val2);
        PF_TextControl* field = c.command == KeyframeCommand::kCycleAbsoluteFrame ? Parts().cycleAbsoluteField
                                                                                   : Parts().cycleRelativeField;
        field->SetValue(c.typed, false, false);
        Send(c.command);
        EXPECT_FLOAT_EQ(Blur(30).val1, c.stored1);
        EXPECT_FLOAT_EQ(Blur(30).val2, c.stored2);
        EXPECT_STREQ(Parts().cycleRelativeField->Value(), c.relative);
        EXPECT_STREQ(Parts().cycleAbsoluteField->Value(), c.absolute);
        // The field typed into decides the kind of cycle, whatever the key had before: each case
        // here starts from the other kind, and the radios follow.
        EXPECT_EQ(Parts().cycleAbsolute->Value(), c.command == KeyframeCommand::kCycleAbsoluteFrame);
    }
}
