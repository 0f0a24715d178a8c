#include "toolscript.h"

#include "keyevent.h"
#include "pf_colorops.h"
#include "scriptinterface.h"
#include "scriptlock.h"
#include "scriptmanager.h"

#include <lua.hpp>

#include <cstring>

ToolScript::ToolScript(ScriptManager* manager) : Script(manager), fColor(PF_ColorOps::WidgetFill) {}

ToolScript::~ToolScript() = default;

int ToolScript::Load(const char* tableName)
{
    Script::Load(tableName);
    CallForText("UILabel", &fLabel);
    CallForBool("NonDragMouseMove", &fNonDragMouseMove);
    if (!CallForBool("ColorizeIcon", &fColorizeIcon))
        fColorizeIcon = std::strncmp(fTableName.Buffer(), "PF_", 3) == 0;
    fButton = HasNoMouseDown();
    return 0;
}

// A table may inherit its methods through "__index" tables of its metatables;
// an "__index" function is not called.
bool ToolScript::HasNoMouseDown() const
{
    constexpr int kMaxInheritance = 64;  // ends a chain that loops
    ScriptLock lock;
    lua_State* state = fManager->State();
    const int top = lua_gettop(state);
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(state, fTableName.Buffer());
    lua_rawget(state, -2);
    bool missing = true;
    for (int depth = 0; depth < kMaxInheritance && lua_istable(state, -1); ++depth) {
        lua_pushstring(state, "OnMouseDown");
        lua_rawget(state, -2);
        if (!lua_isnil(state, -1)) {
            missing = !lua_isfunction(state, -1);
            break;
        }
        lua_pop(state, 1);
        if (!lua_getmetatable(state, -1))
            break;
        // The next table takes this one's place: host code has only a few
        // stack slots, and a long chain must not grow past them.
        lua_pushstring(state, "__index");
        lua_rawget(state, -2);
        lua_replace(state, -3);
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    return missing;
}

bool ToolScript::OnKeyDown(ScriptInterface* context, KeyEvent* event)
{
    if (!context || !event || ScriptInterface::CheckIfLocked(context->fLayer, true))
        return false;
    bool taken = false;
    return fManager->CallMethod(fTableName.Buffer(), "OnKeyDown", *context, *event, "KeyEvent", &taken) && taken;
}

void ToolScript::UpdateWidgets(ScriptInterface* context)
{
    if (!context)
        return;
    fManager->CallMethod(fTableName.Buffer(), "UpdateWidgets", *context);
    fManager->CallMethod("ZAVO", "RunUpdateTable", *context);
}

void ToolScript::DrawMe(ScriptInterface* context, ZavoView* view)
{
    if (!context || !view || fDrawingStopped)
        return;
    fManager->CallDrawMe(fTableName.Buffer(), *context, *view, &fDrawingStopped);
}
