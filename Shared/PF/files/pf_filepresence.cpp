/*
 * Puts questions about a list of paths to a detached thread and waits a limited time for the
 * answers. Both public questions go through Ask, which fills in a default for each path, starts
 * Answer and returns what has come in by the deadline. One flag, gChecking, admits a single check
 * at a time across both kinds, and the thread clears it when its last path is answered.
 */
#include "pf_filepresence.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace {

std::atomic<PF_FilePresence::Probe> gProbe{nullptr};
std::atomic<PF_FilePresence::TimeProbe> gTimeProbe{nullptr};
// A check is under way (or was given up on and still waits for its file system).
std::atomic<bool> gChecking{false};

bool IsThereAFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

int ModificationTime(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 ? static_cast<int>(info.st_mtime) : 0;
}

// Shared by the asking thread and the checker, which may outlive the question.
template <typename Result>
struct Check {
    // Set before the thread starts and not changed after, so it is read without the lock; fAnswers
    // and fAnswered need fLock.
    std::vector<std::string> fPaths;
    std::vector<Result> fAnswers;
    size_t fAnswered = 0;
    std::mutex fLock;
    std::condition_variable fDone;
};

template <typename Result, typename Probe>
void Answer(const std::shared_ptr<Check<Result>>& check, Probe probe)
{
    for (size_t i = 0; i < check->fPaths.size(); ++i) {
        // Probed without the lock, so a slow file system cannot keep the asker from leaving at the
        // deadline.
        const Result answer = probe(check->fPaths[i].c_str());
        const std::lock_guard<std::mutex> hold(check->fLock);
        check->fAnswers[i] = answer;
        // Free before the asker learns the answer, so that its next check runs.
        if (++check->fAnswered == check->fPaths.size())
            gChecking.store(false);
    }
    check->fDone.notify_all();
}

template <typename Result, typename Probe>
std::vector<Result> Ask(const std::vector<std::string>& paths, Result unanswered, Probe probe)
{
    std::vector<Result> answers(paths.size(), unanswered);
    if (paths.empty() || gChecking.exchange(true))
        return answers;
    auto check = std::make_shared<Check<Result>>();
    check->fPaths = paths;
    check->fAnswers = answers;
    try {
        std::thread(Answer<Result, Probe>, check, probe).detach();
    } catch (const std::system_error&) {
        gChecking.store(false);
        return answers;
    }
    std::unique_lock<std::mutex> hold(check->fLock);
    check->fDone.wait_for(hold, std::chrono::milliseconds(PF_FilePresence::kPatienceMs),
                          [&check] { return check->fAnswered == check->fPaths.size(); });
    // Copied while the lock is held. If one of three paths was answered in time, the other two
    // keep the default.
    return check->fAnswers;
}

}  // namespace

PF_FilePresence::Probe PF_FilePresence::SetProbe(Probe probe)
{
    return gProbe.exchange(probe);
}

PF_FilePresence::TimeProbe PF_FilePresence::SetTimeProbe(TimeProbe probe)
{
    return gTimeProbe.exchange(probe);
}

std::vector<bool> PF_FilePresence::ExistingFiles(const std::vector<std::string>& paths)
{
    return Ask(paths, true, gProbe.load() ? gProbe.load() : IsThereAFile);
}

std::vector<int> PF_FilePresence::ModificationTimes(const std::vector<std::string>& paths)
{
    // The -1 for unanswered stays apart from the 0 of a file that cannot be examined.
    return Ask(paths, kUnanswered, gTimeProbe.load() ? gTimeProbe.load() : ModificationTime);
}
