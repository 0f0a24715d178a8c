// The group's FBX node: the group's transform and animation, its children under it.
#include "grouplayer.h"

#include "fbxnode.h"
#include "fbxscene.h"
#include "pf_message.h"
#include "zavoexporttype.h"
#include "zavofbxexport.h"

void GroupLayer::ExportFBX(PF_IoStream* stream, PF_Message& message)
{
    if (fGroupMask != GROUP_MASK_NONE) {
        // The mask only shows as a picture: the group goes out flattened.
        ExportFBXAsTexturedMesh(message);
        return;
    }
    auto* scene = static_cast<zfbx::FbxScene*>(FbxOptionPointer(message, "FBX_Scene"));
    if (!scene)
        return;
    zfbx::FbxNode* node = zfbx::FbxNode::Create(scene, Name());
    TagFbxObjectAsOrviaStudio(node);
    ExportFBXGenerics(message, node);
    ExportFBXChildren(stream, message, node);
}

void GroupLayer::ExportFBXChildren(PF_IoStream* stream, PF_Message& message, void* node)
{
    for (const auto& child : fLayers) {
        if (!child->SupportsExportType(ET_FBX) || !child->fVisible || child->fEditOnly)
            continue;
        message.SetPtr("FBX_ParentNode", node);
        child->Export(stream, ET_FBX, message);
    }
    message.SetPtr("FBX_ParentNode", nullptr);
}
