/*
 * Gives scripts a sleep that can be cut short, the instruction cost of that sleep, and small
 * numeric helpers. Snooze and SnoozeSteps truncate and cap their argument alike, so the cost
 * matches the longest time the sleep can take.
 */
#include "pfscriptfunctions.h"

#include "pf_mainthreadhandoff.h"
#include "scriptbudget.h"
#include "scripttimelimit.h"
#include "scriptwatch.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <unistd.h>

namespace PFScript {

namespace {

// As microseconds this is 4e9, which still fits an unsigned 32-bit count.
constexpr double kLongestSleep = 4e6;          // milliseconds
constexpr double kBoundedSlice = 0.01;         // seconds between two looks at a bound of the call
constexpr double kInstructionsPerMs = 66667;   // an untrusted script's count is about 3 s of work

}  // namespace

void Snooze(double milliseconds)
{
    // Written as a negated test so that NaN returns here too.
    if (!(milliseconds >= 1))
        return;
    double left = std::min(std::trunc(milliseconds), kLongestSleep) / 1000.0;
    // The progress window and the time limit bound main-thread calls only.
    if (!PF_MainThreadHandoff::IsMainThread()) {
        usleep(static_cast<useconds_t>(left * 1e6));
        return;
    }
    const bool bounded = ScriptWatch::Watching() || ScriptTimeLimit::Active();
    while (left > 0 && !ScriptWatch::ServeWhileWaiting()) {
        const double limit = ScriptTimeLimit::SecondsLeft();
        if (!(limit > 0)) {
            ScriptTimeLimit::StopAtNextStep();
            return;
        }
        // An unbounded call sleeps its whole remainder at once; a bounded one wakes at least every
        // 10 ms to look again.
        const double slice = std::min({left, limit, bounded ? kBoundedSlice : left});
        usleep(static_cast<useconds_t>(slice * 1e6));
        left -= slice;
    }
}

long long SnoozeSteps(double milliseconds)
{
    if (!(milliseconds >= 1))
        return 0;
    // 2.9 ms costs 2 * 66667 = 133334 steps; the cap gives about 2.7e11, hence the long long.
    return static_cast<long long>(std::min(std::trunc(milliseconds), kLongestSleep) * kInstructionsPerMs);
}

float Round(float x)
{
    return x > 0 ? std::trunc(x + 0.5f) : -std::trunc(0.5f - x);
}

float Clamp(float x, float min, float max)
{
    if (x < min)
        return min;
    return x > max ? max : x;
}

float Lerp(float t, float a, float b)
{
    return a + (b - a) * t;
}

float Slerp(float t, float a, float b)
{
    // The weight is 0.15625 at t = 0.25 and 0.5 at t = 0.5. t is not clamped.
    return a + (b - a) * (3 * t * t - 2 * t * t * t);
}

int Axis(double number)
{
    constexpr int kNoAxis = -1;
    const double whole = std::trunc(number);
    // NaN fails both comparisons. The range test must precede the cast, which is undefined for
    // values outside int.
    if (!(whole >= INT_MIN && whole <= INT_MAX))
        return kNoAxis;
    return static_cast<int>(whole);
}

}  // namespace PFScript
