#pragma once
#include "pf_string.h"

// What the build stamps into the program: the version text (major, minor and
// patch joined by ".") and the build number (the build date as eight digits,
// year, month and day).
class ZavoBuild {
public:
    static const char* VersionText();
    static PF_String MajorVersionText();
    static int Major();
    static int Minor();
    static int Patch();
    static const char* BuildNumber();
};
