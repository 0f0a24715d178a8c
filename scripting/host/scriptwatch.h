#pragma once
// Trusted scripts have no bound on their work, so a menu or tool script that
// runs on must not freeze the program: while a ScriptWatch lives, a call still
// running after a moment shows a progress window whose Cancel stops the
// script with the script error "cancelled". Meanwhile the window takes input
// and the rest of the program waits behind it.
#include <functional>

struct lua_State;
struct lua_Debug;
class PF_ProgressDialog;

class ScriptWatch {
public:
    static constexpr double kPatience = 1.5;       // seconds before the window shows
    static constexpr double kPumpInterval = 0.05;  // seconds between two turns of the loop
    // A longer pause between two checks is time the script spent away from
    // its own work (in a dialog it showed, or waiting): the moment starts again.
    static constexpr double kAway = 0.5;

    // Watches the call about to run on `state`, on the main thread of a
    // running program only; a watch inside another does nothing.
    explicit ScriptWatch(lua_State* state);
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

    // Whether a watched script is letting the loop run: scripts those events
    // start run without their instruction hooks, so untrusted ones must wait.
    static bool Pumping();
    // Whether a watched call is running: the loop its progress window or its
    // dialogs serve runs inside the call.
    static bool Watching();
    // Keeps `task` until the watched call has returned; main thread, while
    // Watching().
    static void AfterTheCall(std::function<void()> task);
    // For a binding that waits inside the watched call: lets the progress
    // window show and take input as the script's own steps do. True once
    // Cancel was pressed; false without a watched call.
    static bool ServeWhileWaiting();
    // Whether the user stopped this call with Cancel.
    bool Cancelled() const { return fCancelled; }

private:
    static void Check(lua_State* state, lua_Debug* record);
    // True when Cancel was pressed.
    bool Serve(double now);
    static void Stop(lua_State* state);

    lua_State* fState = nullptr;  // none when inert
    void (*fOuterHook)(lua_State*, lua_Debug*) = nullptr;
    int fOuterMask = 0;
    int fOuterCount = 0;
    double fStart = 0;
    double fLastCheck = 0;
    double fLastPump = 0;
    PF_ProgressDialog* fProgress = nullptr;  // deletes itself as its window closes
    bool fCancelled = false;
};
