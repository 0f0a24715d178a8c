/*
 * Creates and copies patch layers and writes only their type tag; loading reads nothing from the
 * reader and reports success.
 */
#include "patchlayer.h"

#include "zavodocwriter.h"

PatchLayer::PatchLayer() = default;

ZavoLayer* PatchLayer::newPatchLayer()
{
    return new PatchLayer();
}

ZavoLayer* PatchLayer::Clone() const
{
    return new PatchLayer(*this);
}

void PatchLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "PatchLayer");
}

bool PatchLayer::LoadSelf(const ZavoDocReader&)
{
    return true;
}
