#pragma once

#include "pf_message.h"
#include "pf_string.h"

#include <functional>
#include <vector>

// The branch a layer adds to a media descriptor list: an "LStart" node with
// its type and branch name, what its base class adds, and the matching "LEnd"
// node (the name asked for again: a note's or patch's name may change). A null
// list gets nothing and neither callback is asked.
class LayerMediaDescriptors {
public:
    LayerMediaDescriptors() = delete;
    static void Gather(std::vector<PF_Message>* list, int layerType, const std::function<PF_String()>& branchName,
                       const std::function<void()>& base);
};
