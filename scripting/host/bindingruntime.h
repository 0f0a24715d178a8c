#pragma once

// The binding runtime: native classes and objects in the one script state.
// Its bookkeeping lives in the state's registry, each table under the address
// of its name's constant (no string lookups on the hot paths):
//   "tolua_ubox"  slot -> the one box (full userdata) of an object (weak values);
//                 the slot of each boxed address is kept natively ("tolua_boxed"),
//                 grouped by the memory page the address lies in
//   "tolua_types" the types by name and by metatable, with the names each
//                 satisfies and the box hooks by type name (kept natively:
//                 checks and boxing intern no names)
//   "tolua_gc"    address -> collector, for every object the state owns
//   "tolua." + type name -> the metatable of that type, and back
// Each type has a second metatable, its collecting twin, the only one with
// "__gc": the boxes of value copies and of objects the state owns get it, the
// boxes of objects the host owns (nearly all) cost the collector no call.
// Scripts see the type's metatable, its class table, for both.
// A box's own fields that scripts store on it (its peer) are its Lua user value.
// In a state made by tolua_newstate the types and the slots of the boxed
// addresses live beside the state instead.
// Package openers register their classes with the calls below; generated
// wrappers convert and check their arguments with them. Everything here runs
// under the script lock (ScriptLock) and keeps no state outside the state.

#include <cstddef>
#include <new>  // copies are made in place, in their boxes

struct lua_State;
typedef int (*lua_CFunction)(lua_State* state);

// What a failed check found: the argument's index and the type expected.
struct tolua_Error {
    int index = 0;
    int array = 0;
    const char* type = nullptr;
};

// A new state, to be closed with tolua_close: the runtime keeps its own data
// beside it, which spares every wrapper call a registry lookup. The runtime
// also works in states made otherwise.
lua_State* tolua_newstate();
void tolua_close(lua_State* state);
// Set-up; harmless to call again.
void tolua_open(lua_State* state);

// Registration, in the current table (the top of the stack). While the
// registry holds a table "tolua_trace", each registration appends its kind
// and name to it ("usertype T", "class C", "function F", "constant K",
// "variable V"): what an opener registers can be checked against its list.
void tolua_usertype(lua_State* state, const char* name);
void tolua_newmetatable(lua_State* state, const char* name);
void tolua_module(lua_State* state, const char* name);
// Pushes the module or class `name` of the current table (the globals for
// null) as the new current table; tolua_endmodule pops it.
void tolua_beginmodule(lua_State* state, const char* name);
void tolua_endmodule(lua_State* state);
void tolua_cclass(lua_State* state, const char* lname, const char* name, const char* base, lua_CFunction collector);
void tolua_function(lua_State* state, const char* name, lua_CFunction function);
void tolua_constant(lua_State* state, const char* name, double value);
void tolua_variable(lua_State* state, const char* name, lua_CFunction getter, lua_CFunction setter);

// Conversions for wrappers. Reading an object answers null for anything but a
// userdata and for released objects.
void tolua_pushusertype(lua_State* state, void* object, const char* type);
// Makes `hook` be called with the object whenever an object is boxed as `type`
// or as a class derived from it (also when its box moves to such a type; a
// type without a class is matched by name): native classes whose objects must
// cut scripts loose when they die learn so that they were handed out. A hook
// is a plain function that must not call into the state: it runs for every
// new box.
using tolua_BoxHook = void (*)(void* object);
void tolua_boxhook(lua_State* state, const char* type, tolua_BoxHook hook);
// Makes `realType` name the class an object boxed as `type`, or as a class
// derived from it, really is (null when it cannot tell): native code hands
// the objects of a family of classes out as their base, and a script's cast
// must not make one a class of the family it is not, whose functions would
// read and write it as what it is not. A plain function that must not call
// into the state.
using tolua_RealType = const char* (*)(const void* object);
void tolua_realtype(lua_State* state, const char* type, tolua_RealType realType);
// Pushes an object the state owns from now on: `collector` destroys it once
// its box is collected or the state closes.
void tolua_pushowned(lua_State* state, void* object, const char* type, lua_CFunction collector);
// Pushes the box of a value copy, of `size` bytes, and answers where the copy
// is to be made: it lives inside its box, so copies cost the registry nothing
// and the collector sees their memory. `destroy` runs once, when the box is
// collected, deleted or released, or the state closes; the boxes of members
// scripts reached inside the copy are released then.
void* tolua_newcopyblock(lua_State* state, std::size_t size, void (*destroy)(void* copy), const char* type);
// The same for a copy of class T, made in place by the caller:
//     new (tolua_newcopy<PF_Vector2>(L, "PF_Vector2")) PF_Vector2(layer->Origin());
template <class T>
void* tolua_newcopy(lua_State* state, const char* type)
{
    static_assert(alignof(T) <= alignof(double), "a box aligns its copy as Lua aligns its blocks");
    return tolua_newcopyblock(state, sizeof(T), [](void* copy) { static_cast<T*>(copy)->~T(); }, type);
}
// When the value at `index` is a box holding a value copy: destroys the copy,
// leaves the box holding null and answers true.
bool tolua_destroycopy(lua_State* state, int index);
void tolua_pushstring(lua_State* state, const char* text);
// Pushes a read-only view of the table at `index`: reads see the table (and
// tables inside it as views too), writes are script errors, and the view's
// metatable is hidden. Class tables seen through a view still make objects.
void tolua_pushreadonly(lua_State* state, int index);
double tolua_tonumber(lua_State* state, int index, double def);
const char* tolua_tostring(lua_State* state, int index, const char* def);
bool tolua_toboolean(lua_State* state, int index, bool def);
void* tolua_tousertype(lua_State* state, int index);
// A script number as the integer type T: truncated toward zero, and for
// narrower types the low bits kept (256 gives 0 and -1 gives 255 for a byte).
// Not-a-number and numbers beyond 64 bits give 0.
template <class T>
T tolua_tointeger(double value)
{
    if (!(value > -9.2e18 && value < 9.2e18))
        return T(0);
    return static_cast<T>(static_cast<long long>(value));
}

// Checks for wrappers: false with `error` filled when the value does not fit.
bool tolua_isusertype(lua_State* state, int index, const char* type, tolua_Error* error);
bool tolua_isusertable(lua_State* state, int index, const char* type, tolua_Error* error);
bool tolua_isnumber(lua_State* state, int index, tolua_Error* error);
bool tolua_isstring(lua_State* state, int index, tolua_Error* error);
// True when no value sits at `index` (nothing follows the last parameter).
bool tolua_isnoobj(lua_State* state, int index, tolua_Error* error);
// A self or object argument that must be a live object of `type`.
bool tolua_isobject(lua_State* state, int index, const char* type, tolua_Error* error);
// The same answering the object: null with `error` filled when it does not fit.
void* tolua_toobject(lua_State* state, int index, const char* type, tolua_Error* error);
// The self of a method (index 1), read as tolua_toobject reads it; a failed
// check names the class without "const ", even for a constant method's self.
void* tolua_toself(lua_State* state, const char* type, tolua_Error* error);

// Pushes and answers the script-visible type name of a value.
const char* tolua_typename(lua_State* state, int index);
// Raises a script error; "#f" and "#v" messages gain the argument's or the
// value's line from `error`, which calls a released box a "deleted object".
[[noreturn]] void tolua_error(lua_State* state, const char* message, const tolua_Error* error);

// Forgets an object: its box holds null from now on.
void tolua_release(lua_State* state, void* object);
// Forgets every boxed object whose address lies in [begin, begin + size): an
// object and the members scripts reached inside it. False when none was boxed.
bool tolua_releaserange(lua_State* state, const void* begin, std::size_t size);
// Notes that scripts made `object` with "new", as class `type`, and may delete it.
void tolua_markdeletable(lua_State* state, void* object, const char* type);
// True when scripts own `object` (made by "new", or owned by the state) and
// may delete it as class `type`, one it was made as or a base of that;
// forgets that ownership. Members and objects native code handed out are not
// theirs to delete, nor an object cast to a class it is not.
bool tolua_takedeletable(lua_State* state, void* object, const char* type);
// The same question, keeping the ownership as it is.
bool tolua_isdeletable(lua_State* state, void* object, const char* type);
