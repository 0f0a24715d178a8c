#include "scriptmanager.h"

#include "scriptinterface.h"
#include "scriptlock.h"
#include "scriptpackages.h"
#include "zavolayer.h"

#include <lua.hpp>

ScriptManager::ScriptManager()
{
    ScriptLock lock;
    OpenPackage(luaopen_pkg_pf, "pkg_pf");
    ScriptInterface::Register(State());
}

// Calls a package's opener as scripts would, with the package's name.
void ScriptManager::OpenPackage(int (*opener)(lua_State*), const char* name)
{
    lua_pushcfunction(State(), opener);
    lua_pushstring(State(), name);
    lua_call(State(), 1, 0);
}

bool ScriptManager::AliasGlobalFunction(const char* alias, const char* name)
{
    ScriptLock lock;
    lua_State* state = State();
    lua_getglobal(state, name);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    lua_setglobal(state, alias);
    return true;
}

// The locks are held across the whole call, so that the script object is cut
// loose before any other thread can run a script or collect it.
bool ScriptManager::CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer)
{
    ScriptLock lock;
    if (PrepareToCallFunction(function) != 0)
        return false;
    ScriptInterface context(doc, nullptr);
    context.fLayer = layer;
    context.fLayerFrame = layer ? layer->CurFrame() : 0;
    ScriptInterface** handle = ScriptInterface::Push(State(), &context);
    AddArgument();
    CompleteCall();
    ScriptInterface::Detach(handle);
    StepGarbageCollector();
    return true;
}
