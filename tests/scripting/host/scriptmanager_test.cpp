#include "scriptmanager.h"

#include "pf_message.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ScriptManagerTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        for (const char* folder : {"factory", "factory/Utility", "factory/Menu", "factory/Tool", "user",
                                   "user/Utility", "user/Tool"})
            fs::create_directory(fFolder + "/" + folder);
        fManager = std::make_unique<ScriptManager>();
        fManager->SetUserPrefs(&fPrefs);
    }
    void TearDown() override
    {
        fManager.reset();
        ScriptTest::TearDown();
    }
    std::string Eval(const std::string& expression)
    {
        lua_State* state = fManager->State();
        EXPECT_EQ(luaL_dostring(state, ("result = tostring(" + expression + ")").c_str()), LUA_OK);
        lua_getglobal(state, "result");
        std::string text = lua_tostring(state, -1);
        lua_pop(state, 1);
        return text;
    }
    // A script file whose table counts its preference calls in the preferences.
    void WriteTool(const std::string& file, const char* table)
    {
        Write(file.c_str(), (std::string("ScriptName = '") + table + "'\n" + table + " = {}\n" + "function " + table +
                             ":LoadPrefs(p) p:SetInt('" + table + ".loads', p:GetInt('" + table + ".loads') + 1) end\n" +
                             "function " + table + ":SavePrefs(p) p:SetInt('" + table + ".saves', p:GetInt('" + table +
                             ".saves') + 1) end\n")
                                .c_str());
    }

    PF_Message fPrefs;
    std::unique_ptr<ScriptManager> fManager;
};

}  // namespace

TEST_F(ScriptManagerTest, TheStateHoldsThePackagesAndLfsAsAGlobalOnly)
{
    EXPECT_EQ(Eval("type(PF.Vector2) == 'table' and type(ZAVO.ScriptPrefs) == 'table'"), "true");
    EXPECT_EQ(Eval("type(lfs.attributes)"), "function");
    EXPECT_EQ(Eval("package.loaded.lfs"), "nil");
    EXPECT_EQ(Eval("lfs.attributes('" + fFolder + "', 'mode')"), "directory");
}

// The packages open in their fixed order: the framework's first, the
// shell's last, the others (as far as they are built) in between.
TEST_F(ScriptManagerTest, PackagesOpenInTheirOrder)
{
    const std::vector<std::string> order = {"pkg_pf", "pkg_pf_gui", "pkg_zavo", "pkg_orvia"};
    const std::vector<std::string>& opened = fManager->OpenedPackages();
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened.front(), "pkg_pf");
    EXPECT_EQ(opened.back(), "pkg_orvia");
    auto next = order.begin();
    for (const std::string& name : opened) {
        next = std::find(next, order.end(), name);
        ASSERT_NE(next, order.end()) << name << " is unknown or out of order";
        ++next;
    }
}

TEST_F(ScriptManagerTest, EachModulesFolderJoinsTheSearchPathOnce)
{
    const std::string before = Eval("package.cpath");
    const std::string path = Eval("package.path");
    fManager->SetScriptFolders((fFolder + "/factory").c_str(), (fFolder + "/user").c_str());
    for (int i = 0; i < 3; ++i)
        fManager->ReloadScripts();
    EXPECT_EQ(Eval("package.cpath"),
              before + ";" + fFolder + "/factory/Modules/?.so;" + fFolder + "/user/Modules/?.so");
    EXPECT_EQ(Eval("package.path"), path);
    ScriptManager factoryOnly;
    factoryOnly.SetScriptFolders((fFolder + "/factory").c_str(), "");
    factoryOnly.ReloadScripts();
    lua_getglobal(factoryOnly.State(), "package");
    lua_getfield(factoryOnly.State(), -1, "cpath");
    EXPECT_EQ(std::string(lua_tostring(factoryOnly.State(), -1)), before + ";" + fFolder + "/factory/Modules/?.so");
    lua_pop(factoryOnly.State(), 2);
}

// The search path has no quoting: a folder whose path holds ";" would add the
// text after it as a folder relative to the working folder, one with "?" would
// be searched under the module's name. Such a folder is left out, and said so.
TEST_F(ScriptManagerTest, AModulesFolderTheSearchPathCannotHoldIsLeftOut)
{
    const std::string before = Eval("package.cpath");
    for (const char* user : {"us;er", "us?er"}) {
        SCOPED_TRACE(user);
        fs::create_directories(fFolder + "/" + user + "/Modules");
        ScriptManager manager;
        manager.SetScriptFolders((fFolder + "/factory").c_str(), (fFolder + "/" + user).c_str());
        manager.ReloadScripts();
        lua_getglobal(manager.State(), "package");
        lua_getfield(manager.State(), -1, "cpath");
        EXPECT_EQ(std::string(lua_tostring(manager.State(), -1)), before + ";" + fFolder + "/factory/Modules/?.so");
        lua_pop(manager.State(), 2);
        ASSERT_FALSE(Console().empty());
        EXPECT_NE(Console().back().find(std::string(user) + "/Modules: not searched"), std::string::npos);
    }
}

TEST_F(ScriptManagerTest, UserUtilityScriptsReplaceFactoryOnesOfTheSameName)
{
    Write("factory/Utility/shared.lua", "ran = (ran or '') .. 'factory '");
    Write("factory/Utility/only.lua", "ran = (ran or '') .. 'only '");
    Write("user/Utility/shared.lua", "ran = (ran or '') .. 'user '");
    Write("user/Utility/upper.LUA", "upper = true");
    Write("user/Utility/notes.txt", "error('not a script')");
    fManager->SetScriptFolders((fFolder + "/factory").c_str(), (fFolder + "/user").c_str());
    fManager->ReloadScripts();
    EXPECT_EQ(Eval("ran"), "only user ");
    EXPECT_EQ(Eval("upper"), "true");
    EXPECT_TRUE(Console().empty());
}

// Damaged files in the scripts folders are reported one by one and the reload
// goes on; none may hang it or take the program down.
TEST_F(ScriptManagerTest, DamagedScriptFilesAreReportedAndTheReloadGoesOn)
{
    // A precompiled chunk, cut short and whole: the state would run it unchecked.
    lua_State* state = fManager->State();
    ASSERT_EQ(luaL_dostring(state, "chunk = string.dump(function() ran = (ran or '') .. 'dumped ' end)"), LUA_OK);
    lua_getglobal(state, "chunk");
    size_t length = 0;
    const char* bytes = lua_tolstring(state, -1, &length);
    const std::string dumped(bytes, length);
    lua_pop(state, 1);
    const struct {
        const char* file;
        std::string text;
    } damaged[] = {
        {"user/Utility/cut.lua", "function f(a,"},
        {"user/Utility/zero.lua", std::string("x = 1\0\0\0", 9)},
        {"user/Utility/dumped.lua", dumped},
        {"user/Utility/dumped_cut.lua", dumped.substr(0, dumped.size() / 2)},
        {"user/Utility/odd \x01 name\n.lua", "ran = (ran or '') .. 'odd '"},
        {"user/Tool/dumped.lua", dumped},
    };
    for (const auto& file : damaged) {
        std::ofstream out(fFolder + "/" + file.file, std::ios::binary);
        out.write(file.text.data(), static_cast<std::streamsize>(file.text.size()));
    }
    ASSERT_EQ(mkfifo((fFolder + "/user/Utility/pipe.lua").c_str(), 0600), 0);  // skipped unread
    fs::create_directory(fFolder + "/user/Utility/folder.lua");
    WriteTool("user/Tool/good.lua", "Good");
    fManager->SetScriptFolders((fFolder + "/factory").c_str(), (fFolder + "/user").c_str());
    fManager->ReloadScripts();
    EXPECT_EQ(Eval("ran"), "odd ");
    ASSERT_EQ(fManager->ToolScripts().size(), 1u);
    EXPECT_EQ(fManager->ToolScripts()[0]->fTableName, "Good");
    const std::vector<std::string> console = Console();
    for (const char* name : {"cut.lua", "zero.lua", "Utility/dumped.lua", "dumped_cut.lua", "folder.lua",
                             "Tool/dumped.lua"})
        EXPECT_TRUE(std::any_of(console.begin(), console.end(),
                                [name](const std::string& line) { return line.find(name) != std::string::npos; }))
            << name << " was not reported";
}

TEST_F(ScriptManagerTest, PreferencesAreLoadedAtEachReloadAndSavedOnceAtQuit)
{
    WriteTool("factory/Tool/a.lua", "ToolA");
    WriteTool("factory/Tool/b.lua", "ToolB");
    WriteTool("user/Tool/b.lua", "UserB");  // replaces the factory's b.lua
    WriteTool("factory/Menu/m.lua", "MenuM");
    Write("factory/Tool/nameless.lua", "x = 1");  // follows a file that set a name
    Write("factory/Tool/spacer.LUA", "ScriptName = 'Upper'");
    fManager->SetScriptFolders((fFolder + "/factory").c_str(), (fFolder + "/user").c_str());
    fManager->ReloadScripts();
    fManager->ReloadScripts();
    EXPECT_EQ(fManager->ToolScripts().size(), 2u);
    EXPECT_EQ(fManager->MenuScripts().size(), 1u);
    ASSERT_EQ(Console().size(), 2u);  // nameless.lua, once per reload
    EXPECT_NE(Console()[0].find("nameless.lua"), std::string::npos);
    fManager.reset();
    for (const char* table : {"ToolA", "UserB", "MenuM"}) {
        EXPECT_EQ(fPrefs.GetInt((std::string(table) + ".loads").c_str()), 2) << table;
        EXPECT_EQ(fPrefs.GetInt((std::string(table) + ".saves").c_str()), 2) << table;  // reload and quit
    }
    EXPECT_FALSE(fPrefs.HasKey("ToolB.loads"));
}

TEST_F(ScriptManagerTest, ScriptPreferencesKeepTypedValues)
{
    WriteTool("factory/Tool/p.lua", "Prefs");
    Write("factory/Tool/q.lua", R"(ScriptName = 'Q'
Q = {}
function Q:LoadPrefs(p)
  p:SetString('Q.text', 'say "hi"')
  p:SetBool('Q.flag', true)
  p:SetFloat('Q.float', 0.1)
  text, fromBool, missing, given = p:GetString('Q.text'), p:GetInt('Q.flag', 7), p:GetString('Q.none'), p:GetString('Q.none', 'd')
  float = p:GetFloat('Q.float')
  kept = p
end)");
    fManager->SetScriptFolders((fFolder + "/factory").c_str(), "");
    fManager->ReloadScripts();
    EXPECT_EQ(Eval("text"), "say hi");
    EXPECT_EQ(Eval("fromBool"), "7");
    EXPECT_EQ(Eval("missing"), "nil");
    EXPECT_EQ(Eval("given"), "d");
    EXPECT_EQ(Eval("float == 0.1"), "false");
    EXPECT_EQ(Eval("math.abs(float - 0.1) < 1e-7"), "true");
    EXPECT_EQ(Eval("pcall(function() return kept:GetInt('x') end)"), "false");  // gone with the call
}

// The keys the preference file spends on its own structure are no script's:
// stored, they would end the next reading of the file early and lose the
// settings saved after them.
TEST_F(ScriptManagerTest, ScriptPreferencesKeepOutOfTheFilesOwnKeys)
{
    Write("factory/Tool/k.lua", R"(ScriptName = 'K'
K = {}
function K:LoadPrefs(p)
  for _, key in ipairs({'PF_Message_end', 'PF_Message_submessage', 'what'}) do
    p:SetBool(key, true) p:SetInt(key, 1) p:SetFloat(key, 1) p:SetString(key, 'zzz')
  end
  p:SetString('zz.after', 'kept')
  endRead = p:GetString('PF_Message_end', 'none') .. ' ' .. p:GetInt('what', 7)
end)");
    fManager->SetScriptFolders((fFolder + "/factory").c_str(), "");
    fManager->ReloadScripts();
    EXPECT_EQ(Eval("endRead"), "none 7");
    const std::string file = fFolder + "/user.settings";
    ASSERT_TRUE(fPrefs.Save(file.c_str()));
    PF_Message read;
    ASSERT_TRUE(read.LoadHandEdited(file.c_str()));
    EXPECT_EQ(read.GetString("zz.after"), PF_String("kept"));
    for (const char* key : {"PF_Message_end", "PF_Message_submessage", "what"})
        EXPECT_FALSE(fPrefs.HasKey(key)) << key;
}

// Keys and values a script may pass that the preference file's text cannot
// hold as they are: whatever becomes of them, the settings saved after them
// come back from the file.
TEST_F(ScriptManagerTest, OddScriptPreferencesLoseNoOtherSetting)
{
    Write("factory/Tool/o.lua", R"(ScriptName = 'O'
O = {}
function O:LoadPrefs(p)
  local odd = {'"PF_Message_end"', '"what', 'a\nPF_Message_end', 'tab\tkey', 'back\\', '', 'x\r\n"PF_Message_end"\t"TRUE"',
               string.rep('k', 100000)}
  for i, key in ipairs(odd) do
    p:SetString(key, 'v\n"PF_Message_end"\tTRUE\n' .. i)
    p:SetString('value' .. i, 'line\nPF_Message_end\tTRUE\\' .. string.rep('w', 100000))
    p:SetInt('n' .. i .. key, 2147483647)
    p:SetFloat('f' .. i .. key, 0/0)
  end
  p:SetString('zz.after', 'kept')
end)");
    fManager->SetScriptFolders((fFolder + "/factory").c_str(), "");
    fManager->ReloadScripts();
    const std::string file = fFolder + "/user.settings";
    ASSERT_TRUE(fPrefs.Save(file.c_str()));
    PF_Message read;
    ASSERT_TRUE(read.LoadHandEdited(file.c_str()));
    EXPECT_EQ(read.GetString("zz.after"), PF_String("kept"));
    EXPECT_EQ(read.GetInt("n1\"PF_Message_end\""), 2147483647);
}

// A script may guard its globals with a metatable that refuses names never
// declared, reading or writing: the host's aliases of a script's functions,
// and its forgetting of them, meet that as a function not found, not as an
// end of the program.
TEST_F(ScriptManagerTest, GlobalsThatRefuseUnknownNamesFailOnlyTheAlias)
{
    lua_State* state = fManager->State();
    ASSERT_EQ(luaL_dostring(state, "function Present() return 7 end\n"
                                   "setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k) end,\n"
                                   "                  __newindex = function(_, k) error('undeclarable ' .. k) end})"),
              LUA_OK);
    const auto rawGlobal = [state](const char* name) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        lua_pushstring(state, name);
        lua_rawget(state, -2);
        const int type = lua_type(state, -1);
        lua_pop(state, 2);
        return type;
    };
    EXPECT_FALSE(fManager->AliasGlobalFunction("LayerScript", "Absent"));
    ASSERT_TRUE(fManager->AliasGlobalFunction("LayerScript", "Present"));
    EXPECT_EQ(rawGlobal("LayerScript"), LUA_TFUNCTION);
    fManager->ForgetGlobal("LayerScript");
    EXPECT_EQ(rawGlobal("LayerScript"), LUA_TNIL);
    fManager->ForgetGlobal("NeverDeclared");
    EXPECT_EQ(lua_gettop(state), 0);
}
