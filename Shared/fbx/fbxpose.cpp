/*
 * Stores pairs of node and matrix and writes them as a pose record. Each node appears at most
 * once, and an entry disappears with its node. A helper collects a node with its ancestors in an
 * order fit for filling a pose.
 */
#include "fbxpose.h"

#include <algorithm>

#include "fbxmanager.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxPose* FbxPose::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxPose>(scene, name) : nullptr;
}

FbxPose::FbxPose(FbxManager* manager, FbxScene* scene, const char* name) : FbxObject(manager, scene, name) {}

// The two flags are ignored. A repeated node returns its existing index and leaves the stored
// matrix alone.
int FbxPose::Add(FbxNode* node, const FbxMatrix& matrix, bool, bool)
{
    if (!node)
        return -1;
    for (size_t i = 0; i < fEntries.size(); ++i)
        if (fEntries[i].node == node)
            return int(i);
    fEntries.push_back({node, matrix});
    return int(fEntries.size()) - 1;
}

void FbxPose::WriteBody(FbxWriteContext& out) const
{
    out.Leaf("Type", std::string(FbxObjectSubType()));
    out.Leaf("Version", int32_t(100));
    // The count must match the number of PoseNode records that follow.
    out.Leaf("NbPoseNodes", int32_t(fEntries.size()));
    for (const Entry& e : fEntries) {
        out.Out().BeginNode("PoseNode");
        out.LeafInt64("Node", out.IdOf(e.node));
        double values[16];
        e.matrix.ToColumnMajor(values);
        out.Out().BeginNode("Matrix");
        out.Out().AddDoubleArray(values);
        out.Out().EndNode();
        out.Out().EndNode();
    }
}

void FbxPose::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    std::erase_if(fEntries, [gone](const Entry& e) { return static_cast<FbxObject*>(e.node) == gone; });
}

}  // namespace zfbx

namespace zfbx {

// Recursion reaches the root before anything is appended. If the list already holds the root and
// A, adding B below A appends only B.
void AddNodeRecursively(std::vector<FbxNode*>& nodes, FbxNode* node)
{
    if (!node)
        return;
    AddNodeRecursively(nodes, node->GetParent());
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end())
        nodes.push_back(node);
}

}  // namespace zfbx
