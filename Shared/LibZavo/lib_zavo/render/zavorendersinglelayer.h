#pragma once

#include "pf_bbox.h"

class PF_BaseImage;
class ZavoLayer;

// The area, in the layer's own units, that RenderSingleLayerToImage frames for
// a layer of these bounds: room for a label above, then grown by a quarter
// about the centre.
PF_BBox SingleLayerFramingBox(const PF_BBox& bounds);

// The longest side, in pixels, of the picture RenderSingleLayerToImage makes.
constexpr double kSingleLayerMaxSide = 16384.0;

// Renders one layer alone, framed on its own bounds, into `image` (owned by
// the caller, made anew at a size of `size` pixels on its longer side, both
// sides at least `minSize` while the longer one stays within
// kSingleLayerMaxSide). Works on a duplicate of the layer in a document
// of its own, so the caller's layer and document stay as they were. The
// sixth, eighth and ninth arguments have no effect. 0, or the error of
// making the image.
int RenderSingleLayerToImage(ZavoLayer* layer, int frame, PF_BaseImage* image, int size, bool keepBackground, bool,
                             float minSize, bool, float);
