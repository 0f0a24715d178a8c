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
// A check is under way (or was given up on and still waits for its file system).
std::atomic<bool> gChecking{false};

bool IsThereAFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

// Shared by the asking thread and the checker, which may outlive the question.
struct Check {
    std::vector<std::string> fPaths;
    std::vector<bool> fPresent;
    size_t fAnswered = 0;
    std::mutex fLock;
    std::condition_variable fDone;
};

void Answer(const std::shared_ptr<Check>& check, PF_FilePresence::Probe probe)
{
    for (size_t i = 0; i < check->fPaths.size(); ++i) {
        const bool present = probe(check->fPaths[i].c_str());
        const std::lock_guard<std::mutex> hold(check->fLock);
        check->fPresent[i] = present;
        // Free before the asker learns the answer, so that its next check runs.
        if (++check->fAnswered == check->fPaths.size())
            gChecking.store(false);
    }
    check->fDone.notify_all();
}

}  // namespace

PF_FilePresence::Probe PF_FilePresence::SetProbe(Probe probe)
{
    return gProbe.exchange(probe);
}

std::vector<bool> PF_FilePresence::ExistingFiles(const std::vector<std::string>& paths)
{
    std::vector<bool> present(paths.size(), true);
    if (paths.empty() || gChecking.exchange(true))
        return present;
    auto check = std::make_shared<Check>();
    check->fPaths = paths;
    check->fPresent = present;
    const Probe probe = gProbe.load() ? gProbe.load() : IsThereAFile;
    try {
        std::thread(Answer, check, probe).detach();
    } catch (const std::system_error&) {
        gChecking.store(false);
        return present;
    }
    std::unique_lock<std::mutex> hold(check->fLock);
    check->fDone.wait_for(hold, std::chrono::milliseconds(kPatienceMs),
                          [&check] { return check->fAnswered == check->fPaths.size(); });
    return check->fPresent;
}
