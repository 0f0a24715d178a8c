#pragma once
#include <cstdint>

// Layer pixels (a, r, g, b bytes) as the toolkit's 0xAARRGGBB words in native
// byte order, made opaque: layers have no alpha. `count` pixels; `from` and
// `to` need no alignment and must not overlap.

// The fastest form for this processor.
void PFi_ToToolkitPixels(const uint8_t* from, uint32_t* to, int count);
// The form for any processor, four pixels at a time.
void PFi_ToToolkitPixelsPortable(const uint8_t* from, uint32_t* to, int count);
