#pragma once

#include <cstddef>

class ZavoDoc;
class ZavoLayer;
class ZavoView;

// What a script call works on: the document, the canvas view (none for layer
// scripts), the layer and the frames, for the length of one call. Its maker
// keeps it on its own stack; scripts see it as an object of the type
// "ScriptInterface" that they do not own, released when the call returns.
class ScriptInterface {
public:
    ScriptInterface(ZavoDoc* doc, ZavoView* view);
    ScriptInterface(const ScriptInterface&) = delete;
    ScriptInterface& operator=(const ScriptInterface&) = delete;

    // Makes `layer` the layer the call works on and draws into, with its own
    // frame: the document frame plus the timing offsets of the layer and its
    // groups up to the first particle layer, 0 while it plays another action.
    void SetLayer(ZavoLayer* layer);
    // The layer's name; "" without a layer.
    const char* LayerName() const;
    // Notes that scripts reach the layers through this interface.
    void HandLayersToScripts();
    // Drops the layers that lie in [object, object + size), which is being
    // destroyed: the call goes on without them.
    void ForgetLayersIn(const void* object, std::size_t size);

    int fFrame;
    int fDrawingFrame;
    int fLayerFrame;
    int fDrawingLayerFrame;
    ZavoDoc* fDoc;
    ZavoLayer* fLayer;
    ZavoLayer* fDrawingLayer;
    ZavoView* fView;
    bool fGridOn;
    float fGridSize;
};
