#include "scriptbudget.h"

#include "bindingmemory.h"
#include "zavoconsole.h"

#include <lua.hpp>

namespace {

constexpr int kInstructionsPerHook = 10000;  // instructions between two counts
// The run whose instructions are counted; the script lock keeps to one at a time.
long long gUntrustedInstructionsLeft = 0;

}  // namespace

void ScriptBudget::CountInstructions(lua_State* state, lua_Debug*)
{
    gUntrustedInstructionsLeft -= kInstructionsPerHook;
    if (gUntrustedInstructionsLeft < 0)
        luaL_error(state, "the script ran too long and was stopped");
}

ScriptBudget::UntrustedRun::UntrustedRun(ScriptBudget& budget) : fBudget(budget), fOutermost(budget.fRuns++ == 0)
{
    if (!fOutermost)
        return;
    if (!budget.fUntrustedSeen) {
        budget.fUntrustedSeen = true;
        budget.fUntrustedBase = tolua_memoryinuse(budget.fState);
    }
    // What untrusted scripts kept from earlier runs counts against the same ceiling.
    tolua_setmemoryceiling(budget.fState, budget.fUntrustedBase + kUntrustedBytes);
    gUntrustedInstructionsLeft = kInstructionsPerCall;
    lua_sethook(budget.fState, CountInstructions, LUA_MASKCOUNT, kInstructionsPerHook);
}

bool ScriptBudget::UntrustedRun::Stopped() const
{
    return fOutermost && (gUntrustedInstructionsLeft < 0 || tolua_memoryrefused(fBudget.fState));
}

ScriptBudget::UntrustedRun::~UntrustedRun()
{
    --fBudget.fRuns;
    if (!fOutermost)
        return;
    lua_sethook(fBudget.fState, nullptr, 0, 0);
    // Lua hands a memory error to no handler: it is reported here.
    if (tolua_memoryrefused(fBudget.fState))
        ZavoConsole::PrintError("The script used more memory than untrusted scripts may have and was stopped.");
    tolua_setmemoryceiling(fBudget.fState, 0);
}
