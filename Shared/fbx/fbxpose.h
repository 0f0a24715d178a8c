#pragma once
// A bind pose: nodes with their global transforms at binding time.
#include <vector>

#include "fbxamatrix.h"
#include "fbxobject.h"

namespace zfbx {

class FbxNode;
using FbxMatrix = FbxAMatrix;

class FbxPose : public FbxObject {
public:
    static FbxPose* Create(FbxScene* scene, const char* name);
    FbxPose(FbxManager* manager, FbxScene* scene, const char* name);

    void SetIsBindPose(bool bindPose) { fBindPose = bindPose; }
    bool IsBindPose() const { return fBindPose; }

    // Index of the entry; a node already in a bind pose keeps its first matrix.
    int Add(FbxNode* node, const FbxMatrix& matrix, bool localMatrix = false, bool multipleBindPose = true);
    int GetCount() const { return int(fEntries.size()); }
    FbxNode* GetNode(int index) const { return fEntries[index].node; }
    const FbxMatrix& GetMatrix(int index) const { return fEntries[index].matrix; }

    const char* FbxObjectType() const override { return "Pose"; }
    const char* FbxObjectSubType() const override { return fBindPose ? "BindPose" : "RestPose"; }
    void WriteBody(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    struct Entry {
        FbxNode* node;
        FbxMatrix matrix;
    };
    bool fBindPose = false;
    std::vector<Entry> fEntries;
};

}  // namespace zfbx

namespace zfbx {

// Appends the node's ancestors (root first) and then the node, each at most once.
void AddNodeRecursively(std::vector<FbxNode*>& nodes, FbxNode* node);

}  // namespace zfbx
