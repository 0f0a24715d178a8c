#pragma once

#include "m_mesh.h"
#include "zavolayer.h"

// A vector layer: one mesh of points, curves, shapes and point groups.
class MeshLayer : public ZavoLayer {
public:
    MeshLayer() = default;

    int LayerType() const override { return 1; }
    // Reads the block: the shared keywords and the "mesh" block. Any other
    // keyword fails the read with "Unknown keyword: K at line N".
    [[nodiscard]] bool Load(PF_IoStream* stream) override;

    M_Mesh fMesh;
};
