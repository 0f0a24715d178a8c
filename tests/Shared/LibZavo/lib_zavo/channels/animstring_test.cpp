/*
 * Checks a channel whose keys hold texts, which cannot be blended: GetValue returns the text of
 * the key in force, while GetInterp names the two texts around a frame and how far the frame lies
 * between them. Keys set while a pose is active go into that action, and a pose key on the channel
 * later plays them. The tests cover holding, cycles, poses, copying and sampling from several
 * threads.
 */
#include "animstring.h"

#include "channeltestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Interp {
    std::string from, to;
    float frac;
};

Interp InterpAt(AnimString& ch, int frame)
{
    // The junk texts and the -1 show that GetInterp fills all three outputs on every path tested;
    // a value left over would fail the comparisons.
    PF_String from("junk"), to("junk");
    float frac = -1.0f;
    ch.GetInterp(frame, from, to, frac);
    return {from.Buffer(), to.Buffer(), frac};
}

AnimString AToB()
{
    AnimString ch;
    ch.SetValue(0, "a");
    ch.SetValue(10, "b");
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    return ch;
}

TEST(AnimString, TextsHoldBetweenKeys)
{
    AnimString ch = AToB();
    EXPECT_STREQ(ch.GetValue(-4), "a");
    EXPECT_STREQ(ch.GetValue(9), "a");
    EXPECT_STREQ(ch.GetValue(10), "b");
    EXPECT_STREQ(ch.GetValue(99), "b");
    // A null text is stored as an empty one, in a third key between the other two.
    ch.SetValue(5, nullptr);
    EXPECT_STREQ(ch.GetValue(5), "");
    // Each deletion moves the later keys down one index, so deleting index 0 three times removes
    // the keys at 0, 5 and 10.
    ch.DeleteKeyByID(0);
    ch.DeleteKeyByID(0);
    ch.DeleteKeyByID(0);
    EXPECT_STREQ(ch.GetValue(5), "");
}

TEST(AnimString, GetInterpNamesBothTextsAndThePosition)
{
    AnimString ch = AToB();
    const Interp at4 = InterpAt(ch, 4);
    EXPECT_EQ(at4.from, "a");
    EXPECT_EQ(at4.to, "b");
    EXPECT_FLOAT_EQ(at4.frac, 0.4f);
    // On or after the last key there is nothing to move towards, so both texts are that key's and
    // the fraction is 0.
    for (int frame : {10, 15}) {
        const Interp i = InterpAt(ch, frame);
        EXPECT_EQ(i.from, "b");
        EXPECT_EQ(i.to, "b");
        EXPECT_EQ(i.frac, 0.0f);
    }
    ch.SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
    EXPECT_EQ(InterpAt(ch, 4).frac, 0.0f);

    InterpSetting s;
    ch.GetKeyInterp(0, s);
    s.interpMode = INTERP_LINEAR;
    // The hold delays the motion: frame 1 is still at 0, and frame 6 is (6 - 2) / (10 - 2) = 0.5.
    s.hold = 2;
    ch.SetKeyInterp(0, s);
    EXPECT_EQ(InterpAt(ch, 1).frac, 0.0f);
    EXPECT_FLOAT_EQ(InterpAt(ch, 6).frac, 0.5f);
}

TEST(AnimString, CycleAfterTheLastKeyIgnoresTheInterval)
{
    AnimString ch;
    const char* texts[] = {"a", "b", "c", "d", "e"};
    const int frames[] = {0, 10, 11, 12, 20};
    for (int i = 0; i < 5; ++i)
        ch.SetValue(frames[i], texts[i]);
    ch.SetKeyInterp(20, INTERP_CYCLE, 0.0f, 10.0f);
    InterpSetting s;
    ch.GetKeyInterp(20, s);
    s.interval = 2;
    ch.SetKeyInterp(20, s);
    // Frame 21 replays frame 10, so 22 shows the key at 11 and 23 the key at 12, despite an
    // interval of 2.
    EXPECT_STREQ(ch.GetValue(22), "c");
    EXPECT_STREQ(ch.GetValue(23), "d");
}

TEST(AnimString, PoseKeyTextsAndTheirRun)
{
    AnimString ch;
    ch.SetActivePose("talk");
    ch.SetValue(1, "x");
    ch.SetValue(4, "y");
    ch.SetActivePose(nullptr);
    ch.SetValue(10, "rest");
    // The first value is the action's index, here 0 for "talk".
    ch.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    ch.SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
    // The pose key's own frame plays action frame 1, so frame 12 is action frame 3 and frame 14 is
    // action frame 5. Frame 3 lies between the action's keys at 1 and 4, which gives (3 - 1) / (4
    // - 1) = 2/3 below.
    EXPECT_STREQ(ch.GetValue(12), "x");
    EXPECT_STREQ(ch.GetValue(14), "y");
    const Interp i = InterpAt(ch, 12);
    EXPECT_EQ(i.from, "x");
    EXPECT_EQ(i.to, "y");
    EXPECT_FLOAT_EQ(i.frac, 2.0f / 3.0f);

    // Index 1 names no action, as there is just one, so the key shows its own text.
    ch.SetKeyInterp(10, INTERP_POSE, 1.0f, -1.0f);
    EXPECT_STREQ(ch.GetValue(12), "rest");
}

// A pose key that plays no action holds its text to the next key, which may
// be any number of frames away.
TEST(AnimString, APoseRunWithoutAnActionReachesTheNextKeyHoweverFar)
{
    const struct {
        int next, frame;
        float frac;
    } cases[] = {
        {10, 4, 0.4f},
        {2147483647, 1, 1.0f / 2147483647.0f},
        {2147483647, 2000000000, 2000000000.0f / 2147483647.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        AnimString ch;
        ch.SetValue(0, "a");
        ch.SetValue(c.next, "b");
        // No action was ever made here, so index 0 is invalid as well.
        ch.SetKeyInterp(0, INTERP_POSE, 0.0f, -1.0f);
        EXPECT_STREQ(ch.GetValue(c.frame), "a");
        const Interp i = InterpAt(ch, c.frame);
        EXPECT_EQ(i.from, "a");
        EXPECT_EQ(i.to, "b");
        EXPECT_FLOAT_EQ(i.frac, c.frac);
    }
}

TEST(AnimString, TextsAreCopiedNotShared)
{
    AnimString ch;
    std::string text = "first";
    ch.SetValue(3, text.c_str());
    text = "changed";
    EXPECT_STREQ(ch.GetValue(3), "first");
    AnimString copy(ch);
    copy.SetValue(3, "other");
    EXPECT_STREQ(ch.GetValue(3), "first");
    // Swapping must carry the texts along with the keys: "first" moves from index 1 to index 0.
    ch.SwapKeys(0, 1);
    EXPECT_STREQ(ch.fVals[0].Buffer(), "first");
}


// Threads sampling one text channel with pose keys each see what one thread alone
// sees: pose keys show their own text until the action's second key, and the
// returned texts are the keys' own, never a buffer one evaluation shares.
TEST(AnimString, ThreadsSampleOneChannelWithPoseKeys)
{
    AnimString ch;
    ch.SetActivePose("talk");
    ch.SetValue(3, "x");
    ch.SetValue(6, "y");
    ch.SetActivePose(nullptr);
    ch.SetValue(0, "start");
    ch.SetValue(10, "rest");
    ch.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    ch.SetValue(20, "again");
    ch.SetKeyInterp(20, INTERP_POSE, 0.0f, -1.0f);
    // Frames 10 and 11 are action frames 1 and 2, before "x" at 3, so they show "rest"; 12 reaches
    // "x" and 15 reaches "y". The pose key at 20 starts the action over.
    const std::vector<std::string> expected = {"start", "rest", "rest", "x", "x", "x", "y", "y", "y", "y",
                                               "again", "again", "x", "x", "x", "y", "y"};
    const int frames[] = {5, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 40};
    const auto sample = [&](size_t start, int* differences) {
        for (int pass = 0; pass < 500; ++pass) {
            for (size_t i = 0; i < expected.size(); ++i) {
                // A stride of 5 shares no factor with the 17 entries, so a pass visits each entry
                // once, in a jumping order.
                const size_t at = (i * 5 + start) % expected.size();
                if (expected[at] != ch.GetValue(frames[at]))
                    ++*differences;
            }
        }
    };
    int differences[3] = {0, 0, 0};
    // Running alone first separates a wrong expectation from a threading failure.
    sample(0, &differences[0]);
    EXPECT_EQ(differences[0], 0) << "one thread alone";
    std::thread first(sample, 0, &differences[1]);
    std::thread second(sample, 7, &differences[2]);
    // Both threads must end before their counters are read.
    first.join();
    second.join();
    EXPECT_EQ(differences[1], 0);
    EXPECT_EQ(differences[2], 0);
}

}  // namespace
