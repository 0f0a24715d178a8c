#pragma once
// Per-layer data of a mesh: texture coordinates and material assignment.
#include <string>
#include <vector>

#include "fbxtypes.h"

namespace zfbx {

class FbxMesh;

template <typename T> class FbxLayerElementArrayTemplate {
public:
    int Add(const T& v)
    {
        fItems.push_back(v);
        return int(fItems.size()) - 1;
    }
    int GetCount() const { return int(fItems.size()); }
    const T& GetAt(int i) const { return fItems[i]; }
    void SetAt(int i, const T& v) { fItems[i] = v; }
    const std::vector<T>& Items() const { return fItems; }

private:
    std::vector<T> fItems;
};

class FbxLayerElement {
public:
    enum EType { eUnknown, eNormal, eBiNormal, eTangent, eMaterial, ePolygonGroup, eUV, eVertexColor,
                 eSmoothing, eVertexCrease, eEdgeCrease, eHole, eUserData, eVisibility,
                 eTextureDiffuse = eUV };
    enum EMappingMode { eNone, eByControlPoint, eByPolygonVertex, eByPolygon, eByEdge, eAllSame };
    enum EReferenceMode { eDirect, eIndex, eIndexToDirect };

    virtual ~FbxLayerElement() = default;

    void SetMappingMode(EMappingMode mode) { fMapping = mode; }
    EMappingMode GetMappingMode() const { return fMapping; }
    void SetReferenceMode(EReferenceMode mode) { fReference = mode; }
    EReferenceMode GetReferenceMode() const { return fReference; }
    const std::string& GetName() const { return fName; }

    FbxLayerElementArrayTemplate<int>& GetIndexArray() { return fIndices; }
    const FbxLayerElementArrayTemplate<int>& GetIndexArray() const { return fIndices; }

    // The file's names of the modes.
    const char* MappingName() const;
    const char* ReferenceName() const;

protected:
    explicit FbxLayerElement(const char* name) : fName(name ? name : "") {}

private:
    std::string fName;
    EMappingMode fMapping = eNone;
    EReferenceMode fReference = eDirect;
    FbxLayerElementArrayTemplate<int> fIndices;
};

class FbxLayerElementUV : public FbxLayerElement {
public:
    explicit FbxLayerElementUV(const char* name) : FbxLayerElement(name) {}
    FbxLayerElementArrayTemplate<FbxVector2>& GetDirectArray() { return fDirect; }
    const FbxLayerElementArrayTemplate<FbxVector2>& GetDirectArray() const { return fDirect; }

private:
    FbxLayerElementArrayTemplate<FbxVector2> fDirect;
};

class FbxLayerElementMaterial : public FbxLayerElement {
public:
    // Made for and owned by the mesh.
    static FbxLayerElementMaterial* Create(FbxMesh* owner, const char* name);
    explicit FbxLayerElementMaterial(const char* name) : FbxLayerElement(name) {}
};

}  // namespace zfbx
