#pragma once

#include "m_mesh3d.h"
#include "mesh3doptions.h"
#include "zavolayer.h"

// A layer that shows a 3D model. So far what the layer factory needs: the class
// with its defaults and its name in JSON objects.
class Mesh3DLayer : public ZavoLayer {
public:
    Mesh3DLayer();
    static ZavoLayer* newMesh3DLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_3D; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    int CountRenderPasses() override { return 1; }

    // The mesh, and what a vector layer's 3D conversion sets: the vector layer
    // it shows (not owned; null for a layer of its own) and its shading options.
    M_Mesh3D* Mesh() { return &fMesh; }
    ZavoLayer* fOwner = nullptr;
    Mesh3DOptions f3DOptions;

protected:
    Mesh3DLayer(const Mesh3DLayer& other);  // the layer and its options; the mesh starts empty

private:
    M_Mesh3D fMesh;
};
