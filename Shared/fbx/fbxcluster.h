/*
 * Stores a bone pointer, two arrays matched by position and two matrices, which callers fill
 * through setters before the object is written.
 */
#pragma once
// One bone's share of a skin: the linked bone node, weights per control point and the
// mesh's and the bone's global transforms at binding time.
#include <vector>

#include "fbxamatrix.h"
#include "fbxobject.h"

namespace zfbx {

class FbxNode;

// Derives from FbxObject directly and not from FbxDeformer, although it reports the type
// "Deformer"; the subtype "Cluster" tells it apart.
class FbxCluster : public FbxObject {
public:
    enum ELinkMode { eNormalize, eAdditive, eTotalOne };

    static FbxCluster* Create(FbxScene* scene, const char* name);
    FbxCluster(FbxManager* manager, FbxScene* scene, const char* name);

    void SetLink(FbxNode* node) { fLink = node; }
    FbxNode* GetLink() const { return fLink; }
    void SetLinkMode(ELinkMode mode) { fMode = mode; }
    ELinkMode GetLinkMode() const { return fMode; }

    void AddControlPointIndex(int index, double weight);
    int GetControlPointIndicesCount() const { return int(fIndices.size()); }
    // Both pointers lead into the vectors and hold GetControlPointIndicesCount() items. Adding
    // another control point may reallocate and invalidate them.
    const int* GetControlPointIndices() const { return fIndices.data(); }
    const double* GetControlPointWeights() const { return fWeights.data(); }

    void SetTransformMatrix(const FbxAMatrix& m) { fTransform = m; }
    void SetTransformLinkMatrix(const FbxAMatrix& m) { fTransformLink = m; }
    const FbxAMatrix& GetTransformMatrix() const { return fTransform; }
    const FbxAMatrix& GetTransformLinkMatrix() const { return fTransformLink; }

    const char* FbxObjectType() const override { return "Deformer"; }
    const char* FbxObjectSubType() const override { return "Cluster"; }
    const char* FbxNamePrefix() const override { return "SubDeformer"; }
    void WriteBody(FbxWriteContext& out) const override;
    void WriteConnections(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    // May be null, before SetLink or after ForgetObject has cleared it; users of GetLink must
    // allow for that.
    FbxNode* fLink = nullptr;
    ELinkMode fMode = eNormalize;
    std::vector<int> fIndices;
    std::vector<double> fWeights;
    // Both start as identity, the default of FbxAMatrix, and are written that way if never set.
    FbxAMatrix fTransform, fTransformLink;
};

}  // namespace zfbx
