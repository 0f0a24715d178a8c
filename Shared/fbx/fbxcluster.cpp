/*
 * Collects the control points that one bone moves and writes them with the two binding matrices.
 * Indices and weights grow together in AddControlPointIndex and are written as two arrays matched
 * by position. The bone itself is not in the body; WriteConnections links it when one is set.
 */
#include "fbxcluster.h"

#include "fbxmanager.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxCluster* FbxCluster::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxCluster>(scene, name) : nullptr;
}

FbxCluster::FbxCluster(FbxManager* manager, FbxScene* scene, const char* name) : FbxObject(manager, scene, name) {}

void FbxCluster::AddControlPointIndex(int index, double weight)
{
    // A negative index is dropped along with its weight, so the arrays stay equally long. An index
    // given twice is stored twice.
    if (index < 0)
        return;
    fIndices.push_back(index);
    fWeights.push_back(weight);
}

void FbxCluster::WriteBody(FbxWriteContext& out) const
{
    auto matrix = [&out](const char* name, const FbxAMatrix& m) {
        double values[16];
        m.ToColumnMajor(values);
        out.Out().BeginNode(name);
        // 16 doubles are 128 bytes, just enough for AddArray to try compression.
        out.Out().AddDoubleArray(values);
        out.Out().EndNode();
    };
    out.Leaf("Version", int32_t(100));
    out.Out().BeginNode("UserData");
    out.Out().AddString("");
    out.Out().AddString("");
    out.Out().EndNode();
    out.Out().BeginNode("Indexes");
    out.Out().AddInt32Array(fIndices);
    out.Out().EndNode();
    out.Out().BeginNode("Weights");
    out.Out().AddDoubleArray(fWeights);
    out.Out().EndNode();
    matrix("Transform", fTransform);
    matrix("TransformLink", fTransformLink);
}

void FbxCluster::WriteConnections(FbxWriteContext& out) const
{
    if (fLink)
        out.ConnectObject(fLink, this);
}

void FbxCluster::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    // The cast needs the full definition of FbxNode, as the header only declares it.
    if (gone == static_cast<FbxObject*>(fLink))
        fLink = nullptr;
}

}  // namespace zfbx
