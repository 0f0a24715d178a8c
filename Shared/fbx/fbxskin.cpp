/*
 * Keeps the skin's list of clusters free of nulls and repeats, and turns each entry into a
 * connection when the scene is written.
 */
#include "fbxskin.h"

#include <algorithm>

#include "fbxcluster.h"
#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxSkin* FbxSkin::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxSkin>(scene, name) : nullptr;
}

FbxSkin::FbxSkin(FbxManager* manager, FbxScene* scene, const char* name) : FbxDeformer(manager, scene, name) {}

bool FbxSkin::AddCluster(FbxCluster* cluster)
{
    // A repeated cluster would be connected to the skin twice in WriteConnections.
    if (!cluster || std::find(fClusters.begin(), fClusters.end(), cluster) != fClusters.end())
        return false;
    fClusters.push_back(cluster);
    return true;
}

void FbxSkin::WriteBody(FbxWriteContext& out) const
{
    out.Leaf("Version", int32_t(101));
    out.Leaf("Link_DeformAcuracy", 50.0);
}

void FbxSkin::WriteConnections(FbxWriteContext& out) const
{
    // The cluster is the source and the skin the destination, in the order the clusters were
    // added.
    for (const FbxCluster* c : fClusters)
        out.ConnectObject(c, this);
}

void FbxSkin::ForgetObject(FbxObject* gone)
{
    FbxDeformer::ForgetObject(gone);
    // Without this the list would keep a pointer to the departed object, and WriteConnections
    // would still use it.
    std::erase_if(fClusters, [gone](FbxCluster* c) { return static_cast<FbxObject*>(c) == gone; });
}

}  // namespace zfbx
