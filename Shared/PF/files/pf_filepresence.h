#pragma once
// Whether the files a list names (the recent documents, say) are still there,
// asked of the file system on a thread of its own. A share that has gone quiet
// or a disc spinning up holds the caller for kPatienceMs at most; the paths not
// answered by then count as present. While such a check still waits for its
// file system, later checks start none of their own and count every path as present.
#include <string>
#include <vector>

class PF_FilePresence {
public:
    static constexpr int kPatienceMs = 250;

    // For each path, whether something other than a folder is there (links followed).
    static std::vector<bool> ExistingFiles(const std::vector<std::string>& paths);

    // Tests: answers in place of the file system, on the thread that asks; null
    // for the file system. Returns the previous one.
    using Probe = bool (*)(const char* path);
    static Probe SetProbe(Probe probe);
};
