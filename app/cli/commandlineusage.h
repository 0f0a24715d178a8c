#pragma once
#include "commandlinebase.h"

// The words that only explain the program: the usage text of every mode and
// option ("-h", "--help"), the version line ("--version") and the refusal of
// an option that starts no mode. The manual page is made from the same text.
class CommandLineUsage : public CommandLineBase {
public:
    // The refusal's code: that of every other word a mode cannot read.
    static constexpr int kErrUnknownOption = 107;

    explicit CommandLineUsage(const PF_StringList& arguments);

    static const char* Text();

    // The usage text on standard output; 0.
    int PrintHelp();
    // The version line of the information mode on standard output; 0.
    int PrintVersion();
    // One error line naming the first argument that begins with "-", then the
    // hint to the usage text, on standard error; kErrUnknownOption.
    int RefuseUnknownOption();
};
