#pragma once

#include "m_mesh3d.h"
#include "mesh3doptions.h"
#include "zavolayer.h"

// A layer that shows a 3D mesh. So far what a vector layer's 3D conversion
// needs: the mesh, its shading options and the layer it belongs to; drawing the
// mesh comes with the 3D layer itself.
class Mesh3DLayer : public ZavoLayer {
public:
    Mesh3DLayer() = default;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_3D; }
    int CountRenderPasses() override { return 1; }

    M_Mesh3D* Mesh() { return &fMesh; }

    ZavoLayer* fOwner = nullptr;  // the vector layer whose shapes it shows; not owned
    Mesh3DOptions f3DOptions;

private:
    M_Mesh3D fMesh;
};
