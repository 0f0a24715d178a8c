#include "benchratio.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred || run.iterations <= 0)
            continue;
        const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const std::string& args = run.run_name.args;
        Times& times = fTimes[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
        if (run.run_type == Run::RT_Iteration) {
            times.sum += seconds;
            ++times.count;
        } else if (run.aggregate_name == "median") {
            times.median = seconds;
        }
    }
}

double RatioReporter::Seconds(const std::string& name) const
{
    const auto found = fTimes.find(name);
    if (found == fTimes.end())
        return -1.0;
    const Times& times = found->second;
    if (times.median >= 0.0)
        return times.median;
    return times.count > 0 ? times.sum / times.count : -1.0;
}

double RatioReporter::Ratio(const std::string& ours, const std::string& reference) const
{
    const double o = Seconds(ours);
    const double r = Seconds(reference);
    return o < 0.0 || r <= 0.0 ? -1.0 : o / r;
}

void RatioReporter::PrintRatio(const std::string& label, const std::string& ours, const std::string& reference,
                               double goal) const
{
    const double ratio = Ratio(ours, reference);
    if (ratio < 0.0)
        return;
    if (goal <= 0.0) {
        std::printf("%s: ours / reference = %.2f\n", label.c_str(), ratio);
        return;
    }
    std::printf("%s: ours / reference = %.2f (goal at most %.2f)%s\n", label.c_str(), ratio, goal,
                ratio <= goal ? "" : "  <- over the goal");
}
