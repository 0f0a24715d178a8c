#include "pf_activity_linux.h"

#include "pf_string.h"

#include <map>
#include <mutex>

namespace PF::detail {

namespace {

struct HeldActivity {
    unsigned long long fOptions;
    PF_String fReason;
};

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

ActivityToken BeginSystemActivity(unsigned long long options, const char* reason)
{
    ActivityTable& table = Table();
    std::lock_guard<std::mutex> hold(table.fLock);
    const ActivityToken token = ++table.fLastToken;
    table.fHeld.emplace(token, HeldActivity {options, PF_String(reason)});
    return token;
}

void EndSystemActivity(ActivityToken token)
{
    ActivityTable& table = Table();
    std::lock_guard<std::mutex> hold(table.fLock);
    table.fHeld.erase(token);
}

int HeldSystemActivityCount()
{
    ActivityTable& table = Table();
    std::lock_guard<std::mutex> hold(table.fLock);
    return static_cast<int>(table.fHeld.size());
}

} // namespace PF::detail
