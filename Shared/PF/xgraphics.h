#pragma once
#include "pf_graphics_opengl_fixed.h"
#include "pf_image.h"                  // the texture record is held by value
#include "pf_matrix.h"
#include "pf_point.h"
#include "pf_randomnumbergenerator.h"  // held by value

#include <cstdint>
#include <memory>

class PF_MipMap;
class PF_Raster3D;

// The drawing context that layers, shape effects and the 3D layer draw into.
// Its owner decides per pass, through fUseOpenGL, whether it draws through
// OpenGL (the canvas on screen) or into its attached target image (renders,
// thumbnails, previews, offscreen effects). On top of its base it keeps a
// texture state for textured polygons and brushes, an owned depth-buffered 3D
// rasteriser bound to the target, the 3D face-pick fields and a random
// generator for brush jitter.
//
// Polygon vertices handed to the fillers are normalised: origin at the target
// centre, y up, half the target height = 1.
//
// The texture state persists between passes; layers set it before they draw
// textured polygons or brushes and set it back afterwards.
//
// Threads: one thread at a time; no lock.
class XGraphics : public PF_Graphics_OpenGL_Fixed {
public:
    XGraphics();
    ~XGraphics() override;

    // As PF_Graphics, and on success records half the target's size.
    int AttachToImage(const PF_image* image) override;
    // As the base; then rebinds the 3D rasteriser, if made, and for image
    // targets clears its depth.
    void BeginDraw() override;

    // Makes `texture` current (pixels not owned; null: no texture). Setting the
    // same pixels at the same size again keeps the row table; a texture no
    // taller than the last one reuses it.
    void SetTexture(const PF_image* texture);

    // The context's 3D rasteriser, made on first use and bound to the current
    // target. A new one has its depth cleared when drawing into the image.
    PF_Raster3D* Raster3D();
    // The current transform without the mapping to target pixels (and, with
    // withView, without the view zoom and pan): world to normalised coordinates.
    PF_Matrix Current3DTransform(bool withView) const;
    // True when the current transform mirrors the image on screen.
    bool DoesTransformHaveFlip() const;

    // --- Texture state ---
    bool fFloatBrushRaster = false;  // brush dabs through the floating-point walker
    bool fTextureOwnColor = false;   // texels as they are: no tint, no colour alpha
    int32_t fTextureWrap = 0;        // 0 clamp to the edge texels; 2 nothing outside
    PF_image fTexture;               // the current texture; pixels not owned
    std::unique_ptr<uint8_t*[]> fTextureRows;  // fTexture.fHeight row starts (or more, when reused)
    PF_MipMap* fTextureMipMap = nullptr;       // brush levels to sample; not owned; null: fTexture
    float fHalfWidth = 0.0f;   // target pixels
    float fHalfHeight = 0.0f;
    bool fTint = false;
    rgb_color fTintColor{255, 255, 255, 255};  // alpha: strength of the tint

    std::unique_ptr<PF_Raster3D> fDepthRaster;

    // --- 3D face pick, written by the canvas and read by the 3D layer ---
    PF_Point fPickPoint3D{0, 0};  // target pixel; negative x or y: no pick pending
    int32_t fPickRect3D[4] = {0, 0, 0, 0};  // left, right, top, bottom
    float fPickDepth3D = 0.0f;

    // Brush jitter and random frame order; seeded from the processor clock.
    // Callers re-seed it for the same jitter on every frame.
    PF_RandomNumberGenerator fRandom;

private:
    void BindDepthRaster();
};
