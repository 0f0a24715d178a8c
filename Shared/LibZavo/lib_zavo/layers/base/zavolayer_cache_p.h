#pragma once
// What layers share of the cached picture's drawing (zavolayer_cache.cpp).
class XGraphics;

namespace zavolayer_cache {
// The drawing-context mode for a layer's masking mode (MM_*); the modes that
// start a new mask clear it first.
unsigned int DrawModeForMasking(int masking, XGraphics* g);
}  // namespace zavolayer_cache
