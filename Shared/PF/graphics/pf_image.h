#pragma once
#include "pf_rgbcolor.h"

#include <cstdint>

// The plain image record every drawing and image routine takes: a pointer to
// pixels plus the numbers needed to address them. It owns nothing and is copied
// by value; it may describe a whole buffer or a rectangle cut out of one (a view,
// which keeps the row bytes of its parent).
//
// Pixel (x, y) starts at fPixels + y * fRowBytes + x * fBytesPerPixel; rows run
// top to bottom. Pixel layouts by depth:
//   32  bytes a, r, g, b: the little-endian word a + (r << 8) + (g << 16) + (b << 24),
//       colour stored straight (not multiplied by alpha)
//   24  bytes b, g, r, no alpha
//   16  little-endian word, 5-6-5
//   15  little-endian word, 5-5-5 with the top bit 0
//    8  index into the system palette
// A 32-bit record whose fRowBytes is 0 holds each pixel's four bytes in reverse
// order (b, g, r, a) in rows of exactly fWidth * 4 bytes.
struct PF_image {
    uint8_t* fPixels = nullptr;  // first byte of the top row; null means no image
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fDepth = 0;          // bits per pixel: 8, 15, 16, 24 or 32
    int32_t fBytesPerPixel = 0;  // 1, 2, 2, 3 or 4
    int32_t fRowBytes = 0;       // from one row start to the next
    PF_image* fHiRes = nullptr;  // the same picture at a higher resolution; not owned

    // 0 for a depth no image can have.
    static int BytesPerPixelForDepth(int depth);

    static uint32_t PixelValue32(rgb_color color);
    static uint16_t PixelValue16(rgb_color color);
    static uint16_t PixelValue15(rgb_color color);
    // inverseTable: 32768 palette indices, entry ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3).
    // Without a table every colour is index 0.
    static uint8_t PaletteIndex(rgb_color color, const uint8_t* inverseTable);
    // The colour a 16-bit or 15-bit pixel reads back as (opaque, low bits 0).
    static rgb_color ColorFromPixel16(uint16_t value);
    static rgb_color ColorFromPixel15(uint16_t value);

    bool HasPixels() const { return fPixels != nullptr; }
    bool IsByteReversed() const { return fDepth == 32 && fRowBytes == 0; }
    // Address of pixel (x, y); the caller keeps (x, y) inside the image.
    uint8_t* PixelAddress(int x, int y) const;

    // Decode or encode the pixel at (x, y) in this record's depth. Both return
    // false, touching nothing, for a point outside the image, a record with no
    // pixels or an unknown depth. palette: the 256 colours (32-bit layout) that
    // 8-bit pixels index; reading an 8-bit pixel without one fails.
    [[nodiscard]] bool ReadColor(int x, int y, rgb_color* color, const uint32_t* palette = nullptr) const;
    [[nodiscard]] bool WriteColor(int x, int y, rgb_color color, const uint8_t* inverseTable = nullptr);

private:
    bool IsAddressable(int x, int y) const;
    int64_t RowStride() const;
};
