#include "commandlinemode.h"
#include "pf_processentry.h"
#include "scriptmanager.h"
#include "zavo.h"

#include <algorithm>
#include <cctype>
#include <string>

// The command-line modes are chosen before the toolkit exists: they run
// without a display, in software, and end with their own exit status. Layer
// scripts run in one script state for the whole process, in every mode.
int main(int argc, char** argv)
{
    // A script named as the first argument prints to the standard streams.
    if (argc > 1) {
        std::string first = argv[1];
        std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
        PF_Lua::gSendOutputToStdout = first.find(".lua") != std::string::npos;
    }
    ScriptManager scripts;
    ZavoScriptHost::Install(&scripts);
    const CommandLineMode mode = argc > 1 ? CommandLineModeFor(argv[1]) : CommandLineMode::kNone;
    const int status =
        mode != CommandLineMode::kNone ? RunCommandLineMode(mode, argc, argv) : PF_ProcessEntry(argc, argv, PF_Main);
    ZavoScriptHost::Install(nullptr);
    return status;
}
