#pragma once

#include <mutex>
#include <utility>
#include <vector>

struct lua_State;

// The one script state of the application. Every touch of the state happens
// under gLuaLock, a recursive lock, so scripts that start other scripts on the
// same thread go on. Errors of scripts are printed to the script console.
//
// A call of a global function with arguments pushed by the caller:
//     if (lua.PrepareToCallFunction("Name") == 0) {   // takes gLuaLock
//         push the arguments, counting each with AddArgument()
//         lua.CompleteCall();                         // releases gLuaLock
//     }
class PF_Lua {
public:
    PF_Lua();
    virtual ~PF_Lua();
    PF_Lua(const PF_Lua&) = delete;
    PF_Lua& operator=(const PF_Lua&) = delete;

    lua_State* State() const { return fState; }

    // Loads and runs a script file; 0 on success, else the engine's status
    // (the file failed to open, to load or to run).
    int DoFile(const char* path);
    // Takes gLuaLock and puts the error handler and the global function `name`
    // on the stack; 0 on success. Otherwise the stack is as before, the lock is
    // released and the result is not 0.
    int PrepareToCallFunction(const char* name);
    void AddArgument() { ++fCalls.back().second; }
    // Calls the prepared function with the pushed arguments and no results;
    // restores the stack and releases the lock.
    void CompleteCall();
    // One line to the script console.
    static void PrintError(const char* text);

    static std::recursive_mutex gLuaLock;

private:
    static int ErrorHandler(lua_State* state);
    static int Alert(lua_State* state);

    lua_State* fState;
    // The prepared calls, innermost last: the stack height under each and its
    // argument count. A script may prepare a call while another one runs.
    std::vector<std::pair<int, int>> fCalls;
};
