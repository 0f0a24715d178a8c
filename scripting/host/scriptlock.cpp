#include "scriptlock.h"

#include "m_skeleton.h"
#include "pf_lua.h"
#include "zavolayer.h"

namespace {

thread_local int tHolds = 0;

}  // namespace

void ScriptLock::Acquire()
{
    ZavoLayer::gScriptLock.lock();
    PF_Lua::gLuaLock.lock();
    ++tHolds;
}

void ScriptLock::Release()
{
    // The outermost hold ends a script call: bone slots a deletion kept for
    // the call's ids close before any other code reads the bones.
    if (tHolds == 1)
        M_Skeleton::CloseKeptSlots();
    --tHolds;
    PF_Lua::gLuaLock.unlock();
    ZavoLayer::gScriptLock.unlock();
}
