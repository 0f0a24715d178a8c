#include "heldlayer.h"

#include "opendocuments.h"
#include "zavodoc.h"
#include "zavolayer.h"

HeldLayer::HeldLayer(ZavoDoc* doc, const ZavoLayer* layer)
    : fDoc(layer ? doc : nullptr), fDocWasOpen(OpenDocuments::IsOpen(fDoc))
{
    if (layer)
        fUUID = layer->UUID();
}

ZavoLayer* HeldLayer::Get() const
{
    if (!fDoc || !Holds() || (fDocWasOpen && !OpenDocuments::IsOpen(fDoc)))
        return nullptr;
    return fDoc->LayerByUUID(fUUID.Buffer());
}
