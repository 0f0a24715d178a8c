/*
 * Builds on the Lua state of its base class: it registers the script interface there, gives global
 * functions a second name and calls script functions on behalf of a layer. A layer call wraps
 * document and layer in a ScriptInterface that lives on the C++ stack, passes it as the single
 * argument and detaches it when the script returns. Each method takes the recursive lock first, so
 * the base class can take it again inside.
 */
#include "scriptmanager.h"

#include "pf_string.h"
#include "scriptinterface.h"
#include "zavolayer.h"

#include <lua.hpp>

ScriptManager::ScriptManager()
{
    std::lock_guard<std::recursive_mutex> lock(gLuaLock);
    // The base constructor has already run, so the state exists and its standard libraries are
    // open.
    ScriptInterface::Register(State());
}

// Runs the text "alias = name" as a small Lua chunk. The alias is therefore read as Lua source and
// may also be a field of an existing table, while the name is first looked up as a plain global.
// False when that global is nil or the chunk fails to load or run; the stack is level on each
// path.
bool ScriptManager::AliasGlobalFunction(const char* alias, const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(gLuaLock);
    lua_State* state = State();
    lua_getglobal(state, name);
    const bool defined = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (!defined)
        return false;
    PF_String assignment(alias);
    assignment += " = ";
    assignment += name;
    if (luaL_loadstring(state, assignment.Buffer()) != LUA_OK) {
        // A failed load leaves its message on the stack, as a failed run does below; without the
        // pop each failure would add a value.
        lua_pop(state, 1);
        return false;
    }
    if (lua_pcall(state, 0, 0, 0) != LUA_OK) {
        lua_pop(state, 1);
        return false;
    }
    return true;
}

// The lock is held across the whole call, so that the script object is cut
// loose before any other thread can run a script or collect it.
bool ScriptManager::CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer)
{
    std::lock_guard<std::recursive_mutex> lock(gLuaLock);
    // On failure the inner lock has been released already and there is nothing to complete. A true
    // result of this method says that the function was found and called, not that it ran without
    // error.
    if (PrepareToCallFunction(function) != 0)
        return false;
    ScriptInterface context(doc, nullptr);
    context.fLayer = layer;
    // Without a layer the frame is 0.
    context.fLayerFrame = layer ? layer->CurFrame() : 0;
    ScriptInterface** handle = ScriptInterface::Push(State(), &context);
    AddArgument();
    CompleteCall();
    // The context ends with this method, but the script may have stored the object it got.
    // Detaching comes before the collection step, which could otherwise collect the object while
    // its handle is still in use.
    ScriptInterface::Detach(handle);
    lua_gc(State(), LUA_GCSTEP, 0);
    return true;
}
