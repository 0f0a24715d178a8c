#include "scriptinterface.h"

#include "zavodoc.h"
#include "zavolayer.h"

#include <lua.hpp>

#include <cstring>

namespace {

constexpr const char* kTypeName = "ScriptInterface";

}  // namespace

ScriptInterface::ScriptInterface(ZavoDoc* doc, ZavoView* view)
    : fDoc(doc), fView(view), fFrame(doc ? doc->CurrentFrame() : 0), fLayer(nullptr), fLayerFrame(0)
{
}

void ScriptInterface::Register(lua_State* state)
{
    luaL_newmetatable(state, kTypeName);
    lua_pushcfunction(state, Index);
    lua_setfield(state, -2, "__index");
    lua_pop(state, 1);
}

ScriptInterface** ScriptInterface::Push(lua_State* state, ScriptInterface* object)
{
    auto** handle = static_cast<ScriptInterface**>(lua_newuserdata(state, sizeof(ScriptInterface*)));
    *handle = object;
    luaL_setmetatable(state, kTypeName);
    return handle;
}

ScriptInterface* ScriptInterface::Checked(lua_State* state)
{
    auto** handle = static_cast<ScriptInterface**>(luaL_checkudata(state, 1, kTypeName));
    if (!*handle)
        luaL_error(state, "ScriptInterface: the object is no longer valid");
    return *handle;
}

// Fields "frame" and "layerFrame", and the methods.
int ScriptInterface::Index(lua_State* state)
{
    ScriptInterface* self = Checked(state);
    const char* key = luaL_checkstring(state, 2);
    if (std::strcmp(key, "frame") == 0)
        lua_pushinteger(state, self->fFrame);
    else if (std::strcmp(key, "layerFrame") == 0)
        lua_pushinteger(state, self->fLayerFrame);
    else if (std::strcmp(key, "LayerName") == 0)
        lua_pushcfunction(state, LayerName);
    else
        lua_pushnil(state);
    return 1;
}

int ScriptInterface::LayerName(lua_State* state)
{
    ScriptInterface* self = Checked(state);
    lua_pushstring(state, self->fLayer ? self->fLayer->Name() : "");
    return 1;
}
