#pragma once
#include "pf_path.h"  // returned by value

// The folder that holds the running program (from /proc/self/exe); empty when
// it cannot be read.
PF_Path PF_ExecutableFolder();

// Where the program's read-only data lies, in every mode of the program:
// $ZAVO_RESOURCES when set, else share/zavo beside the program's folder
// (<prefix>/bin gives <prefix>/share/zavo) when that exists, else the
// resources of the source tree the program was built from.
PF_Path PF_ResourcesFolder();
