#include "scriptsandbox.h"

#include "bindingruntime.h"

#include <lua.hpp>

namespace {

const char* const kFunctions[] = {
    "assert", "error",  "ipairs", "next",   "pairs",        "pcall",    "print",    "rawequal", "rawget",
    "rawlen", "rawset", "select", "setmetatable", "tonumber", "tostring", "type",  "xpcall",   "_VERSION", "_ALERT",
};
// Shared with every other script: seen through read-only views.
const char* const kModules[] = {"PF", "ZAVO"};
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
    lua_call(state, 4, 2);
    return 2;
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
    CopyTable(state, environment, "os", kTimeFunctions, 4);
    lua_pushvalue(state, environment);
    lua_setfield(state, environment, "_G");
    lua_pushvalue(state, environment);
    lua_pushcclosure(state, TextLoad, 1);
    lua_setfield(state, environment, "load");
}
