#include "scriptlock.h"

#include "pf_lua.h"
#include "zavolayer.h"

void ScriptLock::Acquire()
{
    ZavoLayer::gScriptLock.lock();
    PF_Lua::gLuaLock.lock();
}

void ScriptLock::Release()
{
    PF_Lua::gLuaLock.unlock();
    ZavoLayer::gScriptLock.unlock();
}
