#pragma once
#include "pf_path.h"  // returned by value

// The running program's path (from /proc/self/exe); empty when it cannot be
// read.
PF_Path PF_ExecutablePath();
// The program that the link text of the running program names. One replaced
// on disk while it runs (an update) reads "<path> (deleted)", where nothing
// starts: the program now at the path is meant.
PF_Path PF_ProgramNamedByLink(const char* link);
// The folder that holds the running program; empty when it cannot be read.
PF_Path PF_ExecutableFolder();

// Where the program's read-only data lies, in every mode of the program:
// $ZAVO_RESOURCES when set, else share/zavo beside the program's folder
// (<prefix>/bin gives <prefix>/share/zavo) when that exists, else the
// resources of the source tree the program was built from.
PF_Path PF_ResourcesFolder();
