// The timeline's commands: selection, navigation, zoom, the motion graph's
// view, key settings and their queries, the key clipboard, deleting and
// markers.
#include "animstring.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "markerdlog.h"
#include "pf_checkbox.h"
#include "pf_textcontrol.h"
#include "timelinetest.h"
#include "zavocommands.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

// RowIndex finds a row by one of these channel ids. The tests look rows up again after
// UpdatePalette instead of keeping an index from before, since a refresh may list the rows
// differently.
constexpr int kBlur = 10013;
constexpr int kZRotation = 10002;
constexpr int kDocumentMarkers = 10130;
constexpr int kCameraZoom = 10132;

}  // namespace

using TimelineCommandsTest = TimelineTest;

// The camera zoom key at 12 makes sure there is something the command could wrongly pick up. Blur
// is expected to have a selected key at 0 as well, though KeyBlur was asked for 10 and 20: the
// channel has a key at frame 0 from the start.
TEST_F(TimelineCommandsTest, SelectAllKeyframesLeavesTheCameraRowsAlone)
{
    fDoc->fCameraZoom.SetValue(12, 2.0f);
    KeyBlur({10, 20}, {});
    // Without a camera row the later check for an empty selection would pass for the wrong reason,
    // so the row's presence is asserted first.
    ASSERT_GE(RowIndex(kCameraZoom), 0);
    fPanel->HandleCommand(MainCommand::kAnimationSelectAllKeyframes);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{0, 10, 20}));
    EXPECT_TRUE(SelectedFrames(fDoc->fCameraZoom).empty());
    EXPECT_TRUE(ZavoGlobals::ActiveSelectionIsKeyframes);
}

// The three kinds of navigation search different sets: keys (0, 6, 10 and 20 on blur), selected
// keys (6) and markers (4). From frame 15 the previous key is 10, but the previous selected key is
// 6 and the previous marker 4, so a search in the wrong set lands on a visibly different frame.
TEST_F(TimelineCommandsTest, KeyNavigationFindsTheNearestKeyOfItsKind)
{
    fLayer->fTimelineMarkers.SetValue(4, "m");
    KeyBlur({6, 10, 20}, {6});
    const struct {
        int from;
        int what;
        int to;
    } cases[] = {
        {15, AppMessage::kPreviousKeyframe, 10},
        {15, AppMessage::kNextKeyframe, 20},
        {0, AppMessage::kPreviousKeyframe, 0},
        {25, AppMessage::kNextKeyframe, 25},             // nothing found: the frame stays
        {15, AppMessage::kPreviousSelectedKeyframe, 6},  // previous selected key
        {3, AppMessage::kNextSelectedKeyframe, 6},
        {15, AppMessage::kNextSelectedKeyframe, 15},  // next selected: none after 15
        {15, AppMessage::kPreviousMarker, 4},
        {0, AppMessage::kNextMarker, 4},  // markers only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.what);
        // One panel serves the whole table, so the current frame is set again before each command.
        // Otherwise a case would start where the one before it landed.
        fDoc->SetCurFrame(c.from, false, kMuteHonoured);
        fPanel->HandleCommand(c.what);
        EXPECT_EQ(fDoc->CurrentFrame(), c.to);
    }
}

// A layer shifted far back in time shows its markers' placeholder key late in
// the row; the key and marker navigation does not stop there, where no key
// or marker shows.
TEST_F(TimelineCommandsTest, KeyNavigationPassesTheMarkersPlaceholderKey)
{
    // A key shows at its own frame less the layer's offset. The marker stored at -1499996
    // therefore shows at -1499996 + 1500000 = 4, while the same shift carries the placeholder key
    // from its own frame forward into the row.
    fLayer->SetTimingOffset(-1500000);
    fLayer->fTimelineMarkers.SetValue(-1500000 + 4, "m");
    KeyBlur({}, {});
    for (int what : {AppMessage::kNextMarker, AppMessage::kNextKeyframe}) {
        SCOPED_TRACE(what);
        // Frame 50 lies past the real marker at 4, so a forward search has no marker left to find.
        // A jump from here would mean that the placeholder had been taken for one.
        fDoc->SetCurFrame(50, false, kMuteHonoured);
        fPanel->HandleCommand(what);
        EXPECT_EQ(fDoc->CurrentFrame(), 50);
    }
}

// Zooming doubles or halves the width of a frame and holds it between 1 and 16 pixels: 8 becomes
// 16 and 4 becomes 2, while 16 and 1 stay put. A width that is not a power of two is doubled as it
// stands, so 3 becomes 6 and is not rounded to a step.
TEST_F(TimelineCommandsTest, FrameZoomStepsThroughOneToSixteenPixels)
{
    MakePanel();
    const struct {
        int from;
        int what;
        int to;
    } cases[] = {{8, TimelineCommand::kZoomIn, 16},
                 {16, TimelineCommand::kZoomIn, 16},
                 {1, TimelineCommand::kZoomOut, 1},
                 {4, TimelineCommand::kZoomOut, 2},
                 {3, TimelineCommand::kZoomIn, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // The width is written straight into the panel, so a case can start from a value such as 3
        // that repeated halving or doubling between 1 and 16 would not reach.
        fPanel->fFrameWidth = c.from;
        fPanel->HandleCommand(c.what);
        EXPECT_EQ(fPanel->fFrameWidth, c.to);
    }
}

// Zooming in keeps a current frame that was in view at least two frames from
// the right edge; one that was out of view does not scroll the frames.
TEST_F(TimelineCommandsTest, FrameZoomKeepsTheCurrentFrameInViewOnlyWhenItWas)
{
    MakePanel();
    fPanel->fFrameWidth = 4;
    // The visible range depends on the scrollbars, so they are brought in line with the new frame
    // width before the range is read. The cases below are built from the last frame found here and
    // so hold for any panel width.
    fPanel->FixupScrollbars();
    int first = 0, last = 0;
    fPanel->VisibleFrameRange(&first, &last);
    ASSERT_EQ(first, 0);
    // The first case puts the current frame just inside the right edge and the second ten frames
    // beyond it. Going from 4 to 8 pixels a frame roughly halves the number of frames in view, so
    // without scrolling the first one would drop out of sight.
    const struct {
        int current;
        int scrolledTo;  // -1: kept at the right edge less two frames
    } cases[] = {{last - 1, -1}, {last + 10, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        fPanel->fFrameWidth = 4;
        // The first case leaves the panel scrolled. The scroll position goes back to 0 before the
        // second, whose expected first frame of 0 would otherwise say nothing about the zoom.
        fPanel->fHScroll->SetValue(0, false, false);
        fPanel->FixupScrollbars();
        fDoc->SetCurFrame(c.current, false, kMuteHonoured);
        fPanel->HandleCommand(TimelineCommand::kZoomIn);
        ASSERT_EQ(fPanel->fFrameWidth, 8);
        int newFirst = 0, newLast = 0;
        fPanel->VisibleFrameRange(&newFirst, &newLast);
        if (c.scrolledTo < 0) {
            EXPECT_GT(newFirst, 0);
            // The frame ends up exactly two before the new last one. Were the new last frame 60,
            // for example, the current frame would be 58.
            EXPECT_EQ(newLast - 2, c.current);
        } else {
            EXPECT_EQ(newFirst, c.scrolledTo);
        }
    }
}

// A zoom step is a factor of 1.5, held between 0.001 and 10000. Thus 3 goes in to 2 and 2 goes out
// to 3, while 0.0012 / 1.5 = 0.0008 is raised to 0.001 and 8000 * 1.5 = 12000 is lowered to 10000.
// The second half checks the automatic fit, first without a row and then on rows with different
// keys.
TEST_F(TimelineCommandsTest, TheMotionGraphZoomsWithinItsLimitsAndFitsItsRow)
{
    MakePanel();
    fPanel->fMode = 2;
    const struct {
        float from;
        int what;
        float to;
    } cases[] = {{0.0012f, TimelineCommand::kGraphZoomIn, 0.001f},
                 {3.0f, TimelineCommand::kGraphZoomIn, 2.0f},
                 {8000.0f, TimelineCommand::kGraphZoomOut, 10000.0f},
                 {2.0f, TimelineCommand::kGraphZoomOut, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        fPanel->fGraphScale = c.from;
        fPanel->HandleCommand(c.what);
        EXPECT_FLOAT_EQ(fPanel->fGraphScale, c.to);
    }
    // With no graph row there are no values to fit, and the view falls back to -3 to 3. The scale
    // is the height of the range, 6, and the centre is its middle with the sign turned, 0.
    fPanel->fGraphRow = -1;
    fPanel->HandleCommand(TimelineCommand::kAutoZoom);
    EXPECT_FLOAT_EQ(fPanel->fGraphCenter, 0.0f);
    EXPECT_FLOAT_EQ(fPanel->fGraphScale, 6.0f);
    fLayer->fBlur.SetValue(0, 5.0f);  // one key, at 5
    // The row for blur is looked up only after the palette has been refreshed, as the new key may
    // change which rows are listed.
    fPanel->UpdatePalette(false);
    fPanel->fGraphRow = RowIndex(kBlur);
    fPanel->HandleCommand(TimelineCommand::kAutoZoom);
    // A single key has no height of its own, so the fit reaches from -3 up to its value: -3 to 5
    // has its middle at 1, giving a centre of -1 and a scale of 8.
    EXPECT_FLOAT_EQ(fPanel->fGraphCenter, -1.0f);
    EXPECT_FLOAT_EQ(fPanel->fGraphScale, 8.0f);
    ZavoGlobals::UseDegreesInTimeline = true;
    // The channel stores radians, but the fit must use the unit the graph shows. Half of pi
    // becomes 90 degrees, and 90 + 3 gives the scale of 93; fitting the stored 1.57 would give a
    // far smaller view.
    fLayer->fRotationZ.SetValue(0, 3.1415927f / 2);
    fPanel->UpdatePalette(false);
    fPanel->fGraphRow = RowIndex(kZRotation);
    fPanel->HandleCommand(TimelineCommand::kAutoZoom);
    EXPECT_NEAR(fPanel->fGraphScale, 93.0f, 1e-3f);  // -3 .. 90 degrees
    // Keys with no place on the graph take no part in the fit.
    const float inf = std::numeric_limits<float>::infinity();
    ZavoGlobals::UseDegreesInTimeline = false;
    // The earlier key at 5 has to go, or it would widen the range. Of the four new keys the two
    // infinite ones are passed over, leaving 1 to 3: the middle is 2, hence a centre of -2, and
    // the height is 2. Letting an infinity in would leave no finite scale.
    fLayer->fBlur.Clear(0);
    for (const auto& [frame, value] : std::vector<std::pair<int, float>>{{0, 1.0f}, {5, inf}, {10, -inf}, {15, 3.0f}})
        fLayer->fBlur.SetValue(frame, value);
    fPanel->UpdatePalette(false);
    fPanel->fGraphRow = RowIndex(kBlur);
    fPanel->HandleCommand(TimelineCommand::kAutoZoom);
    EXPECT_FLOAT_EQ(fPanel->fGraphCenter, -2.0f);
    EXPECT_FLOAT_EQ(fPanel->fGraphScale, 2.0f);
}

// A menu command writes its setting to the selected keys, and the queries read the settings back
// for the menu. The type query gives the common type while the keys agree and -1 once they differ.
TEST_F(TimelineCommandsTest, KeySettingsStoreWhatTheMenuSays)
{
    const int row = KeyBlur({10, 20}, {10, 20});
    fPanel->HandleCommand(TimelineCommand::kEaseIn);  // Ease In
    for (int f : {10, 20}) {
        InterpSetting s;
        fLayer->fBlur.GetKeyInterp(f, s);
        EXPECT_EQ(s.interpMode, INTERP_EASE_IN);
        // Ease In takes no parameters, and both values are stored as -1. They are checked because
        // the queries for other key types read the same two fields.
        EXPECT_FLOAT_EQ(s.val1, -1.0f);
        EXPECT_FLOAT_EQ(s.val2, -1.0f);
    }
    EXPECT_EQ(fPanel->SelectedKeysInterpType(), INTERP_EASE_IN);
    // Only key 20 is changed, through the channel itself and not through the panel, so the
    // selection now holds one eased key and one cycle.
    fLayer->fBlur.SetKeyInterp(20, INTERP_CYCLE, 3, -1);
    EXPECT_EQ(fPanel->SelectedKeysInterpType(), -1);  // mixed
    int back = 0, target = 0;
    fPanel->SelectedKeysCycleValues(back, target);
    // For mixed types the query yields its fallback pair, -1 and 2. It does not give key 20's own
    // 3, nor 1, the mean of that 3 and the -1 stored in key 10.
    EXPECT_EQ(back, -1);
    EXPECT_EQ(target, 2);
    (void)row;
}

// SetInterp is given a target frame as the timeline shows it, while the key stores frames of its
// layer, so the layer's offset is added: 12 + 5 = 17. When the sum falls below 0, as 12 - 20 = -8
// does, the target is stored as a distance back from the key instead.
TEST_F(TimelineCommandsTest, AnAbsoluteCycleTargetMovesIntoTheLayersOwnFrames)
{
    constexpr float kAdditive = -1000000.0f;  // the keyframe panel's additive cycle
    // With an absolute target the first value keeps what was given and the second holds the frame.
    // With a relative one the first holds the distance and the second is -1, or the additive mark,
    // which has to move there because the distance has taken its place.
    const struct {
        int offset;
        float given, val1, val2;
    } cases[] = {
        {5, 0.1f, 0.1f, 17.0f},                // offset 5: target 12 becomes 17
        {-20, 0.1f, 18.0f, -1.0f},             // the target would precede frame 0: relative, 30 - 12 back
        {5, kAdditive, kAdditive, 17.0f},      // additive, absolute
        {-20, kAdditive, 18.0f, kAdditive},    // additive, relative: still additive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // The key is placed anew for each offset so that it shows at frame 30 in every case. With
        // offset -20 it sits at 10 in the layer, and 10 - 18 = -8 names the same point as the
        // shown target 12.
        fLayer->fBlur.Clear(0);
        fLayer->SetTimingOffset(c.offset);
        fLayer->fBlur.SetValue(30 + c.offset, 1.0f);
        fLayer->fBlur.SetKeySelected(30 + c.offset, true);
        // The panel is made in the first pass, once the layer has its key, and then kept. Later
        // passes need just the refresh below to see the new offset and key.
        if (!fPanel)
            MakePanel();
        fPanel->UpdatePalette(false);
        fPanel->SetInterp(INTERP_CYCLE, c.given, 12.0f);
        InterpSetting s;
        fLayer->fBlur.GetKeyInterp(30 + c.offset, s);
        EXPECT_EQ(s.interpMode, INTERP_CYCLE);
        EXPECT_FLOAT_EQ(s.val1, c.val1);
        EXPECT_FLOAT_EQ(s.val2, c.val2);
        // The additive mark may sit in either value, depending on how the target was stored, so
        // the key itself is asked and not one particular field.
        EXPECT_EQ(s.IsAdditiveCycle(), c.given == kAdditive);
    }
}

// The settings pop-ups need one answer for several selected keys. The queries give the mean of the
// keys' parameters, or a default when nothing is selected or the mean is of no use.
TEST_F(TimelineCommandsTest, SelectedKeyQueriesAverageAndFallBackToDefaults)
{
    KeyBlur({10, 20}, {});
    // The keys exist but none is selected, so both answers are defaults. The label query returns a
    // command id, and 7045 is its answer for keys without a label.
    EXPECT_EQ(fPanel->SelectedKeysIntervalValues(), 1);
    EXPECT_EQ(fPanel->SelectedKeysLabel(), 7045);
    // With an empty first list KeyBlur adds no keys and selects the two that are already there.
    KeyBlur({}, {10, 20});
    InterpSetting s;
    // The whole setting is read, altered and written back, so that just the interval changes and
    // the rest of the key's setting survives.
    fLayer->fBlur.GetKeyInterp(10, s);
    s.interval = 2;
    fLayer->fBlur.SetKeyInterp(10, s);
    fLayer->fBlur.GetKeyInterp(20, s);
    s.interval = 3;
    fLayer->fBlur.SetKeyInterp(20, s);
    EXPECT_EQ(fPanel->SelectedKeysIntervalValues(), 3);  // 2.5 rounds up
    // The last case pairs this rate with the negative of the next float below it. They cancel down
    // to 2^-149, so the mean is not truly zero, but the matching period would be 2^150, beyond the
    // largest float at just under 2^128. The query has to fall back to 2 and not answer infinity.
    const float kTinyRate = 2.0f * std::numeric_limits<float>::min();
    const struct {
        std::vector<float> val2;
        float period;
    } noisy[] = {{{0.25f, 0.25f}, 4.0f}, {{0.5f, 0.5f}, 2.0f}, {{0.0f, 0.0f}, 2.0f},  // no rate: the default
                 {{kTinyRate, -std::nextafter(kTinyRate, 0.0f)}, 2.0f}};  // nor rates whose mean no float period matches
    for (const auto& c : noisy) {
        SCOPED_TRACE(c.period);
        // A noisy key stores a rate and the panel shows its inverse as a period, so a rate of 0.25
        // reads as 4. The amplitudes 1 and 3 stay the same throughout and give a mean of 2, even
        // where the period falls back.
        fLayer->fBlur.SetKeyInterp(10, INTERP_NOISY, 1.0f, c.val2[0]);
        fLayer->fBlur.SetKeyInterp(20, INTERP_NOISY, 3.0f, c.val2[1]);
        float amplitude = 0, period = 0;
        fPanel->SelectedKeysNoiseValues(amplitude, period);
        EXPECT_FLOAT_EQ(amplitude, 2.0f);
        EXPECT_FLOAT_EQ(period, c.period);
        EXPECT_TRUE(std::isfinite(period));
    }
    // Keys of one kind are averaged value by value: 4 and 6 frames back give 5, and two targets of
    // -1 stay -1.
    fLayer->fBlur.SetKeyInterp(10, INTERP_CYCLE, 4.0f, -1.0f);
    fLayer->fBlur.SetKeyInterp(20, INTERP_CYCLE, 6.0f, -1.0f);
    int back = 0, target = 0;
    fPanel->SelectedKeysCycleValues(back, target);
    EXPECT_EQ(back, 5);
    EXPECT_EQ(target, -1);
    // SetLabel counts labels from 0 and takes -1 for none, whereas the query's ids start with the
    // one for no label. Label 0 therefore reads as 7046, one above 7045.
    fPanel->SetLabel(0, true);
    EXPECT_EQ(fPanel->SelectedKeysLabel(), 7046);
    fPanel->SetLabel(-1, true);
    EXPECT_EQ(fPanel->SelectedKeysLabel(), 7045);
}

// Parameters from a file or a script may be of any size or not numbers: the
// means stay within the int range, and means that are not numbers leave the
// defaults for the settings pop-ups and the keyframe panel.
TEST_F(TimelineCommandsTest, SelectedKeyQueriesHoldOutOfRangeParameters)
{
    KeyBlur({10, 20}, {10, 20});
    for (int f : {10, 20})
        fLayer->fBlur.SetKeyInterp(f, INTERP_CYCLE, 3.0e9f, -1.0f);
    int back = 0, target = 0;
    fPanel->SelectedKeysCycleValues(back, target);
    EXPECT_EQ(back, INT_MAX);
    EXPECT_EQ(target, -1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One value that is not a number is enough to spoil a mean, although key 20 holds a plain 2.
    // The query then answers 3 for the first parameter, and the second comes out as 0.5 and not as
    // the 0.25 stored in both keys.
    fLayer->fBlur.SetKeyInterp(10, INTERP_BOUNCE, nan, 0.25f);
    fLayer->fBlur.SetKeyInterp(20, INTERP_BOUNCE, 2.0f, 0.25f);
    float a = 0, b = 0;
    fPanel->SelectedKeysBounceValues(a, b);
    EXPECT_FLOAT_EQ(a, 3.0f);
    EXPECT_FLOAT_EQ(b, 0.5f);
}

// The first value of an elastic key also tells its kind, with 10003 belonging to another kind than
// 3 and 5. The first selected key decides which kind counts: (3 + 5) / 2 = 4, where taking in the
// third key would give 10011 / 3 = 3337.
TEST_F(TimelineCommandsTest, ElasticValuesAverageOnlyTheFirstKeysKind)
{
    // KeyBlur is asked to make keys 10 and 20 but to select 30 too, so the third key has to exist
    // before the call.
    fLayer->fBlur.SetValue(30, 1.0f);
    KeyBlur({10, 20}, {10, 20, 30});
    const float val1[] = {3.0f, 5.0f, 10003.0f};
    const int frames[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i)
        fLayer->fBlur.SetKeyInterp(frames[i], INTERP_ELASTIC, val1[i], 1.0f);
    fPanel->UpdatePalette(false);
    float a = 0, b = 0;
    fPanel->SelectedKeysElasticValues(a, b);
    EXPECT_FLOAT_EQ(a, 4.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
}

// A row that gathers several channels holds a key where most of them have
// none: the key menu and the keyframe panel show the settings of the keys
// that are there, not defaults or a neighbour's setting repeated.
TEST_F(TimelineCommandsTest, SelectedKeyQueriesReadOnlyTheChannelsKeyedThere)
{
    // Consolidation is switched on before the panel is filled, so that the gathered row is there
    // to be found.
    fLayer->SetConsolidatedChannels(true);
    KeyBlur({10}, {});
    const int row = RowIndex(10026);
    ASSERT_GE(row, 0);
    // The row must cover more channels than blur alone, or no channel without a key at frame 10
    // would be there to disturb the answers.
    ASSERT_GT(fPanel->Row(row)->fInfo.subChannelCount, 2);
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    s.interval = 4;
    s.tags = 3;
    fLayer->fBlur.SetKeyInterp(10, s);
    // Setting the type and its two values this way leaves the interval and tags written above in
    // place; the checks below still find 4 and 3.
    fLayer->fBlur.SetKeyInterp(10, INTERP_NOISY, 2.0f, 0.25f);
    // KeyBlur selected nothing, so the press with button 2 has to select the key under it as well
    // as open the menu. The queries below depend on that selection.
    Press(KeyPoint(row, 10), 2);  // the key menu
    Release(KeyPoint(row, 10), 2);
    EXPECT_TRUE(fPanel->fIntervalMenu->IsChecked(TimelineCommand::kIntervalBase + 4));
    EXPECT_EQ(fPanel->SelectedKeysIntervalValues(), 4);
    // The ids run on from 7045, the one for no label, so tag 3 gives 7045 + 3 = 7048.
    EXPECT_EQ(fPanel->SelectedKeysLabel(), 7048);
    float amplitude = 0, period = 0;
    // With the default type set to noisy, a channel that has no key at 10 looks like a match as
    // well. If such channels were counted, their defaults would pull the mean away from the real
    // key's 2 and 1 / 0.25 = 4.
    ZavoGlobals::DefaultInterp = INTERP_NOISY;  // what a channel without a key there reports
    fPanel->SelectedKeysNoiseValues(amplitude, period);
    EXPECT_FLOAT_EQ(amplitude, 2.0f);
    EXPECT_FLOAT_EQ(period, 4.0f);
}

// The first copied key lands on the current frame and the others keep their distance to it. From
// 10 to 50 is a shift of 40, so 12 goes to 52 and 20 to 60. The paste counts as one undo step
// however many keys it writes.
TEST_F(TimelineCommandsTest, PastedKeysLandFromTheCurrentFrameOnDeselectedAndMerged)
{
    KeyBlur({10, 12, 20}, {10, 12, 20});
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(12, s);
    // One key gets a type of its own, so the test can tell whether a paste carries the key's
    // setting along with its value.
    s.interpMode = INTERP_STEP;
    fLayer->fBlur.SetKeyInterp(12, s);
    fPanel->HandleCommand(MainCommand::kEditCopy);
    EXPECT_TRUE(fPanel->HasKeysOnClipboard());
    fPanel->DeselectAllKeys();
    // The originals are deselected first, so that any key found selected after the paste would be
    // a pasted one. KeyBlur gives a key its frame number as value, which makes 99 and 77 easy to
    // tell from copied values.
    fLayer->fBlur.SetValue(52, 99.0f);  // occupied: overwritten
    fLayer->fBlur.SetValue(55, 77.0f);  // between pasted keys: stays
    fDoc->SetCurFrame(50, false, kMuteHonoured);
    const int steps = fDoc->fUndoCount;
    fPanel->HandleCommand(MainCommand::kEditPaste);
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 12, 20, 50, 52, 55, 60}));
    // The 12 copied from frame 12 has replaced the 99, while the 77 at 55 stands because no copied
    // key maps to that frame.
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(52), 12.0f);
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(55), 77.0f);
    EXPECT_EQ(fLayer->fBlur.GetKeyInterpMode(52), INTERP_STEP);
    EXPECT_TRUE(SelectedFrames(fLayer->fBlur).empty());
}

// The markers' placeholder key must stay out of Select All. If it were copied, it would be the
// earliest key and set the start of the copy, and the visible keys would land far from the current
// frame.
TEST_F(TimelineCommandsTest, SelectAllCopyAndPasteStartFromTheFirstShownKey)
{
    KeyBlur({10, 20}, {});
    // The document's markers do hold the placeholder, so the empty selection below means that the
    // key was passed over and not that it was absent.
    ASSERT_TRUE(fDoc->fTimelineMarkers.HasKey(ZavoDoc::kMarkerHiddenFrame));
    fPanel->HandleCommand(MainCommand::kAnimationSelectAllKeyframes);
    EXPECT_TRUE(SelectedFrames(fDoc->fTimelineMarkers).empty());
    EXPECT_TRUE(SelectedFrames(fLayer->fTimelineMarkers).empty());
    fPanel->HandleCommand(MainCommand::kEditCopy);
    EXPECT_EQ(fPanel->fCopyStartFrame, 0);
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(50, false, kMuteHonoured);
    fPanel->HandleCommand(MainCommand::kEditPaste);
    // The copy starts at blur's key at 0, so the shift is 50 and the three keys land at 50, 60 and
    // 70.
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20, 50, 60, 70}));
    EXPECT_EQ(Frames(fDoc->fTimelineMarkers), (std::vector<int>{ZavoDoc::kMarkerHiddenFrame}));
}

// A split vector shows a row per dimension, whose keys are the dimension's own.
TEST_F(TimelineCommandsTest, KeysCutFromADimensionRowPasteBackOntoIt)
{
    fLayer->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
    fLayer->fTranslation.SetValue(20, PF_Vector3(4, 5, 6));
    // Splitting after the keys are set gives each dimension its own keys at 0, 10 and 20, with one
    // component of the vectors as values.
    fLayer->fTranslation.SplitDimensions(true);
    KeyBlur({}, {});
    const int x = RowIndex(10000, 0);  // translation X
    fPanel->SelectKey(x, 10, true, true);
    fPanel->SelectKey(x, 20, true, true);
    // Cut copies and deletes in one command. Frame 0 was not selected and keeps its key.
    fPanel->HandleCommand(MainCommand::kEditCut);
    AnimVal& dimension = *fLayer->fTranslation.DimensionChannel(0);
    EXPECT_EQ(Frames(dimension), (std::vector<int>{0}));
    fDoc->SetCurFrame(50, false, kMuteHonoured);
    fPanel->HandleCommand(MainCommand::kEditPaste);
    EXPECT_EQ(Frames(dimension), (std::vector<int>{0, 50, 60}));
    // The pasted values are the X components of (1, 2, 3) and (4, 5, 6), with frame 10 moved to 50
    // and 20 to 60. The Y dimension keeps its original keys, which shows that neither the cut nor
    // the paste strayed from the row.
    EXPECT_FLOAT_EQ(dimension.GetValue(50), 1.0f);
    EXPECT_FLOAT_EQ(dimension.GetValue(60), 4.0f);
    EXPECT_EQ(Frames(*fLayer->fTranslation.DimensionChannel(1)), (std::vector<int>{0, 10, 20}));
}

// The snapshot keeps the action being edited: its keys are the ones pasted,
// into the action the layer edits, the layer's own keys left as they were.
TEST_F(TimelineCommandsTest, KeysCopiedInAnActionPasteIntoItFromTheActionsKeys)
{
    // The layer's own keys get the value 50 and other frames than the action's, so a mix-up of the
    // two sets would show in both frames and values.
    for (int f : {2, 4})
        fLayer->fBlur.SetValue(f, 50.0f);
    // From here on fBlur reads and writes the keys of the action. Keys 2 and 4 stay with the layer
    // and come back into view once the pose is set to null.
    fLayer->ActivatePose("Walk", true);
    KeyBlur({10, 20}, {10, 20});
    fPanel->CopyKeys();
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(50, false, kMuteHonoured);
    fPanel->PasteKeys(false);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20, 50, 60}));
    // Key 20 was 10 frames after the first copied key and so lands at 60 with its value of 20. A
    // 50 here would have come from the layer's own keys.
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(60), 20.0f);
    fLayer->ActivatePose(nullptr, true);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 2, 4}));
}

// The copied values are not written themselves, only their change since the first copied key. Blur
// stands at 10 at frame 50, so the key copied from 1 gives 10 + (3 - 3) = 10 and the one from 3
// gives 10 + (5 - 3) = 12.
TEST_F(TimelineCommandsTest, PasteRelativeAddsTheCopiedChangeToTheCurrentValue)
{
    fLayer->fBlur.SetValue(1, 3.0f);
    fLayer->fBlur.SetValue(3, 5.0f);
    // Equal keys on both sides of frame 50 hold the curve flat at 10 there, which makes the base
    // value of the paste exact.
    fLayer->fBlur.SetValue(40, 10.0f);
    fLayer->fBlur.SetValue(60, 10.0f);
    KeyBlur({}, {1, 3});
    fPanel->CopyKeys();
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(50, false, kMuteHonoured);
    fPanel->PasteKeys(true);
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(50), 10.0f);
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(52), 12.0f);
    EXPECT_TRUE(fLayer->fBlur.HasKey(50));
}

// Only numbers take the change relative to the current frame: colours,
// switches and markers are written as copied, and no marker is made where
// none was copied.
TEST_F(TimelineCommandsTest, PasteRelativeWritesColoursSwitchesAndMarkersAsCopied)
{
    // Blur's key at 1 sets the start of the copy, so the shift is 49 and the keys at 3 land on 52.
    // That leaves frame 50 with no copied colour, switch or marker.
    fLayer->fBlur.SetValue(1, 3.0f);
    fLayer->fShadowColor.SetValue(3, PF_ColorVector(0.25f, 0.5f, 0.75f, 1.0f));
    // The keys at 40 give the channels a different value at the current frame: white, on, and
    // other marker texts. A paste that added a change to that value, or wrote it at 50, would then
    // show up.
    fLayer->fShadowColor.SetValue(40, PF_ColorVector(1, 1, 1, 1));
    fLayer->fVisibility.SetValue(3, false);
    fLayer->fVisibility.SetValue(40, true);
    fLayer->fTimelineMarkers.SetValue(3, "m");
    fLayer->fTimelineMarkers.SetValue(40, "n");
    fDoc->fTimelineMarkers.SetValue(3, "d");
    fDoc->fTimelineMarkers.SetValue(40, "e");
    for (AnimChannel* c : std::initializer_list<AnimChannel*>{&fLayer->fShadowColor, &fLayer->fVisibility,
                                                              &fLayer->fTimelineMarkers, &fDoc->fTimelineMarkers})
        c->SetKeySelected(3, true);
    KeyBlur({}, {1});
    fPanel->CopyKeys();
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(50, false, kMuteHonoured);
    fPanel->PasteKeys(true);
    const PF_ColorVector colour = fLayer->fShadowColor.GetValue(52);
    EXPECT_FLOAT_EQ(colour.r, 0.25f);
    EXPECT_FLOAT_EQ(colour.b, 0.75f);
    EXPECT_FALSE(fLayer->fVisibility.GetValue(52));
    for (AnimString* markers : {&fLayer->fTimelineMarkers, &fDoc->fTimelineMarkers}) {
        EXPECT_TRUE(markers->HasKey(52));
        // A relative paste needs a base at the current frame for numbers. For markers such a base
        // key would be a marker nobody copied.
        EXPECT_FALSE(markers->HasKey(50));
    }
    EXPECT_STREQ(fLayer->fTimelineMarkers.GetValue(52), "m");
    EXPECT_STREQ(fDoc->fTimelineMarkers.GetValue(52), "d");
}

TEST_F(TimelineCommandsTest, KeysOfAnotherListedLayerGoOnlyToThatLayer)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    second->fBlur.SetValue(8, 1.0f);
    second->fBlur.SetKeySelected(8, true);
    MakePanel();
    fPanel->CopyKeys();  // only the other layer's key is selected
    // The start is taken from the second layer's key although the first layer is listed too, so
    // the shift to frame 30 is 22.
    EXPECT_EQ(fPanel->fCopyStartFrame, 8);
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    fPanel->PasteKeys(false);
    EXPECT_EQ(Frames(second->fBlur), (std::vector<int>{0, 8, 30}));
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0}));
    // A document without that layer takes only what belongs to its own layers.
    auto other = std::make_unique<ZavoDoc>();
    auto* alone = new MeshLayer;
    other->AddLayer(alone);
    other->SetSelLayer(alone, false, true);
    fPanel->SetDoc(other.get(), true);
    // The new document gets the same current frame, so blur would have a key at 30 if the snapshot
    // were matched by kind of layer alone.
    other->SetCurFrame(30, false, kMuteHonoured);
    fPanel->PasteKeys(false);
    EXPECT_EQ(Frames(alone->fBlur), (std::vector<int>{0}));
    // The second document is destroyed when the test ends, so the panel is handed back to the
    // fixture's document before that.
    fPanel->SetDoc(fDoc.get(), true);
}

// A copy with no key selected keeps the snapshot before it; the keys of a
// vector layer's channels then paste into a group's channels of the same kind.
TEST_F(TimelineCommandsTest, AnEarlierCopyPastesIntoALayerOfAnotherKind)
{
    KeyBlur({10}, {10});
    fPanel->HandleCommand(MainCommand::kEditCopy);
    fPanel->DeselectAllKeys();
    // An empty selection must not replace the snapshot with an empty one, or the paste below would
    // have nothing to write.
    fPanel->HandleCommand(MainCommand::kEditCopy);  // nothing selected: the snapshot stays
    auto* group = new GroupLayer;
    fDoc->AddLayer(group);
    fDoc->SetSelLayer(group, false, true);
    // The refresh makes the panel's rows follow the newly selected group before the paste.
    fPanel->UpdatePalette(false);
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    fPanel->HandleCommand(MainCommand::kEditPaste);
    EXPECT_EQ(Frames(group->fBlur), (std::vector<int>{0, 30}));
    EXPECT_FLOAT_EQ(group->fBlur.GetValue(30), 10.0f);
}

// The document's markers carry no layer timing offset: pasted with a shifted
// layer's keys they keep their distance to them on the timeline.
TEST_F(TimelineCommandsTest, PastedMarkersKeepTheirDistanceToAShiftedLayersKeys)
{
    // With an offset of 5 the key stored at 15 shows at 10, two frames before the document marker
    // at 12. The copy therefore starts at the shown frame 10, and the shift to 30 is 20: the key
    // goes to 15 + 20 = 35 in the layer and the marker to 12 + 20 = 32.
    fLayer->SetTimingOffset(5);
    fLayer->fBlur.SetValue(15, 3.0f);  // shown at frame 10
    fLayer->fBlur.SetKeySelected(15, true);
    fDoc->fTimelineMarkers.SetValue(12, "m");
    fDoc->fTimelineMarkers.SetKeySelected(12, true);
    MakePanel();
    fPanel->CopyKeys();
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    fPanel->PasteKeys(false);
    EXPECT_TRUE(fLayer->fBlur.HasKey(35));  // shown at frame 30
    EXPECT_TRUE(fDoc->fTimelineMarkers.HasKey(32));
    EXPECT_STREQ(fDoc->fTimelineMarkers.GetValue(32), "m");
}

// Keys near the last frame an int can name paste no further than it, rather
// than wrapping round to frames before the first.
TEST_F(TimelineCommandsTest, PastedKeysStopAtTheLastFrameAKeyCanTake)
{
    constexpr int kTop = std::numeric_limits<int>::max();
    // The paste moves keys by 90, which would take the second one to kTop + 85. Overflow of a
    // signed int is undefined in C++, so the target has to be limited before it is added up; the
    // key is then stored at kTop, and its original stays at kTop - 5.
    KeyBlur({10, kTop - 5}, {10, kTop - 5});
    fPanel->HandleCommand(MainCommand::kEditCopy);
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(100, false, kMuteHonoured);
    fPanel->HandleCommand(MainCommand::kEditPaste);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 100, kTop - 5, kTop}));
}

// The start of a copy must come from the keys however late they lie. Both keys are beyond a
// million frames and still land by their distance to the first: 2000000 goes to 100 and 2000010 to
// 110.
TEST_F(TimelineCommandsTest, KeysCopiedFromBeyondAMillionFramesPasteAtTheCurrentFrame)
{
    KeyBlur({2000000, 2000010}, {2000000, 2000010});
    fPanel->HandleCommand(MainCommand::kEditCopy);
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(100, false, kMuteHonoured);
    fPanel->HandleCommand(MainCommand::kEditPaste);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 100, 110, 2000000, 2000010}));
}

// The rows show only as many listed layers as the settings allow, but a
// paste writes into every listed layer: Undo gives all of them back.
TEST_F(TimelineCommandsTest, UndoTakesBackAPasteIntoListedLayersTheRowsLeaveOut)
{
    const int savedLimit = ZavoGlobals::MaxTimelineLayers;
    MeshLayer* second = AddVectorLayer("Layer 2");
    MeshLayer* third = AddVectorLayer("Layer 3");
    for (MeshLayer* layer : {fLayer, second, third})
        layer->SetShownOnTimeline(true);
    fDoc->SetSelLayer(third, false, true);
    // Three layers are listed but two may have rows. The selected third layer keeps its place,
    // which leaves the first one out.
    ZavoGlobals::MaxTimelineLayers = 2;
    fLayer->fBlur.SetValue(8, 1.0f);
    fLayer->fBlur.SetKeySelected(8, true);
    third->fBlur.SetValue(6, 1.0f);
    third->fBlur.SetKeySelected(6, true);
    MakePanel();
    // This confirms the setting the test depends on: a paste into a layer that has no row in the
    // panel.
    for (int r = 0; r < fPanel->RowCount(); ++r)
        ASSERT_NE(fPanel->Row(r)->fOwner, fLayer) << "the first listed layer has no rows";
    fPanel->CopyKeys();
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    // The saved text is taken after the copy, the deselection and the frame change, so the paste
    // is the one difference that Undo has to remove.
    const std::string before = SavedJSON();
    fPanel->PasteKeys(false);
    // The earliest selected key is the third layer's at 6, so both layers move by 24: 6 goes to 30
    // and 8 to 32. The first layer's key was copied and pasted even though no row shows it.
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 8, 32}));
    EXPECT_EQ(Frames(third->fBlur), (std::vector<int>{0, 6, 30}));
    fDoc->Undo();
    EXPECT_EQ(SavedJSON(), before);
    ZavoGlobals::MaxTimelineLayers = savedLimit;
}

// Channels such as blur keep their key at frame 0, so a selected key there survives Clear. On the
// markers row frame 0 is a marker like any other and is deleted.
TEST_F(TimelineCommandsTest, ClearDeletesSelectedKeysButFrameZeroOnlyOnTheMarkersRow)
{
    fDoc->fTimelineMarkers.SetValue(0, "start");
    fDoc->fTimelineMarkers.SetValue(24, "end");
    KeyBlur({10}, {});
    const int markers = RowIndex(kDocumentMarkers);
    // The two keys at frame 0 are selected in one go, so a single Clear has to treat them
    // differently by row.
    fPanel->SelectKey(RowIndex(kBlur), 0, true, true);
    fPanel->SelectKey(markers, 0, true, true);
    fPanel->HandleCommand(MainCommand::kEditClear);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10}));
    EXPECT_FALSE(fDoc->fTimelineMarkers.HasKey(0));
    EXPECT_TRUE(fDoc->fTimelineMarkers.HasKey(24));
}

// The dialog is modal: the answer is queued first and runs inside HandleCommand, where it fills in
// the fields and ends the dialog. The results can be checked as soon as the command returns.
TEST_F(TimelineCommandsTest, MarkersAreAddedAndEditedThroughTheirDialog)
{
    MakePanel();
    const struct {
        int offset;
        bool documentWide;
        const char* text;
        int end;
    } cases[] = {
        {0, true, "a document marker", PF_Dialog::kOK},
        {10, false, "a layer marker", PF_Dialog::kOK},
        {0, true, "cancelled", PF_Dialog::kCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fLayer->SetTimingOffset(c.offset);
        // The current frame is one of the timeline, so with offset 10 a layer marker made at frame
        // 5 is stored at 5 + 10 = 15. A document marker takes frame 5 as it is.
        fDoc->SetCurFrame(5, false, kMuteHonoured);
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            MarkerDlog* dialog = MarkerDlog::Current();
            ASSERT_NE(dialog, nullptr);
            ASSERT_NE(dialog->DocumentWideBox(), nullptr);
            // The box starts ticked because the layer shows no marker at frame 5 in any of the
            // three cases; its one marker, stored at 15, shows at 15 once the offset is back at 0.
            EXPECT_TRUE(dialog->DocumentWideBox()->Value());
            dialog->TextField()->SetValue(c.text, false, false);
            dialog->DocumentWideBox()->SetValue(c.documentWide, false, false);
            PF_Message end(c.end);
            dialog->Window()->HandleMessage(&end);
            (void)run;
        }));
        fPanel->HandleCommand(TimelineCommand::kAddMarker);
        if (c.end == PF_Dialog::kCancel) {
            // A cancelled dialog must not leave an empty step on the undo list.
            EXPECT_EQ(fDoc->fUndoCount, steps);
            continue;
        }
        EXPECT_EQ(fDoc->fUndoCount, steps + 1);
        if (c.documentWide) {
            EXPECT_STREQ(fDoc->fTimelineMarkers.GetValue(5), c.text);
            InterpSetting s;
            fDoc->fTimelineMarkers.GetKeyInterp(5, s);
            // The label is kept in the low four bits of the tags, so the mask leaves any higher
            // bits out of the comparison.
            EXPECT_EQ(s.tags & 15, 3);  // a new document marker is yellow
        } else {
            EXPECT_TRUE(fLayer->fTimelineMarkers.HasKey(15));  // offset 10 at frame 5
            EXPECT_STREQ(fLayer->fTimelineMarkers.GetValue(15), c.text);
        }
    }
    EXPECT_FALSE(fDoc->fTimelineMarkers.HasKey(5) && std::string(fDoc->fTimelineMarkers.GetValue(5)) == "cancelled");
}

// What the dialog shows and where the answer goes, from the toolbar button
// and from a double click on either markers row, with both kinds of marker
// on one frame or only the document's.
TEST_F(TimelineCommandsTest, AMarkerIsEditedOnTheRowItWasOpenedFrom)
{
    // The toolbar button acts on the current frame, while a double click on a row also fixes which
    // kind of marker is meant.
    enum From { kToolbar, kDocumentRow, kLayerRow };
    const struct {
        const char* name;
        From from;
        bool layerMarker;
        const char* shown;
        const char* docAfter;
        const char* layerAfter;  // null: no layer marker
    } cases[] = {
        {"the layer's marker wins", kToolbar, true, "layer", "doc", "edited"},
        {"the document's row edits its own", kDocumentRow, true, "doc", "edited", "layer"},
        {"the layer's row gets one of its own", kLayerRow, false, "doc", "doc", "edited"},
    };
    MakePanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc->SetCurFrame(5, false, kMuteHonoured);
        // Both markers are set up again for each case, since the case before may have left
        // "edited" in one of them.
        fDoc->fTimelineMarkers.SetValue(5, "doc");
        InterpSetting s;
        fDoc->fTimelineMarkers.GetKeyInterp(5, s);
        // The mask replaces the low four bits and keeps the rest. Label 6 differs from the 3 a new
        // document marker gets, so a marker that was made anew instead of edited would be noticed.
        s.tags = (s.tags & ~15) | 6;
        fDoc->fTimelineMarkers.SetKeyInterp(5, s);
        if (c.layerMarker)
            fLayer->fTimelineMarkers.SetValue(5, "layer");
        else
            fLayer->fTimelineMarkers.DeleteKey(5);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            MarkerDlog* dialog = MarkerDlog::Current();
            ASSERT_NE(dialog, nullptr);
            EXPECT_STREQ(dialog->TextField()->Value(), c.shown);
            // The box that chooses between document and layer is offered from the toolbar alone.
            // From a row the choice is already made, and the dialog has no such box.
            EXPECT_EQ(dialog->DocumentWideBox() != nullptr, c.from == kToolbar);
            if (dialog->DocumentWideBox()) {
                EXPECT_FALSE(dialog->DocumentWideBox()->Value());
            }
            dialog->TextField()->SetValue("edited", false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->Window()->HandleMessage(&ok);
        }));
        PF_Message open(TimelineCommand::kAddMarker);
        // The extra fields are what marks a message as coming from a row. Without them the panel
        // has to use the current frame and work out for itself which marker to show.
        if (c.from != kToolbar) {
            open.Set("frame", 5);
            open.Set("global_marker", c.from == kDocumentRow);
        }
        fPanel->HandleMessage(&open);
        // In the third case the dialog opens with the document's text, but the answer goes to the
        // layer. The document's marker must still read "doc" afterwards.
        EXPECT_STREQ(fDoc->fTimelineMarkers.GetValue(5), c.docAfter);
        fDoc->fTimelineMarkers.GetKeyInterp(5, s);
        EXPECT_EQ(s.tags & 15, 6);  // an edited marker keeps its label
        ASSERT_TRUE(fLayer->fTimelineMarkers.HasKey(5));
        EXPECT_STREQ(fLayer->fTimelineMarkers.GetValue(5), c.layerAfter);
    }
}

// Floating panels keep working while the marker dialog runs: a layer deleted
// meanwhile gets no marker, while a document marker is still stored.
TEST_F(TimelineCommandsTest, AMarkerOfALayerDeletedUnderItsDialogIsDropped)
{
    // Both answers are tried with the layer gone, as the document is still there to take its own
    // marker.
    for (const bool documentWide : {false, true}) {
        SCOPED_TRACE(documentWide);
        MakePanel();
        MeshLayer* other = AddVectorLayer("other");
        fDoc->SetCurFrame(5, false, kMuteHonoured);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            MarkerDlog* dialog = MarkerDlog::Current();
            ASSERT_NE(dialog, nullptr);
            // The layer is taken out of the document before it is deleted, so the document does
            // not keep a pointer to freed memory. Another layer is then selected, which must not
            // receive the marker in its place.
            fDoc->Root()->RemoveLayer(fLayer, true);
            fDoc->FullDepthSort();
            delete fLayer;
            fLayer = nullptr;
            fDoc->SetSelLayer(other, false, true);
            dialog->TextField()->SetValue("late", false, false);
            dialog->DocumentWideBox()->SetValue(documentWide, false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->Window()->HandleMessage(&ok);
        }));
        const int steps = fDoc->fUndoCount;
        fPanel->HandleCommand(TimelineCommand::kAddMarker);
        // The answer belongs to the layer the dialog was opened for. Passing it on to whichever
        // layer is selected now would put a marker where the user did not ask for one.
        EXPECT_FALSE(other->fTimelineMarkers.HasKey(5));
        EXPECT_EQ(fDoc->fTimelineMarkers.HasKey(5), documentWide);
        EXPECT_EQ(fDoc->fUndoCount, steps + (documentWide ? 1 : 0));
        // The surviving layer takes over as the fixture's layer and is the one deleted in the next
        // pass. The document marker is removed so that the next pass starts without one at frame
        // 5.
        fLayer = other;
        fDoc->SetSelLayer(fLayer, false, true);
        fDoc->fTimelineMarkers.DeleteKey(5);
    }
}

// A closing tab may take the panel away while its marker dialog runs: the
// dialog's answer then stores nothing and records no step.
TEST_F(TimelineCommandsTest, AMarkerDialogWhosePanelWentStoresNothing)
{
    MakePanel();
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        MarkerDlog* dialog = MarkerDlog::Current();
        ASSERT_NE(dialog, nullptr);
        // The panel goes away while its own HandleCommand is still running further up the stack.
        // Once the dialog has ended, that call must not touch the panel's members.
        DropPanel();
        dialog->TextField()->SetValue("orphan", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->Window()->HandleMessage(&ok);
    }));
    const int steps = fDoc->fUndoCount;
    fPanel->HandleCommand(TimelineCommand::kAddMarker);
    EXPECT_EQ(fDoc->fUndoCount, steps);
    EXPECT_FALSE(fDoc->fTimelineMarkers.HasKey(5));
    EXPECT_FALSE(fLayer->fTimelineMarkers.HasKey(5));
    MakePanel();
}

// The preference stores the opposite of what is shown. If the toolbar was visible at first, the
// command hides it, sets the preference to true and brings the height to 0; a second call restores
// the first state.
TEST_F(TimelineCommandsTest, TheViewMenuTogglesTheOptionsToolbarAndRemembersIt)
{
    MakePanel();
    const bool shown = fPanel->IsOptionsToolbarShown();
    fPanel->HandleCommand(MainCommand::kViewShowTimelineOptionsToolbar);
    EXPECT_NE(fPanel->IsOptionsToolbarShown(), shown);
    EXPECT_EQ(fApp->fPrefs.GetBool("CondenseTimelineToolbar"), shown);
    EXPECT_EQ(fPanel->fToolbarHeight == 0, shown);
    fPanel->HandleCommand(MainCommand::kViewShowTimelineOptionsToolbar);
    EXPECT_EQ(fPanel->IsOptionsToolbarShown(), shown);
}

// Commands can reach the panel while no document is open, and each of the listed ones must return
// without using the missing document or its layers. Mouse input goes through other code and is
// tried separately at the end.
TEST_F(TimelineCommandsTest, WithoutADocumentEveryCommandAndGestureDoesNothing)
{
    MakePanel();
    fPanel->SetDoc(nullptr, true);
    const int ids[] = {AppMessage::kRefreshPanels,
                       AppMessage::kRefreshKeys,
                       TimelineCommand::kRefreshSelectedChannels,
                       AppMessage::kPreviousKeyframe,
                       AppMessage::kNextKeyframe,
                       AppMessage::kPreviousSelectedKeyframe,
                       AppMessage::kNextSelectedKeyframe,
                       AppMessage::kPreviousMarker,
                       AppMessage::kNextMarker,
                       MainCommand::kEditCut,
                       MainCommand::kEditCopy,
                       MainCommand::kEditPaste,
                       MainCommand::kEditPasteRelative,
                       MainCommand::kEditClear,
                       MainCommand::kAnimationSelectAllKeyframes,
                       MainCommand::kViewShowTimelineOptionsToolbar,
                       TimelineCommand::kEnableOnionSkins,
                       TimelineCommand::kAutoZoom,
                       TimelineCommand::kFrameScrolled,
                       TimelineCommand::kVerticalScrolled,
                       TimelineCommand::kAutoFreezeKeys,
                       TimelineCommand::kAddMarker,
                       TimelineCommand::kSyncChannelToOriginal,
                       TimelineCommand::kMuteChannel,
                       TimelineCommand::kConsolidateChannels,
                       TimelineCommand::kSeparateDimensions,
                       TimelineCommand::kZoomOut,
                       TimelineCommand::kZoomIn,
                       TimelineCommand::kAddKeyframe,
                       TimelineCommand::kStagger,
                       TimelineCommand::kHold,
                       TimelineCommand::kSelectKeysToRight,
                       TimelineCommand::kSmooth,
                       TimelineCommand::kNoisy,
                       TimelineCommand::kCycle,
                       TimelineCommand::kFirstLabel,
                       TimelineCommand::kFirstDefaultInterp,
                       TimelineCommand::kCopyPreviousKey,
                       7073,
                       7082,
                       TimelineCommand::kGraphPanUp,
                       TimelineCommand::kGraphZoomIn,
                       TimelineCommand::kGraphAutoZoom,
                       TimelineCommand::kRefreshPalette};
    for (int what : ids) {
        SCOPED_TRACE(what);
        fPanel->HandleCommand(what);
    }
    // A press at frame 10, a drag to 12 and a release run through a whole gesture, since each of
    // the three handlers could look for a row or a key that is not there.
    Press(PF_Point(FrameX(10), 100));
    Move(PF_Point(FrameX(12), 100));
    Release(PF_Point(FrameX(12), 100));
    EXPECT_EQ(fPanel->RowCount(), 0);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// With one bone copied and one selected the target is plain, so the names, "Arm" and "Leg", are
// not compared. In other cases the names do matter.
TEST_F(TimelineCommandsTest, BoneKeysOfOneBonePasteOntoTheOneSelectedBoneWhateverItsName)
{
    auto* rig = new BoneLayer;
    fDoc->AddLayer(rig);
    M_Bone* from = rig->fSkeleton.AddBone(0);
    M_Bone* to = rig->fSkeleton.AddBone(0);
    from->fName = "Arm";
    to->fName = "Leg";
    from->fAnimAngle.SetValue(10, 1.0f);
    from->fAnimAngle.SetKeySelected(10, true);
    from->fSelected = true;
    fDoc->SetSelLayer(rig, false, true);
    MakePanel();
    // The bone's selected key must be visible to the panel, or the copy would be empty and the
    // paste would prove nothing.
    ASSERT_GT(fPanel->CountSelectedKeys(), 0);
    fPanel->CopyKeys();
    // The selection of bones at the time of the paste decides the target, so it is switched
    // between copy and paste. The source bone must then get no key at 40.
    from->fSelected = false;
    to->fSelected = true;
    fDoc->SetCurFrame(40, false, kMuteHonoured);
    fPanel->PasteKeys(false);
    EXPECT_TRUE(to->fAnimAngle.HasKey(40));
    EXPECT_FLOAT_EQ(to->fAnimAngle.GetValue(40), 1.0f);
    EXPECT_FALSE(from->fAnimAngle.HasKey(40));
}

// Keys of a chain of bones go down another selected chain root first, however
// its bones are listed; selections of other sizes go by the bones' names.
TEST_F(TimelineCommandsTest, BoneKeysOfAChainPasteDownTheSelectedChainOrByName)
{
    // Two copied bones onto two selected ones go down the chain: arm's 1 to leg and hand's 2 to
    // foot. With the spare bone selected as well the sizes differ, so the names decide and the
    // keys return to arm and hand, though neither is selected.
    const struct {
        const char* name;
        bool selectThird;
        float leg, foot, arm, hand;  // angles pasted at frame 40, 0 for no key
    } cases[] = {{"onto a chain listed child first", false, 1, 2, 0, 0}, {"by name", true, 0, 0, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* rig = new BoneLayer;
        fDoc->AddLayer(rig);
        M_Skeleton& skeleton = rig->fSkeleton;
        M_Bone* arm = skeleton.AddBone(0);
        M_Bone* hand = skeleton.AddBone(0);
        M_Bone* foot = skeleton.AddBone(0);
        M_Bone* leg = skeleton.AddBone(0);
        M_Bone* spare = skeleton.AddBone(0);
        arm->fName = "Arm";
        hand->fName = "Hand";
        foot->fName = "Foot";
        leg->fName = "Leg";
        hand->fParent = 0;
        // A parent is given by its index in the skeleton. Leg was added fourth and has index 3, so
        // foot at index 2 comes before its own parent. Pairing the bones in list order would give
        // foot the angle meant for leg.
        foot->fParent = 3;
        for (M_Bone* b : {arm, hand}) {
            b->fAnimAngle.SetValue(10, b == arm ? 1.0f : 2.0f);
            b->fAnimAngle.SetKeySelected(10, true);
            b->fSelected = true;
        }
        fDoc->SetSelLayer(rig, false, true);
        MakePanel();
        ASSERT_GT(fPanel->CountSelectedKeys(), 0);
        fPanel->CopyKeys();
        arm->fSelected = hand->fSelected = false;
        foot->fSelected = leg->fSelected = true;
        spare->fSelected = c.selectThird;
        fDoc->SetCurFrame(40, false, kMuteHonoured);
        fPanel->PasteKeys(false);
        const std::pair<M_Bone*, float> expected[] = {{leg, c.leg}, {foot, c.foot}, {arm, c.arm}, {hand, c.hand}};
        for (const auto& [bone, angle] : expected) {
            SCOPED_TRACE(bone->fName.Buffer());
            // An expected angle of 0 stands for no key at all, so the key is checked before the
            // value.
            EXPECT_EQ(bone->fAnimAngle.HasKey(40), angle != 0);
            if (angle != 0)
                EXPECT_FLOAT_EQ(bone->fAnimAngle.GetValue(40), angle);
        }
        EXPECT_FALSE(spare->fAnimAngle.HasKey(40));
    }
}

// Pasting every key of a group whose animated layer order is off leaves its
// unused order with one key: a second would turn the option on when the
// document is read again.
TEST_F(TimelineCommandsTest, PastingAGroupsKeysLeavesAnUnusedLayerOrderOffOnReopen)
{
    auto* group = new GroupLayer;
    group->SetName("Group");
    fDoc->AddLayer(group);
    fDoc->SetSelLayer(group, false, true);
    group->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    MakePanel();
    // The loop walks through the group's channels and up to four parts of each, and picks out keys
    // directly so that channels without a row are included too. Keys before frame 0 are left
    // unselected.
    for (int c = 0; c < group->NumChannels(); ++c) {
        for (int sub = 0; sub < 4; ++sub) {
            if (AnimChannel* channel = group->Channel(c, sub, fDoc.get(), false))
                for (int k = 0; k < channel->CountKeys(); ++k)
                    channel->SetKeySelectedByID(k, channel->GetKeyWhen(k) >= 0);  // the keys the timeline shows
        }
    }
    fPanel->UpdatePalette(false);
    fPanel->HandleCommand(MainCommand::kEditCopy);
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    fPanel->HandleCommand(MainCommand::kEditPaste);
    // The copy starts at frame 0, so the translation key at 12 lands at 42. Without this check the
    // test could pass on a paste that wrote nothing.
    ASSERT_TRUE(group->fTranslation.HasKey(42)) << "the keys were pasted";
    const std::string path = At("order.zavoproj");
    ASSERT_EQ(fDoc->Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
    ZavoDoc reopened;
    ASSERT_TRUE(reopened.Load(path.c_str(), false, false, nullptr));
    // The group was the last layer added, so it is read back as the last one. The name is compared
    // to make sure of that before the option is checked.
    const auto* read = static_cast<const GroupLayer*>(reopened.Layer(reopened.CountLayers() - 1));
    ASSERT_STREQ(read->Name(), "Group");
    EXPECT_FALSE(read->IsLayerOrderingEnabled());
}

// A script or an undo may free the layer a key menu was opened on before the
// panel hears of it: every command of the menu then acts on the layers that
// are left, records no step for the freed one, and no row keeps it.
TEST_F(TimelineCommandsTest, AKeyMenuChosenAfterItsLayerWasFreedLeavesItAlone)
{
    constexpr int translationID = 10000;
    const struct {
        const char* name;
        int command;
    } cases[] = {{"add keyframe", TimelineCommand::kAddKeyframe},
                 {"keys to right", TimelineCommand::kSelectKeysToRight},
                 {"linear", TimelineCommand::kLinear},
                 {"interval", TimelineCommand::kIntervalBase + 3},
                 {"stagger", TimelineCommand::kStagger},
                 {"label", TimelineCommand::kFirstLabel + 2},
                 {"select all", MainCommand::kAnimationSelectAllKeyframes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test owns this layer while the document lists it too. It has to be removed from the
        // document before it is freed.
        auto gone = std::unique_ptr<MeshLayer>(AddVectorLayer("Gone"));
        gone->SetShownOnTimeline(true);
        gone->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
        gone->fTranslation.SetValue(20, PF_Vector3(4, 5, 6));
        gone->fTranslation.SetKeySelected(10, true);
        fLayer->fBlur.SetValue(10, 1.0f);
        MakePanel();
        int row = -1;
        // Both listed layers can have a translation row, so the channel id alone does not settle
        // which one is meant and the owner is compared as well.
        for (int r = 0; r < fPanel->RowCount() && row < 0; ++r) {
            if (fPanel->Row(r)->fOwner == gone.get() && fPanel->Row(r)->ChannelID() == translationID)
                row = r;
        }
        ASSERT_GE(row, 0);
        Press(KeyPoint(row, 10), 2);
        Release(KeyPoint(row, 10), 2);
        // The panel remembers the row its menu was opened on. That index is what becomes stale
        // once the layer behind it is freed.
        ASSERT_EQ(fPanel->fKeyMenuRow, row);
        fDoc->Root()->RemoveLayer(gone.get(), true);
        // The address is kept for comparison and is not followed after the layer is gone.
        const void* freed = gone.get();
        gone.reset();
        const int steps = fDoc->fUndoCount;
        fPanel->HandleCommand(c.command);
        // The remaining layer has a key at 10, but it is not selected, so no command here has
        // anything to change and the undo count stays put.
        EXPECT_EQ(fDoc->fUndoCount, steps);
        for (int r = 0; r < fPanel->RowCount(); ++r)
            EXPECT_NE(static_cast<const void*>(fPanel->Row(r)->fOwner), freed);
    }
}

// A file may give several layers one UUID: each listed layer still gets back
// its own keys, never those of the other.
TEST_F(TimelineCommandsTest, ListedLayersSharingAUUIDEachGetTheirOwnKeysPasted)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    MeshLayer* third = AddVectorLayer("Layer 3");
    for (MeshLayer* layer : {fLayer, second, third})
        layer->SetShownOnTimeline(true);
    // The two layers now have the same UUID, so a paste that looked for a layer by UUID alone
    // would find one of them twice. The values 1, 2 and 3 tell whose key arrived where.
    second->fUUID = third->fUUID;
    fDoc->SetSelLayer(fLayer, false, true);
    fLayer->fBlur.SetValue(8, 1.0f);
    fLayer->fBlur.SetKeySelected(8, true);
    second->fBlur.SetValue(8, 2.0f);
    second->fBlur.SetKeySelected(8, true);
    third->fBlur.SetValue(8, 3.0f);
    third->fBlur.SetKeySelected(8, true);
    MakePanel();
    fPanel->CopyKeys();
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    fPanel->PasteKeys(false);
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(30), 1.0f);
    EXPECT_FLOAT_EQ(second->fBlur.GetValue(30), 2.0f);
    EXPECT_FLOAT_EQ(third->fBlur.GetValue(30), 3.0f);
}

// A file or a script may leave the markers' placeholder key selected: a paste
// leaves it alone, as a copy does, rather than making a nameless marker of it.
TEST_F(TimelineCommandsTest, APasteLeavesTheMarkersPlaceholderKeyAlone)
{
    // Both placeholders are selected before the copy, and nothing is deselected before the paste,
    // so the two steps each meet them in that state.
    fDoc->fTimelineMarkers.SetKeySelected(ZavoDoc::kMarkerHiddenFrame, true);
    fLayer->fTimelineMarkers.SetKeySelected(ZavoLayer::kMarkerDefaultFrame, true);
    KeyBlur({10}, {10});
    fPanel->CopyKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    fPanel->PasteKeys(false);
    EXPECT_EQ(Frames(fDoc->fTimelineMarkers), (std::vector<int>{ZavoDoc::kMarkerHiddenFrame}));
    EXPECT_EQ(Frames(fLayer->fTimelineMarkers), (std::vector<int>{ZavoLayer::kMarkerDefaultFrame}));
    // Key 10 lands exactly on the current frame 30, so the placeholders did not count as the start
    // of the copy either.
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 30}));
}
