#include "blendactionsbinding.h"

#include "bindingruntime.h"
#include "layerkeycharge.h"
#include "pf_string.h"
#include "scriptbudget.h"
#include "zavolayer.h"

#include <lua.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int kNames = 5;
constexpr int kWeights = 6;
constexpr int kFrames = 7;

// The tables are read and written raw: a metamethod would run script code in
// the middle of the call, which could answer another value than the one just
// checked or delete the layer being blended.

// Whether the element is text: a script string or a PF_String object.
bool IsTextAt(lua_State* state, int table, int i)
{
    lua_rawgeti(state, table, i);
    tolua_Error error;
    const bool text = lua_type(state, -1) == LUA_TSTRING
                      || (!lua_isnil(state, -1) && tolua_isobject(state, lua_gettop(state), "const PF_String", &error));
    lua_pop(state, 1);
    return text;
}

PF_String NameAt(lua_State* state, int table, int i)
{
    lua_rawgeti(state, table, i);
    PF_String name = lua_type(state, -1) == LUA_TSTRING
                         ? PF_String(lua_tostring(state, -1))
                         : *static_cast<const PF_String*>(tolua_tousertype(state, lua_gettop(state)));
    lua_pop(state, 1);
    return name;
}

double NumberAt(lua_State* state, int table, int i)
{
    lua_rawgeti(state, table, i);
    const double number = tolua_tonumber(state, lua_gettop(state), 0);
    lua_pop(state, 1);
    return number;
}

void SetNumber(lua_State* state, int table, int i, double number)
{
    lua_pushnumber(state, number);
    lua_rawseti(state, table, i);
}

}  // namespace

int BlendActionsBinding::Blend(lua_State* state, bool withActionFrames)
{
    tolua_Error error;
    if (!tolua_isobject(state, 1, "ZavoLayer", &error))
        tolua_error(state, "#ferror in function 'BlendActions'.", &error);
    for (int table : {kNames, kWeights, withActionFrames ? kFrames : kWeights})
        luaL_checktype(state, table, LUA_TTABLE);
    auto* layer = static_cast<ZavoLayer*>(tolua_tousertype(state, 1));
    const int frame = tolua_tointeger<int>(tolua_tonumber(state, 2, 0));
    const int mode = withActionFrames ? tolua_tointeger<int>(tolua_tonumber(state, 3, 0))
                                      : (lua_gettop(state) >= 3 && lua_toboolean(state, 3) ? 1 : 0);
    int count = tolua_tointeger<int>(tolua_tonumber(state, 4, 0));
    count = std::min<long long>(count, std::min(lua_rawlen(state, kNames), lua_rawlen(state, kWeights)));
    if (withActionFrames)
        count = std::min<long long>(count, lua_rawlen(state, kFrames));
    if (count < 1)
        return 0;
    // Script errors unwind without destructors: check before anything is built.
    for (int i = 1; i <= count; ++i)
        if (!IsTextAt(state, kNames, i))
            return luaL_error(state, "error in function 'BlendActions': names[%d] is no text", i);
    // Each name is looked up in every channel of the layer and of the layers below it.
    if (ScriptBudget::Counting()) {
        const long long steps = LayerKeyCharge(layer, true).Steps();
        constexpr long long kMost = std::numeric_limits<long long>::max();
        ScriptBudget::ChargeWork(state, steps > kMost / count ? kMost : count * steps, 0);
    }
    std::vector<PF_String> names;
    std::vector<float> weights;
    std::vector<int> frames;
    for (int i = 1; i <= count; ++i)
        names.push_back(NameAt(state, kNames, i));
    for (int i = 1; i <= count; ++i)
        weights.push_back(static_cast<float>(NumberAt(state, kWeights, i)));
    for (int i = 1; withActionFrames && i <= count; ++i)
        frames.push_back(tolua_tointeger<int>(NumberAt(state, kFrames, i)));
    layer->BlendPosesWithMode(frame, mode, count, names.data(), weights.data(), withActionFrames ? frames.data() : nullptr);
    for (int i = 1; i <= count; ++i) {
        new (tolua_newcopy<PF_String>(state, "PF_String")) PF_String(names[i - 1]);
        lua_rawseti(state, kNames, i);
    }
    for (int i = 1; i <= count; ++i)
        SetNumber(state, kWeights, i, weights[i - 1]);
    for (int i = 1; withActionFrames && i <= count; ++i)
        SetNumber(state, kFrames, i, frames[i - 1]);
    return 0;
}
