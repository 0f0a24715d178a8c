/*
 * Builds and clones the 3D model layer, whose own JSON hooks write a type name and read nothing
 * back.
 */
#include "mesh3dlayer.h"

#include "zavodocwriter.h"

Mesh3DLayer::Mesh3DLayer()
{
    fParentBone = -3;
    fScaleCompensation = false;
}

// fOwner is not copied, so it starts null in a clone.
Mesh3DLayer::Mesh3DLayer(const Mesh3DLayer& other) : ZavoLayer(other), f3DOptions(other.f3DOptions) {}

ZavoLayer* Mesh3DLayer::newMesh3DLayer()
{
    return new Mesh3DLayer();
}

ZavoLayer* Mesh3DLayer::Clone() const
{
    return new Mesh3DLayer(*this);
}

void Mesh3DLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "Mesh3DLayer");
}

bool Mesh3DLayer::LoadSelf(const ZavoDocReader&)
{
    return true;
}
