#pragma once
// The console reporter of the benchmark programs that print ours/reference ratios
// after their runs, and the one way every benchmark reports a goal.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Which side of its goal a figure must stay on.
enum class GoalSense { AtMost, AtLeast };

// Compares a figure with its goal and prints one line for it:
//   "<label>: <value><unit> (goal at most <goal><unit>)  goal met"
// or "... GOAL MISSED". bench/run_goals.sh collects these lines into its
// table. True when the goal is met.
bool ReportGoal(const std::string& label, double value, GoalSense sense, double goal, const char* unit = "");
// A goal whose figure could not be measured (its benchmark was filtered out,
// skipped or failed): printed as missed with the reason, since a goal that
// silently goes missing can never fail.
void ReportGoalNotMeasured(const std::string& label, const std::string& why);
// True when some goal reported so far was missed or not measured.
bool AnyGoalMissed();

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
    // The ratio ours / reference against a goal of at most `goal`, through
    // ReportGoal; not measured when either did not run. A goal of 0 prints the
    // ratio alone, for a figure that only explains another.
    void PrintRatio(const std::string& label, const std::string& ours, const std::string& reference,
                    double goal = 0.0, Clock clock = Clock::Cpu) const;
    // The ratio reference / ours (a speed-up or a rate) against a goal of at least `goal`.
    void PrintSpeedUp(const std::string& label, const std::string& ours, const std::string& reference, double goal,
                      Clock clock = Clock::Cpu) const;
    // One benchmark's seconds per iteration, reported in milliseconds against a
    // goal of at most `goalSeconds`.
    void PrintSeconds(const std::string& label, const std::string& name, double goalSeconds,
                      Clock clock = Clock::Cpu) const;
    // The iterations a second of one benchmark against a goal of at least `goal`.
    void PrintRate(const std::string& label, const std::string& name, double goal, Clock clock = Clock::Cpu) const;

private:
    struct Times {
        double median = -1.0;
        double sum = 0.0;  // of the single runs
        int count = 0;

        void Add(const Run& run, double seconds);
        double Seconds() const;
    };
    std::string MissingOf(const std::string& ours, const std::string& reference, Clock clock) const;

    std::map<std::string, Times> fCpuTimes;
    std::map<std::string, Times> fRealTimes;
};
