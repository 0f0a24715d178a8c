#pragma once
#include "gvstring.h"

// One attribute of a preset element, as written in the file.
struct GVMediaPresetAttribute {
    GVString fName;
    GVString fValue;
};
