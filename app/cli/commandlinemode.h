#pragma once

// The modes that run without a window, chosen by the first process argument.
enum class CommandLineMode {
    kNone,
    kRender,               // "-r", "-render"
    kRenderWithInterface,  // "-rui", "-renderui", "-render-with-ui": renders as in the terminal
    kFileFormatTest,       // "-ff-roundtrip", "-ff-newformat" and their long forms
    kFileFormatConvert,    // "-ff-convert", "-fileformat-convert"
};

// Compared in lower case; null gives kNone.
CommandLineMode CommandLineModeFor(const char* firstArgument);

// Runs a mode on the process arguments (the program path first) in software,
// with no display and no toolkit; the process's exit status: 0 when every
// step succeeded, else the first failure's code (1 for codes outside 1 to 255).
int RunCommandLineMode(CommandLineMode mode, int argc, char** argv);
