#pragma once
// Running script text in a test's state.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

// Runs a chunk; its error message, or "" when it ran.
inline std::string RunChunk(lua_State* state, const std::string& code)
{
    if (luaL_loadstring(state, code.c_str()) != LUA_OK || lua_pcall(state, 0, 0, 0) != LUA_OK) {
        std::string message = lua_tostring(state, -1);
        lua_pop(state, 1);
        return message;
    }
    return "";
}

// What tostring makes of an expression's value.
inline std::string EvalToText(lua_State* state, const std::string& expression)
{
    EXPECT_EQ(RunChunk(state, "result = tostring(" + expression + ")"), "") << expression;
    lua_getglobal(state, "result");
    std::string text = lua_tostring(state, -1) ? lua_tostring(state, -1) : "(none)";
    lua_pop(state, 1);
    return text;
}
