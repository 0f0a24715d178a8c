#include "scriptbudget.h"

#include "bindingmemory.h"
#include "scriptpatterns.h"
#include "zavoconsole.h"

#include <lua.hpp>

namespace {

constexpr int kInstructionsPerHook = 10000;  // instructions between two counts
// Making a string or table costs about one instruction for this many bytes:
// one instruction (string.rep, a concatenation, table.concat) can make megabytes.
constexpr std::size_t kBytesPerInstruction = 16;
constexpr std::size_t kFramesKept = 64;      // frames whose output is remembered
// The run whose instructions are counted; the script lock keeps to one at a time.
ScriptBudget* gRunning = nullptr;
long long gUntrustedInstructionsLeft = 0;
std::size_t gGrownCounted = 0;  // the state's growth counted so far

}  // namespace

void ScriptBudget::CountInstructions(lua_State* state, lua_Debug*)
{
    const std::size_t grown = tolua_memorygrown(state);
    gUntrustedInstructionsLeft -= kInstructionsPerHook + static_cast<long long>((grown - gGrownCounted) / kBytesPerInstruction);
    gGrownCounted = grown;
    if (gUntrustedInstructionsLeft < 0)
        luaL_error(state, "the script ran too long and was stopped");
}

ScriptBudget::ScriptBudget(lua_State* state) : fState(state)
{
    ScriptPatterns::Install(state);
}

void ScriptBudget::ChargeSteps(lua_State* state, long long steps)
{
    if (!gRunning)
        return;
    gUntrustedInstructionsLeft -= steps;
    if (gUntrustedInstructionsLeft < 0) {
        // The same message as the count's, without a place: no line runs on.
        lua_pushstring(state, "the script ran too long and was stopped");
        lua_error(state);
    }
}

void ScriptBudget::ChargeBytes(lua_State* state, std::size_t bytes)
{
    ChargeSteps(state, static_cast<long long>(bytes / kBytesPerInstruction));
}

void ScriptBudget::ChargeWork(lua_State* state, long long steps, std::size_t bytes)
{
    if (!gRunning)
        return;
    ChargeSteps(state, steps);
    ScriptBudget& budget = *gRunning;
    const std::size_t ceiling = budget.fUntrustedBase + kUntrustedBytes;
    budget.fChargedBytes = bytes < ceiling - budget.fChargedBytes ? budget.fChargedBytes + bytes : ceiling;
    // What bindings keep leaves that much less room to the script's own memory.
    const std::size_t room = ceiling - budget.fChargedBytes;
    tolua_setmemoryceiling(state, room > 0 ? room : 1);
    // Past the ceiling, the next growth ends the call as its own memory would.
    if (tolua_memoryinuse(state) >= room)
        lua_newuserdata(state, 1);
}

bool ScriptBudget::PastBound(lua_State* state)
{
    return gRunning && (gUntrustedInstructionsLeft < 0 || tolua_memoryrefused(state));
}

ScriptBudget::FrameOutput& ScriptBudget::OutputOf(int frame)
{
    if (frame == kNoFrame)
        return fCallOutput;
    // Render threads take turns at different frames: each frame keeps its share.
    if (fOutput.size() >= kFramesKept && fOutput.find(frame) == fOutput.end())
        fOutput.erase(fOutput.begin());
    return fOutput[frame];
}

bool ScriptBudget::TakeOutput(std::size_t bytes)
{
    if (!gRunning)
        return true;
    FrameOutput& output = gRunning->OutputOf(gRunning->fFrame);
    if (bytes <= kOutputBytesPerFrame - output.printed) {
        output.printed += bytes;
        return true;
    }
    output.printed = kOutputBytesPerFrame;
    if (!output.cut) {
        output.cut = true;
        ZavoConsole::PrintError("The script printed more than untrusted scripts may; the rest of its output was left out.");
    }
    return false;
}

ScriptBudget::UntrustedRun::UntrustedRun(ScriptBudget& budget, int frame)
    : fBudget(budget), fOutermost(budget.fRuns++ == 0)
{
    if (!fOutermost)
        return;
    // Strings reach the shared library as methods: it matches counted meanwhile.
    // Changing existing fields takes no memory, so this goes before the ceiling.
    ScriptPatterns::UseCounted(budget.fState, true);
    if (!budget.fUntrustedSeen) {
        budget.fUntrustedSeen = true;
        budget.fUntrustedBase = tolua_memoryinuse(budget.fState);
    }
    // What untrusted scripts kept from earlier runs counts against the same ceiling.
    tolua_setmemoryceiling(budget.fState, budget.fUntrustedBase + kUntrustedBytes);
    gUntrustedInstructionsLeft = kInstructionsPerCall;
    gGrownCounted = tolua_memorygrown(budget.fState);
    budget.fChargedBytes = 0;
    budget.fFrame = frame;
    budget.fCallOutput = FrameOutput();
    gRunning = &budget;
    fOuterHook = lua_gethook(budget.fState);
    fOuterMask = lua_gethookmask(budget.fState);
    fOuterCount = lua_gethookcount(budget.fState);
    lua_sethook(budget.fState, CountInstructions, LUA_MASKCOUNT, kInstructionsPerHook);
}

bool ScriptBudget::Counting()
{
    return gRunning != nullptr;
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
    lua_sethook(fBudget.fState, fOuterHook, fOuterMask, fOuterCount);
    gRunning = nullptr;
    // Lua hands a memory error to no handler: it is reported here.
    if (tolua_memoryrefused(fBudget.fState))
        ZavoConsole::PrintError("The script used more memory than untrusted scripts may have and was stopped.");
    tolua_setmemoryceiling(fBudget.fState, 0);
    ScriptPatterns::UseCounted(fBudget.fState, false);
}
