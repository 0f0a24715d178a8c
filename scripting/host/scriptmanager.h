#pragma once

#include "menuscript.h"
#include "pf_lua.h"
#include "pf_message.h"
#include "pf_path.h"
#include "scriptinterface.h"
#include "toolscript.h"
#include "zavoscripthost.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class PF_KeyBinding;
class ScriptBudget;
class ToolList;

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
    // The user's "Custom App Resources" folder, whose "Support/Scripts"
    // mirrors the factory script folder with images of its own; may be empty.
    void SetCustomResourcesFolder(const char* folder) { fCustomResourcesFolder = folder; }
    // The preferences scripts read and write; the manager's own until set.
    void SetUserPrefs(PF_Message* prefs) { fUserPrefs = prefs ? prefs : &fOwnPrefs; }

    // Trusts the document script file as it is now: it runs with every
    // library until its contents change. Its path and SHA-256 digest are kept
    // in the user preferences. False when the file cannot be read.
    bool TrustFile(const char* path);
    bool IsTrusted(const char* path) const;

    // Runs the utility scripts and loads the menu and tool scripts again,
    // user files replacing factory files of the same name, then calls each
    // script's "LoadPrefs" and gives the tools their key bindings. The first
    // reload adds the "Modules" folders to the search path of compiled modules.
    void ReloadScripts();
    // Calls each loaded script's "SavePrefs", last to first, and forgets it.
    void ReleaseScripts();

    // Runs a script file, which must name its table in "ScriptName", and
    // makes its record; null (reported on the console) when it fails or
    // names none.
    std::unique_ptr<MenuScript> LoadMenuScript(const char* path);
    std::unique_ptr<ToolScript> LoadToolScript(const char* path);
    // (Re)loads the tool's icon, cursor and large icon from the images beside
    // its file (or in the custom resources' mirror of the factory folder).
    void LoadToolScriptImages(ToolScript* tool);
    // Loads the menu scripts of one pair of sub-folders of the "Menu" folders
    // (either may be empty); `group` is the enclosing menu group, or null.
    void ReloadSubScripts(const PF_Path& userFolder, const PF_Path& factoryFolder, const PF_String* group);
    // The display text of a menu group: the localised name of a factory
    // category, any other name as it is.
    static PF_String LocalizeScriptGroup(const char* name);
    // The localised text of a "key path=default" request; the default while
    // no application object holds the string tables.
    static PF_String LocalText(const char* request);
    // Loads the tool scripts of both "Tool" folders and the factory's
    // "Tool_strale" in the order of the layout "_tool_list.txt" (the user's,
    // unless the factory's is newer and not merged into it), then the tools
    // it does not name, and fills the palettes.
    void ReloadToolScripts();
    // Gives every tool an action "[TOOL]<table>" in the shared key-binding
    // tree, in a group per palette group, and takes its key from there.
    void UpdateToolKeyBindings();
    // Adds the actions of tools that lack one to another binding tree.
    void AdjustKeyBindings(PF_KeyBinding* root, const char* productList);

    const std::vector<std::unique_ptr<MenuScript>>& MenuScripts() const { return fMenuScripts; }
    // The palette's entries in order, spacers included.
    const std::vector<std::unique_ptr<ToolScript>>& ToolScripts() const { return fToolScripts; }
    // What the tools palette shows: the tools that call themselves beginner
    // scripts while in beginner mode, every entry otherwise.
    const std::vector<ToolScript*>& BeginnerPalette() const { return fBeginnerPalette; }
    const std::vector<ToolScript*>& Palette() const { return fPalette; }
    // The script packages in the order they were opened.
    const std::vector<std::string>& OpenedPackages() const { return fOpenedPackages; }

    int DoFile(const char* path) override;
    using PF_Lua::DoFile;
    bool AliasGlobalFunction(const char* alias, const char* name) override;
    void ForgetGlobal(const char* name) override;
    bool CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer) override;
    // The same on a canvas view, which the interface hands the script as its view.
    bool CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer, ZavoView* view);
    // Also drops the object from the interfaces of the calls under way.
    void ReleaseObject(const void* object, std::size_t size) override;

    // CompleteCall for a question or a preference the program asks a script
    // outside a paint: one that runs on shows the long script's progress.
    void CompleteWatchedCall(bool* result);
    void CompleteWatchedCall(PF_String* result);

    // Calls table:method(interface, event) of a global table, as the canvas
    // calls a tool; both boxes die with the call. False when the table has no
    // such method. A boolean result is stored in `result`.
    template <class Event>
    bool CallMethod(const char* table, const char* method, ScriptInterface& context, Event& event,
                    const char* eventType, bool* result = nullptr)
    {
        return CallMethod(table, method, context, &event, sizeof(Event), eventType, result);
    }
    // The same for a record that outlives the call (a view's mouse record,
    // reused for each of its events): a box a script keeps shows its latest
    // event. The record's owner releases it when the record goes.
    template <class Event>
    bool CallMethodWithLastingEvent(const char* table, const char* method, ScriptInterface& context, Event& event,
                                    const char* eventType)
    {
        return CallMethod(table, method, context, &event, 0, eventType, nullptr);
    }
    // The same with the interface alone.
    bool CallMethod(const char* table, const char* method, ScriptInterface& context)
    {
        return CallMethod(table, method, context, nullptr, 0, nullptr, nullptr);
    }
    // The same, storing a boolean result in `result` (left alone otherwise).
    bool CallMethod(const char* table, const char* method, ScriptInterface& context, bool* result)
    {
        return CallMethod(table, method, context, nullptr, 0, nullptr, result);
    }
    // Calls table:DrawMe(interface, view) while the canvas draws the tool
    // overlay, the view's drawing context in drawing mode 1. The view outlives
    // the call. False when the table has no "DrawMe". A paint cannot wait for
    // Cancel, so a call that runs on is stopped after a while; `stopped` then
    // becomes true.
    bool CallDrawMe(const char* table, ScriptInterface& context, ZavoView& view, bool* stopped = nullptr);
    // Calls table:method(interface, view, number), as the main window hands
    // a tool the messages of its option widgets. The view outlives the call.
    // False when the table has no such method.
    bool CallMethod(const char* table, const char* method, ScriptInterface& context, ZavoView* view, double number);

private:
    void AddModulePaths();
    void RunUtilityScripts();
    void ReloadMenuScripts();
    void ReportUnreadableMenuFolders();
    // Runs the file and reads the table it names; false (reported) otherwise.
    bool RunScriptFile(const char* path, PF_String* tableName);
    bool NamesATableWhole(const PF_String& tableName);
    // Loads one tool file for the palette, noting its file name as loaded.
    ToolScript* AddTool(const char* path, std::set<std::string>& loaded);
    void LoadListedTools(const ToolList& layout, std::set<std::string>& loaded);
    void DefineGroupTexts();
    std::unique_ptr<ToolScript> LoadLayoutTool(const char* fileName);
    bool UpgradeToolList(ToolList& user, const ToolList& factory, int factoryVersion);
    // The tool files of the tool folders, in folder order.
    std::vector<std::string> ToolFolderFiles() const;
    void LoadUnlistedTools(const std::vector<std::string>& files, std::set<std::string>& loaded);
    // Every file a reload of the tools may look for, looked for at once.
    void LookForToolFiles(const ToolList& layout, const std::vector<std::string>& files);
    void AddPictureLooks(const std::string& toolPath, std::vector<std::string>& paths) const;
    bool ToolFileThere(const PF_Path& path) const;
    // Where a tool's pictures lie: beside its file, and in the custom resources.
    void PictureBases(const char* toolPath, std::string* base, std::string* customBase) const;
    void FillPalettes();
    // Calls script:method(prefs).
    void CallPrefs(const Script& script, const char* method);
    // The event's boxes are released after the call unless its size is 0.
    bool CallMethod(const char* table, const char* method, ScriptInterface& context, void* event,
                    std::size_t eventSize, const char* eventType, bool* result);
    void OpenPackage(int (*opener)(lua_State*), const char* name);
    // Whether the document file last run was stopped before and has not
    // changed since.
    bool LastFileStoppedAsItIs();
    // Runs a trusted document script's `call`, which has no bound of its own:
    // one that runs on shows the long script's progress. True when it was
    // stopped, so that its file is left out until it changes.
    bool CompleteTrustedCall(const std::function<void()>& call);
    // Pushes the interface of a call that begins, and forgets it when the call ends.
    void PushInterface(ScriptInterface& context);
    void EndInterface(ScriptInterface& context);

    PF_Path fFactoryFolder;
    PF_Path fUserFolder;
    PF_Path fCustomResourcesFolder;
    PF_Message fOwnPrefs;
    PF_Message* fUserPrefs = &fOwnPrefs;
    bool fModulePathsAdded = false;
    // What LookForToolFiles found, while the tools load; the file system is
    // asked of any other path.
    std::map<std::string, bool> fToolFilesThere;
    // The interfaces of the calls under way, innermost last; guarded by the script lock.
    std::vector<ScriptInterface*> fInterfaces;
    // The globals of the document file last run: its sandbox, or none.
    int fLastEnvironment = -2;  // LUA_NOREF
    // Bounds the untrusted scripts; goes before the state closes.
    std::unique_ptr<ScriptBudget> fBudget;
    std::string fLastFile;  // the document file last run
    // The layer functions of sandboxed files, and their files.
    std::map<std::string, std::string> fUntrustedFunctions;
    std::map<std::string, std::string> fTrustedFunctions;  // the same of trusted files
    // Files stopped at a bound or by the user, with the digest of what was stopped: their
    // functions are not called again, nor are they run again unless changed.
    std::map<std::string, PF_String> fStoppedFiles;
    std::vector<std::unique_ptr<MenuScript>> fMenuScripts;
    std::vector<PF_String> fUnreadableMenuFolders;  // met by the menu reload under way
    // Device and inode of the user folders the menu reload is inside.
    std::vector<std::pair<unsigned long long, unsigned long long>> fWalkedMenuFolders;
    std::vector<std::unique_ptr<ToolScript>> fToolScripts;
    std::vector<std::unique_ptr<PF_Cursor>> fRetiredCursors;  // replaced while a view may show them
    std::vector<ToolScript*> fBeginnerPalette;
    std::vector<ToolScript*> fPalette;
    std::vector<std::string> fOpenedPackages;
};
