/*
 * Serves the version text and build number that the build passes in as macros, and parses single
 * numbers out of the version text at each call.
 */
#include "zavobuild.h"

#include <cstdlib>
#include <cstring>

#ifndef ZAVO_VERSION_STRING
#error "the build defines ZAVO_VERSION_STRING"
#endif
#ifndef ZAVO_BUILD_NUMBER
#error "the build defines ZAVO_BUILD_NUMBER"
#endif

namespace {

// The n-th number of the version text, counted from 0; 0 when it is missing.
int VersionPart(int n)
{
    const char* p = ZavoBuild::VersionText();
    for (int i = 0; i < n && p; ++i) {
        p = strchr(p, '.');
        if (p)
            ++p;
    }
    // atoi stops at the first character that is no digit: part 0 of "12.3" is 12, and part 2 finds
    // no second dot and gives 0.
    return p ? atoi(p) : 0;
}

}  // namespace

const char* ZavoBuild::VersionText() { return ZAVO_VERSION_STRING; }

PF_String ZavoBuild::MajorVersionText() { return PF_String(VersionText()).Substring(0, '.'); }

int ZavoBuild::Major() { return VersionPart(0); }

int ZavoBuild::Minor() { return VersionPart(1); }

int ZavoBuild::Patch() { return VersionPart(2); }

const char* ZavoBuild::BuildNumber() { return ZAVO_BUILD_NUMBER; }
