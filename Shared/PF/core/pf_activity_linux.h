#pragma once

// The power-management layer behind PF::PF_Activity on Linux. The system has no
// per-process activities; the layer hands out tokens and keeps the activities
// that are held with their reasons. It takes no sleep inhibitor yet (that would
// be a logind inhibitor over the session bus), so holding a token changes
// nothing visible.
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

class PlatformImp {
public:
    ActivityToken fToken = kNoActivityToken;
};

} // namespace PF::detail
