/*
 * Records each activity begun under a new token, with its reason and sleep-hold descriptor, until
 * that token is ended. Beginning asks the installed inhibitor for a hold and then files the
 * result; ending removes the entry and closes the descriptor. One mutex guards the table and the
 * token counter, while the inhibitor pointer is a separate atomic.
 */
#include "pf_activity_linux.h"

#include "pf_string.h"

#include <atomic>
#include <map>
#include <mutex>
#include <unistd.h>

namespace PF::detail {

namespace {

struct HeldActivity {
    unsigned long long fOptions;
    PF_String fReason;
    int fInhibitor;  // closing it releases the sleep hold; -1 for none
};

std::atomic<SleepInhibitor> sInhibitor {nullptr};

// Activities begin and end on any thread (render loops run on workers).
struct ActivityTable {
    std::mutex fLock;
    ActivityToken fLastToken = kNoActivityToken;
    std::map<ActivityToken, HeldActivity> fHeld;
};

ActivityTable& Table()
{
    static ActivityTable table;
    return table;
}

} // namespace

void SetSleepInhibitor(SleepInhibitor inhibitor)
{
    sInhibitor = inhibitor;
}

ActivityToken BeginSystemActivity(unsigned long long options, const char* reason)
{
    const SleepInhibitor inhibitor = sInhibitor;
    const int inhibitorHandle = inhibitor ? inhibitor(reason ? reason : "") : -1;
    ActivityTable& table = Table();
    std::lock_guard<std::mutex> hold(table.fLock);
    // Counting up before use makes the first token 1, so 0 stays free for kNoActivityToken.
    const ActivityToken token = ++table.fLastToken;
    table.fHeld.emplace(token, HeldActivity {options, PF_String(reason), inhibitorHandle});
    return token;
}

void EndSystemActivity(ActivityToken token)
{
    ActivityTable& table = Table();
    int inhibitorHandle = -1;
    {
        std::lock_guard<std::mutex> hold(table.fLock);
        const auto found = table.fHeld.find(token);
        if (found == table.fHeld.end())
            return;
        inhibitorHandle = found->second.fInhibitor;
        // Erasing under the lock lets only one of two threads ending the same token get the
        // descriptor, so it is closed once.
        table.fHeld.erase(found);
    }
    if (inhibitorHandle >= 0)
        close(inhibitorHandle);
}

int HeldSystemActivityCount()
{
    ActivityTable& table = Table();
    std::lock_guard<std::mutex> hold(table.fLock);
    return static_cast<int>(table.fHeld.size());
}

} // namespace PF::detail
