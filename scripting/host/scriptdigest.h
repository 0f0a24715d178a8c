#pragma once

#include "pf_string.h"

// The SHA-256 digest by which a trusted script file is known.
class ScriptDigest {
public:
    ScriptDigest() = delete;

    // The digest of the file's contents as 64 lower-case hexadecimal digits;
    // empty when the file cannot be read.
    static PF_String OfFile(const char* path);
};
