#include "pf_lua.h"

#include "zavoconsole.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> gConsole;

void Capture(const char* text)
{
    gConsole.emplace_back(text ? text : "");
}

class PF_LuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gConsole.clear();
        fPrevious = ZavoConsole::SetErrorSink(Capture);
        char folder[] = "/tmp/pf_lua_testXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
    }
    void TearDown() override
    {
        ZavoConsole::SetErrorSink(fPrevious);
        std::system(("rm -rf '" + fFolder + "'").c_str());
    }
    std::string Write(const char* name, const char* text)
    {
        const std::string path = fFolder + "/" + name;
        FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(text, file);
        std::fclose(file);
        return path;
    }
    lua_Integer Global(const char* name)
    {
        std::lock_guard<std::recursive_mutex> lock(PF_Lua::gLuaLock);
        lua_getglobal(fLua.State(), name);
        const lua_Integer value = lua_tointeger(fLua.State(), -1);
        lua_pop(fLua.State(), 1);
        return value;
    }

    PF_Lua fLua;
    std::string fFolder;
    ZavoConsole::ErrorSink fPrevious = nullptr;
};

}  // namespace

TEST_F(PF_LuaTest, DoFileReportsEveryKindOfFailure)
{
    EXPECT_EQ(fLua.DoFile(Write("good.lua", "x = 41 + 1").c_str()), 0);
    EXPECT_EQ(Global("x"), 42);
    EXPECT_TRUE(gConsole.empty());
    const struct {
        std::string path;
        const char* expected;
    } failures[] = {
        {fFolder + "/missing.lua", "missing.lua"},
        {Write("syntax.lua", "x = = 1"), "syntax.lua"},
        {Write("runtime.lua", "error('broken here')"), "broken here"},
    };
    for (const auto& failure : failures) {
        gConsole.clear();
        EXPECT_NE(fLua.DoFile(failure.path.c_str()), 0) << failure.path;
        ASSERT_EQ(gConsole.size(), 1u) << failure.path;
        EXPECT_NE(gConsole[0].find(failure.expected), std::string::npos) << gConsole[0];
    }
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
}

TEST_F(PF_LuaTest, PreparedCallsNestAndReleaseTheLock)
{
    ASSERT_EQ(fLua.DoFile(Write("f.lua", "function Add(a, b) sum = a + b end  notfn = 3").c_str()), 0);
    EXPECT_NE(fLua.PrepareToCallFunction("notfn"), 0);
    EXPECT_NE(fLua.PrepareToCallFunction("absent"), 0);
    ASSERT_EQ(fLua.PrepareToCallFunction("Add"), 0);
    lua_pushinteger(fLua.State(), 2);
    fLua.AddArgument();
    // A call prepared and completed while the first one is being set up.
    ASSERT_EQ(fLua.PrepareToCallFunction("Add"), 0);
    lua_pushinteger(fLua.State(), 10);
    fLua.AddArgument();
    lua_pushinteger(fLua.State(), 20);
    fLua.AddArgument();
    fLua.CompleteCall();
    EXPECT_EQ(Global("sum"), 30);
    lua_pushinteger(fLua.State(), 5);
    fLua.AddArgument();
    fLua.CompleteCall();
    EXPECT_EQ(Global("sum"), 7);
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
    // Every lock taken was given back: another thread gets it at once.
    bool free = false;
    std::thread([&] {
        free = PF_Lua::gLuaLock.try_lock();
        if (free)
            PF_Lua::gLuaLock.unlock();
    }).join();
    EXPECT_TRUE(free);
}

TEST_F(PF_LuaTest, ErrorsInACallGoThroughAlert)
{
    ASSERT_EQ(fLua.DoFile(Write("e.lua", "function Fail() error('inside the call') end").c_str()), 0);
    ASSERT_EQ(fLua.PrepareToCallFunction("Fail"), 0);
    fLua.CompleteCall();
    ASSERT_EQ(gConsole.size(), 1u);
    EXPECT_NE(gConsole[0].find("inside the call"), std::string::npos);
    // A script may route the reports itself.
    ASSERT_EQ(fLua.DoFile(Write("a.lua", "function _ALERT(m) alerts = (alerts or 0) + 1 end").c_str()), 0);
    ASSERT_EQ(fLua.PrepareToCallFunction("Fail"), 0);
    fLua.CompleteCall();
    EXPECT_EQ(Global("alerts"), 1);
    EXPECT_EQ(gConsole.size(), 1u);
}
