#include "scripttestsupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace {

std::mutex gConsoleLock;
std::vector<std::string> gConsole;
std::vector<std::string> gPrinted;

void Capture(const char* text)
{
    std::lock_guard<std::mutex> lock(gConsoleLock);
    gConsole.emplace_back(text ? text : "");
}

void CapturePrint(const char* text)
{
    std::lock_guard<std::mutex> lock(gConsoleLock);
    gPrinted.emplace_back(text ? text : "");
}

}  // namespace

void ScriptTest::SetUp()
{
    // Scripts run with numbers in the C locale, as the program's entry sets it
    // after the toolkit adopted the user's (Lua writes numbers through the C
    // library); a toolkit object made by an earlier test may have adopted it again.
    std::setlocale(LC_NUMERIC, "C");
    {
        std::lock_guard<std::mutex> lock(gConsoleLock);
        gConsole.clear();
        gPrinted.clear();
    }
    fPrevious = ZavoConsole::SetErrorSink(Capture);
    fPreviousPrint = ZavoConsole::SetPrintSink(CapturePrint);
    char folder[] = "/tmp/script_testXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    fFolder = folder;
}

void ScriptTest::TearDown()
{
    ZavoConsole::SetErrorSink(fPrevious);
    ZavoConsole::SetPrintSink(fPreviousPrint);
    std::system(("rm -rf '" + fFolder + "'").c_str());
}

std::string ScriptTest::Write(const char* name, const char* text)
{
    const std::string path = fFolder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(text, file);
    std::fclose(file);
    return path;
}

lua_Integer ScriptTest::Global(lua_State* state, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(PF_Lua::gLuaLock);
    lua_getglobal(state, name.c_str());
    const lua_Integer value = lua_tointeger(state, -1);
    lua_pop(state, 1);
    return value;
}

std::vector<std::string> ScriptTest::Console()
{
    std::lock_guard<std::mutex> lock(gConsoleLock);
    return gConsole;
}

std::vector<std::string> ScriptTest::Printed()
{
    std::lock_guard<std::mutex> lock(gConsoleLock);
    return gPrinted;
}
