#pragma once
// The bounds of untrusted document scripts: an instruction count per call and a
// ceiling on the memory they may take together. A script past either gets a
// script error; trusted scripts run without bounds.
#include <cstddef>

struct lua_State;

class ScriptBudget {
public:
    // About a few seconds of plain script work.
    static constexpr long long kInstructionsPerCall = 200000000;
    // For all the untrusted scripts of the state together.
    static constexpr std::size_t kUntrustedBytes = std::size_t(256) << 20;

    explicit ScriptBudget(lua_State* state) : fState(state) {}
    ScriptBudget(const ScriptBudget&) = delete;
    ScriptBudget& operator=(const ScriptBudget&) = delete;

    // While it lives, the state runs an untrusted script: its instructions are
    // counted and its memory is bounded. Runs nest; the outermost one counts.
    class UntrustedRun {
    public:
        explicit UntrustedRun(ScriptBudget& budget);
        ~UntrustedRun();
        UntrustedRun(const UntrustedRun&) = delete;
        UntrustedRun& operator=(const UntrustedRun&) = delete;
        // Whether the script went past a bound and was stopped.
        bool Stopped() const;

    private:
        ScriptBudget& fBudget;
        bool fOutermost;
    };

private:
    static void CountInstructions(lua_State* state, struct lua_Debug* record);

    lua_State* fState;
    std::size_t fUntrustedBase = 0;  // bytes the state held when the first untrusted run began
    bool fUntrustedSeen = false;
    int fRuns = 0;
};
