// What the package "zavo" registers: its classes, binding functions (each
// adapter of an overloaded name apart), fields and constants, counted from the
// runtime's registration trace.
#include "bindingruntime.h"
#include "scriptpackages.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> TraceOfOpener(lua_State* state)
{
    lua_newtable(state);
    lua_setfield(state, LUA_REGISTRYINDEX, "tolua_trace");
    lua_pushcfunction(state, luaopen_pkg_zavo);
    lua_pushstring(state, "pkg_zavo");
    lua_call(state, 1, 0);
    lua_getfield(state, LUA_REGISTRYINDEX, "tolua_trace");
    std::vector<std::string> trace;
    for (int i = 1; i <= static_cast<int>(lua_rawlen(state, -1)); ++i) {
        lua_rawgeti(state, -1, i);
        trace.emplace_back(lua_tostring(state, -1));
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return trace;
}

TEST(ZavoPackageList, RegistersEveryClassFunctionFieldAndConstant)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> owner(luaL_newstate(), lua_close);
    tolua_open(owner.get());
    const std::vector<std::string> trace = TraceOfOpener(owner.get());
    const auto count = [&](const std::string& kind) {
        return std::count_if(trace.begin(), trace.end(),
                             [&](const std::string& entry) { return entry.rfind(kind + " ", 0) == 0; });
    };
    // Each part names the types it uses again; a name is registered once.
    std::vector<std::string> types;
    for (const std::string& entry : trace)
        if (entry.rfind("usertype ", 0) == 0 && std::find(types.begin(), types.end(), entry) == types.end())
            types.push_back(entry);
    EXPECT_EQ(types.size(), 56u);
    EXPECT_EQ(count("class"), 42);
    EXPECT_EQ(count("function"), 729);
    EXPECT_EQ(count("variable"), 364);
    EXPECT_EQ(count("constant"), 119);
    // A name with two forms is registered twice, even where both do the same.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "function MaxAmplitude"), 2);
}

// The host calls the opener as a script function with the package's name; it
// gives that argument back and leaves the stack below it alone.
TEST(ZavoPackageList, OpenerGivesBackItsArgument)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> owner(luaL_newstate(), lua_close);
    lua_State* state = owner.get();
    lua_pushinteger(state, 7);
    lua_pushcfunction(state, luaopen_pkg_zavo);
    lua_pushstring(state, "pkg_zavo");
    lua_call(state, 1, 1);
    ASSERT_EQ(lua_gettop(state), 2);
    EXPECT_STREQ(lua_tostring(state, 2), "pkg_zavo");
    EXPECT_EQ(lua_tointeger(state, 1), 7);
}

}  // namespace
