/*
 * Keeps the curve nodes of one layer in the order they were added, finds them by target and
 * property, and connects them to the layer on writing.
 */
#include "fbxanimlayer.h"

#include <cstring>

#include "fbxanimcurvenode.h"
#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxAnimLayer* FbxAnimLayer::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxAnimLayer>(scene, name) : nullptr;
}

FbxAnimLayer::FbxAnimLayer(FbxManager* manager, FbxScene* scene, const char* name) : FbxObject(manager, scene, name) {}

FbxAnimCurveNode* FbxAnimLayer::FindCurveNode(const FbxObject* target, const char* property) const
{
    // A linear search on both object and full property name, such as "Lcl Rotation" rather than
    // the short node name "R". The first match wins.
    for (FbxAnimCurveNode* node : fCurveNodes)
        if (node->GetTarget() == target && node->GetTargetProperty() == property)
            return node;
    return nullptr;
}

void FbxAnimLayer::WriteConnections(FbxWriteContext& out) const
{
    for (const FbxAnimCurveNode* node : fCurveNodes)
        out.ConnectObject(node, this);
}

void FbxAnimLayer::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    // Drops each entry for the object, duplicates included, so no dangling pointer is left for
    // FindCurveNode or WriteConnections.
    std::erase_if(fCurveNodes, [gone](FbxAnimCurveNode* n) { return static_cast<FbxObject*>(n) == gone; });
}

}  // namespace zfbx
