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
    OpenPackage(luaopen_pkg_orvia, "pkg_orvia");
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
    context.SetLayer(layer);
    // The layer may be evaluated at another frame than the document's.
    if (layer)
        context.fLayerFrame = context.fDrawingLayerFrame = layer->CurFrame();
    PushUserTypeArg(&context, "ScriptInterface");
    CompleteCall();
    ReleaseObject(&context, sizeof(context));
    StepGarbageCollector();
    return true;
}

bool ScriptManager::CallMethod(const char* table, const char* method, ScriptInterface& context, void* event,
                               std::size_t eventSize, const char* eventType, bool* result)
{
    ScriptLock lock;
    if (PrepareToCallObject(table, method) != 0)
        return false;
    PushUserTypeArg(&context, "ScriptInterface");
    PushUserTypeArg(event, eventType);
    if (result)
        CompleteCall(result);
    else
        CompleteCall();
    ReleaseObject(&context, sizeof(context));
    ReleaseObject(event, eventSize);
    StepGarbageCollector();
    return true;
}
