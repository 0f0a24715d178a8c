#pragma once

// The power-management layer behind PF::PF_Activity on Linux. The system has no
// per-process activities; the layer hands out tokens and keeps the activities
// that are held with their reasons. Where the program installs a sleep
// inhibitor (the interface does: a logind inhibitor over the system bus), each
// activity holds one until it ends; without one, or when the inhibitor cannot
// be had, holding a token changes nothing visible.
namespace PF::detail {

typedef unsigned long ActivityToken;  // 0: none
constexpr ActivityToken kNoActivityToken = 0;

// Options of a user-initiated activity that also prevents idle system sleep.
constexpr unsigned long long kUserInitiatedActivityOptions = 0xFFFFFF;

ActivityToken BeginSystemActivity(unsigned long long options, const char* reason);
// Ends a held activity; unknown tokens and kNoActivityToken are ignored.
void EndSystemActivity(ActivityToken token);
// The number of activities held in the process (for diagnostics).
int HeldSystemActivityCount();

// Takes a hold that keeps the system from idle sleep and returns a file
// descriptor whose closing releases it, or -1. Called on the thread that
// begins the activity, outside every lock; it must not wait long.
using SleepInhibitor = int (*)(const char* reason);
// Null removes it; activities begun before keep their holds.
void SetSleepInhibitor(SleepInhibitor inhibitor);

class PlatformImp {
public:
    ActivityToken fToken = kNoActivityToken;
};

} // namespace PF::detail
