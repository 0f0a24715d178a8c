#pragma once

#include "m_mesh.h"
#include "zavolayer.h"

// A vector layer: one mesh of points, curves, shapes and point groups.
class MeshLayer : public ZavoLayer {
public:
    MeshLayer() = default;
    static ZavoLayer* newMeshLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_VECTOR; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    // Reads the block: the shared keywords and the "mesh" block. Any other
    // keyword fails the read with "Unknown keyword: K at line N".
    [[nodiscard]] bool Load(PF_IoStream* stream) override;

    M_Mesh fMesh;
    bool fUsedAsDistortionMesh = false;  // another layer takes this one as its distortion mesh
    bool fExcludeLinesFromMask = false;  // as a group's mask its lines stay out of the mask
    int f3DMode = 0;  // non-zero: the layer is drawn in 3D, through an offscreen

protected:
    MeshLayer(const MeshLayer& other);  // the layer's common part, then the mesh
};
