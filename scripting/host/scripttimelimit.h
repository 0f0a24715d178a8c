#pragma once
// A call that cannot let the event loop run, as a tool's drawing inside a
// paint, is ended by time instead of by the user: while a ScriptTimeLimit
// lives, a call still running after kLimit seconds on the framework clock
// stops with the script error "took too long".
struct lua_State;
struct lua_Debug;

class ScriptTimeLimit {
public:
    static constexpr double kLimit = 1.5;  // seconds

    // Bounds the call about to run on `state`, in place of any hook it had
    // (a long script's watch cannot serve inside a paint); the hook comes back
    // at the end. Limits nest, each with its own deadline.
    explicit ScriptTimeLimit(lua_State* state);
    ~ScriptTimeLimit();
    ScriptTimeLimit(const ScriptTimeLimit&) = delete;
    ScriptTimeLimit& operator=(const ScriptTimeLimit&) = delete;

    // Whether the call went past the limit and was stopped.
    bool Stopped() const { return fStopped; }
    // Whether a bounded call runs now. It runs inside a paint, so it may
    // show no dialog: the canvas would paint again behind the dialog and
    // start the call again, dialog after dialog.
    static bool Active();
    // Seconds before the running bounded calls are stopped: none left once
    // one was, and infinity while none runs.
    static double SecondsLeft();
    // For a binding that waited out the time: the call stops at its next
    // instruction instead of some instructions later.
    static void StopAtNextStep();
    // True, with a message naming `what`, when a dialog must not show now:
    // while a tool draws, or off the main thread.
    static bool RefusesDialog(const char* what);

private:
    static void Check(lua_State* state, lua_Debug* record);

    lua_State* fState;
    double fDeadline;
    bool fStopped = false;
    void (*fOuterHook)(lua_State*, lua_Debug*);
    int fOuterMask;
    int fOuterCount;
    ScriptTimeLimit* fOuterLimit;
};
