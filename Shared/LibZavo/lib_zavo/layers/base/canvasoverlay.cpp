// The overlay pass's shared marks: which layers show them, and the origin marker.
#include "canvasoverlay.h"

#include "grouplayer.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

namespace CanvasOverlay {

namespace {

// The document's current layer as the canvas edits it.
ZavoLayer* EditedLayer(ZavoDoc& doc)
{
    // A frame-by-frame switch layer without an active child at the current frame stands for
    // itself.
    ZavoLayer* current = doc.SelLayer();
    if (current && current->LayerType() == LT_SWITCH) {
        auto* switcher = static_cast<SwitchLayer*>(current);
        if (switcher->IsFBFLayer())
            if (ZavoLayer* child = switcher->ActiveChild(doc.CurrentFrame()))
                return child;
    }
    return current;
}

}  // namespace

bool Shows(ZavoLayer& layer)
{
    const int quality = ZavoGlobals::DrawingQuality();
    if (!(quality & LDQ_WIREFRAME))
        return false;
    // The display quality has already been tested, so the layer's own flag cannot show paths while
    // they are off for the canvas.
    if (layer.fQualityFlags & LDQ_WIREFRAME)
        return true;
    ZavoDoc* doc = layer.Doc();
    if (!doc)
        return false;
    ZavoLayer* current = EditedLayer(*doc);
    if (current && current == &layer)
        return true;
    // With paths alone on, children of the edited layer show too; once fills or outlines are on,
    // they no longer do.
    return !(quality & (LDQ_FILLS | LDQ_OUTLINES)) && current && layer.Parent() == current;
}

void DrawOriginMarker(XGraphics* g, PF_Vector2 origin)
{
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(true);
    g->SetColor(ZavoGlobals::InacCol);
    const float x = origin.x, y = origin.y;
    // Each arrow runs 0.1 units either side of the origin, with its head 0.02 back and aside: for
    // origin (0, 0) the first ends at (0.1, 0), with strokes to (0.08, 0.02) and (0.08, -0.02).
    g->DrawLine(x - 0.1f, y, x + 0.1f, y);
    g->DrawLine(x + 0.1f, y, x + 0.08f, y + 0.02f);
    g->DrawLine(x + 0.1f, y, x + 0.08f, y - 0.02f);
    g->DrawLine(x, y - 0.1f, x, y + 0.1f);
    g->DrawLine(x, y + 0.1f, x + 0.02f, y + 0.08f);
    g->DrawLine(x, y + 0.1f, x - 0.02f, y + 0.08f);
    g->SetSmoothing(smoothing);
}

}  // namespace CanvasOverlay
