/*
 * Exercises the key storage, lookup, editing, copying and named actions that channels share,
 * mostly through AnimVal because its float values are easy to trace. Small channels are built from
 * a list of frames, edited, and read back as a list of frames. Where the rules are intricate, the
 * result is compared with a slower, plainer way of reaching it. Many checks write to fVals or
 * value directly, which bypasses the setters, and fRefClean is set beforehand to show whether a
 * call counts as an edit.
 */
#include "animchannel.h"

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "channeltestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// Each value is twice its frame, so a value still tells where its key came from after a move: the
// key made at 20 carries 40. A new channel already owns a key at frame 0, so that key is in the
// result even when the list omits 0.
AnimVal Keys(std::vector<int> frames)
{
    AnimVal ch;
    for (int f : frames)
        ch.SetValue(f, static_cast<float>(f) * 2.0f);
    return ch;
}

// Reads the edited channel, so while an action is active its keys come back and not the channel's
// own. The frames are in storage order, unsorted, which lets a test see keys that are out of
// order.
std::vector<int> Frames(const AnimChannel& ch)
{
    std::vector<int> frames;
    const AnimChannel* e = ch.EditedChannel();
    for (int i = 0; i < e->fNumKeys; ++i)
        frames.push_back(e->fWhen[i]);
    return frames;
}

TEST(AnimChannel, NewFloatChannelHasOneKeyAtFrameZero)
{
    AnimVal ch;
    EXPECT_EQ(ch.CountKeys(), 1);
    EXPECT_EQ(ch.GetKeyWhen(0), 0);
    EXPECT_EQ(ch.fVals[0], 0.0f);
    EXPECT_EQ(ch.value, 0.0f);
    EXPECT_EQ(ch.fMaxKeys, 2);
    EXPECT_TRUE(ch.fInterpEnabled);
    EXPECT_EQ(ch.ChannelType(), CHANNEL_VAL);
}

TEST(AnimChannel, DurationFollowsHoldAndPoses)
{
    AnimVal ch;
    ch.SetValue(24, 1.0f);
    InterpSetting s;
    ch.GetKeyInterp(24, s);
    // A negative hold does not shorten the channel, so the duration stays 24, while a hold of 5
    // gives 24 + 5 = 29.
    s.hold = -3;
    ch.SetKeyInterp(24, s);
    EXPECT_EQ(ch.Duration(), 24);
    s.hold = 5;
    ch.SetKeyInterp(24, s);
    EXPECT_EQ(ch.Duration(), 29);

    // The last name activated stays active, so the key set next goes into "d", the action with
    // index 3.
    for (const char* name : {"a", "b", "c", "d"})
        ch.SetActivePose(name);
    ch.SetValue(7, 1.0f);  // action "d" lasts 7 frames
    ch.SetActivePose(nullptr);
    // 2.5 lies between actions 2 and 3, and the longer of them, "d", sets the length. One frame is
    // taken off because the action's frame 1 coincides with the key: 24 + 7 - 1 = 30. The -0.5
    // below picks no action and adds nothing.
    ch.SetKeyInterp(24, INTERP_POSE, 2.5f, -1.0f);
    EXPECT_EQ(ch.Duration(), 24 + 7 - 1);
    ch.SetKeyInterp(24, INTERP_POSE, -0.5f, -1.0f);
    EXPECT_EQ(ch.Duration(), 24);
}

TEST(AnimChannel, MutedChannelShowsFrameZeroUnlessAskedToIgnoreIt)
{
    AnimVal ch;
    ch.SetValue(10, 10.0f);
    // Linear from 0 at frame 0 to 10 at frame 10 makes frame 5 read 5, so the muted result 0 can't
    // be mistaken for the evaluated one.
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.Mute(true);
    ch.SetCurFrame(5, kMuteHonoured);
    EXPECT_EQ(ch.value, 0.0f);
    ch.SetCurFrame(5, kMuteIgnored);
    EXPECT_EQ(ch.value, 5.0f);
    EXPECT_EQ(ch.fCurFrame, 5);
}

TEST(AnimChannel, ReusedFrameSkipsOnlyConstantChannels)
{
    // Passing true lets the channel remember in fAnimatedState whether it changes over time: 1 for
    // animated, 0 for constant, -1 for not known. Noise makes even a channel with one key
    // animated. Passing false puts the state back to -1.
    AnimVal noisy;
    noisy.SetKeyInterp(0, INTERP_NOISY, 1.0f, 0.5f);
    noisy.SetCurFrame(3, true, kMuteHonoured);
    EXPECT_EQ(noisy.fAnimatedState, 1);

    AnimVal plain;
    plain.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    plain.SetCurFrame(3, true, kMuteHonoured);
    EXPECT_EQ(plain.fAnimatedState, 0);
    plain.fVals[0] = 6.0f;  // a constant channel takes its first value as it is
    plain.SetCurFrame(4, true, kMuteHonoured);
    EXPECT_EQ(plain.value, 6.0f);
    plain.SetCurFrame(4, false, kMuteHonoured);
    EXPECT_EQ(plain.fAnimatedState, -1);
}

TEST(AnimChannel, KeyLookup)
{
    ChannelConsoleCapture console;
    AnimVal ch = Keys({0, 10, 20, 30});
    // The previous key is strictly before the frame, so frame 30 gives id 2 (the key at 20) and
    // frame 0 gives -1.
    EXPECT_EQ(ch.GetPrevKeyID(0), -1);
    EXPECT_EQ(ch.GetPrevKeyID(25), 2);
    EXPECT_EQ(ch.GetPrevKeyID(30), 2);
    EXPECT_EQ(ch.GetPrevKeyID(99), 3);
    // The closest key is the one at or before the frame, not the nearest: 19 gives the key at 10
    // although 20 is nearer. A frame before the first key gives id 0.
    EXPECT_EQ(ch.GetClosestKeyID(-5), 0);
    EXPECT_EQ(ch.GetClosestKeyID(19), 1);
    EXPECT_EQ(ch.GetClosestKeyID(20), 2);
    EXPECT_TRUE(ch.HasKey(20));
    EXPECT_FALSE(ch.HasKey(21));
    EXPECT_EQ(ch.GetKeyWhen(-1), 0);
    EXPECT_EQ(ChannelConsoleCapture::Lines(), std::vector<std::string>{"AnimChannel:GetKeyWhen - out of range"});
}

// The bisection takes a different number of steps for each power of two of keys,
// and long lists take another loop: lengths either side of each.
TEST(AnimChannel, FindKeyAgreesWithAPlainSearchAtEveryLength)
{
    for (int n : {1, 2, 3, 4, 5, 8, 9, 16, 17, 100, 256, 257, 512, 513, 514, 1500}) {
        AnimVal ch;
        std::vector<int> frames;
        for (int i = 0; i < n; ++i)
            frames.push_back(i * 4 + (i * i) % 3 - 20);  // steps of 3 to 5
        for (int f : frames)
            ch.SetValue(f, 1.0f);
        // This has to follow the loop above, because DeleteKey leaves a channel's last key in
        // place.
        ch.DeleteKey(0);  // the new channel's own key
        if (std::find(frames.begin(), frames.end(), 0) != frames.end())
            ch.SetValue(0, 1.0f);
        ASSERT_EQ(Frames(ch), frames) << n;
        for (int f = frames.front() - 2; f <= frames.back() + 2; ++f) {
            // upper_bound finds the first key after f, so the key before it is the one in force.
            // With keys at -20, -15 and -11, frame -12 gives index 2 and so id 1. Ahead of the
            // first key the answer is 0, not -1.
            const auto after = std::upper_bound(frames.begin(), frames.end(), f);
            const int expected = after == frames.begin() ? 0 : static_cast<int>(after - frames.begin()) - 1;
            ASSERT_EQ(ch.FindKey(f), expected) << n << " keys, frame " << f;
        }
    }
}

TEST(AnimChannel, SelectionIsNoEdit)
{
    AnimVal ch = Keys({0, 10});
    ch.SetRefClean(true);
    ch.SetKeySelected(10, true);
    EXPECT_TRUE(ch.IsKeySelected(10));
    EXPECT_TRUE(ch.fRefClean);
    EXPECT_FALSE(ch.IsKeySelected(11));
    ch.SetKeySelectedByID(1, false);
    EXPECT_FALSE(ch.IsKeySelectedByID(1));
    EXPECT_TRUE(ch.fRefClean);
}

TEST(AnimChannel, ClearKeepsOneKey)
{
    // The surviving key takes the first key's value, 3, and not the value the channel had at frame
    // 10. When the cleared frame is the current one, the live value wins instead, which is why 42
    // is kept below.
    AnimVal ch = Keys({0, 5, 20});
    ch.fVals[0] = 3.0f;
    ch.Clear(10);
    EXPECT_EQ(Frames(ch), std::vector<int>{10});
    EXPECT_EQ(ch.fVals[0], 3.0f);

    AnimVal current = Keys({0, 5, 20});
    current.SetCurFrame(10, kMuteHonoured);
    current.value = 42.0f;
    current.Clear(10);
    EXPECT_EQ(current.fVals[0], 42.0f);

    AnimVal zero = Keys({0, 5, 20});
    zero.Clear(0);
    EXPECT_EQ(Frames(zero), std::vector<int>{0});
}

TEST(AnimChannel, ClearAfterAndBefore)
{
    // The key on the given frame survives in both directions, and ClearBefore also spares the key
    // at 0.
    AnimVal after = Keys({0, 5, 8, 12});
    after.ClearAfter(5);
    EXPECT_EQ(Frames(after), (std::vector<int>{0, 5}));

    AnimVal before = Keys({0, 3, 5, 8});
    before.ClearBefore(8);
    EXPECT_EQ(Frames(before), (std::vector<int>{0, 8}));
}

// Clearing the keys before a frame leaves each kept key its text and its
// interpolation, as deleting the keys one at a time leaves them: the key at 0
// stays, keys before frame 0 go, and a channel keeps one key at least.
TEST(AnimChannel, ClearBeforeKeepsWhatDeletingEachKeyKeeps)
{
    const struct {
        std::vector<int> frames;
        int before;
    } cases[] = {
        {{0, 3, 5, 8, 9}, 8}, {{-7, -2, 4, 6}, 5}, {{-7, -2, 4}, -3},
        {{2, 4, 6}, INT_MAX}, {{0, 1}, INT_MIN}, {{-9, -5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        AnimString cleared, deleted;
        for (AnimString* channel : {&cleared, &deleted}) {
            for (int f : c.frames)
                channel->SetValue(f, ("key " + std::to_string(f)).c_str());
            // Neighbouring keys get different modes, so a key that ended up with its neighbour's
            // interpolation would show.
            for (int i = 0; i < channel->fNumKeys; ++i)
                channel->fInterp[i].interpMode = i % 4;
        }
        cleared.ClearBefore(c.before);
        deleted.AddKey(0);
        // Frames returns a list of its own, so deleting keys inside the loop does not disturb the
        // iteration.
        for (int f : Frames(deleted))
            if (f != 0 && f < c.before)
                deleted.DeleteKey(f);
        ASSERT_EQ(Frames(cleared), Frames(deleted));
        for (int i = 0; i < cleared.fNumKeys; ++i) {
            EXPECT_STREQ(cleared.GetValueByID(i), deleted.GetValueByID(i)) << i;
            EXPECT_EQ(cleared.fInterp[i].interpMode, deleted.fInterp[i].interpMode) << i;
        }
    }
}

TEST(AnimChannel, CopiesNeverCarryAnActiveAction)
{
    AnimVal ch = Keys({0, 4});
    ch.SetActivePose("walk");
    ch.SetValue(9, 1.0f);
    AnimVal copy(ch);
    EXPECT_EQ(copy.fActiveAction, nullptr);
    EXPECT_EQ(Frames(copy), (std::vector<int>{0, 4}));
    EXPECT_EQ(copy.CountActions(), 1);
    // The copy owns separate action objects; sharing them would let an edit of one channel change
    // the other.
    EXPECT_NE(copy.ActionAt(0), ch.ActionAt(0));
    EXPECT_EQ(Frames(*copy.ActionAt(0)), (std::vector<int>{0, 9}));

    std::unique_ptr<AnimChannel> clone(ch.Clone());
    EXPECT_EQ(clone->fActiveAction, nullptr);
    EXPECT_EQ(Frames(*clone), (std::vector<int>{0, 4}));

    // Assigning a channel to itself has to change nothing. Treated as a real copy it would drop
    // the active action, and Frames would give {0, 4}.
    AnimVal& self = ch;
    ch = self;
    EXPECT_EQ(ch.fActiveAction, ch.ActionAt(0));
    EXPECT_EQ(Frames(ch), (std::vector<int>{0, 9}));
}

// --- Key editing ---

TEST(AnimChannel, SetKeyWhenNeverPassesANeighbour)
{
    struct Case {
        int id, frame;
        std::vector<int> frames;
    };
    // A key may move only strictly between its neighbours: 15 is accepted, while 20, the
    // neighbour's own frame, and 25 are refused. The first key is free to go lower and the last to
    // go higher. A refused move leaves fRefClean set.
    const Case cases[] = {
        {1, 15, {0, 15, 20}},   {1, 20, {0, 10, 20}}, {1, 25, {0, 10, 20}},
        {2, 1000, {0, 10, 1000}}, {0, -5, {-5, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " -> " << c.frame);
        AnimVal ch = Keys({0, 10, 20});
        ch.SetRefClean(true);
        ch.SetKeyWhen(c.id, c.frame);
        EXPECT_EQ(Frames(ch), c.frames);
        EXPECT_EQ(ch.fRefClean, Frames(ch) == (std::vector<int>{0, 10, 20}));
    }
}

TEST(AnimChannel, FreeMovesAreMadeConsistent)
{
    AnimVal ch = Keys({0, 10, 20});
    ch.SetKeyInterp(20, INTERP_STEP, 0.1f, 0.5f);
    // The unrestricted move leaves the storage order alone, giving 0, 10, 5 until the keys are
    // made consistent. Sorting then has to carry the whole key: value 40 and the step mode arrive
    // at id 1 with frame 5.
    ch.SetKeyWhenNoRestriction(2, 5);
    ch.MakeKeyframesConsistent(false);
    EXPECT_EQ(Frames(ch), (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(ch.fVals[1], 40.0f);
    EXPECT_EQ(ch.fInterp[1].interpMode, INTERP_STEP);
}

TEST(AnimChannel, DuplicateFramesKeepTheLastSelectedKey)
{
    struct Case {
        std::vector<bool> selected;  // of the keys on frame 10
        int survivor;                // their index among them
    };
    // A selected key beats an unselected one, and between equals the later wins. With {true, true,
    // false} the second key replaces the first and then outlasts the unselected third, leaving
    // index 1.
    const Case cases[] = {{{true, false}, 0}, {{true, true}, 1}, {{false, false}, 1}, {{true, true, false}, 1}};
    for (const Case& c : cases) {
        AnimVal ch = Keys({0});
        for (size_t i = 0; i < c.selected.size(); ++i) {
            ch.SetValue(static_cast<int>(20 + i), 100.0f + i);
            ch.SetKeySelectedByID(static_cast<int>(i + 1), c.selected[i]);
        }
        // The moves come after all keys exist, since a second SetValue on frame 10 would overwrite
        // the first key instead of adding one.
        for (size_t i = 0; i < c.selected.size(); ++i)
            ch.SetKeyWhenNoRestriction(static_cast<int>(i + 1), 10);
        ch.MakeKeyframesConsistent(true);
        EXPECT_EQ(Frames(ch), (std::vector<int>{0, 10}));
        EXPECT_EQ(ch.fVals[1], 100.0f + c.survivor);
    }
}

// The ordering described for loaded channels, done plainly: insertion sort by
// adjacent swaps, then the pairwise deletions of keys sharing a frame.
struct PlainKey {
    int frame;
    float value;
    bool selected;
};

std::vector<PlainKey> PlainConsistent(std::vector<PlainKey> keys, bool removeDuplicates)
{
    // The strict comparison keeps keys on one frame in their original order, which the deletion
    // below relies on to tell earlier from later.
    for (size_t i = 1; i < keys.size(); ++i)
        for (size_t j = i; j >= 1 && keys[j].frame < keys[j - 1].frame; --j)
            std::swap(keys[j], keys[j - 1]);
    if (!removeDuplicates)
        return keys;
    size_t d = 1;
    while (d < keys.size()) {
        if (keys[d - 1].frame != keys[d].frame) {
            ++d;
            continue;
        }
        // The earlier key of the pair goes unless it alone is selected. d stays put afterwards, so
        // the survivor meets the next key. Selections true, false, true on one frame drop the
        // second key, then the first, leaving the third.
        keys.erase(keys.begin() + static_cast<long>(keys[d - 1].selected && !keys[d].selected ? d : d - 1));
    }
    return keys;
}

TEST(AnimChannel, ConsistentKeysMatchThePlainOrdering)
{
    // The fixed seed gives the same sequence on each run, so the round number is enough to
    // reproduce a failure.
    std::mt19937 random(7u);
    for (int round = 0; round < 300; ++round) {
        const int count = 2 + round % 40;
        const int span = 1 + round % 12;  // few frames: many keys share one
        const bool removeDuplicates = round % 3 != 0;
        AnimVal ch;
        std::vector<PlainKey> plain;
        for (int i = 0; i < count; ++i) {
            // Values are unique, so each key can be recognised after sorting. Key 0 reuses the
            // channel's own key and the others go to 1000 + i in rising order, which makes every
            // id equal to i when the frames are scattered below.
            const float value = 1000.0f + static_cast<float>(i);
            const bool selected = random() % 3 == 0;
            if (i > 0)
                ch.SetValue(1000 + i, value);
            else
                ch.SetValue(0, value);
            ch.SetKeySelectedByID(i, selected);
            plain.push_back({static_cast<int>(random() % static_cast<unsigned>(span)), value, selected});
        }
        for (int i = 0; i < count; ++i)
            ch.SetKeyWhenNoRestriction(i, plain[static_cast<size_t>(i)].frame);
        ch.MakeKeyframesConsistent(removeDuplicates);
        const std::vector<PlainKey> expected = PlainConsistent(plain, removeDuplicates);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(ch.fNumKeys, static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(ch.fWhen[i], expected[i].frame) << i;
            EXPECT_EQ(ch.fVals[i], expected[i].value) << i;
            EXPECT_EQ(ch.IsKeySelectedByID(static_cast<int>(i)), expected[i].selected) << i;
        }
    }
}

TEST(AnimChannel, DeletingKeys)
{
    ChannelConsoleCapture console;
    AnimVal ch;
    // Deleting by frame refuses to take the last key, but deleting by id does not:
    // DeleteKeyByID(0) leaves the channel with no keys. The id -1 is reported and changes nothing.
    ch.DeleteKey(0);
    EXPECT_EQ(ch.CountKeys(), 1);
    ch.DeleteKeyByID(-1);
    ch.DeleteKeyByID(0);
    EXPECT_EQ(ch.CountKeys(), 0);
    EXPECT_EQ(ChannelConsoleCapture::Lines(), std::vector<std::string>{"AnimVal:DeleteKeyByID - out of range"});

    AnimVal three = Keys({0, 5, 9});
    three.DeleteKey(5);
    EXPECT_EQ(Frames(three), (std::vector<int>{0, 9}));
    EXPECT_EQ(three.fVals[1], 18.0f);
    three.DeleteKey(6);
    EXPECT_EQ(three.CountKeys(), 2);
}

TEST(AnimChannel, SwapKeysChecksItsIndices)
{
    ChannelConsoleCapture console;
    AnimVal ch = Keys({0, 5});
    ch.SwapKeys(0, 2);
    ch.SwapKeys(-1, 0);
    EXPECT_EQ(Frames(ch), (std::vector<int>{0, 5}));
    EXPECT_EQ(ChannelConsoleCapture::Lines(), (std::vector<std::string>{"AnimVal:SwapKeys - out of range",
                                                                   "AnimVal:SwapKeys - out of range"}));
    // A swap exchanges frames along with values and does not sort, so the keys are left as 5, 0
    // with value 10 first.
    ch.SwapKeys(0, 1);
    EXPECT_EQ(Frames(ch), (std::vector<int>{5, 0}));
    EXPECT_EQ(ch.fVals[0], 10.0f);
}

TEST(AnimChannel, AddKeyAndReset)
{
    AnimVal ch = Keys({0, 20});
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.SetCurFrame(12, kMuteHonoured);
    // Linear interpolation gives 24 at frame 12. Overwriting value shows that a key added on the
    // current frame takes the live value, 99, instead.
    ch.value = 99.0f;
    ch.AddKey(12);
    EXPECT_EQ(ch.GetValue(12), 99.0f);
    ch.fVals[0] = 7.0f;
    // Reset gives frame 30 the first key's value, 7. Adding a key where one already exists, as at
    // frame 0, keeps its value.
    ch.Reset(30);
    EXPECT_EQ(ch.GetValue(30), 7.0f);
    ch.AddKey(0);
    EXPECT_EQ(ch.fVals[0], 7.0f);
}

TEST(AnimChannel, CapacityDoubles)
{
    AnimVal ch;
    // Seven new keys plus the one at frame 0 fill a capacity of 8 exactly, and the ninth key
    // forces the step to 16.
    for (int i = 1; i < 8; ++i)
        ch.SetValue(i, 1.0f);
    EXPECT_EQ(ch.fMaxKeys, 8);
    ch.SetValue(8, 1.0f);
    EXPECT_EQ(ch.fMaxKeys, 16);
    EXPECT_EQ(ch.CountKeys(), 9);
}

// A channel that is never animated keeps its one key in itself; the key arrays
// come with the second key, at the capacity scripts see (2, then doubling), and
// every way of copying or reading a channel keeps the values.
template <class C, class V, class Same>
void ExpectOneKeyInTheChannel(V first, V second, Same same, const char* className)
{
    SCOPED_TRACE(className);
    const auto valueAt = [](const C& c, int id) { return c.fVals[id]; };
    C ch;
    EXPECT_TRUE(ch.KeysInline());
    EXPECT_EQ(ch.fMaxKeys, 2);
    ch.SetValue(0, first);
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    EXPECT_TRUE(ch.KeysInline());

    C copy(ch);
    EXPECT_TRUE(copy.KeysInline());
    EXPECT_TRUE(same(valueAt(copy, 0), first));
    C read;
    read.Copy(ch, true, false);  // through the JSON form
    EXPECT_TRUE(read.KeysInline());
    EXPECT_TRUE(same(valueAt(read, 0), first));

    ch.SetValue(6, second);
    EXPECT_FALSE(ch.KeysInline());
    EXPECT_EQ(ch.fMaxKeys, 2);
    EXPECT_EQ(ch.CountKeys(), 2);
    EXPECT_TRUE(same(valueAt(ch, 0), first));
    EXPECT_TRUE(same(valueAt(ch, 1), second));
    EXPECT_EQ(ch.GetKeyInterpMode(0), INTERP_LINEAR);
    // Together with the keys at 0 and 6 this makes nine, the last at 6 * 8 = 48, so the capacity
    // goes from 2 through 4 and 8 to 16.
    for (int i = 2; i < 9; ++i)
        ch.SetValue(6 * i, second);
    EXPECT_EQ(ch.fMaxKeys, 16);

    // A one-key channel takes a longer one in both ways of copying, and a new
    // copy holds keys of its own: editing the source afterwards leaves it be.
    C assigned;
    assigned = ch;
    read.Copy(ch, true, false);
    C constructed(ch);
    // These edits change an existing value, add a tenth key and alter a mode. A copy that shared
    // any of the arrays would show one of them.
    ch.SetValue(0, second);
    ch.SetValue(60, first);
    ch.SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
    for (C* other : {&assigned, &read, &constructed}) {
        EXPECT_EQ(other->CountKeys(), 9);
        EXPECT_TRUE(same(valueAt(*other, 0), first));
        EXPECT_TRUE(same(valueAt(*other, 8), second));
        EXPECT_EQ(other->GetKeyWhen(8), 48);
        EXPECT_EQ(other->GetKeyInterpMode(0), INTERP_LINEAR);
    }
    // And a long one takes a one-key channel, and grows again from it.
    assigned = copy;
    EXPECT_EQ(assigned.CountKeys(), 1);
    EXPECT_TRUE(same(valueAt(assigned, 0), first));
    assigned.SetValue(3, second);
    EXPECT_TRUE(same(valueAt(assigned, 0), first));
    EXPECT_TRUE(same(valueAt(assigned, 1), second));
}

TEST(AnimChannel, UnanimatedChannelsKeepTheirOneKeyInThemselves)
{
    const auto equal = [](const auto& a, const auto& b) { return a == b; };
    const auto sameVector2 = [](const PF_Vector2& a, const PF_Vector2& b) { return a.x == b.x && a.y == b.y; };
    const auto sameVector3 = [](const PF_Vector3& a, const PF_Vector3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    ExpectOneKeyInTheChannel<AnimVal>(2.5f, -4.0f, equal, "AnimVal");
    ExpectOneKeyInTheChannel<AnimVec2>(PF_Vector2(1.0f, 2.0f), PF_Vector2(-3.0f, 4.0f), sameVector2, "AnimVec2");
    ExpectOneKeyInTheChannel<AnimVec3>(PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(0.5f, -1.0f, 9.0f), sameVector3,
                                       "AnimVec3");
    const auto sameColor = [](const PF_ColorVector& a, const PF_ColorVector& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    ExpectOneKeyInTheChannel<AnimColor>(PF_ColorVector{0.25f, 0.5f, 0.75f, 1.0f},
                                        PF_ColorVector{1.0f, 0.0f, 0.5f, 0.5f}, sameColor, "AnimColor");
    ExpectOneKeyInTheChannel<AnimBool>(true, false, equal, "AnimBool");
    // The texts are compared by content, because comparing the two pointers would only test
    // whether they share an address.
    const auto sameText = [](const PF_String& a, const char* b) { return std::string(a.Buffer()) == b; };
    ExpectOneKeyInTheChannel<AnimString>("first", "second", sameText, "AnimString");
}

// --- Actions ---

TEST(AnimChannel, ActivatingAnUnknownActionCreatesIt)
{
    AnimVal ch;
    ch.SetValue(0, 3.0f);
    ch.SetValue(10, 9.0f);
    ch.SetRefClean(true);
    ch.SetCurFrame(10, kMuteHonoured);
    ch.SetActivePose("walk");
    ASSERT_EQ(ch.CountActions(), 1);
    AnimVal* walk = static_cast<AnimVal*>(ch.ActionAt(0));
    // The new action starts with a single key holding the channel's frame-0 value, 3, and not the
    // 9 in force at the current frame. Creating it is no edit, so fRefClean stays set.
    EXPECT_EQ(walk->fName, "walk");
    EXPECT_EQ(Frames(*walk), std::vector<int>{0});
    EXPECT_EQ(walk->fVals[0], 3.0f);
    EXPECT_EQ(ch.fActiveAction, walk);
    EXPECT_EQ(ch.value, 3.0f);  // the action holds its frame-0 value everywhere
    EXPECT_TRUE(ch.fRefClean);

    for (const char* none : {"", static_cast<const char*>(nullptr)}) {
        // Activated again in each pass, so that both ways of naming no action start from an active
        // one. The channel's own keys are then evaluated at once for frame 10, giving 9.
        ch.SetActivePose("walk");
        ch.SetActivePose(none);
        EXPECT_EQ(ch.fActiveAction, nullptr);
        EXPECT_EQ(ch.value, 9.0f);
    }
}

TEST(AnimChannel, DeletingAnActionRenumbersPoseKeys)
{
    AnimVal ch;
    for (const char* name : {"a", "b", "c"})
        ch.SetActivePose(name);
    // Without this the keys below would go into "c", the action activated last.
    ch.SetActivePose(nullptr);
    for (int p = 0; p < 3; ++p) {
        ch.SetValue(10 * (p + 1), 1.0f);
        // A pose key stores its action's index in val1. Key id p + 1 refers to action p, because
        // id 0 is the channel's own key at frame 0.
        ch.SetKeyInterp(10 * (p + 1), INTERP_POSE, static_cast<float>(p), -1.0f);
    }
    ch.SetRefClean(true);
    ch.DeletePose("nothing");
    EXPECT_TRUE(ch.fRefClean);
    EXPECT_EQ(ch.CountActions(), 3);

    ch.DeletePose("b");
    EXPECT_FALSE(ch.fRefClean);
    ASSERT_EQ(ch.CountActions(), 2);
    EXPECT_EQ(ch.ActionAt(1)->fName, "c");
    // Removing "b", index 1, touches each key differently: index 0 stays, the key that used "b"
    // falls back to the default interpolation, and index 2 drops to 1 so that it still means "c".
    EXPECT_EQ(ch.fInterp[1].interpMode, INTERP_POSE);
    EXPECT_EQ(ch.fInterp[1].val1, 0.0f);
    EXPECT_EQ(ch.fInterp[2].interpMode, ZavoGlobals::DefaultInterp < 0 ? 1 : ZavoGlobals::DefaultInterp);
    EXPECT_FLOAT_EQ(ch.fInterp[2].val1, 0.1f);
    EXPECT_EQ(ch.fInterp[3].interpMode, INTERP_POSE);
    EXPECT_EQ(ch.fInterp[3].val1, 1.0f);
}

}  // namespace
