#pragma once
// The console reporter of the benchmark programs that print ours/reference ratios
// after their runs.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Shows every run as the console reporter does and keeps each benchmark's CPU and
// real time per iteration under its name and arguments ("BM_Fill/16", without
// settings such as "min_time"). The programs that use it time one thread, where
// CPU time holds up on a busy machine, so ratios compare CPU time; a comparison
// with a child process, whose CPU time the benchmark's clock does not see,
// compares real time. With repetitions the median stands for the benchmark, so
// the ratios stay when only the aggregates are reported; without them the mean of
// the single runs does.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Cpu, Real };

    void ReportRuns(const std::vector<Run>& runs) override;

    // Seconds per iteration on `clock`; negative when the benchmark did not run
    // (filtered out or skipped).
    double Seconds(const std::string& name, Clock clock = Clock::Cpu) const;
    // ours / reference, or a negative number when either did not run.
    double Ratio(const std::string& ours, const std::string& reference, Clock clock = Clock::Cpu) const;
    // "<label>: ours / reference = <ratio> (goal at most <goal>)", marked when over
    // the goal; nothing when either did not run. A goal of 0 prints none.
    void PrintRatio(const std::string& label, const std::string& ours, const std::string& reference,
                    double goal = 0.0, Clock clock = Clock::Cpu) const;

private:
    struct Times {
        double median = -1.0;
        double sum = 0.0;  // of the single runs
        int count = 0;

        void Add(const Run& run, double seconds);
        double Seconds() const;
    };
    std::map<std::string, Times> fCpuTimes;
    std::map<std::string, Times> fRealTimes;
};
