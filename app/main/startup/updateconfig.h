#pragma once
#include "pf_string.h"

// What the version check and the update feed need to know of this build.
struct UpdateConfig {
    PF_String fFeedBaseAddress;  // the version-check address; empty without a configured server
    PF_String fProductCode;
    PF_String fPlatform;
    PF_String fMajorVersionText;
    int fMajor = 0;
    int fMinor = 0;
    int fPatch = 0;
    int fBuild = 0;
};
