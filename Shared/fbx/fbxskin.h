/*
 * Holds pointers to clusters in the order they were added, refuses repeats and drops a cluster
 * when told that it is gone.
 */
#pragma once
// A skin: the clusters that bind a mesh's control points to bones.
#include <vector>

#include "fbxdeformer.h"

namespace zfbx {

class FbxCluster;

class FbxSkin : public FbxDeformer {
public:
    static FbxSkin* Create(FbxScene* scene, const char* name);
    FbxSkin(FbxManager* manager, FbxScene* scene, const char* name);

    EDeformerType GetDeformerType() const override { return eSkin; }

    bool AddCluster(FbxCluster* cluster);
    int GetClusterCount() const { return int(fClusters.size()); }
    // The index is not checked: it must lie from 0 to GetClusterCount() - 1.
    FbxCluster* GetCluster(int index) const { return fClusters[index]; }

    const char* FbxObjectSubType() const override { return "Skin"; }
    void WriteBody(FbxWriteContext& out) const override;
    void WriteConnections(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    // Plain pointers, not owned: the skin never deletes a cluster.
    std::vector<FbxCluster*> fClusters;
};

}  // namespace zfbx
