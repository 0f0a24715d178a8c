#pragma once

// Holds the layer scripts' lock (ZavoLayer::gScriptLock) and the script
// state's lock (PF_Lua::gLuaLock), always in that order, so that a render
// thread running a layer script and the main thread calling a tool cannot
// take them crosswise. Both are recursive: code that already holds them (a
// script that starts another script) goes on. Model locks come after these.
class ScriptLock {
public:
    ScriptLock() { Acquire(); }
    ~ScriptLock() { Release(); }
    ScriptLock(const ScriptLock&) = delete;
    ScriptLock& operator=(const ScriptLock&) = delete;

    // For a hold that spans calls (a prepared call until its completion).
    static void Acquire();
    static void Release();
};
