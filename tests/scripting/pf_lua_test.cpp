/*
 * Runs small scripts through PF_Lua and checks the results by the globals they set, the lines
 * added to the console and the depth of the Lua stack. Calls into a script go in a fixed order:
 * PrepareToCallFunction, then each argument pushed and followed by AddArgument, then CompleteCall.
 * Failures are expected as nonzero returns or reported text.
 */
#include "pf_lua.h"

#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <thread>
#include <vector>

namespace {

class PF_LuaTest : public ScriptTest {
protected:
    lua_Integer Global(const char* name) { return ScriptTest::Global(fLua.State(), name); }

    // Built anew for each test, so globals such as _ALERT don't carry over.
    PF_Lua fLua;
};

}  // namespace

TEST_F(PF_LuaTest, DoFileReportsEveryKindOfFailure)
{
    EXPECT_EQ(fLua.DoFile(Write("good.lua", "x = 41 + 1").c_str()), 0);
    EXPECT_EQ(Global("x"), 42);
    EXPECT_TRUE(Console().empty());
    // The first path is never written, the second file fails to parse and the third fails while
    // running.
    const struct {
        std::string path;
        const char* expected;
    } failures[] = {
        {fFolder + "/missing.lua", "missing.lua"},
        {Write("syntax.lua", "x = = 1"), "syntax.lua"},
        {Write("runtime.lua", "error('broken here')"), "broken here"},
    };
    size_t lines = 0;
    for (const auto& failure : failures) {
        EXPECT_NE(fLua.DoFile(failure.path.c_str()), 0) << failure.path;
        ASSERT_EQ(Console().size(), ++lines) << failure.path;  // one line each
        EXPECT_NE(Console().back().find(failure.expected), std::string::npos) << Console().back();
    }
    EXPECT_EQ(lua_gettop(fLua.State()), 0);
}

TEST_F(PF_LuaTest, PreparedCallsNestAndReleaseTheLock)
{
    ASSERT_EQ(fLua.DoFile(Write("f.lua", "function Add(a, b) sum = a + b end  notfn = 3").c_str()), 0);
    EXPECT_NE(fLua.PrepareToCallFunction("notfn"), 0);
    EXPECT_NE(fLua.PrepareToCallFunction("absent"), 0);
    // This outer call keeps its 2 while the inner one runs 10 + 20 = 30; given 5 afterwards, it
    // must still yield 2 + 5 = 7.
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
    // The try needs a second thread, as this one could itself be the holder; join() comes before
    // the result is read.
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
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("inside the call"), std::string::npos);
    // A script may route the reports itself.
    ASSERT_EQ(fLua.DoFile(Write("a.lua", "function _ALERT(m) alerts = (alerts or 0) + 1 end").c_str()), 0);
    ASSERT_EQ(fLua.PrepareToCallFunction("Fail"), 0);
    fLua.CompleteCall();
    // The handler ran once and the console still has only the earlier line, so _ALERT replaces the
    // console report.
    EXPECT_EQ(Global("alerts"), 1);
    EXPECT_EQ(Console().size(), 1u);
}
