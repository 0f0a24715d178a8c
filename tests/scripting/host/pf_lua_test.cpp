#include "pf_lua.h"

#include "pf_clock.h"
#include "pf_string.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class PF_LuaTest : public ScriptTest {
protected:
    lua_Integer Global(const char* name) { return ScriptTest::Global(fLua.State(), name); }
    void Run(const char* text) { ASSERT_EQ(fLua.DoFile(Write("run.lua", text).c_str()), 0) << Console().back(); }

    PF_Lua fLua;
};

// What the Lua 5.2 compiler says of a file, without its own name in front.
std::string CompilerMessage(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("luac5.2 -p '" + path + "' 2>&1").c_str(), "r"), pclose);
    std::string output;
    char block[256];
    while (pipe && std::fgets(block, sizeof(block), pipe.get()))
        output += block;
    const std::string prefix = "luac5.2: ";
    if (output.compare(0, prefix.size(), prefix) == 0)
        output.erase(0, prefix.size());
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

}  // namespace

TEST_F(PF_LuaTest, DoFileAnswersSixSilentlyForAFileThatCannotBeOpened)
{
    EXPECT_EQ(fLua.DoFile((fFolder + "/missing.lua").c_str()), -6);
    EXPECT_EQ(fLua.DoFile(fFolder.c_str()), -5);  // a folder opens but cannot be read
    EXPECT_EQ(fLua.DoFile(nullptr), -6);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("cannot read"), std::string::npos) << Console()[0];
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
}

// Syntax errors read as the Lua 5.2 compiler gives them; every broken file
// costs one line, and the stack is as before.
TEST_F(PF_LuaTest, DoFileReportsASyntaxErrorAsTheCompilerDoes)
{
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"assign.lua", "x = = 1"},
        {"third.lua", "local a = 1\nlocal b = 2\nif a then\n"},
        {"shebang.lua", "#!/usr/bin/lua5.2\nx = 1\ny = (\n"},
        {"string.lua", "s = 'open\n"},
        {"bom.lua", "\xEF\xBB\xBFx = 1\ny = (\n"},
        {"bomshebang.lua", "\xEF\xBB\xBF#!/usr/bin/lua5.2\nx = 1\ny = (\n"},
        {"halfbom.lua", "\xEF\xBBx = 1\n"},
    };
    size_t lines = 0;
    for (const auto& file : files) {
        const std::string path = Write(file.name, file.text);
        EXPECT_EQ(fLua.DoFile(path.c_str()), -5) << file.name;
        ASSERT_EQ(Console().size(), ++lines) << file.name;
        EXPECT_EQ(Console().back(), CompilerMessage(path)) << file.name;
        EXPECT_EQ(lua_gettop(fLua.State()), 0);
    }
}

TEST_F(PF_LuaTest, DoFileRunsTheFileAndReportsARuntimeErrorInOneLine)
{
    EXPECT_EQ(fLua.DoFile(Write("good.lua", "#!/usr/bin/lua5.2\nx = 41 + 1\nreturn 1, 2").c_str()), 0);
    EXPECT_EQ(Global("x"), 42);
    EXPECT_EQ(fLua.DoFile(Write("marked.lua", "\xEF\xBB\xBFx = 43").c_str()), 0);  // as an editor saved it
    EXPECT_EQ(Global("x"), 43);
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
    EXPECT_TRUE(Console().empty());
    const std::string path = Write("runtime.lua", "#\nlocal t = nil\n\nerror('broken here')\n");
    EXPECT_EQ(fLua.DoFile(path.c_str()), -5);
    // One line, no traceback; the line number counts the skipped first line.
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], path + ":4: broken here");
}

// A damaged script may be huge (a sparse file claims any length): one that
// breaks early is reported at once as the Lua 5.2 compiler reports it, one too
// long to be a script is not read.
TEST_F(PF_LuaTest, DoFileStopsAtTheDamageOfAHugeFile)
{
    const off_t huge = off_t{64} << 30;
    const struct {
        const char* start;
        bool tooLong;
    } files[] = {
        {"x = 1\n", false},
        {"-- a comment that never ends", true},
    };
    for (const auto& file : files) {
        const std::string path = Write("huge.lua", file.start);
        ASSERT_EQ(truncate(path.c_str(), huge), 0);
        EXPECT_EQ(fLua.DoFile(path.c_str()), -5) << file.start;
        ASSERT_FALSE(Console().empty());
        EXPECT_EQ(Console().back(), file.tooLong ? "cannot read " + path + ": " + std::strerror(EFBIG) : CompilerMessage(path));
        EXPECT_EQ(lua_gettop(fLua.State()), 0);
        std::remove(path.c_str());
    }
}

// A chunk that the Lua 5.2 compiler made runs as it is and also behind a
// "#" first line, as the reference interpreter runs it.
TEST_F(PF_LuaTest, DoFileRunsAPrecompiledChunk)
{
    const std::string source = Write("source.lua", "compiled = 6 * 7");
    const std::string binary = fFolder + "/compiled.luac";
    ASSERT_EQ(std::system(("luac5.2 -o '" + binary + "' '" + source + "'").c_str()), 0);
    std::string chunk;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(binary.c_str(), "rb"), std::fclose);
        ASSERT_TRUE(file);
        char block[256];
        for (size_t got; (got = std::fread(block, 1, sizeof(block), file.get())) > 0;)
            chunk.append(block, got);
    }
    for (const std::string& text : {chunk, "#!/usr/bin/lua5.2\n" + chunk}) {
        const std::string path = fFolder + "/run.luac";
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
        file.reset();
        ASSERT_EQ(std::system(("lua5.2 '" + path + "'").c_str()), 0);  // the reference runs it
        Run("compiled = nil");
        EXPECT_EQ(fLua.DoFile(path.c_str()), 0) << (Console().empty() ? "" : Console().back());
        EXPECT_EQ(Global("compiled"), 42);
    }
}

TEST_F(PF_LuaTest, PrintJoinsStringsAndNumbersWithTabs)
{
    Run("print('a', true, 2)  print(nil, 'x')  print()  print(1.5, {}, 'z')");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"a\t2", "\tx", "", "1.5\tz"}));
    EXPECT_TRUE(Console().empty());
}

// A script may take the user's locale for its dates and letters; its numbers,
// and those of every other script, keep the decimal point.
TEST_F(PF_LuaTest, SetLocaleLeavesNumbersInTheCLocale)
{
    const struct RestoreLocale {
        std::string fLocale = std::setlocale(LC_ALL, nullptr);
        ~RestoreLocale() { std::setlocale(LC_ALL, fLocale.c_str()); }
    } restore;
    Run("print(os.setlocale('de_DE.UTF-8') ~= nil and 'took' or 'missing')");
    if (Printed().back() == "missing")
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps generates it)";
    Run("os.setlocale('de_DE.UTF-8', 'numeric')\n"
        "print(tostring(1.5), string.format('%.2f', 0.25), tostring(tonumber('1.5') == 1.5),\n"
        "      os.setlocale(nil, 'numeric'), os.setlocale(nil, 'time'), os.setlocale('C', 'time'))");
    EXPECT_EQ(Printed().back(), "1.5\t0.25\ttrue\tC\tde_DE.UTF-8\tC");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), std::string("C"));
}

TEST_F(PF_LuaTest, AlertPrintsEachStringOrNumberOnItsOwnLine)
{
    Run("_ALERT({})  _ALERT('one', 'two')  _ALERT(3, false)");
    EXPECT_EQ(Console(), (std::vector<std::string>{"one", "two", "3"}));
}

TEST_F(PF_LuaTest, StandardStreamsReplaceTheConsoleWhenAsked)
{
    PF_Lua::gSendOutputToStdout = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = fLua.DoFile(Write("out.lua", "print('to', 1)\nerror('bad', 0)").c_str());
    PF_Lua::PrintError("console");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    PF_Lua::gSendOutputToStdout = false;
    EXPECT_EQ(status, -5);
    EXPECT_EQ(out, "to\t1\n");
    EXPECT_EQ(err, "bad\n");
    EXPECT_EQ(Console(), std::vector<std::string>{"console"});  // PrintError stays on the console
    EXPECT_TRUE(Printed().empty());
}

TEST_F(PF_LuaTest, PreparationFailsWithoutAFunctionAndLeavesTheStack)
{
    Run("notfn = 3  T = {x = 1}  B = setmetatable({}, {__index = function() error('lookup') end})");
    lua_pushinteger(fLua.State(), 99);  // a caller's own value stays
    EXPECT_EQ(fLua.PrepareToCallFunction("notfn"), -3);
    EXPECT_EQ(fLua.PrepareToCallFunction("absent"), -3);
    EXPECT_EQ(fLua.PrepareToCallObject("absent", "M"), -3);
    EXPECT_EQ(fLua.PrepareToCallObject("notfn", "M"), -3);
    EXPECT_EQ(fLua.PrepareToCallObject("T", "M"), -3);
    EXPECT_EQ(fLua.PrepareToCallObject("T", "x"), -3);
    EXPECT_EQ(fLua.PrepareToCallObject("T", nullptr), -3);
    EXPECT_EQ(fLua.PrepareToCallObject("B", "M"), -3);  // the failed lookup is reported
    EXPECT_EQ(Console().size(), 1u);
    EXPECT_EQ(lua_gettop(fLua.State()), 1);
    lua_settop(fLua.State(), 0);
}

// A method looked up through an "__index" function runs script code before
// the call: one that runs on ends by time, and lookups that end are served.
TEST_F(PF_LuaTest, AMethodLookupThatRunsOnIsStopped)
{
    class SteppingClock final : public PF_ClockSource {
    public:
        double Now() override { return fNow += 0.25; }

    private:
        double fNow = 1000.0;
    } clock;
    PF_ClockSource* previous = PF_SetClockSource(&clock);
    Run("Endless = setmetatable({}, {__index = function() while true do end end})\n"
        "Inherits = setmetatable({}, {__index = function() return function() return 7 end end})");
    EXPECT_EQ(fLua.PrepareToCallObject("Endless", "Name"), -3);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("took too long"), std::string::npos) << Console()[0];
    PF_String text;
    ASSERT_EQ(fLua.PrepareToCallObject("Inherits", "Name"), 0);
    fLua.CompleteCall(&text);
    EXPECT_STREQ(text.Buffer(), "7");
    EXPECT_EQ(lua_gethook(fLua.State()), nullptr);
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
    PF_SetClockSource(previous);
}

// Lua hands the error of a "__gc" finalizer to no message handler: it still
// reaches the console, whether it stops a call, a method lookup or the
// collector's step.
TEST_F(PF_LuaTest, AFinalizerErrorIsReported)
{
    Run("Tool = {}\n"
        "function Tool:Go() setmetatable({}, {__gc = function() error('in the call', 0) end}) collectgarbage() end");
    bool flag = false;
    ASSERT_EQ(fLua.PrepareToCallObject("Tool", "Go"), 0);
    fLua.CompleteCall(&flag);
    EXPECT_EQ(Console(), std::vector<std::string>{"error in __gc metamethod (in the call)"});
    Run("Looked = setmetatable({}, {__index = function()\n"
        "    setmetatable({}, {__gc = function() error('in the lookup', 0) end}) collectgarbage()\n"
        "end})");
    EXPECT_EQ(fLua.PrepareToCallObject("Looked", "Go"), -3);
    EXPECT_EQ(Console().back(), "error in __gc metamethod (in the lookup)");
    // The newest objects are finalized first, a few at each step: the quick
    // ones go in the step that finds them all, the failing ones wait.
    Run("for i = 1, 8 do setmetatable({}, {__gc = function() error('later', 0) end}) end\n"
        "quick = 0\n"
        "for i = 1, 4 do setmetatable({}, {__gc = function() quick = quick + 1 end}) end\n"
        "repeat collectgarbage('step', 0) until quick > 0");
    lua_State* state = fLua.State();
    lua_gc(state, LUA_GCRESTART, 0);  // owes a step from the next allocation on
    lua_pushliteral(state, "owed");
    lua_pop(state, 1);
    fLua.StepGarbageCollector();
    ASSERT_EQ(Console().size(), 3u);
    EXPECT_EQ(Console().back(), "error in __gc metamethod (later)");
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(PF_LuaTest, CompletionsDeliverResultsOfTheirKind)
{
    Run(R"(
T = {}
function T:Flag(v) return v end
function T:Text(v) return v end
function T:Fail() error('inside the call') end
function Three() return 3 end)");
    struct Case {
        const char* code;  // the argument, as a Lua expression
        bool flag;         // after CompleteCall(bool*) from true
        const char* text;  // after CompleteCall(PF_String*) from "old"
    };
    const Case cases[] = {
        {"false", false, "old"}, {"true", true, "old"}, {"nil", true, "old"},
        {"3", true, "3"},        {"'s'", true, "s"},    {"{}", true, "old"},
    };
    for (const Case& c : cases) {
        Run((std::string("arg = ") + c.code).c_str());
        bool flag = true;
        ASSERT_EQ(fLua.PrepareToCallObject("T", "Flag"), 0);
        lua_getglobal(fLua.State(), "arg");
        fLua.AddArgument();
        fLua.CompleteCall(&flag);
        EXPECT_EQ(flag, c.flag) << c.code;
        PF_String text("old");
        ASSERT_EQ(fLua.PrepareToCallObject("T", "Text"), 0);
        lua_getglobal(fLua.State(), "arg");
        fLua.AddArgument();
        fLua.CompleteCall(&text);
        EXPECT_STREQ(text.Buffer(), c.text) << c.code;
    }
    PF_String three;
    ASSERT_EQ(fLua.PrepareToCallFunction("Three"), 0);
    fLua.CompleteCall(&three);
    EXPECT_STREQ(three.Buffer(), "3");
    // A failing method: one line with the chunk and the line, the flag unchanged.
    bool flag = true;
    ASSERT_EQ(fLua.PrepareToCallObject("T", "Fail"), 0);
    fLua.CompleteCall(&flag);
    EXPECT_TRUE(flag);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], fFolder + "/run.lua:5: inside the call");
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
}

TEST_F(PF_LuaTest, AScriptMayReplaceAlert)
{
    Run("function Fail() error('inside the call') end  function _ALERT(m) alerts = (alerts or 0) + 1 end");
    ASSERT_EQ(fLua.PrepareToCallFunction("Fail"), 0);
    fLua.CompleteCall();
    EXPECT_EQ(Global("alerts"), 1);
    Run("_ALERT = 5");  // no handler: the error goes unreported
    ASSERT_EQ(fLua.PrepareToCallFunction("Fail"), 0);
    fLua.CompleteCall();
    EXPECT_TRUE(Console().empty());
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
}

// "_ALERT" is read when a prepared call fails, and never when it succeeds.
TEST_F(PF_LuaTest, AlertIsLookedUpOnlyWhenACallFails)
{
    Run(R"(
function Fine() end
function Fail() error('inside the call') end
lookups, alerts = 0, 0
_ALERT = nil
setmetatable(_G, {__index = function(_, key)
  if key == '_ALERT' then
    lookups = lookups + 1
    return function(message) alerts = alerts + 1 end
  end
end}))");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(fLua.PrepareToCallFunction("Fine"), 0);
        fLua.CompleteCall();
    }
    EXPECT_EQ(Global("lookups"), 0);
    ASSERT_EQ(fLua.PrepareToCallFunction("Fail"), 0);
    fLua.CompleteCall();
    EXPECT_EQ(Global("lookups"), 1);
    EXPECT_EQ(Global("alerts"), 1);
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
}

TEST_F(PF_LuaTest, GetGlobalReadsTextAndNumbers)
{
    PF_String name("stale");
    EXPECT_EQ(fLua.GetGlobal("ScriptName", &name), -4);
    EXPECT_STREQ(name.Buffer(), "");
    Run("ScriptName = 12");
    EXPECT_EQ(fLua.GetGlobal("ScriptName", &name), 0);
    EXPECT_STREQ(name.Buffer(), "12");
    Run("ScriptName = {}");
    EXPECT_EQ(fLua.GetGlobal("ScriptName", &name), -4);
}

// Calls prepared while others are prepared, far deeper than the host's old
// fixed stack of saved tops, each completion restoring its own top.
TEST_F(PF_LuaTest, PreparedCallsNestToAnyDepth)
{
    Run("function Add(a, b) sum = (sum or 0) + a * b end");
    constexpr int kDepth = 100;
    for (int level = 1; level <= kDepth; ++level) {
        ASSERT_EQ(fLua.PrepareToCallFunction("Add"), 0);
        fLua.PushNumberArg(level);
    }
    for (int level = kDepth; level >= 1; --level) {
        fLua.PushNumberArg(level);
        fLua.CompleteCall();
        EXPECT_EQ(lua_gettop(fLua.State()), 4 * (level - 1));  // handler, globals, function, argument per level
    }
    EXPECT_EQ(Global("sum"), kDepth * (kDepth + 1) * (2 * kDepth + 1) / 6);
    bool free = false;
    std::thread([&] {
        free = PF_Lua::gLuaLock.try_lock();
        if (free)
            PF_Lua::gLuaLock.unlock();
    }).join();
    EXPECT_TRUE(free);
}

// Threads that prepare, push and complete at once never mix their arguments.
TEST_F(PF_LuaTest, APreparedCallIsWholeAgainstOtherThreads)
{
    Run("function Check(a, b) if b ~= 2 * a then bad = (bad or 0) + 1 end return true end");
    std::atomic<int> lost{0};
    auto caller = [&](int first) {
        for (int i = first; i < first + 3000; ++i) {
            if (fLua.PrepareToCallFunction("Check") != 0) {
                ++lost;
                continue;
            }
            fLua.PushNumberArg(i);
            std::this_thread::yield();
            fLua.PushNumberArg(2 * i);
            bool answered = false;
            fLua.CompleteCall(&answered);
            if (!answered)
                ++lost;
        }
    };
    std::thread a(caller, 0), b(caller, 100000), c(caller, 200000);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(Global("bad"), 0);
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
}

// A script may guard its globals with a metatable that refuses names never
// assigned: the host's lookups of a tool's missing methods, or of the script's
// name, meet that refusal as a failed lookup, not as an end of the program.
TEST_F(PF_LuaTest, GlobalsThatRefuseUnknownNamesFailOnlyTheLookup)
{
    Run("function Present(v) return v end  Tool = {}\n"
        "setmetatable(_G, {__index = function(_, name) error('undeclared ' .. name, 2) end})");
    lua_pushinteger(fLua.State(), 99);  // a caller's own value stays
    EXPECT_EQ(fLua.PrepareToCallFunction("Absent"), -3);
    EXPECT_EQ(fLua.PrepareToCallObject("Absent", "M"), -3);
    PF_String name("stale");
    EXPECT_EQ(fLua.GetGlobal("ScriptName", &name), -4);
    EXPECT_STREQ(name.Buffer(), "");
    EXPECT_EQ(fLua.PrepareToCallObject("Tool", "M"), -3);  // a plain table: no script runs
    ASSERT_EQ(Console().size(), 2u);
    EXPECT_NE(Console()[0].find("undeclared Absent"), std::string::npos) << Console()[0];
    EXPECT_EQ(lua_gettop(fLua.State()), 1);
    PF_String text;
    ASSERT_EQ(fLua.PrepareToCallFunction("Present"), 0);
    fLua.PushNumberArg(5);
    fLua.CompleteCall(&text);
    EXPECT_STREQ(text.Buffer(), "5");
    EXPECT_EQ(lua_gettop(fLua.State()), 1);
    lua_settop(fLua.State(), 0);
}
