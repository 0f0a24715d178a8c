// LayerDlog: the Image tab (source, movie options, sampling, warping and the
// toon effect with its live preview).
#include "layerdlog.h"

#include "imagelayer.h"
#include "zavodoc.h"

namespace {

ImageLayer* AsImage(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer) : nullptr;
}

}  // namespace

// The image layer gets the toon effect it had when the tab was filled, so
// that an undo snapshot or a cancel holds the layer as it was.
void LayerDlog::GiveBackToon()
{
    ImageLayer* image = AsImage(ReferenceLayer());
    if (!image || !fToonCaptured)
        return;
    image->EndToonPreview();
    const auto& t = fInitialToon;
    image->SetToonEffect(fInitialToonOn, t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
}

void LayerDlog::EndToonPreview()
{
    if (ImageLayer* image = AsImage(ReferenceLayer()))
        image->EndToonPreview();
}
