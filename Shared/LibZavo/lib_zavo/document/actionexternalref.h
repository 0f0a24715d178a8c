#pragma once
#include "pf_path.h"
#include "pf_string.h"

// One action reference of a document: the action file a layer's action was
// imported from, and the time up to which the file's content is applied.
struct ActionExternalRef {
    PF_String fName;
    PF_Path fPath;
    PF_String fLayerUUID;
    double fModified = 0.0;  // seconds since the epoch
};
