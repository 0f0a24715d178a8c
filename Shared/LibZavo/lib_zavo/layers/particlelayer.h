#pragma once

#include "grouplayer.h"

// A group whose children are emitted as particles. So far what the layer
// factory needs: the class, its children and its name in JSON objects.
class ParticleLayer : public GroupLayer {
public:
    ParticleLayer();
    static ZavoLayer* newParticleLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_PARTICLE; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    bool UsesBaseAsSource() const override { return fUseBaseAsSource; }

    bool fUseBaseAsSource = false;  // the first child's bone control passes through

protected:
    ParticleLayer(const ParticleLayer& other) = default;
};
