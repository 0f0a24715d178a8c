#include "animval.h"

#include "channeltestsupport.h"
#include "pf_math.h"
#include "pf_vector2.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

void Key(AnimVal& ch, int frame, float v, int mode = INTERP_LINEAR, float val1 = 0.1f, float val2 = 0.5f)
{
    ch.SetValue(frame, v);
    ch.SetKeyInterp(frame, mode, val1, val2);
}

// Keys (0, 0) and (10, 10), the first in `mode`.
AnimVal Ramp(int mode, float val1 = 0.1f, float val2 = 0.5f)
{
    AnimVal ch;
    Key(ch, 0, 0.0f, mode, val1, val2);
    Key(ch, 10, 10.0f);
    return ch;
}

TEST(AnimVal, LinearBetweenAndOutsideKeys)
{
    AnimVal ch = Ramp(INTERP_LINEAR);
    EXPECT_FLOAT_EQ(ch.GetValue(5), 5.0f);
    EXPECT_FLOAT_EQ(ch.GetValue(-3), 0.0f);
    EXPECT_FLOAT_EQ(ch.GetValue(20), 10.0f);
}

TEST(AnimVal, EaseAndStep)
{
    AnimVal ease = Ramp(INTERP_EASE);
    EXPECT_NEAR(ease.GetValue(2), 0.302, 0.0005);  // ss(0.2) = 0.104, ss(0.104) = 0.0302
    EXPECT_FLOAT_EQ(ease.GetValue(5), 5.0f);

    AnimVal step = Ramp(INTERP_STEP);
    for (int f = 0; f <= 9; ++f)
        EXPECT_EQ(step.GetValue(f), 0.0f) << f;
    EXPECT_EQ(step.GetValue(10), 10.0f);
}

// Single precision cannot tell frames beyond 2^24 apart, and two frames may lie
// further apart than an int holds: the motion between such keys still runs
// from one value to the other, in the short ways and the general steps alike.
TEST(AnimVal, MotionBetweenFarFramesStaysBetweenTheKeys)
{
    const struct {
        int first, last, middle;
    } spans[] = {{INT_MIN, INT_MAX, 0}, {INT_MAX - 4, INT_MAX - 2, INT_MAX - 3}, {100000000, 100000002, 100000001}};
    for (const auto& span : spans) {
        for (const int mode : {INTERP_LINEAR, INTERP_SMOOTH, INTERP_EASE, INTERP_EASE_OUT}) {
            SCOPED_TRACE(testing::Message() << span.first << " mode " << mode);
            AnimVal plain;
            Key(plain, span.first, 0.0f, mode);
            Key(plain, span.last, 1.0f, mode);
            if (plain.HasKey(0))
                plain.DeleteKey(0);
            ASSERT_EQ(plain.CountKeys(), 2);
            AnimVal general(plain);
            general.SetActivePose("unused");
            general.SetActivePose(nullptr);
            for (AnimVal* ch : {&plain, &general})
                EXPECT_NEAR(ch->GetValue(span.middle), 0.5f, 1e-6f);
        }
    }
}

TEST(AnimVal, HoldDelaysTheMotion)
{
    AnimVal ch = Ramp(INTERP_LINEAR);
    InterpSetting s;
    ch.GetKeyInterp(0, s);
    s.hold = 3;
    ch.SetKeyInterp(0, s);
    for (int f = 1; f <= 3; ++f)
        EXPECT_EQ(ch.GetValue(f), 0.0f) << f;
    EXPECT_NEAR(ch.GetValue(8), 10.0 * 5.0 / 7.0, 1e-5);
}

TEST(AnimVal, SmoothBetweenEqualValuesDoesNotOvershoot)
{
    AnimVal ch;
    Key(ch, 0, 3.0f, INTERP_SMOOTH);
    Key(ch, 10, 3.0f, INTERP_SMOOTH);
    Key(ch, 20, 9.0f, INTERP_SMOOTH);
    for (int f = 0; f <= 10; ++f)
        EXPECT_FLOAT_EQ(ch.GetValue(f), 3.0f) << f;
    for (int f = 11; f < 20; ++f) {
        EXPECT_GT(ch.GetValue(f), 3.0f) << f;
        EXPECT_LT(ch.GetValue(f), 9.0f) << f;
    }
}

// Every sample must equal the frame change's value and the spline through the keys
// as they are now, bit for bit, whichever way the keys were edited since, and
// sampling again must give it again.
void ExpectSamplesFollowTheKeys(AnimVal& ch, const char* edit)
{
    const int n = ch.fNumKeys;
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = ch.fWhen[0]; f <= ch.fWhen[n - 1]; ++f) {
            ch.SetCurFrame(f, kMuteHonoured);
            const float sampled = ch.GetValue(f);
            ASSERT_EQ(sampled, ch.value) << edit << ", frame " << f;
            const int k = ch.FindKey(f);
            if (k == 0 || k + 2 >= n || ch.fWhen[k] == f)
                continue;
            const auto point = [&](int i) { return PF_Vector2(static_cast<float>(ch.fWhen[i]), ch.fVals[i]); };
            const float spline = PF_Math::SplineInterp4(static_cast<float>(f), point(k - 1), point(k), point(k + 1),
                                                        point(k + 2));
            ASSERT_EQ(sampled, spline) << edit << ", frame " << f;
        }
    }
}

TEST(AnimVal, SampledSmoothValuesFollowEveryEdit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    AnimVal ch;
    for (int f = 0; f <= 60; f += 5)
        Key(ch, f, value(random), INTERP_SMOOTH);
    ExpectSamplesFollowTheKeys(ch, "new keys");

    ch.fVals[4] = 7.5f;
    ExpectSamplesFollowTheKeys(ch, "value written in place");
    ch.fWhen[6] += 2;
    ExpectSamplesFollowTheKeys(ch, "frame written in place");
    ch.fVals[8] = ch.fVals[7];
    ch.fVals[3] = ch.fVals[2] + 1e-7f;
    ExpectSamplesFollowTheKeys(ch, "equal neighbours");
    ch.SetValue(20, -3.0f);
    ExpectSamplesFollowTheKeys(ch, "SetValue on a key");
    Key(ch, 23, 40.0f, INTERP_SMOOTH);
    ExpectSamplesFollowTheKeys(ch, "key inserted");
    ch.DeleteKey(10);
    ExpectSamplesFollowTheKeys(ch, "key deleted");
    ch.SetKeyWhen(5, 29);
    ExpectSamplesFollowTheKeys(ch, "key moved");

    AnimVal other;
    for (int f = 0; f <= 90; f += 3)
        Key(other, f, value(random), INTERP_SMOOTH);
    ch = other;
    ExpectSamplesFollowTheKeys(ch, "assigned");
    AnimVal copy(ch);
    copy.fVals[2] = 1.0f;
    ExpectSamplesFollowTheKeys(copy, "copied and edited");
    ExpectSamplesFollowTheKeys(ch, "original of the copy");
}

TEST(AnimVal, InterpolationOffHoldsTheLeftKeyInEveryMode)
{
    for (int mode = 0; mode <= 11; ++mode) {
        SCOPED_TRACE(mode);
        AnimVal ch;
        Key(ch, 0, 1.0f, mode);
        Key(ch, 10, 5.0f);
        ch.EnableInterpolation(false);
        for (int f = 0; f <= 9; ++f)
            EXPECT_EQ(ch.GetValue(f), 1.0f) << f;
        EXPECT_EQ(ch.GetValue(10), 5.0f);
        EXPECT_EQ(ch.GetValue(30), 5.0f);
    }
}

TEST(AnimVal, CycleReplaysAStretchAndAdditiveCycleAddsTheRise)
{
    AnimVal ch;
    Key(ch, 0, 0.0f);
    Key(ch, 10, 10.0f);
    Key(ch, 20, 20.0f, INTERP_CYCLE, 0.0f, 10.0f);
    const int frames[] = {21, 25, 31, 32};
    const float plain[] = {10, 14, 20, 10};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(ch.GetValue(frames[i]), plain[i]) << frames[i];

    InterpSetting s;
    ch.GetKeyInterp(20, s);
    s.SetAdditiveCycle();
    ch.SetKeyInterp(20, s);
    ASSERT_TRUE(s.IsAdditiveCycle());
    const float additive[] = {21, 25, 31, 32};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(ch.GetValue(frames[i]), additive[i]) << frames[i];
}

TEST(AnimVal, PoseKeyWithoutAValidActionIsAPlainKey)
{
    for (float index : {-1.0f, 0.0f, 3.0f}) {
        SCOPED_TRACE(index);
        AnimVal ch;
        Key(ch, 0, 0.0f, INTERP_POSE, index, -1.0f);
        Key(ch, 10, 10.0f, INTERP_POSE, index, -1.0f);
        EXPECT_FLOAT_EQ(ch.GetValue(4), 4.0f);
        EXPECT_FLOAT_EQ(ch.GetValue(15), 10.0f);
    }
}

TEST(AnimVal, PoseKeyPlaysItsActionFromTheKeysValue)
{
    AnimVal ch;
    ch.SetActivePose("a");
    ch.SetValue(5, 50.0f);
    ch.SetActivePose(nullptr);
    AnimVal* action = static_cast<AnimVal*>(ch.ActionAt(0));
    ASSERT_EQ(action->CountKeys(), 2);

    Key(ch, 10, 7.0f, INTERP_POSE, 0.0f, -1.0f);
    // The action's smooth segment from (0, 7) to (5, 50) at frame 1: both control
    // heights sit on the end values, so 0.8^3 * 7 + 3 * 0.2 * 0.64 * 7 + 3 * 0.04 * 0.8 * 50 + 0.008 * 50.
    EXPECT_NEAR(ch.GetValue(10), 11.472, 1e-4);
    EXPECT_EQ(action->fVals[0], ch.fVals[0]);
    // After its last key the pose plays on: action frame 5 is frame 14.
    EXPECT_FLOAT_EQ(ch.GetValue(14), 50.0f);
    EXPECT_EQ(ch.Duration(), 14);
}

TEST(AnimVal, BounceAndElastic)
{
    AnimVal three = Ramp(INTERP_BOUNCE, 3.0f, 0.5f);
    EXPECT_NEAR(three.GetValue(1), 1.2, 1e-5);
    EXPECT_NEAR(three.GetValue(5), 5.004245, 1e-4);
    AnimVal zero = Ramp(INTERP_BOUNCE, 0.0f, 0.5f);
    for (int f = 0; f <= 10; ++f)
        EXPECT_EQ(zero.GetValue(f), three.GetValue(f)) << f;

    AnimVal elastic = Ramp(INTERP_ELASTIC, 4.0f, 0.5f);
    EXPECT_NEAR(elastic.GetValue(5), 9.673693, 1e-4);
    EXPECT_NEAR(elastic.GetValue(3), 10.717021, 1e-4);  // overshoots the target

    // Reversed: the oscillation sits at the start, the motion arrives from below.
    AnimVal reversed = Ramp(INTERP_ELASTIC, 10004.0f, 0.5f);
    EXPECT_NEAR(reversed.GetValue(5), 10.0 - 9.673693, 1e-4);
    EXPECT_NEAR(reversed.GetValue(7), 10.0 - 10.717021, 1e-4);
}

TEST(AnimVal, HugeCountsFromDataStayBounded)
{
    for (float v1 : {1e30f, -1e30f, 3e9f, NAN}) {
        SCOPED_TRACE(v1);
        AnimVal bounce = Ramp(INTERP_BOUNCE, v1, 0.5f);
        EXPECT_TRUE(std::isfinite(bounce.GetValue(5)));
        AnimVal elastic = Ramp(INTERP_ELASTIC, v1, 0.5f);
        EXPECT_FALSE(std::isinf(elastic.GetValue(5)));
        AnimVal cycle;
        Key(cycle, 0, 0.0f);
        Key(cycle, 10, 10.0f, INTERP_CYCLE, v1, -1.0f);
        EXPECT_TRUE(std::isfinite(cycle.GetValue(25)));
        AnimVal pose;
        Key(pose, 0, 0.0f, INTERP_POSE, v1, -1.0f);
        Key(pose, 10, 10.0f);
        EXPECT_FLOAT_EQ(pose.GetValue(5), 5.0f);
    }
}

TEST(AnimVal, NoisyAddsNoiseOnlyWithAnAmplitude)
{
    AnimVal quiet = Ramp(INTERP_NOISY, 0.0f, 0.5f);
    AnimVal smooth = Ramp(INTERP_SMOOTH);
    for (int f = 0; f <= 10; ++f)
        EXPECT_EQ(quiet.GetValue(f), smooth.GetValue(f)) << f;

    AnimVal loud;
    Key(loud, 0, 0.0f);
    Key(loud, 10, 10.0f, INTERP_NOISY, 2.0f, 0.5f);
    bool moved = false;
    for (int f = 11; f < 40; ++f) {
        const float v = loud.GetValue(f);
        EXPECT_LE(std::fabs(v - 10.0f), 2.0f);
        moved = moved || v != 10.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(loud.GetValue(17), loud.GetValue(17));  // deterministic
}

// The y of the cubic through p0..p3 at x = t, by bisection on the curve parameter.
double BezierByBisection(double t, const double x[4], const double y[4])
{
    auto at = [](double s, const double q[4]) {
        const double r = 1.0 - s;
        return r * r * r * q[0] + 3 * s * r * r * q[1] + 3 * s * s * r * q[2] + s * s * s * q[3];
    };
    double lo = 0.0, hi = 1.0;
    while (hi - lo > 1e-9) {
        const double mid = 0.5 * (lo + hi);
        (at(mid, x) < t ? lo : hi) = mid;
    }
    return at(0.5 * (lo + hi), y);
}

TEST(AnimVal, BezierMatchesAnIndependentSolutionOfTheCubic)
{
    // ZAVO_TEST_SEED replays a reported run.
    const char* fixed = std::getenv("ZAVO_TEST_SEED");
    const unsigned seed = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("Bezier check seed %u\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 300; ++trial) {
        const int span = 2 + static_cast<int>(unit(random) * 60.0f);
        const float y0 = unit(random) * 200.0f - 100.0f;
        float y1 = unit(random) * 200.0f - 100.0f;
        if (std::fabs(y1 - y0) < 1.0f)
            y1 = y0 + 1.0f;
        const float slope = (y1 - y0) / static_cast<float>(span);
        AnimVal ch;
        ch.SetValue(0, y0);
        ch.SetValue(span, y1);
        InterpSetting s;
        ch.GetKeyInterp(0, s);
        s.interpMode = INTERP_BEZIER;
        // Handles as a user shapes them: slopes up to twice the mean slope either
        // way, lengths up to half the span (so the curve's frame keeps rising).
        s.SetBezierOutAngle(0, std::atan((unit(random) * 4.0f - 2.0f) * slope));
        s.SetBezierInAngle(0, std::atan((unit(random) * 4.0f - 2.0f) * slope));
        s.SetBezierOutPercentage(0, unit(random) * 0.5f);
        s.SetBezierInPercentage(0, unit(random) * 0.5f);
        ch.SetKeyInterp(0, s);

        const double dx = span;
        const double a = s.bezierOutPercentage[0] * dx, b = -dx * s.bezierInPercentage[0];
        const double x[4] = {0.0, a * std::cos(s.bezierOutAngle[0]), dx + b * std::cos(s.bezierInAngle[0]), dx};
        const double y[4] = {y0, y0 + a * std::sin(s.bezierOutAngle[0]), y1 + b * std::sin(s.bezierInAngle[0]), y1};
        for (int f = 1; f < span; ++f) {
            const double expected = BezierByBisection(f, x, y);
            ASSERT_NEAR(ch.GetValue(f), expected, 0.005 * std::fabs(y1 - y0))
                << "trial " << trial << " frame " << f << " span " << span;
        }
    }
}

// A key's default Bezier handles follow the motion as it is before the call: the
// slope per frame leaving the key and arriving at the next, the same in the three
// handle slots, whether or not the key was in Bezier mode already.
TEST(AnimVal, DefaultBezierHandlesFollowTheMotionInEverySlot)
{
    struct Case {
        const char* name;
        int frame;
        bool alreadyBezier;
    };
    const Case cases[] = {
        {"first key, smooth", 0, false},
        {"first key, Bezier", 0, true},
        {"middle key, smooth", 10, false},
        {"middle key, Bezier", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimVal ch;
        Key(ch, 0, 0.0f, INTERP_SMOOTH);
        Key(ch, 10, 10.0f, INTERP_SMOOTH);
        Key(ch, 20, -5.0f, INTERP_SMOOTH);
        Key(ch, 30, 2.0f, INTERP_SMOOTH);
        if (c.alreadyBezier) {
            InterpSetting s;
            ch.GetKeyInterp(c.frame, s);
            s.interpMode = INTERP_BEZIER;
            s.SetBezierOutAngle(-1, 1.2f);
            s.SetBezierInAngle(-1, -0.7f);
            s.SetBezierOutPercentage(-1, 0.45f);
            s.SetBezierInPercentage(-1, 0.2f);
            ch.SetKeyInterp(c.frame, s);
        }
        const double out = std::atan(static_cast<double>(ch.GetValue(c.frame + 1)) - ch.GetValue(c.frame));
        const double in = std::atan(static_cast<double>(ch.GetValue(c.frame + 10)) - ch.GetValue(c.frame + 9));
        ch.SetKeyInterp(c.frame, INTERP_BEZIER, 0.1f, 0.5f);
        InterpSetting s;
        ch.GetKeyInterp(c.frame, s);
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(s.bezierOutAngle[d], out, 1e-6) << "slot " << d;
            EXPECT_NEAR(s.bezierInAngle[d], in, 1e-6) << "slot " << d;
            EXPECT_FLOAT_EQ(s.bezierOutPercentage[d], 1.0f / 3.0f) << "slot " << d;
            EXPECT_FLOAT_EQ(s.bezierInPercentage[d], 1.0f / 3.0f) << "slot " << d;
        }
    }
}

// Reading a channel writes nothing, so two threads may sample one channel at once
// (this suite also runs under ThreadSanitizer): each sees what one thread alone sees.
TEST(AnimVal, TwoThreadsSampleOneChannelAtOnce)
{
    const int modes[] = {INTERP_LINEAR, INTERP_SMOOTH, INTERP_EASE,   INTERP_STEP,     INTERP_NOISY,
                         INTERP_CYCLE,  INTERP_BEZIER, INTERP_BOUNCE, INTERP_ELASTIC, INTERP_EASE_IN,
                         INTERP_EASE_OUT};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    AnimVal ch;
    for (int k = 0; k < 200; ++k) {
        const int mode = modes[k % std::size(modes)];
        Key(ch, k * 5, value(random), mode, mode == INTERP_CYCLE ? 3.0f : 2.0f, mode == INTERP_CYCLE ? -1.0f : 0.5f);
    }
    const int last = ch.fWhen[ch.fNumKeys - 1] + 20;
    std::vector<float> expected;
    for (int f = -5; f <= last; ++f)
        expected.push_back(ch.GetValue(f));

    const auto sample = [&](int start, int* differences) {
        for (int pass = 0; pass < 20; ++pass) {
            for (size_t i = 0; i < expected.size(); ++i) {
                const size_t at = (i * 7 + static_cast<size_t>(start)) % expected.size();  // frames in another order
                if (ch.GetValue(static_cast<int>(at) - 5) != expected[at])
                    ++*differences;
            }
        }
    };
    int differences[2] = {0, 0};
    std::thread first(sample, 0, &differences[0]);
    std::thread second(sample, 101, &differences[1]);
    first.join();
    second.join();
    EXPECT_EQ(differences[0], 0);
    EXPECT_EQ(differences[1], 0);
}

// A channel without actions takes short ways for its commonest segments; a channel
// with an (unused) action takes the general steps. Both must give the same numbers,
// bit for bit, in every mode.
TEST(AnimVal, ShortWaysGiveWhatTheGeneralStepsGive)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (int mode = INTERP_LINEAR; mode <= INTERP_ELASTIC; ++mode) {
        if (mode == INTERP_POSE)
            continue;  // plays an action, so never takes a short way
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        AnimVal plain;
        for (int k = 0; k < 12; ++k)
            Key(plain, k * 6 + (k % 3), value(random), mode, mode == INTERP_CYCLE ? 4.0f : 2.0f,
                mode == INTERP_CYCLE ? -1.0f : 0.5f);
        AnimVal general(plain);
        general.SetActivePose("unused");
        general.SetActivePose(nullptr);
        ASSERT_EQ(general.CountActions(), 1);
        for (int f = -3; f <= 80; ++f)
            ASSERT_EQ(plain.GetValue(f), general.GetValue(f)) << "frame " << f;
    }
}

TEST(AnimVal, SetValueKeepsTheCachedValueOfTheCurrentFrame)
{
    AnimVal ch;
    ch.SetCurFrame(4, kMuteHonoured);
    ch.SetValue(4, 3.0f);
    EXPECT_EQ(ch.value, 3.0f);
    ch.Mute(true);
    ch.SetValue(4, 8.0f);
    EXPECT_EQ(ch.value, 3.0f);
}

TEST(AnimVal, FirstKeyOfAnEmptyChannelIsSmooth)
{
    GlobalsGuard globals;
    ZavoGlobals::DefaultInterp = INTERP_LINEAR;
    AnimVal ch;
    ch.DeleteKeyByID(0);
    ASSERT_EQ(ch.CountKeys(), 0);
    EXPECT_EQ(ch.GetValue(3), 0.0f);
    ch.SetValue(7, 2.0f);
    EXPECT_EQ(ch.GetKeyInterpMode(7), INTERP_SMOOTH);
    ch.SetValue(9, 2.0f);
    EXPECT_EQ(ch.GetKeyInterpMode(9), INTERP_LINEAR);
}

TEST(AnimVal, FrameZeroIsSharedWithEveryAction)
{
    AnimVal ch;
    ch.SetActivePose("a");
    ch.SetActivePose("b");
    ch.SetValue(0, 4.0f);
    EXPECT_EQ(ch.fVals[0], 4.0f);
    EXPECT_EQ(static_cast<AnimVal*>(ch.ActionAt(0))->fVals[0], 4.0f);
    EXPECT_EQ(static_cast<AnimVal*>(ch.ActionAt(1))->fVals[0], 4.0f);
    ch.SetValue(6, 1.0f);
    EXPECT_EQ(ch.ActionAt(1)->CountKeys(), 2);
    ch.SetActivePose("");
    EXPECT_EQ(ch.CountKeys(), 1);
}

TEST(AnimVal, BlurAndWidthRescaling)
{
    AnimVal blur;
    blur.SetValue(0, 2.0f / 486.0f);
    blur.SetValue(5, 300.0f / 486.0f);
    blur.ConvertOldBlurToNew();
    EXPECT_FLOAT_EQ(blur.fVals[0], 2.0f / 486.0f * 0.6f);
    EXPECT_FLOAT_EQ(blur.fVals[1], 300.0f / 486.0f * 0.25f);

    AnimVal back;
    back.SetValue(0, 0.4f / 486.0f);
    back.SetValue(5, 100.0f / 486.0f);
    back.ConvertNewBlurToOld();
    EXPECT_FLOAT_EQ(back.fVals[0], 0.4f / 486.0f / 0.6f);
    EXPECT_FLOAT_EQ(back.fVals[1], 100.0f / 486.0f * 4.0f);

    AnimVal single;
    single.SetValue(0, 1.0f);
    single.ConvertNewWidthToOld(2.0f);
    EXPECT_EQ(single.fVals[0], -1.0f);
    single.ConvertOldWidthToNew(2.0f);
    EXPECT_EQ(single.fVals[0], 1.0f);
    EXPECT_EQ(single.value, 1.0f);

    AnimVal two;
    two.SetValue(0, 1.0f);
    two.SetValue(5, 3.0f);
    two.ConvertNewWidthToOld(2.0f);
    EXPECT_EQ(two.fVals[0], 2.0f);
    EXPECT_EQ(two.fVals[1], 6.0f);
}

TEST(AnimVal, ByIndexAccessReportsOutOfRange)
{
    ChannelConsoleCapture console;
    AnimVal ch;
    EXPECT_EQ(ch.GetValueByID(1), 0.0f);
    ch.SetValueByID(-1, 5.0f);
    ch.SetValueByID(0, 5.0f);
    EXPECT_EQ(ch.GetValueByID(0), 5.0f);
    EXPECT_EQ(ChannelConsoleCapture::Lines(),
              (std::vector<std::string>{"AnimVal:GetValueByID - out of range", "AnimVal:SetValueByID - out of range"}));
}

// --- Actions into the timeline ---

// A channel keyed every 5 frames from 0 to 30 (value = frame), with the action
// "a" whose keys at 1 and 5 hold 100 and 500 (the second a step key).
AnimVal WithAction()
{
    AnimVal ch;
    for (int f = 0; f <= 30; f += 5)
        Key(ch, f, static_cast<float>(f));
    ch.SetActivePose("a");
    Key(ch, 1, 100.0f, INTERP_EASE);
    Key(ch, 5, 500.0f, INTERP_STEP);
    ch.SetActivePose(nullptr);
    return ch;
}

std::vector<int> Frames(const AnimChannel& ch)
{
    std::vector<int> frames;
    for (int i = 0; i < ch.fNumKeys; ++i)
        frames.push_back(ch.fWhen[i]);
    return frames;
}

TEST(AnimVal, InsertPoseCopiesTheActionsKeys)
{
    AnimVal ch;
    for (int f : {0, 11, 12, 13, 20})
        Key(ch, f, static_cast<float>(f));
    ch.SetActivePose("a");
    Key(ch, 1, 100.0f, INTERP_EASE);
    Key(ch, 5, 500.0f, INTERP_STEP);
    ch.SetActivePose(nullptr);
    ASSERT_EQ(ch.ActionAt(0)->Duration(), 5);

    ch.InsertPose("a", 10);
    EXPECT_EQ(Frames(ch), (std::vector<int>{0, 9, 10, 14, 20}));
    EXPECT_FLOAT_EQ(ch.fVals[1], 9.0f);
    EXPECT_EQ(ch.fVals[2], 100.0f);
    EXPECT_EQ(ch.fInterp[2].interpMode, INTERP_EASE);
    EXPECT_EQ(ch.fVals[3], 500.0f);
    EXPECT_EQ(ch.fInterp[3].interpMode, INTERP_STEP);
}

TEST(AnimVal, InsertPoseAtFrameOneAndOfAnEmptyAction)
{
    AnimVal ch = WithAction();
    ch.InsertPose("a", 1);
    EXPECT_EQ(Frames(ch).front(), 0);
    EXPECT_EQ(ch.GetValue(1), 100.0f);
    EXPECT_EQ(ch.fVals[0], 0.0f);

    AnimVal empty;
    empty.SetActivePose("still");
    empty.SetActivePose(nullptr);
    empty.SetRefClean(true);
    empty.InsertPose("still", 10);
    EXPECT_EQ(empty.CountKeys(), 1);
    EXPECT_TRUE(empty.fRefClean);
}

TEST(AnimVal, InsertingTheChannelIntoItselfEnds)
{
    AnimVal ch;
    for (int f = 0; f <= 20; f += 5)
        Key(ch, f, static_cast<float>(f));
    ch.InsertPose("", 10);
    EXPECT_LE(ch.CountKeys(), 10);
    ch.AddPose(nullptr, 3, 1.0f);
    EXPECT_LE(ch.CountKeys(), 11);
}

TEST(AnimVal, GrowingOnlyTheGenericArraysKeepsValuesInStep)
{
    AnimVal ch;
    ch.ExpandGenericsList();
    for (int f = 1; f < 40; ++f)
        ch.SetValue(f, static_cast<float>(f));
    EXPECT_EQ(ch.GetValue(39), 39.0f);
}

TEST(AnimVal, AddPoseAddsWeightedValues)
{
    AnimVal ch = WithAction();
    ch.SetValue(14, 2.0f);
    ch.AddPose("a", 10, 0.5f);
    EXPECT_FLOAT_EQ(ch.GetValue(14), 2.0f + 0.5f * 500.0f);
    EXPECT_FLOAT_EQ(ch.GetValue(10), 10.0f + 0.5f * 100.0f);
}

TEST(AnimVal, InsertPoseByReferencePlaysTheAction)
{
    AnimVal ch;
    Key(ch, 30, 30.0f);
    ch.SetActivePose("a");
    Key(ch, 5, 50.0f);
    ch.SetActivePose(nullptr);
    ch.InsertPoseByReference("a", 10);
    EXPECT_EQ(Frames(ch), (std::vector<int>{0, 9, 10, 14, 30}));
    EXPECT_EQ(ch.fInterp[2].interpMode, INTERP_POSE);
    EXPECT_EQ(ch.fInterp[2].val1, 0.0f);
    EXPECT_EQ(ch.fInterp[2].val2, -1.0f);
    EXPECT_FLOAT_EQ(ch.fVals[3], ch.GetValue(14));

    AnimVal near;
    Key(near, 12, 12.0f);
    near.SetActivePose("a");
    Key(near, 5, 50.0f);
    near.SetActivePose(nullptr);
    near.InsertPoseByReference("a", 10);
    EXPECT_EQ(Frames(near), (std::vector<int>{0, 9, 10, 12}));
}

TEST(AnimVal, InsertPoseByReferenceWhileEditingAnAction)
{
    AnimVal ch;
    ch.SetActivePose("a");
    Key(ch, 5, 50.0f);
    ch.SetActivePose("b");
    ch.InsertPoseByReference("a", 10);
    AnimChannel* b = ch.ActionAt(1);
    EXPECT_EQ(ch.fActiveAction, b);
    EXPECT_TRUE(b->HasKey(10));
    EXPECT_EQ(b->fInterp[b->FindKey(10)].interpMode, INTERP_POSE);
    EXPECT_EQ(ch.fNumKeys, 1);
}

TEST(AnimVal, EndedPoseLeadsIntoTheNextKey)
{
    AnimVal ch;
    ch.SetActivePose("a");
    Key(ch, 2, 20.0f);
    ch.SetActivePose(nullptr);
    Key(ch, 10, 0.0f, INTERP_POSE, 0.0f, -1.0f);
    Key(ch, 20, 100.0f);
    AnimVal* action = static_cast<AnimVal*>(ch.ActionAt(0));
    // Past the action's two frames its motion runs on to the next key's value.
    EXPECT_FLOAT_EQ(ch.GetValue(11), 20.0f);
    const float later = ch.GetValue(15);
    EXPECT_GT(later, 20.0f);
    EXPECT_LT(later, 100.0f);
    EXPECT_EQ(Frames(*action), (std::vector<int>{0, 2}));
}

// A key put before the first key becomes every action's start at once, as a
// save and reload would make it: an ended pose then leads the action into the
// next key from the new first value. The spline's steps evaluated in Python
// give -17.982767 with that start (-15.140248 with the action's old start 0).
TEST(AnimVal, EndedPoseLeadsOnFromTheChannelsFirstValue)
{
    AnimVal ch;
    ch.SetActivePose("a");
    Key(ch, 2, -24.3125f, INTERP_SMOOTH);
    ch.SetActivePose(nullptr);
    Key(ch, -1, 57.265625f, INTERP_POSE, 0.0f, -1.0f);
    ch.DeleteKey(0);  // the key that making the action put on frame 0
    Key(ch, 9, 25.84375f);
    Key(ch, 16, 68.84375f);
    Key(ch, 27, 20.453125f);
    AnimVal* action = static_cast<AnimVal*>(ch.ActionAt(0));
    ASSERT_EQ(Frames(ch), (std::vector<int>{-1, 9, 16, 27}));
    EXPECT_EQ(action->fVals[0], ch.fVals[0]);
    EXPECT_NEAR(ch.GetValue(2), -17.982767, 1e-4);
    EXPECT_EQ(Frames(*action), (std::vector<int>{0, 2}));
}


// Pose keys of every kind: a key playing action "a" from a value other than the
// action's first (frames 6 to 11), the same action ended and led into the next
// key (12 to 15), a smooth key whose neighbours play poses (16 to 23), a pose of
// action "b" between keys (24 to 29) and one after the last key (from 34).
AnimVal PosedChannel()
{
    AnimVal ch;
    ch.SetActivePose("a");
    Key(ch, 2, 30.0f);
    Key(ch, 5, -12.0f);
    ch.SetActivePose("b");
    Key(ch, 3, 8.0f, INTERP_EASE);
    Key(ch, 9, 1.0f);
    ch.SetActivePose(nullptr);
    ch.SetValue(0, 5.0f);
    Key(ch, 6, 40.0f, INTERP_POSE, 0.0f, -1.0f);
    Key(ch, 16, -10.0f, INTERP_SMOOTH);
    Key(ch, 24, 7.0f, INTERP_POSE, 1.0f, -1.0f);
    Key(ch, 30, 2.0f);
    Key(ch, 34, 9.0f, INTERP_POSE, 0.0f, -1.0f);
    return ch;
}

// A channel without actions holding an action's keys, its first value replaced.
AnimVal PlainCopyOfAction(const AnimVal& action, float first)
{
    AnimVal plain;
    for (int k = 0; k < action.fNumKeys; ++k) {
        plain.SetValue(action.fWhen[k], k == 0 ? first : action.fVals[k]);
        plain.SetKeyInterp(action.fWhen[k], action.fInterp[k]);
    }
    return plain;
}

// A pose key plays its action as a plain channel would that starts from the key's
// value; an ended action plays as a plain channel with one more key, the next
// key's value where the next key lies in action time.
TEST(AnimVal, PoseKeysPlayTheirActionsAsPlainChannels)
{
    AnimVal ch = PosedChannel();
    const AnimVal& a = *static_cast<AnimVal*>(ch.ActionAt(0));
    const AnimVal& b = *static_cast<AnimVal*>(ch.ActionAt(1));
    AnimVal fromKey6 = PlainCopyOfAction(a, 40.0f);
    for (int f = 6; f <= 10; ++f)
        EXPECT_EQ(ch.GetValue(f), fromKey6.GetValue(f - 6 + 1)) << f;
    AnimVal ledOn = PlainCopyOfAction(a, 5.0f);
    ledOn.SetValue(16 - 6 + 1, -10.0f);
    for (int f = 11; f <= 15; ++f)
        EXPECT_EQ(ch.GetValue(f), ledOn.GetValue(f - 6 + 1)) << f;
    AnimVal fromKey24 = PlainCopyOfAction(b, 7.0f);
    for (int f = 24; f <= 29; ++f)
        EXPECT_EQ(ch.GetValue(f), fromKey24.GetValue(f - 24 + 1)) << f;
    AnimVal fromKey34 = PlainCopyOfAction(a, 9.0f);
    for (int f = 34; f <= 45; ++f)
        EXPECT_EQ(ch.GetValue(f), fromKey34.GetValue(f - 34 + 1)) << f;
}

// Evaluating pose keys writes nothing, so threads may sample one channel with
// actions at once and each sees what one thread alone sees.
TEST(AnimVal, ThreadsSampleOneChannelWithPoseKeys)
{
    AnimVal ch = PosedChannel();
    std::vector<float> expected;
    for (int f = -5; f <= 45; ++f)
        expected.push_back(ch.GetValue(f));

    const auto sample = [&](size_t start, int* differences) {
        for (int pass = 0; pass < 200; ++pass) {
            for (size_t i = 0; i < expected.size(); ++i) {
                const size_t at = (i * 7 + start) % expected.size();  // frames in another order
                if (ch.GetValue(static_cast<int>(at) - 5) != expected[at])
                    ++*differences;
            }
        }
    };
    int differences[2] = {0, 0};
    std::thread first(sample, 0, &differences[0]);
    std::thread second(sample, 23, &differences[1]);
    first.join();
    second.join();
    EXPECT_EQ(differences[0], 0);
    EXPECT_EQ(differences[1], 0);
    EXPECT_EQ(Frames(*ch.ActionAt(0)), (std::vector<int>{0, 2, 5}));
}

}  // namespace
