/*
 * Collects the times of benchmark runs by name and turns them into printed ratios, rates and times
 * held against goals. ReportRuns fills one map of CPU times and one of real times, which the Print
 * methods read through Seconds, so they have figures only after the benchmarks have run. A
 * negative time stands for a missing one and passes through Ratio as a negative ratio, upon which
 * the Print methods name the absent benchmark. Goals end in ReportGoal or ReportGoalNotMeasured,
 * which share the flag behind AnyGoalMissed.
 */
#include "benchratio.h"

#include <cmath>
#include <cstdio>

namespace {

// Set by a miss and not cleared again, so one missed goal marks the whole process.
bool gGoalMissed = false;

// Three significant digits, without an exponent for large figures.
std::string Figure(double value)
{
    char text[64];
    // %.3g would print 1234 as 1.23e+03, so figures from 1000 up take %.0f.
    std::snprintf(text, sizeof text, std::fabs(value) >= 1000.0 ? "%.0f" : "%.3g", value);
    return text;
}

}  // namespace

bool ReportGoal(const std::string& label, double value, GoalSense sense, double goal, const char* unit)
{
    // Without the finite test an infinite figure would pass an AtLeast goal. A figure equal to its
    // goal meets it.
    const bool met = std::isfinite(value) && (sense == GoalSense::AtMost ? value <= goal : value >= goal);
    gGoalMissed |= !met;
    std::printf("%s: %s%s (goal %s %s%s)  %s\n", label.c_str(), Figure(value).c_str(), unit,
                sense == GoalSense::AtMost ? "at most" : "at least", Figure(goal).c_str(), unit,
                met ? "goal met" : "GOAL MISSED");
    std::fflush(stdout);
    return met;
}

void ReportGoalNotMeasured(const std::string& label, const std::string& why)
{
    gGoalMissed = true;
    std::printf("%s: not measured, %s  GOAL MISSED\n", label.c_str(), why.c_str());
    std::fflush(stdout);
}

bool AnyGoalMissed()
{
    return gGoalMissed;
}

void RatioReporter::Times::Add(const Run& run, double seconds)
{
    // Of the aggregates only the median is kept; the others, such as mean and stddev, fall
    // through.
    if (run.run_type == Run::RT_Iteration) {
        sum += seconds;
        ++count;
    } else if (run.aggregate_name == "median") {
        median = seconds;
    }
}

double RatioReporter::Times::Seconds() const
{
    if (median >= 0.0)
        return median;
    return count > 0 ? sum / count : -1.0;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A failed run adds nothing; a benchmark with no other run gets no entry, and Seconds
        // answers -1 for it.
        if (run.error_occurred || run.iterations <= 0)
            continue;
        // Adjusted times come in the run's own unit: 5 ms divided by 1000 is stored as 0.005 s.
        const double multiplier = benchmark::GetTimeUnitMultiplier(run.time_unit);
        const std::string& args = run.run_name.args;
        const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
        fCpuTimes[name].Add(run, run.GetAdjustedCPUTime() / multiplier);
        fRealTimes[name].Add(run, run.GetAdjustedRealTime() / multiplier);
    }
}

double RatioReporter::Seconds(const std::string& name, Clock clock) const
{
    const auto& times = clock == Clock::Real ? fRealTimes : fCpuTimes;
    const auto found = times.find(name);
    return found == times.end() ? -1.0 : found->second.Seconds();
}

double RatioReporter::Ratio(const std::string& ours, const std::string& reference, Clock clock) const
{
    const double o = Seconds(ours, clock);
    const double r = Seconds(reference, clock);
    // A reference time of 0 also gives -1, which avoids a division by zero.
    return o < 0.0 || r <= 0.0 ? -1.0 : o / r;
}

std::string RatioReporter::MissingOf(const std::string& ours, const std::string& reference, Clock clock) const
{
    // When both are missing, only `ours` is named.
    return (Seconds(ours, clock) < 0.0 ? ours : reference) + " did not run";
}

void RatioReporter::PrintRatio(const std::string& label, const std::string& ours, const std::string& reference,
                               double goal, Clock clock) const
{
    const double ratio = Ratio(ours, reference, clock);
    const std::string line = label + ", ours / reference";
    if (goal <= 0.0) {
        if (ratio < 0.0)
            std::printf("%s: no ratio, %s\n", line.c_str(), MissingOf(ours, reference, clock).c_str());
        else
            std::printf("%s: %s\n", line.c_str(), Figure(ratio).c_str());
        return;
    }
    if (ratio < 0.0)
        ReportGoalNotMeasured(line, MissingOf(ours, reference, clock));
    else
        ReportGoal(line, ratio, GoalSense::AtMost, goal, "x");
}

void RatioReporter::PrintSpeedUp(const std::string& label, const std::string& ours, const std::string& reference,
                                 double goal, Clock clock) const
{
    const double ratio = Ratio(ours, reference, clock);
    // Zero is turned away too, because the ratio is inverted: 0.25 is reported as 4x.
    if (ratio <= 0.0)
        ReportGoalNotMeasured(label, MissingOf(ours, reference, clock));
    else
        ReportGoal(label, 1.0 / ratio, GoalSense::AtLeast, goal, "x");
}

void RatioReporter::PrintSeconds(const std::string& label, const std::string& name, double goalSeconds,
                                 Clock clock) const
{
    const double seconds = Seconds(name, clock);
    if (seconds < 0.0)
        ReportGoalNotMeasured(label, name + " did not run");
    else
        ReportGoal(label, seconds * 1000.0, GoalSense::AtMost, goalSeconds * 1000.0, " ms");
}

void RatioReporter::PrintRate(const std::string& label, const std::string& name, double goal, Clock clock) const
{
    const double seconds = Seconds(name, clock);
    if (seconds <= 0.0)
        ReportGoalNotMeasured(label, name + " did not run");
    else
        ReportGoal(label, 1.0 / seconds, GoalSense::AtLeast, goal);
}
