#pragma once

#include "zavolayer.h"

// A layer that patches the joint between two vector layers. So far what the
// layer factory needs: the class with its defaults and its name in JSON objects.
class PatchLayer : public ZavoLayer {
public:
    PatchLayer();
    static ZavoLayer* newPatchLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_PATCH; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;

protected:
    PatchLayer(const PatchLayer& other) = default;
};
