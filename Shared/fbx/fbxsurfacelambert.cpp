/*
 * Builds the material's properties once in the constructor and writes them after the fixed shading
 * records.
 */
#include "fbxsurfacelambert.h"

#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxSurfaceLambert* FbxSurfaceLambert::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxSurfaceLambert>(scene, name) : nullptr;
}

FbxSurfaceLambert::FbxSurfaceLambert(FbxManager* manager, FbxScene* scene, const char* name)
    : FbxSurfaceMaterial(manager, scene, name)
{
    // Each handle is assigned from AddProperty before a value is set through it; only the diffuse
    // colour and its factor are given a value here.
    Emissive = AddProperty("EmissiveColor", eFbxDouble3, "Color", "", true);
    Ambient = AddProperty("AmbientColor", eFbxDouble3, "Color", "", true);
    AmbientFactor = AddProperty("AmbientFactor", eFbxDouble, "Number", "", true);
    Diffuse = AddProperty(sDiffuse, eFbxDouble3, "Color", "", true);
    Diffuse.Set(FbxDouble3(0.8, 0.8, 0.8));
    DiffuseFactor = AddProperty("DiffuseFactor", eFbxDouble, "Number", "", true);
    DiffuseFactor.Set(1.0);
    TransparentColor = AddProperty(sTransparentColor, eFbxDouble3, "Color", "", true);
    TransparencyFactor = AddProperty("TransparencyFactor", eFbxDouble, "Number", "", true);
}

void FbxSurfaceLambert::WriteBody(FbxWriteContext& out) const
{
    out.Leaf("Version", int32_t(102));
    out.Leaf("ShadingModel", std::string("lambert"));
    out.Leaf("MultiLayer", int32_t(0));
    // This also queues a connection for each source attached to a property, so the body has to be
    // written before the context writes its connection list.
    out.WriteProperties(*this);
}

}  // namespace zfbx
