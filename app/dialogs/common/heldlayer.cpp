#include "heldlayer.h"

#include "opendocuments.h"
#include "zavodoc.h"
#include "zavolayer.h"

HeldLayer::HeldLayer(ZavoDoc* doc, const ZavoLayer* layer)
    : fDoc(layer ? doc : nullptr), fLayer(layer), fDocWasOpen(OpenDocuments::IsOpen(fDoc))
{
    if (layer)
        fUUID = layer->UUID();
}

ZavoLayer* HeldLayer::Get() const
{
    if (!fDoc || !Holds() || (fDocWasOpen && !OpenDocuments::IsOpen(fDoc)))
        return nullptr;
    // Layers of a damaged file may share a UUID: the one held comes first
    // while it is still in the document under that id.
    if (fDoc->IsLayerValid(fLayer) && fUUID == fLayer->UUID())
        return const_cast<ZavoLayer*>(fLayer);
    return fDoc->LayerByUUID(fUUID.Buffer());
}
