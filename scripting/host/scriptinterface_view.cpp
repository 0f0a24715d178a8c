// The script interface's calls on its canvas view: tracing the view image
// and keeping a copy of it.
#include "scriptinterface.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_point.h"
#include "xgraphics.h"
#include "zavolayer.h"
#include "zavodoc.h"
#include "zavoview.h"

namespace {

// The image the view's drawing context draws into, with every change drawn;
// null without pixels. The pass runs the tool's script, which may close the
// document window and the view with it: the interface then holds no view,
// and there is no image to read.
PF_image* ViewImage(const ScriptInterface& context)
{
    if (!context.fDoc || !context.fView)
        return nullptr;
    context.fView->DrawPendingPass();
    if (!context.fDoc || !context.fView)
        return nullptr;
    XGraphics* graphics = context.fView->Graphics();
    return graphics && graphics->fImage.fPixels ? &graphics->fImage : nullptr;
}

}  // namespace

int ScriptInterface::TraceWhitePixels(int frame, int radius)
{
    PF_image* image = ViewImage(*this);
    if (!fDoc || !fView)
        return -1;
    ZavoView* view = fView;
    return TraceImage(image, view->PixelScale(), frame, radius,
                      [view](PF_Point at, const PF_Matrix* m) { return view->Point2Vec(at, m); });
}

void ScriptInterface::SaveTracingImage()
{
    PF_image* image = ViewImage(*this);
    if (!image)
        return;
    PF_BaseImage& saved = fView->fSavedCanvas;
    if (saved.Initialize(image->fWidth, image->fHeight, 32) != PF_BaseImage::kOK)
        return;
    PF_ImageOps::Blit(image, &saved, 0, 0);
    ZavoLayer* layer = ResolvedCurrentLayer();
    fView->fSavedCanvasLayer = layer;
    fView->fSavedCanvasLayerKey = layer ? layer->UUID() : "";
}

bool ScriptInterface::RestoreTracingImage()
{
    PF_image* image = ViewImage(*this);
    if (!image)
        return false;
    const PF_BaseImage& saved = fView->fSavedCanvas;
    // The saved layer may have gone and another taken its address since.
    const ZavoLayer* layer = ResolvedCurrentLayer();
    if (!saved.fPixels || fView->fSavedCanvasLayer != layer ||
        (layer && fView->fSavedCanvasLayerKey != layer->UUID()) || image->fWidth != saved.fWidth ||
        image->fHeight != saved.fHeight)
        return false;
    PF_ImageOps::Blit(&saved, image, 0, 0);
    return true;
}

void ScriptInterface::PurgeTracingImage()
{
    if (fDoc && fView)
        fView->fSavedCanvas.Free();
}
