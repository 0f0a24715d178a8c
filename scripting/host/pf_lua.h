#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <vector>

struct lua_State;
class PF_Handler;
class PF_String;

// The host of the one script state of the application. The state is guarded
// by gLuaLock, a recursive lock, taken after the layer scripts' lock (see
// ScriptLock); a prepared call holds both from its preparation to its
// completion, so no other thread runs script code in between. Errors of
// scripts are printed to the script console (standard error while
// gSendOutputToStdout is set), one line each, and what scripts print goes to
// the console (standard output).
//
// A call of a global function, or of a method of a global table:
//     if (lua.PrepareToCallObject("Table", "Method") == 0) {  // takes the locks
//         lua.PushNumberArg(2);                               // any arguments
//         lua.CompleteCall(&result);                          // releases them
//     }
class PF_Lua {
public:
    // Makes the state with the standard libraries, "_ALERT" and "print".
    PF_Lua();
    virtual ~PF_Lua();
    PF_Lua(const PF_Lua&) = delete;
    PF_Lua& operator=(const PF_Lua&) = delete;

    lua_State* State() const { return fState; }
    // The host of `state`; null when no live host has it.
    static PF_Lua* HostOf(lua_State* state);

    // Loads and runs a script file: 0 on success, -6 when the file cannot be
    // opened (nothing printed), -5 with one printed line when it cannot be
    // read, does not compile or fails while it runs. The stack is left as it
    // was. A first line starting with "#" is skipped, keeping line numbers.
    int DoFile(const char* path) { return DoFile(path, nullptr, 0); }
    // The same with the chunk modes Lua's load takes ("t" text only, null for
    // both) and, when `environment` is a stack index, that table as the
    // chunk's globals.
    int DoFile(const char* path, const char* mode, int environment);
    // Copies the text form of the global `name` (a string or a number) into
    // `text`: 0; otherwise empties it: -4.
    int GetGlobal(const char* name, PF_String* text);

    // Prepares a call of the global function `name`: 0 with the locks held, or
    // -3 with the stack as before and the locks released.
    int PrepareToCallFunction(const char* name);
    // Prepares a call of the method `method` of the global table or object
    // `object`, with the object as first argument: 0 or -3 as above.
    int PrepareToCallObject(const char* object, const char* method);
    // Arguments of the prepared call. A native object stays native code's own
    // (a null object is nil).
    void PushNumberArg(double value);
    void PushUserTypeArg(void* object, const char* type);
    // Counts a value that the caller pushed itself as an argument.
    void AddArgument();
    // Performs the prepared call, restores the stack and releases the locks.
    // The result variants store a boolean result, or a string or number
    // result as text; any other result (and a failed call) leaves it alone.
    void CompleteCall();
    void CompleteCall(bool* result);
    void CompleteCall(PF_String* result);

    // Scripts no longer reach the object at [object, object + size) nor the
    // members of it they reached: their boxes hold no object from now on.
    void ReleaseObject(const void* object, std::size_t size);
    // The same in every live host: for objects that native code deletes
    // without knowing which state reached them.
    static void ReleaseObjectInAllHosts(const void* object, std::size_t size);

    // Lets the collector run a step when it owes one (after the calls of
    // mouse, key and drawing methods).
    void StepGarbageCollector();

    // One line to the script console, whatever gSendOutputToStdout says.
    // Takes no lock.
    static void PrintError(const char* text);

    static std::recursive_mutex gLuaLock;
    // The main window and its content layer, which carry out what scripts ask
    // of the user interface; null until the window exists (and in runs from
    // the command line). Main thread only.
    static PF_Handler* gMainWnd;
    static PF_Handler* gMainLayer;
    // Prints go to standard output and script errors to standard error
    // instead of the console (a script run from the command line).
    static bool gSendOutputToStdout;

protected:
    // "_ALERT": prints every string or number of its frame as an error line.
    static int PFi_LuaError(lua_State* state);
    // "print": the string and number arguments on one line, separated by tabs.
    static int PFi_LuaPrint(lua_State* state);
    // Push object[key] (`object` a stack index) or the global `name`, as the
    // script's own indexing would find it; false, with nothing pushed, when
    // the lookup failed. `handler`: the message handler's index, or 0.
    bool Index(int object, const char* key, int handler);
    bool PushOwnField(int table, const char* key);
    bool GetGlobalValue(const char* name, int handler);
    // Pops the value on top into the global `name` itself: a name the host
    // owns is set without running the script's "__newindex", which may
    // refuse it.
    void SetHostGlobal(const char* name);

private:
    struct PreparedCall {
        int savedTop;
        int numArgs;
        int errFuncIndex;
    };

    int Prepare(const char* object, const char* name);
    // Calls the prepared function asking for `results` results; false when
    // the call failed.
    bool Call(int results);
    void FinishCall();
    void ReportFinalizerError();
    // Loads the opened file as the chunk of `path` onto the stack and closes
    // it; false with the message on top.
    bool LoadFile(FILE* file, const char* path, const char* mode);

    lua_State* fState;
    // The prepared calls, innermost last. A script may prepare a call while
    // another one is being prepared or runs; there is no limit to the depth.
    std::vector<PreparedCall> fCalls;

    static std::vector<PF_Lua*> gStateList;
};
