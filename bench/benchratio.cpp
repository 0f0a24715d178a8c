#include "benchratio.h"

#include <cstdio>

void RatioReporter::Times::Add(const Run& run, double seconds)
{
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
        if (run.error_occurred || run.iterations <= 0)
            continue;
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
    return o < 0.0 || r <= 0.0 ? -1.0 : o / r;
}

void RatioReporter::PrintRatio(const std::string& label, const std::string& ours, const std::string& reference,
                               double goal, Clock clock) const
{
    const double ratio = Ratio(ours, reference, clock);
    // A ratio that silently goes missing is a goal that can never fail.
    if (ratio < 0.0) {
        std::printf("%s: no ratio: %s did not run  <- goal not checked\n", label.c_str(),
                    Seconds(ours, clock) < 0.0 ? ours.c_str() : reference.c_str());
        return;
    }
    if (goal <= 0.0) {
        std::printf("%s: ours / reference = %.2f\n", label.c_str(), ratio);
        return;
    }
    std::printf("%s: ours / reference = %.2f (goal at most %.2f)%s\n", label.c_str(), ratio, goal,
                ratio <= goal ? "" : "  <- over the goal");
}
