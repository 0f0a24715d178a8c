#pragma once

// The process modes, chosen by the first process argument.
enum class CommandLineMode {
    kNone,                 // the editor: anything else, no argument included
    kRender,               // "-r", "-render"
    kRenderWithInterface,  // "-rui", "-renderui", "-render-with-ui": renders as in the terminal, at nice 10
    kFileFormatTest,       // "-ff-roundtrip", "-ff-newformat" and their long forms
    kFileFormatConvert,    // "-ff-convert", "-fileformat-convert"
    kFileFormatOther,      // any other word beginning with "-fileformat": runs nothing
    kInformation,          // "-i", "-info"
    kExporter,             // "-exporter"
    kBatchExport,          // "-batchexport"
    kHelp,                 // "-h", "-help", "--help": the usage text
    kVersion,              // "--version", "-version": the version line
    kUnknownOption,        // any other word beginning with "-": refused
};

// Compared in lower case; null gives kNone.
CommandLineMode CommandLineModeFor(const char* firstArgument);

// Common switches written before the mode word ("zavo -v -r DOC") go after it,
// where every mode reads them: the process arguments (the program path first)
// are reordered in place, the mode word first.
void PutTheModeWordFirst(int argc, char** argv);

// The mode of a whole process argument list (the program path first): that of
// the first argument, except that the editor takes documents alone, so an
// option after them is refused too, and that the common switches alone
// ("zavo -v") ask for the information lines.
CommandLineMode ProcessModeFor(int argc, char** argv);

// Lowers the scheduling priority of the whole process for a render with its
// progress window; call it before any thread starts, since threads take theirs
// from the one that starts them.
void LowerPriorityOfRenderWithProgress();

// The modes that run to their end before the toolkit exists, without a window.
bool RunsWithoutWindow(CommandLineMode mode);

// Runs a mode without a window on the process arguments (the program path
// first) in software, with no display and no toolkit; the process's exit
// status: 0 when every step succeeded, else the first failure's code (1 for
// codes outside 1 to 255).
int RunCommandLineMode(CommandLineMode mode, int argc, char** argv);
