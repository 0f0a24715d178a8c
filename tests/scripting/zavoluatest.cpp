// zavo-luatest [document] script.lua
// Runs a script in the application's script state, as a developer's check of
// scripts and bindings: prints go to standard output, console lines and
// script errors to standard error. With a document, the script's global
// function "TestDocument" is then called with a script interface for it. The
// exit status is 1 when any error was reported, 2 for wrong arguments or a
// document that cannot be loaded.
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavorenderdocument.h"

#include <lua.hpp>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> gErrors{0};

void PrintToStandardError(const char* text)
{
    ++gErrors;
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

// Script errors reach standard error through "_ALERT"; count them too.
int CountingAlert(lua_State* state)
{
    const int top = lua_gettop(state);
    for (int i = 1; i <= top; ++i)
        if (lua_type(state, i) == LUA_TSTRING || lua_type(state, i) == LUA_TNUMBER)
            PrintToStandardError(lua_tostring(state, i));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zavo-luatest [document] script.lua\n");
        return 2;
    }
    ZavoConsole::SetErrorSink(PrintToStandardError);
    PF_Lua::gSendOutputToStdout = true;
    ScriptManager scripts;
    ZavoScriptHost::Install(&scripts);
    lua_register(scripts.State(), "_ALERT", CountingAlert);
    ZavoDoc doc;
    if (argc == 3 && ZavoRenderDocument::Get().Load(&doc, argv[1]) != ZavoRenderDocument::kLoaded) {
        std::fprintf(stderr, "zavo-luatest: cannot load %s\n", argv[1]);
        return 2;
    }
    // DoFile reports its own failures through "_ALERT"'s printer, which is not
    // the counting one: count its result instead.
    const int status = scripts.PF_Lua::DoFile(argv[argc - 1]);
    if (status == -6)
        std::fprintf(stderr, "zavo-luatest: cannot open %s\n", argv[argc - 1]);
    if (status != 0)
        ++gErrors;
    if (argc == 3 && scripts.PrepareToCallFunction("TestDocument") == 0) {
        ScriptInterface context(&doc, nullptr);
        context.SetLayer(doc.SelLayer());
        scripts.PushUserTypeArg(&context, "ScriptInterface");
        scripts.CompleteCall();
        scripts.ReleaseObject(&context, sizeof(context));
    }
    ZavoScriptHost::Install(nullptr);
    return gErrors > 0 ? 1 : 0;
}
