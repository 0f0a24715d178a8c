/*
 * Creates and clones image layers; saving writes just the type tag, while loading reads nothing
 * and reports success.
 */
#include "imagelayer.h"

#include "zavodocwriter.h"

ImageLayer::ImageLayer()
{
    fParentBone = -3;
}

ZavoLayer* ImageLayer::newImageLayer()
{
    return new ImageLayer();
}

ZavoLayer* ImageLayer::Clone() const
{
    return new ImageLayer(*this);
}

void ImageLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "ImageLayer");
}

bool ImageLayer::LoadSelf(const ZavoDocReader&)
{
    return true;
}
