#include "scripttimelimit.h"

#include "pf_clock.h"
#include "pf_mainthreadhandoff.h"
#include "zavoconsole.h"

#include <lua.hpp>

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr int kInstructionsPerCheck = 10000;
ScriptTimeLimit* gLimit = nullptr;

}  // namespace

ScriptTimeLimit::ScriptTimeLimit(lua_State* state)
    : fState(state),
      fDeadline(PF_ClockNow() + kLimit),
      fOuterHook(lua_gethook(state)),
      fOuterMask(lua_gethookmask(state)),
      fOuterCount(lua_gethookcount(state)),
      fOuterLimit(gLimit)
{
    gLimit = this;
    lua_sethook(state, Check, LUA_MASKCOUNT, kInstructionsPerCheck);
}

ScriptTimeLimit::~ScriptTimeLimit()
{
    lua_sethook(fState, fOuterHook, fOuterMask, fOuterCount);
    gLimit = fOuterLimit;
}

bool ScriptTimeLimit::Active()
{
    return gLimit != nullptr;
}

double ScriptTimeLimit::SecondsLeft()
{
    double deadline = std::numeric_limits<double>::infinity();
    for (const ScriptTimeLimit* limit = gLimit; limit; limit = limit->fOuterLimit) {
        if (limit->fStopped)
            return 0;
        deadline = std::min(deadline, limit->fDeadline);
    }
    return std::max(deadline - PF_ClockNow(), 0.0);
}

void ScriptTimeLimit::StopAtNextStep()
{
    if (gLimit)
        lua_sethook(gLimit->fState, Check, LUA_MASKCOUNT, 1);
}

bool ScriptTimeLimit::RefusesDialog(const char* what)
{
    // A layer script runs on a worker during a render; windows are the main thread's.
    if (!PF_MainThreadHandoff::IsMainThread()) {
        ZavoConsole::PrintError((std::string(what) + ": no dialog on a worker thread").c_str());
        return true;
    }
    if (!Active())
        return false;
    ZavoConsole::PrintError((std::string(what) + ": no dialog while a tool draws").c_str());
    return true;
}

// No C++ object may live here across the error: Lua leaves by a long jump.
void ScriptTimeLimit::Check(lua_State* state, lua_Debug*)
{
    ScriptTimeLimit* limit = gLimit;
    if (!limit) {
        lua_sethook(state, nullptr, 0, 0);  // a coroutine stopped by a limit now gone
        return;
    }
    if (!limit->fStopped && PF_ClockNow() < limit->fDeadline)
        return;
    // Every instruction from now on fails, so that a pcall cannot keep it going.
    limit->fStopped = true;
    lua_sethook(state, Check, LUA_MASKCOUNT, 1);
    luaL_where(state, 0);  // the hook runs in the script's own frame
    lua_pushliteral(state, "took too long");
    lua_concat(state, 2);
    lua_error(state);
}
