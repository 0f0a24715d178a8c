#pragma once

#include "pf_vector2.h"

class XGraphics;
class ZavoLayer;

// What every layer type draws the same way in the canvas's overlay pass.
namespace CanvasOverlay {

// Whether the layer's overlay shows: the "paths" display quality is on, and
// the layer asks for paths itself, is the document's current layer (a
// frame-by-frame switch layer stands for its active child), or, with neither
// fills nor strokes shown, is a child of the current layer.
bool Shows(ZavoLayer& layer);

// The two arrows of the layer origin at `origin` (layer units) in the
// inactive-element colour, smoothed; the context's smoothing is given back.
void DrawOriginMarker(XGraphics* g, PF_Vector2 origin);

}  // namespace CanvasOverlay
