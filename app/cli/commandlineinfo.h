#pragma once
#include "commandlinebase.h"

// The information mode ("-i", "-info"): three lines naming the version, the
// build number and the architecture, to the log file when one is named,
// else to standard output unless quiet.
class CommandLineInfo : public CommandLineBase {
public:
    explicit CommandLineInfo(const PF_StringList& arguments);

    // "Version: " and the version text, with its line feed.
    static PF_String VersionLine();

    // Always succeeds: 0.
    int Run();
};
