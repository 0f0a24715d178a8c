#pragma once
#include "pf_matrix.h"   // the mesh layer's transforms are held by value
#include "pf_raster.h"
#include "pf_rgbcolor.h"

#include <cstdint>
#include <memory>
#include <vector>

// The polygon rasteriser with an integer depth buffer, for the faces and edges
// of 3D meshes drawn in software. Vertices come in homogeneous clip space (x, y,
// z, w); faces are clipped against the depth planes z = +-w and the vertical
// planes y = +-w (never horizontally), divided by w, optionally culled by
// winding and filled through the base walker with depth-tested spans. Two-vertex
// records are drawn as depth-tested lines fLineWidth pixels wide.
//
// Depth is 16.16 fixed point of the range -32768..32768, larger is nearer; a
// pixel is painted only where the stored depth is strictly less than the span's.
//
// Fill types (32-bit targets; 16/15 and 8-bit targets in brackets):
//   0 flat colour; 1 colour darkened by shade [shading table];
//   2, 3 vertex colour, opaque; 4 toon: half, three quarters or all of the colour
//   by shade [shading table]; 7 texel darkened by shade [nothing]; 8 toon texel
//   [texel]; 9 texel; 15 bilinear texel where its alpha exceeds 128 [as 9];
//   16 perspective-correct nearest texel; 17 perspective-correct bilinear texel
//   [as 16]. Types 7, 8, 9 and 15 honour the opacity map on 32-bit targets
//   (drawn where the map's red byte is at least 128). Other types paint nothing.
//
// Owners clear the depth with ClearDepth at the start of each software frame.
// Threads: one raster per thread.
class PF_Raster3D : public PF_Raster {
public:
    static constexpr int32_t kFarthestDepth = static_cast<int32_t>(0x80080000u);  // -32760 in 16.16

    PF_Raster3D();
    ~PF_Raster3D() override;

    // Binds the target; depth rows are remade (farthest depth when
    // fSoftwareTarget is set) only when the target size changes.
    void SetDest(const PF_image* image, const PF_palette* palette) override;
    void SetColor(unsigned char r, unsigned char g, unsigned char b) override;
    // Clips, divides, culls and fills a face, or draws a two-vertex line. True
    // for a face filled, clipped away or a line; false for a culled face, a
    // record of more than PF_poly::kMaxVertices corners, or no depth rows. The
    // record is rewritten.
    bool DrawPoly(PF_poly* poly) override;
    void Scanline(int row, int* left, int* right, unsigned char type) override;

    void ClearDepth();

    bool fSoftwareTarget = true;
    int32_t fDepthWidth = 0;
    int32_t fDepthHeight = 0;
    std::vector<int32_t*> fDepthRows;  // fDepthHeight row starts into the depth store
    bool fCullBackFaces = false;       // cull clockwise faces (y up)
    bool fReverseWinding = false;      // ... counter-clockwise ones instead
    PF_Matrix fProjection;             // the mesh layer's 3D transform; not read here
    PF_Matrix fInverseProjection;
    rgb_color fColor{255, 255, 255, 255};
    int32_t fLineWidth = 1;            // target pixels
    float fDepthOffset = 0.0f;         // the mesh layer's; not read here
    // Every span through the general per-pixel painter, the reference that
    // tests hold the faster flat, shaded and toon spans to.
    bool fGeneralSpans = false;

private:
    std::unique_ptr<int32_t[]> fDepthStore;

    bool FillClipped(PF_poly* poly, const PF_vertex* vertices, int count);
    bool DrawLine(const PF_vertex& from, const PF_vertex& to);
    // Whole pixels, bounds included.
    struct Square {
        int left, top, right, bottom;
    };
    void PaintLinePixel(int x, int y, int64_t depth, Square* lastPainted, bool* painted);
    void FillLineRect(int left, int top, int right, int bottom);
    bool PassesOpacityMap(int64_t u, int64_t v) const;
    bool ReadTexel3D(int64_t u, int64_t v, uint32_t* texel) const;
    bool PaintPixel(uint8_t* pixel, unsigned char type, const int64_t* values, const float* perspective);
    void FillColourSpan(int32_t* depthRow, uint8_t* pixel, int x, int last, unsigned char type, int64_t z,
                        int64_t zStep, int64_t shade, int64_t shadeStep);
};
