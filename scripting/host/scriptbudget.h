#pragma once
// The bounds of untrusted document scripts: an instruction count per call, a
// ceiling on the memory they may take together and a cap on what they may print
// for one frame. A script past the count or the ceiling gets a script error that ends
// its whole call; trusted scripts run without bounds.
#include <cstddef>
#include <map>

struct lua_State;

class ScriptBudget {
public:
    // About a few seconds of plain script work.
    static constexpr long long kInstructionsPerCall = 200000000;
    // For all the untrusted scripts of the state together.
    static constexpr std::size_t kUntrustedBytes = std::size_t(256) << 20;
    // Console output of all untrusted calls for one frame, line feeds included;
    // the rest is left out.
    static constexpr std::size_t kOutputBytesPerFrame = std::size_t(64) << 10;
    // The frame of a call made for no frame (a script file run as it loads):
    // such a call has the frame's share to itself.
    static constexpr int kNoFrame = -2147483647 - 1;

    explicit ScriptBudget(lua_State* state);
    ScriptBudget(const ScriptBudget&) = delete;
    ScriptBudget& operator=(const ScriptBudget&) = delete;

    // While it lives, the state runs an untrusted script: its instructions are
    // counted and its memory is bounded. Runs nest; the outermost one counts.
    class UntrustedRun {
    public:
        explicit UntrustedRun(ScriptBudget& budget, int frame = kNoFrame);
        ~UntrustedRun();
        UntrustedRun(const UntrustedRun&) = delete;
        UntrustedRun& operator=(const UntrustedRun&) = delete;
        // Whether the script went past a bound and was stopped.
        bool Stopped() const;

    private:
        ScriptBudget& fBudget;
        bool fOutermost;
        // The hook the run replaces (a trusted caller's watch), given back at its end.
        void (*fOuterHook)(lua_State*, struct lua_Debug*) = nullptr;
        int fOuterMask = 0;
        int fOuterCount = 0;
    };

    // Whether the untrusted run going on went past its instruction count or its
    // memory ceiling: the script's own protected calls pass such an error on
    // instead of catching it.
    static bool PastBound(lua_State* state);
    // Whether an untrusted run is going on, its count in place of any other hook.
    static bool Counting();
    // Takes `bytes` of the output of the running untrusted call's frame; false
    // once the frame's share is printed (the first refusal for the frame prints
    // one line saying so). Outside untrusted runs every output is taken.
    static bool TakeOutput(std::size_t bytes);
    // Counts `steps` of work done in C for the running untrusted call as that
    // many instructions: past the count, a script error stops the call.
    static void ChargeSteps(lua_State* state, long long steps);
    // Counts `bytes` of text handed to a binding, which reads or copies all of
    // it, as the instructions making that much would take.
    static void ChargeBytes(lua_State* state, std::size_t bytes);
    // Counts the work of a binding call for the running untrusted call: `steps`
    // as instructions and the `bytes` it keeps in new C++ objects against the
    // memory ceiling, till the call ends. Past either bound the call is stopped.
    static void ChargeWork(lua_State* state, long long steps, std::size_t bytes);

private:
    static void CountInstructions(lua_State* state, struct lua_Debug* record);

    struct FrameOutput {
        std::size_t printed = 0;
        bool cut = false;
    };
    FrameOutput& OutputOf(int frame);

    lua_State* fState;
    std::map<int, FrameOutput> fOutput;  // of the frames run lately
    FrameOutput fCallOutput;             // of the running call made for no frame
    int fFrame = kNoFrame;               // of the running call
    std::size_t fUntrustedBase = 0;  // bytes the state held when the first untrusted run began
    std::size_t fChargedBytes = 0;   // taken by bindings in the running call
    bool fUntrustedSeen = false;
    int fRuns = 0;
};
