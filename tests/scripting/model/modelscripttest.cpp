#include "modelscripttest.h"

#include "bindingruntime.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "scriptlock.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavoscripthost.h"

#include <cmath>

namespace {

ZavoLayer* Named(ZavoLayer* layer, const char* name)
{
    layer->SetName(name);
    return layer;
}

}  // namespace

void ModelScriptTest::SetUp()
{
    ScriptTest::SetUp();
    ZavoScriptHost::Install(&fHost);
    fDoc = std::make_unique<ZavoDoc>();
    fLayer3 = Named(new MeshLayer, "Layer 3");
    fDoc->AddLayer(fLayer3);
    fGroup = static_cast<GroupLayer*>(Named(new GroupLayer, "Group"));
    fDoc->AddLayer(fGroup);
    fArm = Named(new MeshLayer, "Arm left");
    fGroup->AddLayer(fArm);
    fTake = Named(new MeshLayer, "Take 2b");
    fGroup->AddLayer(fTake);
    fSwitch = static_cast<GroupLayer*>(Named(SwitchLayer::newSwitchLayer(), "Mouth"));
    fDoc->AddLayer(fSwitch);
    fSwitch->AddLayer(Named(new MeshLayer, "Mouth 1"));
    fSwitch->AddLayer(Named(new MeshLayer, "Mouth 2"));
    fDoc->SetSelLayer(fLayer3, false, true);
    ScriptLock lock;
    tolua_pushusertype(State(), fDoc.get(), "ZavoDoc");
    lua_setglobal(State(), "doc");
    const struct {
        const char* name;
        ZavoLayer* layer;
        const char* type;
    } globals[] = {
        {"layer3", fLayer3, "ZavoLayer"}, {"group", fGroup, "GroupLayer"}, {"arm", fArm, "ZavoLayer"},
        {"take", fTake, "ZavoLayer"},     {"mouth", fSwitch, "SwitchLayer"}, {"mouth1", fSwitch->Layer(0), "ZavoLayer"},
    };
    for (const auto& global : globals) {
        tolua_pushusertype(State(), global.layer, global.type);
        lua_setglobal(State(), global.name);
    }
}

void ModelScriptTest::TearDown()
{
    fDoc.reset();
    ZavoScriptHost::Install(nullptr);
    ScriptTest::TearDown();
}

std::string ModelScriptTest::Run(const std::string& code)
{
    ScriptLock lock;
    if (luaL_loadstring(State(), code.c_str()) != LUA_OK || lua_pcall(State(), 0, 0, 0) != LUA_OK) {
        std::string message = lua_tostring(State(), -1);
        lua_pop(State(), 1);
        const size_t position = message.find("\"]:");
        const size_t colon = position == std::string::npos ? position : message.find(": ", position);
        return colon != std::string::npos ? message.substr(colon + 2) : message;
    }
    return "";
}

std::vector<double> ModelScriptTest::Numbers(const std::string& expression)
{
    EXPECT_EQ(Run("result = table.pack(" + expression + ")"), "") << expression;
    ScriptLock lock;
    std::vector<double> numbers;
    lua_getglobal(State(), "result");
    lua_getfield(State(), -1, "n");
    const int count = static_cast<int>(lua_tointeger(State(), -1));
    lua_pop(State(), 1);
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(State(), -1, i);
        if (lua_isnil(State(), -1))
            numbers.push_back(kNil);
        else
            numbers.push_back(lua_isboolean(State(), -1) ? lua_toboolean(State(), -1) : lua_tonumber(State(), -1));
        lua_pop(State(), 1);
    }
    lua_pop(State(), 1);
    return numbers;
}

std::vector<std::string> ModelScriptTest::Texts(const std::string& expression)
{
    EXPECT_EQ(Run("result = table.pack(" + expression + ")"), "") << expression;
    ScriptLock lock;
    std::vector<std::string> texts;
    lua_getglobal(State(), "result");
    lua_getfield(State(), -1, "n");
    const int count = static_cast<int>(lua_tointeger(State(), -1));
    lua_pop(State(), 1);
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(State(), -1, i);
        texts.push_back(lua_isstring(State(), -1) ? lua_tostring(State(), -1) : "<" + std::string(luaL_typename(State(), -1)) + ">");
        lua_pop(State(), 1);
    }
    lua_pop(State(), 1);
    return texts;
}
