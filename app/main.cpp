#include "commandlinemode.h"
#include "pf_processentry.h"
#include "scriptmanager.h"
#include "zavo.h"

// The command-line modes are chosen before the toolkit exists: they run
// without a display, in software, and end with their own exit status. Layer
// scripts run in one script state for the whole process, in every mode.
int main(int argc, char** argv)
{
    ScriptManager scripts;
    ZavoScriptHost::Install(&scripts);
    const CommandLineMode mode = argc > 1 ? CommandLineModeFor(argv[1]) : CommandLineMode::kNone;
    const int status =
        mode != CommandLineMode::kNone ? RunCommandLineMode(mode, argc, argv) : PF_ProcessEntry(argc, argv, PF_Main);
    ZavoScriptHost::Install(nullptr);
    return status;
}
