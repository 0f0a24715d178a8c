#pragma once
#include "pf_string.h"  // held by value

// One named movie format: the container's extension and the codec words the
// movie writer turns into encoders.
struct PF_VideoPreset {
    PF_String fName;
    PF_String fExtension;
    PF_String fVideoCodec;
    PF_String fAudioCodec;
};
