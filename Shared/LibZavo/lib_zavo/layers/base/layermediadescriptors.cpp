/*
 * Brackets the nodes a base class adds between a start and an end node, so that a flat list can
 * carry nested layers; the base callback must therefore run between the two.
 */
#include "layermediadescriptors.h"

namespace {

void AppendNode(std::vector<PF_Message>* list, const char* node, int layerType, const char* name)
{
    PF_Message message;
    message.Set("NodeType", node);
    message.Set("LayerType", layerType);
    message.Set("BranchName", name);
    list->push_back(message);
}

}  // namespace

void LayerMediaDescriptors::Gather(std::vector<PF_Message>* list, int layerType, const std::function<PF_String()>& branchName,
                                   const std::function<void()>& base)
{
    if (!list)
        return;
    AppendNode(list, "LStart", layerType, branchName().Buffer());
    base();
    AppendNode(list, "LEnd", layerType, branchName().Buffer());
}
