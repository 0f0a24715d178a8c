#pragma once
// The memory of a state made by tolua_newstate, counted by the runtime's own
// allocator. Other states have no count: 0 held, the ceiling ignored.
#include <cstddef>

struct lua_State;

// The bytes the state holds now.
std::size_t tolua_memoryinuse(lua_State* state);
// The bytes the state's blocks grew by since it was made, freed ones too: what
// its strings and tables cost to make, however short they lived.
std::size_t tolua_memorygrown(lua_State* state);
// Past `ceiling` bytes (0: none) the state's growth fails as out of memory.
// Setting it forgets earlier refusals.
void tolua_setmemoryceiling(lua_State* state, std::size_t ceiling);
// Whether a growth was refused since the ceiling was last set.
bool tolua_memoryrefused(lua_State* state);
// Past `limit` bytes the state's growth fails as out of memory whatever the
// ceiling, and counts as no refusal. A state starts with half the machine's
// memory, so that no script takes the rest of the system down with it.
void tolua_setmemorylimit(lua_State* state, std::size_t limit);
