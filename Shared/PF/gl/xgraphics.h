#pragma once
#include "pf_graphics_opengl_fixed.h"
#include "pf_image.h"                  // the texture record is held by value
#include "pf_matrix.h"
#include "pf_point.h"
#include "pf_randomnumbergenerator.h"  // held by value

#include <cstdint>
#include <memory>
#include <vector>

class PF_CurvePath;
class PF_MipMap;
class PF_Raster3D;
class XGraphicsBands;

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
    // Draws in software as `whole` does, with its target, clip, colour, pen,
    // smoothing, draw mode, curve tolerance, noise, view and transform, but
    // paints only rows top..bottom; without masks, textures or the cell
    // rasteriser.
    void DrawAsBandOf(const XGraphics& whole, int top, int bottom);

    // Bands that drawings made only of fills and strokes may draw in at once;
    // set by the context's owner for its software passes (not owned).
    XGraphicsBands* fBands = nullptr;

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

    // --- Textured polygons, brush strokes and profile strokes ---
    // (xgraphics_filler.cpp, xgraphics_strokes.cpp and xgraphics_profile.cpp.)
public:
    // The textured polygon filler. `normalised` false: the vertices are world
    // points, mapped through the current transform first (false is returned
    // when one lies behind the viewer). In OpenGL mode triangles and quads go to
    // OpenGL with the caller's colour and bound texture. In software only types
    // 12 (texels drawn opaque from half alpha) and 14 (texels blended by their
    // alpha and the colour's alpha) paint, honouring the draw mode and masks.
    // The vertices are rewritten in place.
    bool DrawPoly(PF_poly* poly, bool normalised) override;
    // The same with a floating-point edge walk (always normalised vertices) and
    // the mip-map level that suits the polygon's size; masks are not used.
    void DrawPoly_f(PF_poly* poly, bool unused);
    // 16.16 edge record and per-row steps of x, shade, u, v, z from one vertex to another.
    static void PrepIncY(float* from, float* to, int* start, int* step, int row);
    void Scanline(int row, int* left, int* right, unsigned char type);  // draw modes and masks
    void _Scanline(int row, int* left, int* right, unsigned char type);
    void _Scanline_f(int row, float* left, float* right, unsigned char type);

    // Fills the shape after replaying the segments recorded since BeginShape,
    // chained end to start, profile stretches included.
    bool EndShape() override;

    // Dabs of the current texture (square frames stacked vertically make a
    // frame strip) along the world cubic points[0..3]: one per spacing x width
    // pixels, each 1.25 x width wide, width easing from startWidth to endWidth;
    // turned along the curve with `align`, by a random angle within jitter / 2,
    // or by jitter plus drift over the whole stroke (strokeStart and strokeEnd
    // are this piece's fractions of it). Only dabs whose curve parameter lies in
    // low..high are stamped.
    void BrushBezier(PF_Vector2* points, float startWidth, float endWidth, bool align, float jitter, float drift,
                     float spacing, bool randomOrder, float strokeStart, float strokeEnd, float low, float high);

    // Profile strokes: the profile curve laid `repeat` times along the stretch
    // start..end (fractions of the curve's length); its progress in x runs along
    // the curve, its height above its first point becomes an offset to the
    // left. A profile whose ends share their x gives the plain curve. The curves'
    // length caches are filled as they are read.
    // Adds the stretch to the current shape, or records it while segments are recorded.
    void AddBezierWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end);
    // The stretch's measure in target pixels, which sets subdivisions and dab steps.
    float ComputeProfileCurveLength(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end);
    void DrawBezierWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end);
    // A band along the stretch limited to low..high, its width easing from
    // startWidth to endWidth over that part.
    void DrawBezierThickWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end,
                                    float startWidth, float endWidth, float low, float high);
    void BrushBezierWithProfile(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end,
                                float startWidth, float endWidth, bool align, float jitter, float drift, float spacing,
                                bool randomOrder, float low, float high);

private:
    struct PolyExtent;   // pixel bounds and top vertex of a polygon being filled
    struct BrushDabs;    // texture columns and frames of one brush call
    struct BrushStroke;  // the caller's settings of one brush stroke
    std::vector<PF_bezierSegment> fReplayRecords;  // the records EndShape is replaying

    uint8_t* const* TextureRowTable() const { return fTextureRows.get(); }
    void ScaleTextureCoordinates(PF_poly* poly) const;
    bool SetUpPolyVertices(PF_poly* poly, PolyExtent* extent);
    bool SendPolyToOpenGL(const PF_poly* poly) const;
    const PF_image* MipLevelFor(const PolyExtent& extent) const;
    void MaskedTextureSpan(int row, const int* left, const int* right, unsigned char type);
    void UpdateMaskUnderTexture(int row, const int* left, const int* right);
    void BlendTexel(uint8_t* pixel, uint32_t texel, int alpha) const;

    BrushDabs BeginBrush(bool randomOrder);
    void EndBrush();
    float RandomDabAngle(float jitter);
    PF_Vector2 BrushNoise(PF_Vector2 at) const;
    void StampDab(PF_Vector2 pixel, float width, float angle, BrushDabs& dabs);
    bool BrushMissesClip(const PF_Vector2* screen, float startWidth, float endWidth) const;
    void BrushScreenCurve(const PF_Vector2* screen, const BrushStroke& stroke, float spacing, BrushDabs& dabs);
    void BrushNearPlane(const PF_Vector2* points, const BrushStroke& stroke, bool randomOrder);
    float BrushBoundsWidening(const BrushStroke& stroke) const;
    void GrowBrushBounds(PF_Vector2 p, float widen);
    void ReplaySegment(const PF_bezierSegment& record, bool chordsOnly);
    int ProfileSteps(PF_CurvePath* curve, PF_CurvePath* profile, int repeat, float start, float end);
};
