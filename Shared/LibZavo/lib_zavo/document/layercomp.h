#pragma once

#include "pf_string.h"

#include <vector>

// A named set of layers that can be shown together. So far what the document
// keeps and copies: the name, the UUID, the sorted list of layer UUIDs, the
// flags.
class LayerComp {
public:
    LayerComp();  // a fresh UUID, no name, no layers
    LayerComp(const LayerComp& other) = default;
    virtual ~LayerComp();
    LayerComp& operator=(const LayerComp&) = delete;

    PF_String fName;
    PF_String fUUID;
    std::vector<PF_String> fLayerUUIDs;  // sorted, no duplicates
    int fValue = 0;
    bool fAddSwitchChildren = false;
    bool fAddGroupChildren = false;
};
