#pragma once
#include "pf_path.h"              // held by value
#include "renderoptionsconfig.h"  // held by value

// One document of a batch export profile: its path and the render settings
// it is exported with. A new item has an empty path and the factory settings.
struct ItemRenderOptions {
    PF_Path fDocPath;
    RenderOptionsConfig fConfig;
};
