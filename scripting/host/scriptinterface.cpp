#include "scriptinterface.h"

#include "zavodoc.h"
#include "zavolayer.h"

ScriptInterface::ScriptInterface(ZavoDoc* doc, ZavoView* view)
    : fFrame(doc ? doc->CurrentFrame() : 0),
      fDrawingFrame(fFrame),
      fLayerFrame(0),
      fDrawingLayerFrame(0),
      fDoc(doc),
      fLayer(nullptr),
      fDrawingLayer(nullptr),
      fView(view),
      fGridOn(false),
      fGridSize(0)
{
}

void ScriptInterface::SetLayer(ZavoLayer* layer)
{
    fLayer = layer;
    fDrawingLayer = layer;
    fLayerFrame = layer ? layer->DocToLayerFrame(fFrame) : 0;
    fDrawingLayerFrame = fLayerFrame;
}

const char* ScriptInterface::LayerName() const
{
    return fLayer ? fLayer->Name() : "";
}
