#include "scriptsandbox.h"

#include "bindingruntime.h"
#include "scriptbudget.h"
#include "scriptpatterns.h"

#include <lua.hpp>

namespace {

const char* const kFunctions[] = {
    "assert", "error",  "ipairs",       "next",     "pairs",    "print", "rawequal", "rawget",
    "rawlen", "rawset", "select", "setmetatable", "tonumber", "tostring", "type",  "_VERSION", "_ALERT",
};
// Shared with every other script: seen through read-only views. The model
// package keeps one class in the global table rather than in its module.
const char* const kModules[] = {"PF", "ZAVO", "InsertTextParams"};
// The numbers the model package keeps in the global table.
const char* const kConstants[] = {"LAYER_COMP_ACTIVATE", "LAYER_COMP_DEACTIVATE", "LAYER_COMP_SET"};
const char* const kLibraries[] = {"string", "table", "math", "bit32", "coroutine"};
const char* const kTimeFunctions[] = {"clock", "date", "time", "difftime"};

// A shallow copy of the table global `name` of the real globals, or nothing.
void CopyTable(lua_State* state, int environment, const char* name, const char* const* keys, int keyCount)
{
    lua_getglobal(state, name);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_newtable(state);
    if (keys) {
        for (int i = 0; i < keyCount; ++i) {
            lua_getfield(state, -2, keys[i]);
            lua_setfield(state, -2, keys[i]);
        }
    } else {
        lua_pushnil(state);
        while (lua_next(state, -3)) {
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, -4);
        }
    }
    lua_setfield(state, environment, name);
    lua_pop(state, 1);
}

// "load" for text chunks only; a chunk without its own environment gets the
// caller's sandbox (upvalue 1).
int TextLoad(lua_State* state)
{
    const bool ownEnvironment = lua_gettop(state) >= 4;
    lua_settop(state, 4);
    lua_getglobal(state, "load");
    lua_pushvalue(state, 1);
    lua_pushvalue(state, 2);
    lua_pushstring(state, "t");
    lua_pushvalue(state, ownEnvironment ? 4 : lua_upvalueindex(1));
    // Without a message handler: the error of a reader function is the load's
    // result, not a script error of its own.
    if (lua_pcall(state, 4, 2, 0) != LUA_OK)
        return lua_error(state);
    // A reader function past the bound failed the load; the call ends all the same.
    if (ScriptBudget::PastBound(state))
        return lua_error(state);
    return 2;
}

// The protected calls of untrusted scripts catch every error but those of a
// script past its bound, which end the script's whole call; the message stays.
int FinishProtectedCall(lua_State* state, bool succeeded)
{
    if (!succeeded && ScriptBudget::PastBound(state))
        return lua_error(state);
    if (!lua_checkstack(state, 1)) {
        lua_settop(state, 0);
        lua_pushboolean(state, 0);
        lua_pushstring(state, "stack overflow");
        return 2;
    }
    lua_pushboolean(state, succeeded);
    lua_replace(state, 1);
    return lua_gettop(state);
}

// Where a protected call goes on after the coroutine that made it was resumed.
int ContinueProtectedCall(lua_State* state)
{
    return FinishProtectedCall(state, lua_getctx(state, nullptr) == LUA_YIELD);
}

int BoundedPcall(lua_State* state)
{
    luaL_checkany(state, 1);
    lua_pushnil(state);  // the place of the first result
    lua_insert(state, 1);
    const int status = lua_pcallk(state, lua_gettop(state) - 2, LUA_MULTRET, 0, 0, ContinueProtectedCall);
    return FinishProtectedCall(state, status == LUA_OK);
}

// The message handler of xpcall (upvalue 1) is not run for an error past the
// bound: it could run for ever where no instruction is counted.
int GuardedMessageHandler(lua_State* state)
{
    if (ScriptBudget::PastBound(state))
        return 1;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

int BoundedXpcall(lua_State* state)
{
    const int count = lua_gettop(state);
    luaL_argcheck(state, count >= 2, 2, "value expected");
    lua_pushvalue(state, 2);
    lua_pushcclosure(state, GuardedMessageHandler, 1);
    lua_replace(state, 2);
    lua_pushvalue(state, 1);  // the function and its handler change places
    lua_copy(state, 2, 1);
    lua_replace(state, 2);
    const int status = lua_pcallk(state, count - 2, LUA_MULTRET, 1, 0, ContinueProtectedCall);
    return FinishProtectedCall(state, status == LUA_OK);
}

// coroutine.resume (upvalue 1) returns a coroutine's error; one past the bound
// ends the call instead.
int BoundedResume(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    if (!lua_toboolean(state, 1) && ScriptBudget::PastBound(state)) {
        lua_settop(state, 2);
        return lua_error(state);
    }
    return lua_gettop(state);
}

// print and _ALERT (upvalue 1) for untrusted scripts: each call's output is capped.
int BoundedOutput(lua_State* state)
{
    std::size_t bytes = 1;  // the line feed
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i) {
        std::size_t length = 0;
        if (lua_type(state, i) == LUA_TSTRING)
            lua_tolstring(state, i, &length);
        else if (lua_type(state, i) == LUA_TNUMBER)
            length = 24;  // a number's longest text form
        bytes += length + 1;
    }
    if (!ScriptBudget::TakeOutput(bytes))
        return 0;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, count, 0);
    return 0;
}

// setmetatable (upvalue 1) without finalizers: Lua runs a "__gc" function with
// its hooks off, where no instruction is counted, and at any later collection.
int SetmetatableWithoutFinalizer(lua_State* state)
{
    if (lua_istable(state, 2)) {
        lua_pushliteral(state, "__gc");
        lua_rawget(state, 2);
        const bool finalizer = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (finalizer)
            return luaL_argerror(state, 2, "untrusted scripts may not set a '__gc' metamethod");
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

void SetBoundedFunction(lua_State* state, int table, const char* name, lua_CFunction bounded)
{
    lua_getfield(state, table, name);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushcclosure(state, bounded, 1);
    lua_setfield(state, table, name);
}

// getmetatable for tables only: the metatables of strings, objects and
// classes are shared with every other script.
int TableGetMetatable(lua_State* state)
{
    luaL_checkany(state, 1);
    if (!lua_istable(state, 1) || !lua_getmetatable(state, 1)) {
        lua_pushnil(state);
        return 1;
    }
    luaL_getmetafield(state, 1, "__metatable");
    return 1;
}

}  // namespace

void ScriptSandbox::PushEnvironment(lua_State* state)
{
    lua_newtable(state);
    const int environment = lua_gettop(state);
    for (const char* name : kFunctions) {
        lua_getglobal(state, name);
        lua_setfield(state, environment, name);
    }
    for (const char* name : kConstants) {
        lua_getglobal(state, name);
        lua_setfield(state, environment, name);
    }
    for (const char* name : kModules) {
        lua_getglobal(state, name);
        if (lua_istable(state, -1)) {
            tolua_pushreadonly(state, -1);
            lua_setfield(state, environment, name);
        }
        lua_pop(state, 1);
    }
    // Of the runtime's functions only "type": "cast" and the ownership calls
    // let a script misread or free native objects.
    lua_getglobal(state, "tolua");
    if (lua_istable(state, -1)) {
        lua_newtable(state);
        lua_getfield(state, -2, "type");
        lua_setfield(state, -2, "type");
        lua_setfield(state, environment, "tolua");
    }
    lua_pop(state, 1);
    lua_pushcfunction(state, TableGetMetatable);
    lua_setfield(state, environment, "getmetatable");
    for (const char* name : kLibraries)
        CopyTable(state, environment, name, nullptr, 0);
    lua_getfield(state, environment, "string");
    if (lua_istable(state, -1))
        ScriptPatterns::SetCounted(state, -1);
    lua_pop(state, 1);
    CopyTable(state, environment, "os", kTimeFunctions, 4);
    lua_pushcfunction(state, BoundedPcall);
    lua_setfield(state, environment, "pcall");
    lua_pushcfunction(state, BoundedXpcall);
    lua_setfield(state, environment, "xpcall");
    SetBoundedFunction(state, environment, "print", BoundedOutput);
    SetBoundedFunction(state, environment, "_ALERT", BoundedOutput);
    SetBoundedFunction(state, environment, "setmetatable", SetmetatableWithoutFinalizer);
    lua_getfield(state, environment, "coroutine");
    if (lua_istable(state, -1))
        SetBoundedFunction(state, lua_gettop(state), "resume", BoundedResume);
    lua_pop(state, 1);
    lua_pushvalue(state, environment);
    lua_setfield(state, environment, "_G");
    lua_pushvalue(state, environment);
    lua_pushcclosure(state, TextLoad, 1);
    lua_setfield(state, environment, "load");
}
