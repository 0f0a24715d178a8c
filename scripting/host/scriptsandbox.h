#pragma once

struct lua_State;

// The environment of an untrusted document script: the standard functions and
// libraries without those that reach files, programs, other modules or the
// state's internals ("io", "os" but for its clock and dates, "package",
// "require", "dofile", "loadfile", "debug", "lfs"), with a "load" that takes
// text only. Library tables are copies and the packages ("PF", "ZAVO" and the
// model package's globals) are read-only views, so a script cannot change what
// trusted scripts use; it reaches no metatable but those of its own tables, and
// of the runtime's functions only "tolua.type". Its tables get no finalizers
// ("__gc"), which Lua would run uncounted, and its protected calls pass on the
// error of a script past its bound.
class ScriptSandbox {
public:
    ScriptSandbox() = delete;

    // Pushes a new environment table.
    static void PushEnvironment(lua_State* state);
};
