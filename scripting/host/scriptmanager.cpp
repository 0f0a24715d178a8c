#include "scriptmanager.h"

#include "bindingruntime.h"
#include "pf_filelister.h"
#include "pf_mainthreadhandoff.h"
#include "pf_paintunderway.h"
#include "pf_simpledialog.h"
#include "scriptdigest.h"
#include "scriptprefs.h"
#include "scriptbudget.h"
#include "scriptsandbox.h"
#include "scripttimelimit.h"
#include "scriptwatch.h"

#include "layercomp.h"
#include "scriptinterface.h"
#include "scriptlock.h"
#include "scriptpackages.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavoview.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

extern "C" int luaopen_lfs(lua_State* state);

namespace {

// The result of running a document file that was stopped at a bound before.
constexpr int kStoppedFile = -5;
// Script files load as source only: the state runs a precompiled chunk
// unchecked, so a damaged one in a scripts folder would take the program down
// at every start.
constexpr char kScriptText[] = "t";

}  // namespace

namespace {

// The entries of `folder` with their full paths, hidden ones left out.
std::vector<std::pair<std::string, std::string>> Entries(const PF_Path& folder)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (folder.IsEmpty())
        return entries;
    PF_FileLister lister(folder.Buffer(), false);
    while (const char* name = lister.GetNextFile()) {
        PF_Path path(folder);
        path.Append(name);
        entries.emplace_back(name, path.Buffer());
    }
    return entries;
}

// The files of the kind's folder on both sides, factory files first and user
// files replacing factory files of the same name.
std::vector<std::string> KindFiles(const PF_Path& factory, const PF_Path& user, const char* kind)
{
    auto inside = [kind](const PF_Path& root) {
        PF_Path folder(root);
        if (!folder.IsEmpty())
            folder.Append(kind);
        return Entries(folder);
    };
    const auto userEntries = inside(user);
    std::set<std::string> userNames;
    for (const auto& entry : userEntries)
        userNames.insert(entry.first);
    std::vector<std::string> paths;
    for (const auto& entry : inside(factory))
        if (!userNames.count(entry.first))
            paths.push_back(entry.second);
    for (const auto& entry : userEntries)
        paths.push_back(entry.second);
    return paths;
}

bool EndsWith(const std::string& text, const char* suffix, bool ignoreCase)
{
    const size_t length = std::char_traits<char>::length(suffix);
    if (text.size() < length)
        return false;
    return std::equal(suffix, suffix + length, text.end() - length, [ignoreCase](char a, char b) {
        return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                          : a == b;
    });
}

// The box hook of layers: one handed to scripts must cut them loose when it dies.
void MarkLayerHandedOut(void* object)
{
    static_cast<ZavoLayer*>(object)->MarkHandedToScripts();
}

void MarkDocumentHandedOut(void* object)
{
    static_cast<ZavoDoc*>(object)->MarkHandedToScripts();
}

void MarkLayerCompHandedOut(void* object)
{
    static_cast<LayerComp*>(object)->MarkHandedToScripts();
}

}  // namespace

ScriptManager::ScriptManager() : fBudget(std::make_unique<ScriptBudget>(State()))
{
    ScriptLock lock;
    // The file-system library is a global only, not a module scripts require.
    lua_pushcfunction(State(), luaopen_lfs);
    lua_call(State(), 0, 1);
    lua_setglobal(State(), "lfs");
    OpenPackage(luaopen_pkg_pf, "pkg_pf");
    OpenPackage(luaopen_pkg_pf_gui, "pkg_pf_gui");
    PF_RegisterSimpleDialog(State());
    OpenPackage(luaopen_pkg_zavo, "pkg_zavo");
    OpenPackage(luaopen_pkg_orvia, "pkg_orvia");
    tolua_boxhook(State(), "ZavoLayer", MarkLayerHandedOut);
    tolua_boxhook(State(), "ZavoDoc", MarkDocumentHandedOut);
    tolua_boxhook(State(), "LayerComp", MarkLayerCompHandedOut);
}

ScriptManager::~ScriptManager()
{
    ReleaseScripts();
    // Layers that outlive the host have nothing left to cut loose.
    if (ZavoScriptHost::Installed() == this)
        ZavoScriptHost::Install(nullptr);
}

void ScriptManager::ReleaseObject(const void* object, std::size_t size)
{
    ScriptLock lock;
    PF_Lua::ReleaseObject(object, size);
    for (ScriptInterface* context : fInterfaces)
        context->ForgetObjectsIn(object, size);
}

void ScriptManager::PushInterface(ScriptInterface& context)
{
    context.HandObjectsToScripts();
    fInterfaces.push_back(&context);
    PushUserTypeArg(&context, "ScriptInterface");
}

void ScriptManager::EndInterface(ScriptInterface& context)
{
    std::erase(fInterfaces, &context);
    ReleaseObject(&context, sizeof(context));
}

void ScriptManager::SetScriptFolders(const char* factory, const char* user)
{
    fFactoryFolder = factory;
    fUserFolder = user;
}

// One ";<folder>/Modules/?.so" per script folder, once per process: only the
// search path of compiled modules grows.
void ScriptManager::AddModulePaths()
{
    fModulePathsAdded = true;
    ScriptLock lock;
    lua_State* state = State();
    lua_getglobal(state, "package");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_getfield(state, -1, "cpath");
    std::string cpath = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    for (const PF_Path* root : {&fFactoryFolder, &fUserFolder}) {
        if (root->IsEmpty())
            continue;
        PF_Path modules(*root);
        modules.Append("Modules");
        // The search path reads ";" as the end of a folder and "?" as the
        // module's name, and has no way to quote them: such a folder would
        // be searched under another name, or relative to the working folder.
        if (std::strpbrk(modules.Buffer(), ";?")) {
            PrintError(
                (PF_String(modules.Buffer()) + ": not searched for compiled modules, its path holds \";\" or \"?\"")
                    .Buffer());
            continue;
        }
        cpath += ";" + std::string(modules.Buffer()) + "/?.so";
    }
    lua_pushstring(state, cpath.c_str());
    lua_setfield(state, -2, "cpath");
    lua_pop(state, 1);
}

void ScriptManager::ReloadScripts()
{
    if (!fModulePathsAdded)
        AddModulePaths();
    ReleaseScripts();
    RunUtilityScripts();
    ReloadMenuScripts();
    ReloadToolScripts();
    for (const auto& script : fMenuScripts)
        CallPrefs(*script, "LoadPrefs");
    for (const auto& tool : fToolScripts)
        CallPrefs(*tool, "LoadPrefs");
    UpdateToolKeyBindings();
}

// Each script leaves its list before its "SavePrefs" runs: whatever that call
// lets happen meanwhile finds the lists whole and never the script it runs.
void ScriptManager::ReleaseScripts()
{
    while (!fMenuScripts.empty()) {
        const std::unique_ptr<MenuScript> script = std::move(fMenuScripts.back());
        fMenuScripts.pop_back();
        CallPrefs(*script, "SavePrefs");
    }
    fBeginnerPalette.clear();
    fPalette.clear();
    while (!fToolScripts.empty()) {
        const std::unique_ptr<ToolScript> tool = std::move(fToolScripts.back());
        fToolScripts.pop_back();
        CallPrefs(*tool, "SavePrefs");
    }
}

// Utility scripts run once per reload and are not kept; their extension is
// tested without regard to case.
void ScriptManager::RunUtilityScripts()
{
    for (const std::string& path : KindFiles(fFactoryFolder, fUserFolder, "Utility"))
        if (EndsWith(path, ".lua", true)) {
            const ScriptWatch watch(State());
            PF_Lua::DoFile(path.c_str(), kScriptText, 0);
        }
}

bool ScriptManager::RunScriptFile(const char* path, PF_String* tableName)
{
    ScriptLock lock;
    // A file that names no table must not inherit the name of the one before.
    lua_pushnil(State());
    SetHostGlobal("ScriptName");
    {
        const ScriptWatch watch(State());
        if (PF_Lua::DoFile(path, kScriptText, 0) != 0)
            return false;
    }
    if (GetGlobal("ScriptName", tableName) == 0 && NamesATableWhole(*tableName))
        return true;
    PrintError((PF_Path(path).Name() + ": ScriptName not found").Buffer());
    return false;
}

std::unique_ptr<MenuScript> ScriptManager::LoadMenuScript(const char* path)
{
    PF_String tableName;
    if (!RunScriptFile(path, &tableName))
        return nullptr;
    auto script = std::make_unique<MenuScript>(this);
    script->fPath = path;
    script->Load(tableName.Buffer());
    return script;
}

std::unique_ptr<ToolScript> ScriptManager::LoadToolScript(const char* path)
{
    PF_String tableName;
    if (!RunScriptFile(path, &tableName))
        return nullptr;
    auto tool = std::make_unique<ToolScript>(this);
    tool->fPath = path;
    tool->Load(tableName.Buffer());
    LoadToolScriptImages(tool.get());
    return tool;
}

void ScriptManager::CallPrefs(const Script& script, const char* method)
{
    if (script.fTableName.IsEmpty())
        return;  // a palette spacer has no table
    ScriptPrefs prefs(fUserPrefs);
    ScriptLock lock;
    if (PrepareToCallObject(script.fTableName.Buffer(), method) != 0)
        return;
    PushUserTypeArg(&prefs, "ScriptPrefs");
    {
        const ScriptWatch watch(State());
        CompleteCall();
    }
    ReleaseObject(&prefs, sizeof(prefs));
}

// Calls a package's opener as scripts would, with the package's name.
void ScriptManager::OpenPackage(int (*opener)(lua_State*), const char* name)
{
    fOpenedPackages.emplace_back(name);
    lua_pushcfunction(State(), opener);
    lua_pushstring(State(), name);
    lua_call(State(), 1, 0);
}

// A document's script: text only, and in a sandbox until the user trusts it.
int ScriptManager::DoFile(const char* path)
{
    ScriptLock lock;
    lua_State* state = State();
    luaL_unref(state, LUA_REGISTRYINDEX, fLastEnvironment);
    fLastEnvironment = LUA_NOREF;
    fLastFile = path ? path : "";
    if (path && IsTrusted(path)) {
        if (LastFileStoppedAsItIs())
            return kStoppedFile;
        int status = 0;
        if (CompleteTrustedCall([&] { status = PF_Lua::DoFile(path, "t", 0); }))
            fStoppedFiles[fLastFile] = ScriptDigest::OfFile(path);
        return status;
    }
    ScriptSandbox::PushEnvironment(state);
    int status = 0;
    if (LastFileStoppedAsItIs()) {
        status = kStoppedFile;
    } else {
        const ScriptBudget::UntrustedRun bounded(*fBudget);
        status = PF_Lua::DoFile(path, "t", -1);
        if (bounded.Stopped())
            fStoppedFiles[fLastFile] = ScriptDigest::OfFile(path);
    }
    fLastEnvironment = luaL_ref(state, LUA_REGISTRYINDEX);
    return status;
}

// A stopped file that changed since is forgotten: it may run again.
bool ScriptManager::LastFileStoppedAsItIs()
{
    const auto stopped = fStoppedFiles.find(fLastFile);
    if (stopped == fStoppedFiles.end())
        return false;
    if (stopped->second == ScriptDigest::OfFile(fLastFile.c_str()))
        return true;
    fStoppedFiles.erase(stopped);
    return false;
}

// A paint cannot wait for Cancel, so there the call is stopped after a while
// instead; off the main thread neither applies.
bool ScriptManager::CompleteTrustedCall(const std::function<void()>& call)
{
    if (PF_MainThreadHandoff::IsMainThread() && PF_PaintUnderWay::Painting()) {
        const ScriptTimeLimit limit(State());
        call();
        return limit.Stopped();
    }
    const ScriptWatch watch(State());
    call();
    return watch.Cancelled();
}

namespace {

std::string TrustKey(const char* path)
{
    return std::string("TrustedScript:") + path;
}

}  // namespace

bool ScriptManager::TrustFile(const char* path)
{
    const PF_String digest = ScriptDigest::OfFile(path);
    if (digest.IsEmpty())
        return false;
    fUserPrefs->Set(TrustKey(path).c_str(), digest.Buffer());
    return true;
}

bool ScriptManager::IsTrusted(const char* path) const
{
    const char* trusted = fUserPrefs->FindText(TrustKey(path).c_str());
    return trusted && *trusted && ScriptDigest::OfFile(path) == trusted;
}

// A name with a NUL in it would be cut there and bind the record to
// another script's table.
bool ScriptManager::NamesATableWhole(const PF_String& tableName)
{
    lua_State* state = State();
    if (!lua_checkstack(state, 4) || !GetGlobalValue("ScriptName", 0))
        return false;
    size_t length = 0;
    lua_tolstring(state, -1, &length);  // converts a number on the stack only
    lua_pop(state, 1);
    return length == static_cast<size_t>(tableName.Length());
}

// The script's own tables may refuse unknown names: the lookup runs as the
// script's indexing would, and a refusal is a function not found.
bool ScriptManager::AliasGlobalFunction(const char* alias, const char* name)
{
    ScriptLock lock;
    lua_State* state = State();
    if (!lua_checkstack(state, 5))
        return false;
    bool found = false;
    if (fLastEnvironment != LUA_NOREF) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, fLastEnvironment);
        found = Index(-1, name, 0);
        lua_remove(state, found ? -2 : -1);
    } else {
        found = GetGlobalValue(name, 0);
    }
    if (!found)
        return false;
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    SetHostGlobal(alias);
    if (fLastEnvironment != LUA_NOREF) {
        fUntrustedFunctions[alias] = fLastFile;
        fTrustedFunctions.erase(alias);
    } else {
        fTrustedFunctions[alias] = fLastFile;
        fUntrustedFunctions.erase(alias);
    }
    return true;
}

void ScriptManager::ForgetGlobal(const char* name)
{
    ScriptLock lock;
    lua_pushnil(State());
    SetHostGlobal(name);
    fUntrustedFunctions.erase(name);
    fTrustedFunctions.erase(name);
}

// The locks are held across the whole call, so that the script object is cut
// loose before any other thread can run a script or collect it.
bool ScriptManager::CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer)
{
    return CallLayerFunction(function, doc, layer, nullptr);
}

bool ScriptManager::CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer, ZavoView* view)
{
    ScriptLock lock;
    // A layer evaluated inside an untrusted call that went past its bound (a
    // copy a script made, say) runs no script: the state's next growth would
    // raise the error here, and jump over the frames of the model calls
    // between, which then never let go of their locks.
    if (ScriptBudget::PastBound(State()))
        return false;
    // A script stopped at a bound or by the user would only be stopped again,
    // and one started while a trusted script lets the loop run could not be
    // bounded: the render goes on without it.
    const auto untrusted = fUntrustedFunctions.find(function);
    const auto trusted = fTrustedFunctions.find(function);
    const bool documentScript = untrusted != fUntrustedFunctions.end() || trusted != fTrustedFunctions.end();
    const std::string file = untrusted != fUntrustedFunctions.end() ? untrusted->second
                             : documentScript                       ? trusted->second
                                                                    : std::string();
    if ((documentScript && (fStoppedFiles.count(file) != 0 || ScriptWatch::Pumping())) ||
        PrepareToCallFunction(function) != 0)
        return false;
    ScriptInterface context(doc, view);
    context.SetLayer(layer);
    // The layer may be evaluated at another frame than the document's.
    if (layer)
        context.fLayerFrame = context.fDrawingLayerFrame = layer->CurFrame();
    PushInterface(context);
    if (untrusted != fUntrustedFunctions.end()) {
        const ScriptBudget::UntrustedRun bounded(*fBudget, layer ? layer->CurFrame() : ScriptBudget::kNoFrame);
        CompleteCall();
        if (bounded.Stopped())
            fStoppedFiles[file] = ScriptDigest::OfFile(file.c_str());
    } else if (CompleteTrustedCall([this] { CompleteCall(); }) && documentScript && !file.empty()) {
        fStoppedFiles[file] = ScriptDigest::OfFile(file.c_str());
    }
    EndInterface(context);
    StepGarbageCollector();
    return true;
}

bool ScriptManager::CallMethod(const char* table, const char* method, ScriptInterface& context, void* event,
                               std::size_t eventSize, const char* eventType, bool* result)
{
    ScriptLock lock;
    if (PrepareToCallObject(table, method) != 0)
        return false;
    PushInterface(context);
    if (event)
        PushUserTypeArg(event, eventType);
    {
        const ScriptWatch watch(State());
        if (result)
            CompleteCall(result);
        else
            CompleteCall();
    }
    EndInterface(context);
    if (event && eventSize > 0)
        ReleaseObject(event, eventSize);
    StepGarbageCollector();
    return true;
}

bool ScriptManager::CallMethod(const char* table, const char* method, ScriptInterface& context, ZavoView* view,
                               double number)
{
    ScriptLock lock;
    if (PrepareToCallObject(table, method) != 0)
        return false;
    PushInterface(context);
    PushUserTypeArg(view, "ZavoView");
    PushNumberArg(number);
    {
        const ScriptWatch watch(State());
        CompleteCall();
    }
    EndInterface(context);
    StepGarbageCollector();
    return true;
}

void ScriptManager::CompleteWatchedCall(bool* result)
{
    const ScriptWatch watch(State());
    CompleteCall(result);
}

void ScriptManager::CompleteWatchedCall(PF_String* result)
{
    const ScriptWatch watch(State());
    CompleteCall(result);
}

bool ScriptManager::CallDrawMe(const char* table, ScriptInterface& context, ZavoView& view, bool* stopped)
{
    ScriptLock lock;
    if (PrepareToCallObject(table, "DrawMe") != 0)
        return false;
    view.Graphics()->SetDrawMode(1);
    PushInterface(context);
    PushUserTypeArg(&view, "ZavoView");
    {
        const ScriptTimeLimit limit(State());
        CompleteCall();
        if (stopped)
            *stopped = limit.Stopped();
    }
    EndInterface(context);
    StepGarbageCollector();
    return true;
}
