#pragma once

#include "pf_lua.h"
#include "pf_message.h"
#include "pf_path.h"
#include "script.h"
#include "scriptinterface.h"
#include "zavoscripthost.h"

#include <memory>
#include <string>
#include <vector>

// The application's script host: the one script state with the standard
// libraries, "lfs" and the script packages, the loaded script files, and the
// layers' scripts. The application makes one at start-up, before any window,
// and installs it for the model (ZavoScriptHost::Install); it touches no
// toolkit.
class ScriptManager : public PF_Lua, public ZavoScriptHost {
public:
    ScriptManager();
    // Gives every loaded script its "SavePrefs" call first.
    ~ScriptManager() override;

    // Where scripts come from: the factory's and the user's "Scripts" folders
    // (either may be empty: that side is skipped).
    void SetScriptFolders(const char* factory, const char* user);
    // The preferences scripts read and write; the manager's own until set.
    void SetUserPrefs(PF_Message* prefs) { fUserPrefs = prefs ? prefs : &fOwnPrefs; }

    // Trusts the document script file as it is now: it runs with every
    // library until its contents change. Its path and SHA-256 digest are kept
    // in the user preferences. False when the file cannot be read.
    bool TrustFile(const char* path);
    bool IsTrusted(const char* path) const;

    // Runs the utility scripts and loads the menu and tool scripts again,
    // user files replacing factory files of the same name, then calls each
    // script's "LoadPrefs". The first reload adds the "Modules" folders to the
    // search path of compiled modules.
    void ReloadScripts();
    // Calls each loaded script's "SavePrefs", last to first, and forgets it.
    void ReleaseScripts();
    // Runs a script file that must name its table in "ScriptName"; the loaded
    // script, or null (reported on the console) when it fails or names none.
    std::unique_ptr<Script> LoadScript(const char* path);
    const std::vector<std::unique_ptr<Script>>& MenuScripts() const { return fMenuScripts; }
    const std::vector<std::unique_ptr<Script>>& ToolScripts() const { return fToolScripts; }
    // The script packages in the order they were opened.
    const std::vector<std::string>& OpenedPackages() const { return fOpenedPackages; }

    int DoFile(const char* path) override;
    using PF_Lua::DoFile;
    bool AliasGlobalFunction(const char* alias, const char* name) override;
    bool CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer) override;
    // Also drops the object from the interfaces of the calls under way.
    void ReleaseObject(const void* object, std::size_t size) override;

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
    void AddModulePaths();
    void RunUtilityScripts();
    void LoadScripts(const char* folder, std::vector<std::unique_ptr<Script>>& scripts);
    // Calls table:method(prefs) of every script in `scripts`; backwards for saving.
    void CallPrefs(const std::vector<std::unique_ptr<Script>>& scripts, const char* method, bool backwards);
    bool CallMethod(const char* table, const char* method, ScriptInterface& context, void* event,
                    std::size_t eventSize, const char* eventType, bool* result);
    void OpenPackage(int (*opener)(lua_State*), const char* name);
    // Pushes the interface of a call that begins, and forgets it when the call ends.
    void PushInterface(ScriptInterface& context);
    void EndInterface(ScriptInterface& context);

    PF_Path fFactoryFolder;
    PF_Path fUserFolder;
    PF_Message fOwnPrefs;
    PF_Message* fUserPrefs = &fOwnPrefs;
    bool fModulePathsAdded = false;
    // The interfaces of the calls under way, innermost last; guarded by the script lock.
    std::vector<ScriptInterface*> fInterfaces;
    // The globals of the document file last run: its sandbox, or none.
    int fLastEnvironment = -2;  // LUA_NOREF
    std::vector<std::unique_ptr<Script>> fMenuScripts;
    std::vector<std::unique_ptr<Script>> fToolScripts;
    std::vector<std::string> fOpenedPackages;
};
