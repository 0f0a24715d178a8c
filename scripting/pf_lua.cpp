/*
 * Owns one Lua state and offers two ways into it: running a file, and calling a global function
 * whose arguments the caller pushes between prepare and complete. Both remember the stack height,
 * put ErrorHandler just above it, hand its index (height + 1) to lua_pcall and cut the stack back
 * afterwards, so nested calls leave nothing behind. Errors raised while a script runs reach the
 * console through ErrorHandler and "_ALERT"; errors of loading a file are printed directly.
 */
#include "pf_lua.h"

#include "zavoconsole.h"

#include <lua.hpp>

std::recursive_mutex PF_Lua::gLuaLock;

PF_Lua::PF_Lua() : fState(luaL_newstate())
{
    // Opened before "_ALERT" is set, so that this definition stays if a library should set the
    // same global.
    luaL_openlibs(fState);
    lua_pushcfunction(fState, Alert);
    lua_setglobal(fState, "_ALERT");
}

PF_Lua::~PF_Lua()
{
    // lua_close runs the pending finalizers of script objects, so it counts as running scripts and
    // needs the lock as well.
    std::lock_guard<std::recursive_mutex> lock(gLuaLock);
    lua_close(fState);
}

void PF_Lua::PrintError(const char* text)
{
    ZavoConsole::PrintError(text);
}

// "_ALERT": prints its argument to the script console.
int PF_Lua::Alert(lua_State* state)
{
    // luaL_tolstring takes any kind of value, honours __tostring and leaves its text on the stack;
    // returning 0 tells Lua to drop it.
    PrintError(luaL_tolstring(state, 1, nullptr));
    return 0;
}

// The message handler of protected calls: the message with a traceback goes
// through "_ALERT", which scripts may replace.
int PF_Lua::ErrorHandler(lua_State* state)
{
    const char* message = lua_tostring(state, 1);
    // Level 1 starts the trace at the function that failed and leaves this handler out of it.
    luaL_traceback(state, state, message ? message : "(error object is not a string)", 1);
    lua_getglobal(state, "_ALERT");
    if (lua_isfunction(state, -1)) {
        // "_ALERT" gets a copy, so the traceback itself stays on the stack as the handler's
        // result.
        lua_pushvalue(state, -2);
        // Protected, because a replaced "_ALERT" may fail too; its error object is then on top and
        // becomes the result in place of the traceback.
        lua_pcall(state, 1, 0, 0);
    } else {
        // Drops the value that is no function, which puts the traceback back on top for printing.
        lua_pop(state, 1);
        PrintError(lua_tostring(state, -1));
    }
    return 1;
}

int PF_Lua::DoFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(gLuaLock);
    const int base = lua_gettop(fState);
    lua_pushcfunction(fState, ErrorHandler);
    // Null is replaced because luaL_loadfile would take it as a request to read standard input.
    int status = luaL_loadfile(fState, path ? path : "");
    // A file that fails to load never runs, so ErrorHandler is not called and the message is
    // printed here. Errors of the run itself are printed by the handler.
    if (status != LUA_OK)
        PrintError(lua_tostring(fState, -1));
    else
        status = lua_pcall(fState, 0, 0, base + 1);
    // Removes the handler and, after a failure, the error value above it.
    lua_settop(fState, base);
    return status;
}

int PF_Lua::PrepareToCallFunction(const char* name)
{
    // Locked by hand, not by a guard, because on success the lock must stay held after the return,
    // until CompleteCall. The failing path below has to unlock by itself.
    gLuaLock.lock();
    const int base = lua_gettop(fState);
    lua_pushcfunction(fState, ErrorHandler);
    lua_getglobal(fState, name ? name : "");
    if (!lua_isfunction(fState, -1)) {
        lua_settop(fState, base);
        gLuaLock.unlock();
        return -1;
    }
    // With a height of 3 the handler is at index 4 and the function at 5; the caller's arguments
    // follow from 6 on, and AddArgument raises the 0.
    fCalls.emplace_back(base, 0);
    return 0;
}

void PF_Lua::CompleteCall()
{
    // Copied and removed before the call: the script may prepare calls of its own, which append to
    // fCalls and can move its elements.
    const auto [base, arguments] = fCalls.back();
    fCalls.pop_back();
    // The count must equal the values pushed, since lua_pcall looks for the function just below
    // that many. With height 3 and two arguments it finds the function at 5 and the handler at 4.
    lua_pcall(fState, arguments, 0, base + 1);
    lua_settop(fState, base);
    gLuaLock.unlock();
}
