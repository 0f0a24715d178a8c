#include "scriptinterface.h"

#include "zavodoc.h"
#include "zavolayer.h"

#include <functional>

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

void ScriptInterface::HandLayersToScripts()
{
    for (ZavoLayer* layer : {fLayer, fDrawingLayer})
        if (layer)
            layer->MarkHandedToScripts();
}

void ScriptInterface::ForgetLayersIn(const void* object, std::size_t size)
{
    const auto* begin = static_cast<const char*>(object);
    const auto inside = [&](const ZavoLayer* layer) {
        const auto* at = reinterpret_cast<const char*>(layer);
        return std::greater_equal<const char*>()(at, begin) && std::less<const char*>()(at, begin + size);
    };
    if (inside(fLayer))
        fLayer = nullptr;
    if (inside(fDrawingLayer))
        fDrawingLayer = nullptr;
}
