/*
 * Adds the colour and size properties when the attribute is built, and later writes them ahead of
 * the type flag record.
 */
#include "fbxskeleton.h"

#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxSkeleton* FbxSkeleton::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxSkeleton>(scene, name) : nullptr;
}

FbxSkeleton::FbxSkeleton(FbxManager* manager, FbxScene* scene, const char* name)
    : FbxNodeAttribute(manager, scene, name)
{
    fColor = AddProperty("Color", eFbxDouble3, "ColorRGB", "Color", false);
    fColor.Set(FbxDouble3(0.8, 0.8, 0.8));
    Size = AddProperty("Size", eFbxDouble, "double", "Number", false);
    Size.Set(100.0);
}

const char* FbxSkeleton::ModelSubType() const
{
    // eLimbNode has no case of its own: it gets "LimbNode" from the default, as would a value
    // outside the enum.
    switch (fType) {
    case eRoot: return "Root";
    case eLimb: return "Limb";
    case eEffector: return "Effector";
    default: return "LimbNode";
    }
}

void FbxSkeleton::SetLimbNodeColor(const FbxColor& c)
{
    // Alpha is dropped, since the property holds three numbers: a colour set with alpha 0.5 reads
    // back with alpha 1.
    fColor.Set(FbxDouble3(c.r, c.g, c.b));
}

FbxColor FbxSkeleton::GetLimbNodeColor() const
{
    const FbxDouble3 c = fColor.GetDouble3();
    return {c.x, c.y, c.z, 1};
}

void FbxSkeleton::WriteBody(FbxWriteContext& out) const
{
    out.WriteProperties(*this);
    out.Leaf("TypeFlags", std::string("Skeleton"));
}

}  // namespace zfbx
