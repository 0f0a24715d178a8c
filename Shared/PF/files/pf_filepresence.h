#pragma once
// Whether the files a list names (the recent documents, say) are still there,
// or when they last changed, asked of the file system on a thread of its own. A
// share that has gone quiet or a disc spinning up holds the caller for
// kPatienceMs at most; the paths not answered by then count as present, or as
// unanswered. While such a check still waits for its file system, later checks
// start none of their own and count every path so.
#include <string>
#include <vector>

class PF_FilePresence {
public:
    static constexpr int kPatienceMs = 250;
    static constexpr int kUnanswered = -1;

    // For each path, whether something other than a folder is there (links followed).
    static std::vector<bool> ExistingFiles(const std::vector<std::string>& paths);
    // For each path, its modification time in whole seconds (links followed), 0
    // when it cannot be examined, or kUnanswered.
    static std::vector<int> ModificationTimes(const std::vector<std::string>& paths);

    // Tests: answers in place of the file system, on the thread that asks; null
    // for the file system. Each returns the previous one.
    using Probe = bool (*)(const char* path);
    static Probe SetProbe(Probe probe);
    using TimeProbe = int (*)(const char* path);
    static TimeProbe SetTimeProbe(TimeProbe probe);
};
