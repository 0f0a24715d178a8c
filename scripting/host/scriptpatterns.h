#pragma once
// Lua's pattern functions for untrusted scripts: string.find, string.match,
// string.gmatch and string.gsub with the language's own rules and messages,
// whose every matching step counts against the script's instructions. The
// library's functions match in C, where no instruction is counted, and a
// backtracking pattern can take longer than any script may run.
struct lua_State;

class ScriptPatterns {
public:
    ScriptPatterns() = delete;

    // Keeps the state's own pattern functions once, beside the counted ones.
    static void Install(lua_State* state);
    // Puts the counted functions into the table at `table` (a sandbox's copy of
    // the string library).
    static void SetCounted(lua_State* state, int table);
    // The shared string library, which strings reach as methods, has the counted
    // functions while an untrusted script runs and the state's own otherwise.
    static void UseCounted(lua_State* state, bool counted);
};
