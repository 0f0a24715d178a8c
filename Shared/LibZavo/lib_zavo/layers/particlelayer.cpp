/*
 * Saves a particle layer as its type name and then its children, and reads the children back on
 * loading.
 */
#include "particlelayer.h"

#include "zavodocwriter.h"

ParticleLayer::ParticleLayer() = default;

ZavoLayer* ParticleLayer::newParticleLayer()
{
    return new ParticleLayer();
}

ZavoLayer* ParticleLayer::Clone() const
{
    // The copy constructor is protected, so outside callers copy through this method.
    return new ParticleLayer(*this);
}

void ParticleLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "ParticleLayer");
    SaveChildren(writer);
}

bool ParticleLayer::LoadSelf(const ZavoDocReader& reader)
{
    LoadChildren(reader);
    return true;
}
