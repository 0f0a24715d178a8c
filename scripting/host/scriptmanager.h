#pragma once

#include "pf_lua.h"
#include "zavoscripthost.h"

// The application's script host: the one script state, with the script types
// registered, serving the layers' scripts. The application makes one at
// start-up and installs it for the model (ZavoScriptHost::Install).
class ScriptManager : public PF_Lua, public ZavoScriptHost {
public:
    ScriptManager();

    int DoFile(const char* path) override { return PF_Lua::DoFile(path); }
    bool AliasGlobalFunction(const char* alias, const char* name) override;
    bool CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer) override;

private:
    void OpenPackage(int (*opener)(lua_State*), const char* name);
};
