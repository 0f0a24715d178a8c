/*
 * Reads all the switches before printing anything, so a quiet or log switch counts wherever it
 * stands among the arguments.
 */
#include "commandlineinfo.h"

#include "zavobuild.h"

CommandLineInfo::CommandLineInfo(const PF_StringList& arguments) : CommandLineBase(arguments) {}

PF_String CommandLineInfo::VersionLine()
{
    return PF_String::StringWithFormat("Version: %s\n", ZavoBuild::VersionText());
}

int CommandLineInfo::Run()
{
    // Only these switches mean something here; every other word is ignored.
    for (int i = 0; i < fArguments.Count(); ++i) {
        // Only this copy is lower-cased for the comparison: "-LOG Out.txt" matches "-log", and the
        // argument list keeps its capitals.
        PF_String word(fArguments[i]);
        word.ToLower();
        if (word == "-v" || word == "-verbose")
            fVerbose = true;
        else if (word == "-q" || word == "-quiet")
            fQuiet = true;
        else if (word == "-log")
            fLogPath = NextValue(i);
    }
    Print(VersionLine().Buffer());
    Print(PF_String::StringWithFormat("Build Number: %s\n", ZavoBuild::BuildNumber()).Buffer());
    Print("Architecture: 64-bit\n");
    CloseLog();
    return 0;
}
