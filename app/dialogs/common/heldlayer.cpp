#include "heldlayer.h"

#include "zavodoc.h"
#include "zavolayer.h"

HeldLayer::HeldLayer(ZavoDoc* doc, const ZavoLayer* layer) : fDoc(layer ? doc : nullptr)
{
    if (layer)
        fUUID = layer->UUID();
}

ZavoLayer* HeldLayer::Get() const
{
    return fDoc && Holds() ? fDoc->LayerByUUID(fUUID.Buffer()) : nullptr;
}
