#pragma once

struct lua_State;

// The openers of the generated script packages. Each registers its modules
// and classes in the state; opening one again replaces its functions.
int luaopen_pkg_pf(lua_State* state);
int luaopen_pkg_pf_gui(lua_State* state);
int luaopen_pkg_orvia(lua_State* state);
int luaopen_pkg_zavo(lua_State* state);
