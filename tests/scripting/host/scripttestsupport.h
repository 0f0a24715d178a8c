#pragma once

#include "pf_lua.h"
#include "zavoconsole.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

// A temporary folder for script files, the script console's lines, and the
// globals of a script state.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a script file into the folder; its path.
    std::string Write(const char* name, const char* text);
    // A global of the state as an integer (0 when absent).
    static lua_Integer Global(lua_State* state, const std::string& name);
    // The console's error lines so far.
    static std::vector<std::string> Console();
    // The console's lines of ordinary output so far.
    static std::vector<std::string> Printed();

    std::string fFolder;

private:
    ZavoConsole::ErrorSink fPrevious = nullptr;
    ZavoConsole::ErrorSink fPreviousPrint = nullptr;
};
