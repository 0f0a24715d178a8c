#include "zavoentry.h"

#include "commandlinemode.h"
#include "pf_processentry.h"
#include "scriptmanager.h"
#include "thumbnailerinstall.h"
#include "zavo.h"
#include "zavoconsole.h"
#include "zavodisplay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The windows of the modes that show one: the editor's, the exporters' and
// the render's progress. Without a screen nobody could see or answer them.
const char* WindowOf(CommandLineMode mode)
{
    switch (mode) {
    case CommandLineMode::kNone: return "the editor";
    case CommandLineMode::kExporter: return "the exporter (-exporter)";
    case CommandLineMode::kBatchExport: return "the batch exporter (-batchexport)";
    case CommandLineMode::kRenderWithInterface: return "the render with its progress window (-rui)";
    default: return nullptr;
    }
}

int RefuseWithoutDisplay(const char* window, const std::string& problem)
{
    fprintf(stderr,
            "zavo: %s needs a display, and %s; "
            "without one, render documents with \"zavo -r DOCUMENT\" (see \"zavo --help\").\n",
            window, problem.c_str());
    return kPFStartupFailedStatus;
}

void PrintErrorLine(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

}  // namespace

// The modes without a window are chosen before the toolkit exists: they run
// without a display, in software, and end with their own exit status. The
// others start the toolkit and the application object.
int ZavoEntry(int argc, char** argv)
{
    PutTheModeWordFirst(argc, argv);
    // A script named as the first argument prints to the standard streams.
    if (argc > 1) {
        std::string first = argv[1];
        std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
        PF_Lua::gSendOutputToStdout = first.find(".lua") != std::string::npos;
    }
    const CommandLineMode mode = ProcessModeFor(argc, argv);
    if (const char* window = WindowOf(mode)) {
        if (const std::string problem = ZavoDisplayProblem(); !problem.empty())
            return RefuseWithoutDisplay(window, problem);
    }
    if (mode == CommandLineMode::kRenderWithInterface)
        LowerPriorityOfRenderWithProgress();
    if (!RunsWithoutWindow(mode))
        return PF_ProcessEntry(argc, argv, PF_Main);
    // These read no document and run no script.
    if (mode == CommandLineMode::kInformation || mode == CommandLineMode::kFileFormatOther ||
        mode == CommandLineMode::kHelp || mode == CommandLineMode::kVersion ||
        mode == CommandLineMode::kUnknownOption)
        return RunCommandLineMode(mode, argc, argv);
    // Script errors are the user's to see on the standard error stream, a line each.
    ZavoConsole::SetErrorSink(PrintErrorLine);
    // Layer scripts run in one script state for the whole process, in every mode.
    ScriptManager scripts;
    ZavoScriptHost::Install(&scripts);
    const int status = RunCommandLineMode(mode, argc, argv);
    ZavoScriptHost::Install(nullptr);
    return status;
}
