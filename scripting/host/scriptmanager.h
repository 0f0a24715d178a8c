#pragma once

#include "pf_lua.h"
#include "scriptinterface.h"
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
    void ReleaseObject(const void* object, std::size_t size) override { PF_Lua::ReleaseObject(object, size); }

    // Calls table:method(interface, event) of a global table, as the canvas
    // calls a tool; both boxes die with the call. False when the table has no
    // such method. A boolean result is stored in `result`.
    template <class Event>
    bool CallMethod(const char* table, const char* method, ScriptInterface& context, Event& event,
                    const char* eventType, bool* result = nullptr)
    {
        return CallMethod(table, method, context, &event, sizeof(Event), eventType, result);
    }

private:
    bool CallMethod(const char* table, const char* method, ScriptInterface& context, void* event,
                    std::size_t eventSize, const char* eventType, bool* result);
    void OpenPackage(int (*opener)(lua_State*), const char* name);
};
