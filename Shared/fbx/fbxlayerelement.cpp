#include "fbxlayerelement.h"

#include "fbxmesh.h"

namespace zfbx {

const char* FbxLayerElement::MappingName() const
{
    switch (fMapping) {
    case eByControlPoint: return "ByVertice";
    case eByPolygonVertex: return "ByPolygonVertex";
    case eByPolygon: return "ByPolygon";
    case eByEdge: return "ByEdge";
    case eAllSame: return "AllSame";
    default: return "NoMappingInformation";
    }
}

const char* FbxLayerElement::ReferenceName() const
{
    // Material elements always index their materials, whatever the caller asked for.
    return fReference == eDirect ? "Direct" : "IndexToDirect";
}

FbxLayerElementMaterial* FbxLayerElementMaterial::Create(FbxMesh* owner, const char* name)
{
    return owner ? owner->AdoptElement(std::make_unique<FbxLayerElementMaterial>(name)) : nullptr;
}

}  // namespace zfbx
