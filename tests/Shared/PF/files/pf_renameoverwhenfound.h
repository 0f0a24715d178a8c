#pragma once
// Renames a replacement over a path the first time a regular file is found
// there, as another program may the moment after a reader has looked at it.
#include "pf_regularfile.h"

#include <cstdio>
#include <string>

class PF_RenameOverWhenFound {
public:
    PF_RenameOverWhenFound(const std::string& replacement, const std::string& target)
    {
        sReplacement = replacement;
        sTarget = target;
        PF_RegularFile::SetFoundHook(RenameOnce);
    }

    ~PF_RenameOverWhenFound() { PF_RegularFile::SetFoundHook(nullptr); }

    PF_RenameOverWhenFound(const PF_RenameOverWhenFound&) = delete;
    PF_RenameOverWhenFound& operator=(const PF_RenameOverWhenFound&) = delete;

private:
    static void RenameOnce(const char* path)
    {
        if (sTarget.empty() || sTarget != path)
            return;
        std::rename(sReplacement.c_str(), sTarget.c_str());
        sTarget.clear();
    }

    static inline std::string sReplacement;
    static inline std::string sTarget;
};
