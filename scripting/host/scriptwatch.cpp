#include "scriptwatch.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_clock.h"
#include "pf_mainthreadhandoff.h"
#include "pf_progressdialog.h"
#include "scriptbudget.h"
#include "scripttimelimit.h"

#include <lua.hpp>

#include <utility>
#include <vector>

namespace {

constexpr int kInstructionsPerCheck = 10000;
ScriptWatch* gWatch = nullptr;  // the outermost watched call
bool gPumping = false;
std::vector<std::function<void()>> gAfterTheCall;

}  // namespace

ScriptWatch::ScriptWatch(lua_State* state)
{
    // Under the program's other bounds (an untrusted run's count, a tool
    // drawing's time limit) the call is bounded already; without the
    // application there is no window to show.
    if (gWatch || ScriptBudget::Counting() || ScriptTimeLimit::Active() || !PF_App::gApp ||
        !PF_MainThreadHandoff::IsMainThread())
        return;
    // A hook a script set itself where nothing bounded it gives way for the
    // call, and comes back after it.
    fState = state;
    fOuterHook = lua_gethook(state);
    fOuterMask = lua_gethookmask(state);
    fOuterCount = lua_gethookcount(state);
    fStart = fLastCheck = PF_ClockNow();
    gWatch = this;
    lua_sethook(state, Check, LUA_MASKCOUNT, kInstructionsPerCheck);
}

ScriptWatch::~ScriptWatch()
{
    if (!fState)
        return;
    lua_sethook(fState, fOuterHook, fOuterMask, fOuterCount);
    if (fProgress)
        fProgress->EndModal();
    gWatch = nullptr;
    for (const std::function<void()>& task : std::exchange(gAfterTheCall, {}))
        task();
}

bool ScriptWatch::Pumping()
{
    return gPumping;
}

bool ScriptWatch::Watching()
{
    return gWatch != nullptr;
}

void ScriptWatch::AfterTheCall(std::function<void()> task)
{
    gAfterTheCall.push_back(std::move(task));
}

bool ScriptWatch::ServeWhileWaiting()
{
    if (!gWatch)
        return false;
    // A script that an event of the window's own turn started waits without
    // turning the loop again inside that turn.
    if (gWatch->fCancelled || gPumping)
        return gWatch->fCancelled;
    gWatch->fCancelled = gWatch->Serve(PF_ClockNow());
    if (gWatch->fCancelled)  // stopped at its next instruction, not some instructions later
        lua_sethook(gWatch->fState, Check, LUA_MASKCOUNT, 1);
    return gWatch->fCancelled;
}

// No C++ object may live here across the error: Lua leaves by a long jump.
void ScriptWatch::Check(lua_State* state, lua_Debug*)
{
    ScriptWatch* watch = gWatch;
    if (!watch) {
        lua_sethook(state, nullptr, 0, 0);  // a coroutine stopped by a watch now gone
        return;
    }
    if (watch->fCancelled || watch->Serve(PF_ClockNow()))
        Stop(state);
}

bool ScriptWatch::Serve(double now)
{
    if (!fProgress) {
        if (now - fLastCheck > kAway)
            fStart = now;
        fLastCheck = now;
        if (now - fStart < kPatience)
            return false;
        fProgress = new PF_ProgressDialog(PF_AlertString("/Scripting/ScriptRunning=Script Running"), nullptr);
        *fProgress->fProgressMessage = PF_AlertString("/Scripting/ScriptStillRunning=The script is still running.");
        fProgress->fCancellable = true;
        gPumping = true;
        fProgress->StartModal();
    } else if (now - fLastPump < kPumpInterval) {
        return false;
    } else {
        gPumping = true;
        fProgress->Pump();
    }
    gPumping = false;
    fLastPump = now;
    fCancelled = fProgress->Cancelled();
    return fCancelled;
}

// Every instruction from now on fails: a script that catches the error with
// pcall meets it again at its next step.
void ScriptWatch::Stop(lua_State* state)
{
    lua_sethook(state, Check, LUA_MASKCOUNT, 1);
    luaL_error(state, "cancelled");
}
