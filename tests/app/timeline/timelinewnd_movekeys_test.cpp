// Moving and scaling the timeline's selected keys, by the drag steps the
// pointer gives and by direct calls.
#include "bonelayer.h"
#include "pf_keys.h"
#include "timelinetest.h"
#include "zavocommands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using TimelineMoveKeysTest = TimelineTest;

TEST_F(TimelineMoveKeysTest, ADraggedKeyStopsAtFrameOneAndTheKeyAtFrameZeroNeverMoves)
{
    const struct {
        int key;
        int to;
        std::vector<int> expected;
    } cases[] = {
        {10, 4, {0, 4}},
        {10, 0, {0, 1}},   // dragged left past frame 1
        {10, 30, {0, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        fLayer->fBlur.Clear(0);
        const int row = KeyBlur({c.key}, {c.key});
        fPanel->fUndoPending = true;
        fPanel->MoveKeys(c.key, c.to, 0.0f, 0);
        fPanel->MakeKeyframesConsistent();
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
        (void)row;
    }
    fLayer->fBlur.Clear(0);
    fLayer->fBlur.SetValue(20, 2.0f);
    KeyBlur({}, {0});
    fPanel->MoveKeys(0, 8, 0.0f, 0);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 20}));
}

// Several keys dragged left stop together when the first of them reaches
// frame 1: none lands on the key at frame 0 nor before it.
TEST_F(TimelineMoveKeysTest, SelectedKeysDraggedLeftStopWhenTheFirstReachesFrameOne)
{
    const struct {
        std::vector<int> keys;
        int grabbed;
        int to;
        std::vector<int> expected;
    } cases[] = {
        {{3, 10}, 10, 1, {0, 1, 8}},
        {{9, 10}, 10, 1, {0, 1, 2}},  // the first key would cover the one at frame 0
        {{5, 12}, 12, 0, {0, 1, 8}},
        {{5, 12}, 5, 2, {0, 2, 9}},  // within reach: both move the whole way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys[0] << "," << c.keys[1] << " to " << c.to);
        fLayer->fBlur.Clear(0);
        KeyBlur(c.keys, c.keys);
        fPanel->fUndoPending = true;
        fPanel->MoveKeys(c.grabbed, c.to, 0.0f, 0);
        fPanel->MakeKeyframesConsistent();
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
        EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(0), 0.0f) << "the key at frame 0 keeps its value";
    }
}

TEST_F(TimelineMoveKeysTest, TwoSelectedKeysMoveTogetherWhateverModeThePressChose)
{
    KeyBlur({10, 12, 20}, {10, 12});
    fPanel->MoveKeys(10, 15, 0.0f, 1);  // mode 1 alone would stop one frame before 12
    fPanel->MakeKeyframesConsistent();
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 15, 17, 20}));
}

TEST_F(TimelineMoveKeysTest, OneKeyBetweenNeighboursStopsBeforeThemAndAGapStopsAtOneFrame)
{
    const struct {
        int mode;
        int key;
        int to;
        std::vector<int> expected;
    } cases[] = {
        {1, 10, 25, {0, 19, 20, 30}},  // right into its neighbour
        {1, 20, 2, {0, 10, 11, 30}},    // left into its neighbour
        {2, 10, 1, {0, 10, 11, 21}},    // the gap after it shrinks to one frame at most
        {2, 10, 14, {0, 10, 24, 34}},   // the gap grows, the key stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.to);
        fLayer->fBlur.Clear(0);
        KeyBlur({10, 20, 30}, {c.key});
        fPanel->MoveKeys(c.key, c.to, 0.0f, c.mode);
        fPanel->MakeKeyframesConsistent();
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
    }
}

TEST_F(TimelineMoveKeysTest, ABlockMovedPastTheNextOneSwapsWithItAndKeepsBothLengths)
{
    // Blocks 10..20 (10 frames) and 20..30: moving the first by 10 or more
    // swaps them: the second now starts at 10 and the first at 20.
    fLayer->fBlur.Clear(0);
    KeyBlur({10, 20, 30}, {10});
    fPanel->MoveKeys(10, 20, 0.0f, 3);
    fPanel->MakeKeyframesConsistent();
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValueByID(1), 20.0f);  // the block that was second
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValueByID(2), 10.0f);
    EXPECT_EQ(fPanel->fDragFrame, 20);
    fLayer->fBlur.Clear(0);
    KeyBlur({10, 20, 30}, {10});
    fPanel->MoveKeys(10, 15, 0.0f, 3);
    fPanel->MakeKeyframesConsistent();
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValueByID(1), 10.0f);  // not reached: nothing moves
    fLayer->fBlur.Clear(0);
    KeyBlur({10, 20, 30}, {30});
    fPanel->MoveKeys(30, 34, 0.0f, 3);
    fPanel->MakeKeyframesConsistent();
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20, 34}));  // the last key moves freely
}

// Dragged left, a block takes the place of the block before it once it reaches
// it, and only as far as the drag goes; the key at frame 0 stays where it is.
TEST_F(TimelineMoveKeysTest, ABlockMovedLeftSwapsOnlyWithTheBlocksItReaches)
{
    const struct {
        int key, from, to;  // the block's key, and the drag from one frame to another
        std::vector<float> values;  // the blocks' values in frame order
        int dragFrame;
    } cases[] = {
        {30, 30, 15, {0, 10, 30, 20, 40}, 20},  // past the block before: one swap
        {30, 30, 5, {0, 30, 10, 20, 40}, 10},   // past two blocks: two swaps
        {30, 30, 25, {0, 10, 20, 30, 40}, 30},  // not reached: nothing moves
        {20, 25, 1, {0, 20, 10, 30, 40}, 15},   // grabbed inside: the key at frame 0 stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        fLayer->fBlur.Clear(0);
        KeyBlur({10, 20, 30, 40}, {c.key});
        fPanel->fDragFrame = c.from;
        fPanel->MoveKeys(c.from, c.to, 0.0f, 3);
        fPanel->MakeKeyframesConsistent();
        ASSERT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20, 30, 40}));
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(fLayer->fBlur.GetValueByID(i), c.values[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(fPanel->fDragFrame, c.dragFrame);
    }
}

// A layer shifted later in time hides its first keys before frame 0: a key
// or block dragged left from within its span stops at frame 1 all the same,
// never passing behind frame 0 where the rows would no longer show it.
TEST_F(TimelineMoveKeysTest, AShiftedLayersKeysDraggedLeftStayInView)
{
    fLayer->SetTimingOffset(10);  // row frames are channel frames less 10
    const struct {
        int mode;
        std::vector<int> keys;  // channel frames, the one at 20 selected
        std::vector<int> expected;
    } cases[] = {
        {1, {20, 30}, {0, 11, 30}},     // one key between its neighbours
        {3, {5, 20, 30}, {0, 5, 20, 30}},  // the block before starts out of view: no swap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fLayer->fBlur.Clear(0);
        KeyBlur(c.keys, {20});
        fPanel->fDragFrame = 19;  // grabbed within the key's span
        fPanel->MoveKeys(19, 1, 0.0f, c.mode);
        fPanel->MakeKeyframesConsistent();
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
    }
}

TEST_F(TimelineMoveKeysTest, KeysBeyondTheFrameArrayMoveToo)
{
    const int far = 5000;
    KeyBlur({far}, {far});
    ASSERT_LT(fPanel->fWaveformLen, far);
    fPanel->MoveKeys(far, far + 7, 0.0f, 0);
    fPanel->MakeKeyframesConsistent();
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, far + 7}));
}

// A document may hold a key on the last frame an int can name: moved keys
// stop there together instead of wrapping round to frames before the first.
TEST_F(TimelineMoveKeysTest, KeysMovedRightStopAtTheLastFrameAKeyCanTake)
{
    constexpr int kTop = std::numeric_limits<int>::max();
    const struct {
        int mode;
        std::vector<int> keys, selected;
        int start, to;
        std::vector<int> expected;
    } cases[] = {
        {0, {10, kTop - 5}, {10, kTop - 5}, 10, 30, {0, 15, kTop}},
        {1, {kTop - 3}, {kTop - 3}, 1, 21, {0, kTop}},        // the last key alone
        {2, {10, kTop - 3}, {10}, 10, 30, {0, 10, kTop}},     // the gap after a key
        {3, {kTop - 3}, {kTop - 3}, 1, 21, {0, kTop}},        // the last block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fLayer->fBlur.Clear(0);
        KeyBlur(c.keys, c.selected);
        fPanel->fUndoPending = true;
        fPanel->MoveKeys(c.start, c.to, 0.0f, c.mode);
        fPanel->MakeKeyframesConsistent();
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
    }
    // The same through the pointer: the grabbed key stops short with the other.
    fLayer->fBlur.Clear(0);
    const int row = KeyBlur({10, kTop - 5}, {kTop - 5});
    Drag(KeyPoint(row, 10), KeyPoint(row, 30), 1, PF_Modifier::Shift);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 15, kTop}));
}

// A layer shifted nearly to the start of the int range shows a key of its
// early frames in view while its later keys lie more than an int away: one
// key moved between them, or the gap after it, still stops where it should.
TEST_F(TimelineMoveKeysTest, NeighboursMoreThanAnIntAwayStillBoundAKeysMove)
{
    constexpr int kLow = std::numeric_limits<int>::min();
    const struct {
        int mode;
        int to;
        std::vector<int> expected;
    } cases[] = {
        {1, 25, {kLow + 125, 0, 1000}},  // right, towards a neighbour far away
        {2, 5, {kLow + 110, -5, 995}},   // the gap after it shrinks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fLayer->fBlur.Clear(0);
        fLayer->SetTimingOffset(kLow + 100);
        KeyBlur({kLow + 110, 1000}, {kLow + 110});
        fPanel->MoveKeys(10, c.to, 0.0f, c.mode);
        fPanel->MakeKeyframesConsistent();
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
    }
}

// A layer shifted in time shows its first key before the document's first
// frame; Select All takes it too, but a drag leaves it where it is.
TEST_F(TimelineMoveKeysTest, AKeyBeforeTheDocumentsFirstFrameStaysWhileTheOthersMove)
{
    fLayer->SetTimingOffset(3);
    KeyBlur({10}, {});
    fPanel->HandleCommand(MainCommand::kAnimationSelectAllKeyframes);
    ASSERT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{0, 10}));
    fPanel->MoveKeys(7, 12, 0.0f, 0);
    fPanel->MakeKeyframesConsistent();
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 15}));
}

TEST_F(TimelineMoveKeysTest, BezierHandlesKeepTheirFramesWithinFiveAndHundredPercent)
{
    const struct {
        int to;
        float before;
        float after;
    } cases[] = {
        {15, 0.3f, 0.6f},                 // the segment 10..20 halves: percentages double
        {16, 0.5f, 1.0f},                 // ... but not beyond 1
        {0, 0.3f, 0.3f * 10.0f / 19.0f},  // stopped at frame 1, the segment grows to 19 frames
        {1, 0.06f, 0.05f},                // ... never below 0.05
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        fLayer->fBlur.Clear(0);
        KeyBlur({10, 20}, {10});
        InterpSetting s;
        fLayer->fBlur.GetKeyInterp(10, s);
        s.interpMode = INTERP_BEZIER;
        for (int d = 0; d < 3; ++d)
            s.bezierOutPercentage[d] = s.bezierInPercentage[d] = c.before;
        fLayer->fBlur.SetKeyInterp(10, s);
        fPanel->MoveKeys(10, c.to, 0.0f, 0);
        fPanel->MakeKeyframesConsistent();
        const int moved = fLayer->fBlur.GetKeyWhen(1);
        fLayer->fBlur.GetKeyInterp(moved, s);
        EXPECT_NEAR(s.bezierOutPercentage[0], c.after, 1e-5f);
        EXPECT_NEAR(s.bezierInPercentage[2], c.after, 1e-5f);
    }
}

TEST_F(TimelineMoveKeysTest, ScalingAboutAPivotPutsTheKeysWhereTheRatioSays)
{
    const struct {
        int to;
        std::vector<int> expected;
    } cases[] = {
        {40, {0, 10, 25, 40}},
        {20, {0, 10, 15, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        fLayer->fBlur.Clear(0);
        const int row = KeyBlur({10, 20, 30}, {10, 20, 30});
        fPanel->Row(row)->fScratchFrames = {10, 20, 30};
        fPanel->fUndoPending = true;
        fPanel->ScaleKeys(30, c.to, 10, false);  // the drag shows the result on the row only
        EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20, 30}));
        EXPECT_EQ(Frames(fPanel->Row(row)->fKeys), c.expected);
        fPanel->ScaleKeys(30, c.to, 10, true);
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
    }
}

// An Option-drag that scales keys towards frame 0 stops them at frame 1, and
// the key at frame 0, grabbed or not, keeps its frame and its value.
TEST_F(TimelineMoveKeysTest, ScaledKeysNeitherLandOnFrameZeroNorTakeItsKeyAway)
{
    const struct {
        std::vector<int> keys;
        int grabbed, to;
        std::vector<int> expected;
    } cases[] = {
        {{10, 20, 30}, 30, 0, {0, 1, 5, 10}},  // beyond the pivot: the order turns round
        {{0, 10, 20}, 0, 5, {0, 13, 20}},      // the key at frame 0 grabbed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grabbed);
        fLayer->fBlur.Clear(0);
        fLayer->fBlur.SetValue(0, 7.0f);
        const int row = KeyBlur({}, {});
        fPanel->DeselectAllKeys();
        for (int f : c.keys) {
            if (f != 0)
                fLayer->fBlur.SetValue(f, static_cast<float>(f));
            fLayer->fBlur.SetKeySelected(f, true);
        }
        fPanel->UpdatePalette(false);
        Press(KeyPoint(row, c.grabbed), 1, PF_Modifier::Option);
        ASSERT_TRUE(fPanel->fScalingKeys);
        Move(KeyPoint(row, c.to), PF_Modifier::Option);
        Release(KeyPoint(row, c.to), 1, PF_Modifier::Option);
        EXPECT_EQ(Frames(fLayer->fBlur), c.expected);
        EXPECT_FLOAT_EQ(fLayer->fBlur.GetValueByID(0), 7.0f);
    }
}

TEST_F(TimelineMoveKeysTest, AScaledHoldStillEndsBeforeTheNextScaledKey)
{
    const int row = KeyBlur({10, 20}, {10, 20});
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    s.hold = 9;  // up to the frame before 20
    fLayer->fBlur.SetKeyInterp(10, s);
    fPanel->Row(row)->fScratchFrames = {10, 20};
    fPanel->ScaleKeys(20, 40, 10, true);  // three times as long
    fLayer->fBlur.GetKeyInterp(10, s);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 40}));
    EXPECT_EQ(s.hold, 29);
}

// Keys out of order half-way through the write-back are still found by frame:
// each selected key lands once where the ratio says, a neighbour it lands on
// gives way, and every key keeps its own value (a key's value is its frame).
TEST_F(TimelineMoveKeysTest, ScalingManySelectedKeysBetweenNeighboursMovesEachOnce)
{
    const auto pairs = [](AnimVal& channel) {
        std::vector<std::pair<int, float>> out;
        for (int i = 0; i < channel.CountKeys(); ++i)
            out.emplace_back(channel.GetKeyWhen(i), channel.GetValueByID(i));
        return out;
    };
    const std::vector<int> selected = {10, 20, 30, 40};
    const std::vector<int> neighbours = {13, 25, 35};
    const struct {
        int start, current, pivot;
        std::vector<std::pair<int, float>> expected;
    } cases[] = {
        {40, 60, 10, {{0, 0}, {10, 10}, {13, 13}, {25, 25}, {27, 20}, {35, 35}, {43, 30}, {60, 40}}},
        {40, 20, 10, {{0, 0}, {10, 10}, {13, 20}, {17, 30}, {20, 40}, {25, 25}, {35, 35}}},
        {40, -20, 10, {{0, 0}, {1, 40}, {10, 10}, {13, 13}, {25, 25}, {35, 35}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        fLayer->fBlur.Clear(0);
        std::vector<int> all = selected;
        all.insert(all.end(), neighbours.begin(), neighbours.end());
        const int row = KeyBlur(all, selected);
        fPanel->Row(row)->fScratchFrames = selected;
        fPanel->fUndoPending = true;
        fPanel->ScaleKeys(c.start, c.current, c.pivot, true);
        EXPECT_EQ(pairs(fLayer->fBlur), c.expected);
    }

    // Halving a long row: key 10i goes to 5i + 5, taking the neighbour at
    // 10j + 5 for every even i up to the last.
    const int count = 2000;
    fLayer->fBlur.Clear(0);
    std::vector<int> many, keyed;
    for (int i = 1; i <= count; ++i) {
        many.push_back(10 * i);
        keyed.push_back(10 * i);
        if (i < count)
            keyed.push_back(10 * i + 5);
    }
    const int row = KeyBlur(keyed, many);
    fPanel->Row(row)->fScratchFrames = many;
    fPanel->fUndoPending = true;
    fPanel->ScaleKeys(30, 20, 10, true);
    std::vector<std::pair<int, float>> expected = {{0, 0}};
    for (int i = 1; i <= count; ++i)
        expected.emplace_back(5 * i + 5, static_cast<float>(10 * i));
    for (int j = count / 2 + 1; j < count; ++j)
        expected.emplace_back(10 * j + 5, static_cast<float>(10 * j + 5));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pairs(fLayer->fBlur), expected);
}

TEST_F(TimelineMoveKeysTest, OnionSlotsSortAscendingWithTheEmptyOnesFirst)
{
    int values[] = {3, -100000, 1};
    std::qsort(values, 3, sizeof(int), TimelineWnd::Int32Comparator);
    EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{-100000, 1, 3}));
}

TEST_F(TimelineMoveKeysTest, OneUndoStepPerDragGivesTheSavedDocumentBack)
{
    const int row = KeyBlur({10, 20}, {10});
    const std::string before = SavedJSON();
    const int undoSteps = fDoc->fUndoCount;
    Press(KeyPoint(row, 10));
    for (int f = 11; f <= 16; ++f)
        Move(KeyPoint(row, f));
    Release(KeyPoint(row, 16));
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 16, 20}));
    EXPECT_EQ(fDoc->fUndoCount, undoSteps + 1);
    fDoc->Undo();
    EXPECT_EQ(SavedJSON(), before);
}

TEST_F(TimelineMoveKeysTest, AMostlyUpwardScaleInTheMotionGraphSpreadsTheValuesAboutTheirMean)
{
    const int row = KeyBlur({10, 20}, {10, 20});
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    fPanel->Row(row)->fScratchFrames = {10, 20};
    const PF_Rect k = fPanel->KeyframeRect();
    const int fifth = (k.bottom - k.top + 1) / 5;
    fPanel->fPressPoint = PF_Point(FrameX(20), 200);
    fPanel->fLastPoint = PF_Point(FrameX(20) + 1, 200 - fifth);
    fPanel->ScaleKeys(20, 20, 10, true);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20}));
    // A fifth of the rows area up doubles the spread: 10 and 20 about 15.
    const float factor = fifth * 5.0f / static_cast<float>(k.bottom - k.top + 1) + 1.0f;
    EXPECT_NEAR(factor, 2.0f, 0.05f);
    EXPECT_NEAR(fLayer->fBlur.GetValue(10), 15.0f - 5.0f * factor, 1e-4f);
    EXPECT_NEAR(fLayer->fBlur.GetValue(20), 15.0f + 5.0f * factor, 1e-4f);
}

// A motion-graph scale works on a preview: when another document comes forward
// during the drag, the scaled values stay as one undo step.
TEST_F(TimelineMoveKeysTest, AGraphScaleHeldWhileAnotherDocumentComesForwardBecomesOneUndoStep)
{
    const int row = KeyBlur({10, 20}, {10, 20});
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    fPanel->Row(row)->fScratchFrames = {10, 20};
    const int steps = fDoc->fUndoCount;
    fPanel->fMouseDown = fPanel->fScalingKeys = fPanel->fUndoPending = true;
    fPanel->fPressPoint = PF_Point(FrameX(20), 200);
    fPanel->fLastPoint = PF_Point(FrameX(20) + 1, 150);
    fPanel->ScaleKeys(20, 20, 10, true);  // a step of the drag
    const float scaled = fLayer->fBlur.GetValue(10);
    ASSERT_LT(scaled, 10.0f);
    ZavoDoc other;
    auto* layer = new MeshLayer;
    other.AddLayer(layer);
    other.SetSelLayer(layer, false, true);
    fPanel->SetDoc(&other, true);
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(10), scaled);
    ASSERT_EQ(fDoc->fUndoCount, steps + 1);
    fDoc->Undo();
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(10), 10.0f);
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(20), 20.0f);
    fPanel->SetDoc(fDoc.get(), true);
}

// In a row that gathers several channels a dragged key passes over another
// channel's unselected key and goes on moving.
TEST_F(TimelineMoveKeysTest, ADraggedKeyPassesAnUnselectedKeyOfAnotherChannelInACombinedRow)
{
    fLayer->SetConsolidatedChannels(true);
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    KeyBlur({10}, {10});
    ASSERT_GE(RowIndex(10026), 0);
    fPanel->fMovingKeys = fPanel->fUndoPending = true;
    fPanel->fDragFrame = 10;  // the press on the key
    for (const int to : {11, 12, 13, 14})
        fPanel->MoveKeys(fPanel->fDragFrame, to, 0.0f, 0);
    fPanel->fMovingKeys = false;
    fPanel->MakeKeyframesConsistent();
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 14}));
    EXPECT_EQ(Frames(fLayer->fTranslation), (std::vector<int>{0, 12})) << "the other key stays";
}

// Each drag step re-evaluates the layers by way of frame 0; bone dynamics
// would run again from there to the current frame at every step.
TEST_F(TimelineMoveKeysTest, DraggingAKeyRunsNoBoneDynamicsUntilTheRelease)
{
    auto* rig = new BoneLayer;
    M_Bone* tail = rig->fSkeleton.AddBone(0);
    tail->fName = "tail";
    tail->fParent = -1;
    tail->fLength = 1.0f;
    tail->fAnimAngle.SetValue(0, -1.5707964f);
    tail->fAnimPos.SetValue(60, PF_Vector2(6.0f, 0.0f));
    tail->fBoneDynamics.SetValue(0, true);
    rig->fBlur.SetValue(10, 1.0f);
    rig->fBlur.SetValue(20, 2.0f);
    fDoc->AddLayer(rig);
    fDoc->SetSelLayer(rig, false, true);
    fDoc->SetCurFrame(40, false, kMuteHonoured);
    MakePanel();
    rig->fDynamicsStepCount = 0;
    const int row = RowIndex(10013);
    ASSERT_GE(row, 0);
    Press(KeyPoint(row, 20));
    Move(KeyPoint(row, 24));
    EXPECT_EQ(Frames(rig->fBlur), (std::vector<int>{0, 10, 24}));
    EXPECT_EQ(rig->fDynamicsStepCount, 0);
    Release(KeyPoint(row, 24));
    EXPECT_EQ(rig->fDynamicsStepCount, 0);
    EXPECT_TRUE(fDoc->fEnableBoneDynamics);
}

// A scale drag in the motion graph works on a preview at every step: every
// step scales the keys from where they were, and the release keeps the
// result as one undo step, along the frames and in the values alike, also
// when no step came before it; no preview is left open.
TEST_F(TimelineMoveKeysTest, AGraphScaleDragKeepsItsResultAtTheReleaseAsOneUndoStep)
{
    const int row = KeyBlur({10, 20}, {10, 20});
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    const PF_Rect k = fPanel->KeyframeRect();
    const int fifth = (k.bottom - k.top + 1) / 5;
    const struct {
        const char* name;
        std::vector<PF_Point> steps;
        PF_Point release;
        std::vector<int> frames;
        float low, high;
    } cases[] = {
        {"along the frames", {PF_Point(FrameX(25), 200)}, PF_Point(FrameX(30), 201), {0, 10, 30}, 10.0f, 20.0f},
        {"in the values", {PF_Point(FrameX(20) + 1, 200 - fifth / 2)}, PF_Point(FrameX(20) + 1, 200 - fifth),
         {0, 10, 20}, 15.0f - 5.0f * (fifth * 5.0f / (k.bottom - k.top + 1) + 1.0f),
         15.0f + 5.0f * (fifth * 5.0f / (k.bottom - k.top + 1) + 1.0f)},
        {"released without a step", {}, PF_Point(FrameX(30), 201), {0, 10, 30}, 10.0f, 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fPanel->Row(row)->fScratchFrames = {10, 20};
        const int steps = fDoc->fUndoCount;
        fPanel->fMouseDown = fPanel->fScalingKeys = fPanel->fUndoPending = true;
        fPanel->fScaleStart = 20;
        fPanel->fScalePivot = 10;
        fPanel->fPressPoint = fPanel->fLastPoint = PF_Point(FrameX(20), 200);
        for (const PF_Point& step : c.steps)
            Move(step);
        if (!c.steps.empty()) {
            Move(c.release);
            EXPECT_EQ(Frames(fLayer->fBlur), c.frames);
        }
        Release(c.release);
        EXPECT_EQ(fDoc->fPreviewTop, -1);
        EXPECT_EQ(Frames(fLayer->fBlur), c.frames);
        const int high = c.frames.back();
        EXPECT_NEAR(fLayer->fBlur.GetValue(10), c.low, 1e-3f);
        EXPECT_NEAR(fLayer->fBlur.GetValue(high), c.high, 1e-3f);
        ASSERT_EQ(fDoc->fUndoCount, steps + 1);
        fDoc->Undo();
        EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20}));
        EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(20), 20.0f);
        fPanel->UpdatePalette(false);
    }
}

// A value scale that spreads keys past the float range stops them at its
// ends: keys that were infinite would give the channel values that are not
// numbers between them.
TEST_F(TimelineMoveKeysTest, AGraphValueScalePastTheFloatRangeStopsAtItsEnds)
{
    const float largest = std::numeric_limits<float>::max();
    const int row = KeyBlur({10, 20, 30}, {10, 20, 30});
    fLayer->fBlur.SetValueByID(1, -3e38f);
    fLayer->fBlur.SetValueByID(2, 3e38f);
    fLayer->fBlur.SetValueByID(3, 0.0f);
    fPanel->UpdatePalette(false);
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    const PF_Rect k = fPanel->KeyframeRect();
    const int up = (k.bottom - k.top + 1) / 5;  // doubles the spread
    fPanel->Row(row)->fScratchFrames = {10, 20, 30};
    fPanel->fMouseDown = fPanel->fScalingKeys = fPanel->fUndoPending = true;
    fPanel->fScaleStart = 20;
    fPanel->fScalePivot = 10;
    fPanel->fPressPoint = fPanel->fLastPoint = PF_Point(FrameX(20), 200);
    Move(PF_Point(FrameX(20) + 1, 200 - up));
    Release(PF_Point(FrameX(20) + 1, 200 - up));
    ASSERT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(fLayer->fBlur.GetValueByID(1), -largest);
    EXPECT_EQ(fLayer->fBlur.GetValueByID(2), largest);
    EXPECT_EQ(fLayer->fBlur.GetValueByID(3), 0.0f);
    EXPECT_FALSE(std::isnan(fLayer->fBlur.GetValue(15)));
}

// A file or a script may leave the markers' placeholder key selected: on a
// layer shifted far back in time it shows late in the row, and a drag or a
// scale of the selected keys leaves it where it is.
TEST_F(TimelineMoveKeysTest, ADragOrScaleLeavesTheMarkersPlaceholderKeyWhereItIs)
{
    constexpr int kShift = -2000000;
    const struct {
        const char* name;
        unsigned int modifiers;
        std::vector<int> expected;
    } cases[] = {
        {"moved", 0, {kShift + 15, kShift + 25, ZavoLayer::kMarkerDefaultFrame}},
        {"scaled", PF_Modifier::Option, {kShift + 10, kShift + 25, ZavoLayer::kMarkerDefaultFrame}},
    };
    fLayer->SetTimingOffset(kShift);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->fTimelineMarkers.Clear(0);
        fLayer->fTimelineMarkers.SetValue(ZavoLayer::kMarkerDefaultFrame, "");
        fLayer->fTimelineMarkers.DeleteKey(0);
        for (int f : {10, 20}) {
            fLayer->fTimelineMarkers.SetValue(kShift + f, "a");
            fLayer->fTimelineMarkers.SetKeySelected(kShift + f, true);
        }
        fLayer->fTimelineMarkers.SetKeySelected(ZavoLayer::kMarkerDefaultFrame, true);
        KeyBlur({}, {});
        const int row = RowIndex(10025);
        ASSERT_GE(row, 0);
        Press(KeyPoint(row, 20), 1, c.modifiers);
        Move(KeyPoint(row, 25), c.modifiers);
        Release(KeyPoint(row, 25), 1, c.modifiers);
        EXPECT_EQ(Frames(fLayer->fTimelineMarkers), c.expected);
    }
}

