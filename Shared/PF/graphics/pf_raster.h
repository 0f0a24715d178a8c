#pragma once
#include "pf_image.h"    // targets and textures
#include "pf_palette.h"  // the palette 8-bit targets index

#include <cstdint>

// One polygon corner: eleven floats in this order. On input x and y are in
// normalised coordinates (target centre 0, half the target height 1, y up),
// shade, colour and alpha 0..1, u and v fractions of the texture size, z -1..1.
// The rasteriser rewrites them in place to pixels and 0..255 values.
struct PF_vertex {
    float x, shade, u, v, z, y, w, r, g, b, a;
};

// A convex polygon of at most kMaxVertices corners in order around it (either
// winding) and how to fill it (see PF_Raster). Callers build a fresh record for
// every fill, since the fill rewrites it.
struct PF_poly {
    static constexpr int kMaxVertices = 8;
    uint8_t type = 0;
    int32_t count = 0;
    PF_vertex pts[kMaxVertices] = {};
};

// Fills convex polygons into an 8, 15/16 or 32-bit image one horizontal span at a
// time, with flat, lit, per-vertex and textured colour. DrawPoly walks the edges
// in 16.16 fixed point and paints through Scanline; DrawPoly_f walks them in
// floating point, paints through Scanline_f (32-bit targets only) and honours all
// three texture wrap modes. Derived rasterisers change the span operations.
//
// Fill types: 0 flat colour; 1 flat colour lit by shade; 2 vertex colours,
// opaque; 3 vertex colours with alpha; 5 and 6 callback colour written or
// blended (float walker); 7 8-bit texture lit by shade; 9 texel copied; 10 texel
// averaged with the pixel; 11 difference of texel and pixel; 12 texel where not
// transparent; 13 texel blended by its alpha; 14 bilinear texel blended by its
// alpha. Other types paint nothing.
//
// Threads: one rasteriser per thread. The shading tables are shared and built
// once by the first SetDest of the process.
class PF_Raster {
public:
    using TextureCallback = rgb_color (*)(float u, float v, void* data);

    PF_Raster();
    PF_Raster(const PF_Raster&) = delete;
    PF_Raster& operator=(const PF_Raster&) = delete;
    virtual ~PF_Raster();

    // Binds the target. A null palette means the system palette.
    virtual void SetDest(const PF_image* image, const PF_palette* palette);
    virtual void SetColor(unsigned char r, unsigned char g, unsigned char b);
    // False (nothing painted) for a polygon without corners, with more than
    // kMaxVertices, with a non-finite position or wholly outside the target;
    // type 2 returns true even then.
    virtual bool DrawPoly(PF_poly* poly);
    virtual bool DrawPoly_f(PF_poly* poly);
    // left and right are edge records: eleven values indexed like PF_vertex fields.
    virtual void Scanline(int row, int* left, int* right, unsigned char type);
    virtual void Scanline_f(int row, float* left, float* right, unsigned char type);

    // Null clears. The pixels stay the caller's.
    void SetTexture(const PF_image* image);
    void SetOpacityMap(const PF_image* image);
    // Bilinear sample of the 32-bit texture at a 16.16 texel position; a
    // transparent texel borrows its neighbour's colour instead of darkening it.
    void SampleTexture(int u, int v, rgb_color* out) const;

    // Edge record and per-row steps (16.16) of the edge from -> to at `row`.
    static void PrepIncY(const float* from, const float* to, int* start, int* step, int row);
    // The same for x, z, r, g and b only.
    static void PrepIncYGouraud(const float* from, const float* to, int* start, int* step, int row);

    // Entry [i][j]: palette colour i at light level j (128 = the colour itself).
    static uint32_t gShadingTable32[256][256];
    static uint16_t gShadingTable15[256][256];
    static uint8_t gShadingTable8[256][256];
    static bool gTablesInit;

    PF_image fDest;
    PF_image fTexture;
    PF_image fOpacityMap;
    uint8_t** fTextureRows = nullptr;  // owned: fTexture.fHeight row starts
    uint8_t** fOpacityRows = nullptr;  // owned: fOpacityMap.fHeight row starts
    int32_t fTextureWrap = 0;          // 0 clamp, 1 tile, 2 transparent outside
    PF_palette fPalette;               // copy of the record; its tables are not owned
    uint32_t fColor32 = 0xFFFFFFFF;
    uint16_t fColor16 = 0xFFFF;
    uint16_t fColor15 = 0xFFFF;
    uint8_t fColor8 = 0;
    float fHalfWidth = 0.0f;
    float fHalfHeight = 0.0f;
    TextureCallback fTextureCallback = nullptr;
    void* fCallbackData = nullptr;

private:
    struct Bounds;
    bool SetUpVertices(PF_poly* poly, bool fixedWalker, Bounds* bounds);
    bool ReadTexel(int64_t u, int64_t v, int bytesPerPixel, uint32_t* texel) const;
    void PaintFixedPixel(uint8_t* pixel, unsigned char type, const int64_t* values);
};
