#pragma once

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

protected:
    Mesh3DLayer(const Mesh3DLayer& other) = default;
};
