#pragma once
#include "commandlinebase.h"

// The words that only explain the program: the usage text of every mode and
// option ("-h", "--help"), the version line ("--version") and the refusal of
// an option that starts no mode. The manual page is made from the same text.
class CommandLineUsage : public CommandLineBase {
public:
    // The code when standard output cannot take the text: that of an output
    // that could not be written.
    static constexpr int kErrUnwritten = 109;

    explicit CommandLineUsage(const PF_StringList& arguments);

    static const char* Text();

    // The usage text on standard output; 0, or kErrUnwritten with its error
    // line when standard output did not take all of it.
    int PrintHelp();
    // "zavo VERSION", as every program of the package says it; as PrintHelp.
    int PrintVersion();
    // The refusal of the first argument that begins with "-".
    int RefuseFirstOption();
};
