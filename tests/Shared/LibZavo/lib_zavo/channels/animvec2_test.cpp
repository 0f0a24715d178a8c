/*
 * Checks a keyed two-component channel with gtest by editing small key sets and comparing
 * evaluated values, key frames and interpolation settings. The first tests use the channel's own
 * keys; the later ones mostly split it into two scalar channels. While split, evaluation and edits
 * go through fDimX and fDimY, and the channel's own keys can lag behind them.
 * SyncSplitDimensionsBack() merges the dimension keys into the own keys and stays split, while
 * SplitDimensions(false) merges and drops the dimensions. Tests that read own keys after editing a
 * dimension must therefore synchronise first.
 */
#include "animvec2.h"

#include "animval.h"
#include "channeltestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void ExpectVec(const PF_Vector2& v, float x, float y)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}

// Reads fWhen from the channel that EditedChannel() returns, which need not be ch itself. ch must
// not be null.
std::vector<int> Frames(const AnimChannel* ch)
{
    std::vector<int> frames;
    const AnimChannel* e = ch->EditedChannel();
    for (int i = 0; i < e->fNumKeys; ++i)
        frames.push_back(e->fWhen[i]);
    return frames;
}

TEST(AnimVec2, NewAndEmptyChannels)
{
    AnimVec2 ch;
    EXPECT_EQ(ch.CountKeys(), 1);
    EXPECT_EQ(ch.ChannelType(), CHANNEL_VEC2);
    // Removes the one key a new channel starts with; evaluation without keys must give the zero
    // vector.
    ch.DeleteKeyByID(0);
    ExpectVec(ch.GetValue(4), 0.0f, 0.0f);
}

TEST(AnimVec2, ComponentsBlendAlikeAndUnknownModesAreLinear)
{
    for (int mode : {0, 20}) {
        AnimVec2 ch;
        ch.SetValue(10, PF_Vector2(10.0f, -10.0f));
        // The key at the start of a segment sets its mode, so frame 0 is changed. Frame 5 is
        // halfway from (0, 0) to (10, -10), hence (5, -5).
        ch.SetKeyInterp(0, mode, 0.1f, 0.5f);
        ExpectVec(ch.GetValue(5), 5.0f, -5.0f);
    }
}

TEST(AnimVec2, QuietNoiseIsTheSmoothSpline)
{
    AnimVec2 noisy, smooth;
    for (AnimVec2* ch : {&noisy, &smooth}) {
        ch->SetValue(10, PF_Vector2(4.0f, 8.0f));
        ch->SetValue(20, PF_Vector2(-4.0f, 1.0f));
    }
    // With a first parameter of 0 the noise adds nothing, so the segment from 10 to 20 must match
    // the untouched channel exactly, not just within float tolerance.
    noisy.SetKeyInterp(10, INTERP_NOISY, 0.0f, 3.0f);
    for (int f = 0; f <= 20; ++f) {
        EXPECT_EQ(noisy.GetValue(f).x, smooth.GetValue(f).x);
        EXPECT_EQ(noisy.GetValue(f).y, smooth.GetValue(f).y);
    }
}

TEST(AnimVec2, SplitWithAMissingDimensionEvaluatesItsOwnKeys)
{
    AnimVec2 ch;
    ch.SetValue(10, PF_Vector2(10.0f, 20.0f));
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.fSplit = true;
    // Only x gets a channel and fDimY stays null. Evaluation must then fall back to the own keys:
    // the fresh x channel would give 0 at frame 5, not 5.
    ch.fDimX = new AnimVal();
    ExpectVec(ch.GetValue(5), 5.0f, 10.0f);
    EXPECT_EQ(ch.DimensionChannel(0), ch.fDimX);
}

TEST(AnimVec2, SplitSetValueKeysOnlyChangedDimensions)
{
    AnimVec2 ch;
    ch.SetValue(10, PF_Vector2(1.0f, 2.0f));
    ch.SplitDimensions(true);
    // Evaluates the dimensions at frame 7 first, because fDimX->value is read next as the
    // currently shown x.
    ch.SetCurFrame(7, kMuteHonoured);
    const float shownX = ch.fDimX->value;
    // An x change of 0.0005 is too small to count as an edit, so only y receives a key.
    ch.SetValue(7, PF_Vector2(shownX + 0.0005f, 9.0f));
    EXPECT_FALSE(ch.fDimX->HasKey(7));
    EXPECT_TRUE(ch.fDimY->HasKey(7));
    EXPECT_FALSE(ch.HasKey(7));  // the own keys wait for the next synchronisation

    // Frame 0 is the exception: the write reaches the own first key at once as well as the
    // dimensions.
    ch.SetValue(0, PF_Vector2(5.0f, 6.0f));
    ExpectVec(ch.fVals[0], 5.0f, 6.0f);
    EXPECT_EQ(ch.fDimX->fVals[0], 5.0f);
}

TEST(AnimVec2, ActionsTakeKeysExceptAtFrameZero)
{
    AnimVec2 ch;
    ch.SetActivePose("a");
    // With a pose active the new key goes into its action, which then holds frames 0 and 12, while
    // the base channel keeps its single key. A write at frame 0 updates both.
    ch.SetValue(12, PF_Vector2(1.0f, 1.0f));
    AnimVec2* action = static_cast<AnimVec2*>(ch.ActionAt(0));
    EXPECT_EQ(action->fNumKeys, 2);
    EXPECT_EQ(ch.fNumKeys, 1);
    ch.SetValue(0, PF_Vector2(3.0f, 4.0f));
    ExpectVec(action->fVals[0], 3.0f, 4.0f);
    ExpectVec(ch.fVals[0], 3.0f, 4.0f);
}

TEST(AnimVec2, ByIndexAccess)
{
    ChannelConsoleCapture console;
    AnimVec2 ch;
    // Four keys plus the initial one give indexes 0 to 4, so 5 is one past the end. Each bad index
    // logs one line, and index 4 logs none.
    for (int f = 1; f < 5; ++f)
        ch.SetValue(f, PF_Vector2(static_cast<float>(f), 0.0f));
    ExpectVec(ch.GetValueByID(-1), 0.0f, 0.0f);
    ch.SetValueByID(5, PF_Vector2(7.0f, 7.0f));
    ch.SetValueByID(4, PF_Vector2(7.0f, 7.0f));
    ExpectVec(ch.GetValueByID(4), 7.0f, 7.0f);
    EXPECT_EQ(ChannelConsoleCapture::Lines(), (std::vector<std::string>{"AnimVec2:GetValueByID - out of range",
                                                                   "AnimVec2:SetValueByID - out of range"}));
}

// --- Split dimensions ---

TEST(AnimVec2, SplitCopiesKeysIntoDimensionChannels)
{
    AnimVec2 ch;
    ch.SetValue(0, PF_Vector2(1.0f, 2.0f));
    ch.SetValue(10, PF_Vector2(3.0f, 4.0f));
    ch.SetKeyInterp(10, INTERP_STEP, 0.7f, 0.5f);
    ch.SplitDimensions(true);
    ASSERT_TRUE(ch.AreDimensionsSplit());
    AnimVal* x = ch.DimensionChannel(0);
    AnimVal* y = ch.DimensionChannel(1);
    EXPECT_EQ(ch.DimensionChannel(2), nullptr);
    EXPECT_EQ(Frames(x), (std::vector<int>{0, 10}));
    EXPECT_EQ(x->fVals[0], 1.0f);
    EXPECT_EQ(x->fVals[1], 3.0f);
    EXPECT_EQ(y->fVals[0], 2.0f);
    EXPECT_EQ(y->fVals[1], 4.0f);
    EXPECT_EQ(y->fInterp[1].interpMode, INTERP_STEP);
    EXPECT_FLOAT_EQ(y->fInterp[1].val1, 0.7f);

    // Splitting an already split channel must keep the existing dimension objects, so pointers
    // held to them stay valid.
    AnimVal* before = x;
    ch.SplitDimensions(true);
    EXPECT_EQ(ch.DimensionChannel(0), before);
}

TEST(AnimVec2, SplitOfAChannelWithoutAKeyAtZero)
{
    AnimVec2 ch;
    ch.SetValue(0, PF_Vector2(1.0f, 2.0f));
    // Moves the only key from 0 to 5. The dimensions still have a key at 0, with value 0, so
    // joining leaves an extra (0, 0) key there.
    ch.SetKeyWhen(0, 5);
    ch.SplitDimensions(true);
    EXPECT_EQ(Frames(ch.fDimX), (std::vector<int>{0, 5}));
    EXPECT_EQ(ch.fDimX->fVals[0], 0.0f);
    ch.SplitDimensions(false);
    EXPECT_EQ(Frames(&ch), (std::vector<int>{0, 5}));
    ExpectVec(ch.fVals[0], 0.0f, 0.0f);
    EXPECT_EQ(ch.fDimX, nullptr);
    EXPECT_FALSE(ch.AreDimensionsSplit());
}

TEST(AnimVec2, SplitAndJoinWithoutEditsKeepsTheAnimation)
{
    AnimVec2 ch;
    ch.SetValue(0, PF_Vector2(1.0f, 2.0f));
    ch.SetValue(7, PF_Vector2(-3.0f, 5.0f));
    ch.SetValue(20, PF_Vector2(4.0f, 4.0f));
    ch.SetKeyInterp(7, INTERP_EASE, 0.1f, 0.5f);
    AnimVec2 original(ch);
    ch.SplitDimensions(true);
    ch.SplitDimensions(false);
    ASSERT_EQ(Frames(&ch), Frames(&original));
    for (int i = 0; i < ch.fNumKeys; ++i) {
        ExpectVec(ch.fVals[i], original.fVals[i].x, original.fVals[i].y);
        EXPECT_EQ(ch.fInterp[i].interpMode, original.fInterp[i].interpMode);
    }
    // The range also covers frames before the first key and after the last one at 20.
    for (int f = -2; f < 25; ++f)
        ExpectVec(ch.GetValue(f), original.GetValue(f).x, original.GetValue(f).y);
}

TEST(AnimVec2, SyncMergesTheDimensionKeys)
{
    AnimVec2 ch;
    ch.SplitDimensions(true);
    ch.fDimX->SetValue(8, 8.0f);
    ch.fDimX->SetKeyInterp(8, INTERP_STEP, 0.1f, 0.5f);
    ch.fDimY->SetValue(5, 50.0f);
    ch.fDimY->SetKeyInterp(5, INTERP_EASE, 0.1f, 0.5f);
    // Both dimensions have a key at 0 and x's mode wins there. At 5 and 8 only one dimension has a
    // key, and the merged key takes its mode.
    ch.fDimX->SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.fDimY->SetKeySelected(5, true);
    ch.SyncSplitDimensionsBack();
    EXPECT_TRUE(ch.AreDimensionsSplit());
    ASSERT_EQ(Frames(&ch), (std::vector<int>{0, 5, 8}));
    EXPECT_FLOAT_EQ(ch.fVals[1].x, 5.0f);  // x evaluated at 5 on its linear segment
    EXPECT_FLOAT_EQ(ch.fVals[1].y, 50.0f);
    EXPECT_FLOAT_EQ(ch.fVals[2].x, 8.0f);
    EXPECT_FLOAT_EQ(ch.fVals[2].y, 50.0f);  // y holds after its last key
    EXPECT_EQ(ch.fInterp[1].interpMode, INTERP_EASE);
    EXPECT_EQ(ch.fInterp[0].interpMode, INTERP_LINEAR);
    EXPECT_EQ(ch.fInterp[2].interpMode, INTERP_STEP);
    EXPECT_TRUE(ch.IsKeySelectedByID(1));
}

TEST(AnimVec2, SelectionInAnyDimensionSelectsTheMergedKey)
{
    AnimVec2 ch;
    ch.SetValue(6, PF_Vector2(1.0f, 1.0f));
    ch.SplitDimensions(true);
    ch.fDimY->SetKeySelected(6, true);
    // Clearing x after selecting y shows that one selected dimension is enough, whichever was set
    // last.
    ch.fDimX->SetKeySelected(6, false);
    ch.SyncSplitDimensionsBack();
    EXPECT_TRUE(ch.fInterp[1].flags & KEY_SELECTED);
}

TEST(AnimVec2, FlagsOfASplitChannelLiveInItsDimensions)
{
    AnimVec2 ch;
    ch.SplitDimensions(true);
    // One muted dimension does not make the whole channel report muted; muting the channel itself
    // reaches the dimensions.
    ch.fDimX->Mute(true);
    ch.SyncSplitDimensionsBack();
    EXPECT_FALSE(ch.IsMuted());
    ch.Mute(true);
    EXPECT_TRUE(ch.fDimY->IsMuted());
    EXPECT_TRUE(ch.IsMuted());
    ch.SetKeySelected(0, true);
    EXPECT_TRUE(ch.fDimX->IsKeySelected(0));
    EXPECT_TRUE(ch.IsKeySelected(0));
}

TEST(AnimVec2, EditsOfASplitChannelReachItsDimensions)
{
    AnimVec2 ch;
    ch.SetValue(10, PF_Vector2(1.0f, 1.0f));
    ch.SetValue(20, PF_Vector2(2.0f, 2.0f));
    ch.SplitDimensions(true);
    ch.DeleteKey(20);
    // The deletion has reached the dimensions, but the own keys still number three.
    EXPECT_EQ(ch.CountKeys(), 3);
    EXPECT_EQ(Frames(ch.fDimY), (std::vector<int>{0, 10}));
    // The first argument is a key index, not a frame: key 1 moves from 10 to 12.
    ch.SetKeyWhen(1, 12);
    EXPECT_EQ(Frames(ch.fDimX), (std::vector<int>{0, 12}));
    ch.SetKeyInterp(12, INTERP_STEP, 0.1f, 0.5f);
    EXPECT_EQ(ch.fDimX->GetKeyInterpMode(12), INTERP_STEP);
    EXPECT_EQ(Frames(&ch), (std::vector<int>{0, 12}));
    EXPECT_EQ(ch.Duration(), 12);
}

TEST(AnimVec2, CopiesCloneTheDimensions)
{
    AnimVec2 ch;
    ch.SetValue(4, PF_Vector2(1.0f, 2.0f));
    ch.SplitDimensions(true);
    // The caller owns the clone. Its dimensions must be separate objects, or edits to one channel
    // would show in the other.
    std::unique_ptr<AnimChannel> clone(ch.Clone());
    AnimVec2* copy = static_cast<AnimVec2*>(clone.get());
    ASSERT_TRUE(copy->AreDimensionsSplit());
    EXPECT_NE(copy->fDimX, ch.fDimX);
    EXPECT_EQ(Frames(copy->fDimY), (std::vector<int>{0, 4}));
}

}  // namespace
