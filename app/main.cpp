#include "commandlinemode.h"
#include "pf_processentry.h"
#include "zavo.h"

// The command-line modes are chosen before the toolkit exists: they run
// without a display, in software, and end with their own exit status.
int main(int argc, char** argv)
{
    const CommandLineMode mode = argc > 1 ? CommandLineModeFor(argv[1]) : CommandLineMode::kNone;
    if (mode != CommandLineMode::kNone)
        return RunCommandLineMode(mode, argc, argv);
    return PF_ProcessEntry(argc, argv, PF_Main);
}
