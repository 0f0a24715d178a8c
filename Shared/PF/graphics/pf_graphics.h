#pragma once
#include "pf_baseimage.h"  // the flood clear's scratch image is held by value
#include "pf_image.h"      // the target record is held by value
#include "pf_matrix.h"     // the transform stack is held by value
#include "pf_point.h"
#include "pf_rect.h"
#include "pf_textalignment.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class PF_Font;
class PF_Raster;
struct PF_poly;

// Crossings of the current shape's outline with one target row, sorted by x
// once the outline is complete.
struct PF_edgeRow {
    std::vector<int32_t> x;      // first pixel column right of the edge
    std::vector<int32_t> left;   // left end of the edge's extent across the row
    std::vector<int32_t> right;  // right end of that extent
    std::vector<int8_t> winding; // +1 for an edge running down, -1 for one running up
    int32_t Count() const { return static_cast<int32_t>(x.size()); }
};

class PF_CurvePath;

// A piece of an outline recorded by AddBezier or AddLine while the
// anti-aliasing rasteriser is on (or the OpenGL backend records); the outline is
// rasterised at EndShape once its pieces are chained, so straight edges and
// curves reach the rasteriser in outline order. The layer drawing context also
// records profile stretches of curve paths.
struct PF_bezierSegment {
    static constexpr uint8_t kCubic = 0;
    static constexpr uint8_t kProfileStretch = 1;
    static constexpr uint8_t kStraight = 2;
    uint8_t kind = kCubic;
    // Control points, world coordinates; a stretch's and a straight edge's ends twice each.
    PF_Vector2 pts[4];
    PF_Vector2 noisePts[4]; // the noise curve in force when recorded
    // Profile stretches only: the curve and its profile (neither owned), the
    // profile's repeat count and the stretch's fractions of the curve.
    PF_CurvePath* curve = nullptr;
    PF_CurvePath* profile = nullptr;
    int32_t repeat = 0;
    // A stretch's fractions of the curve; a straight edge's noise parameters t0 and t1.
    float start = 0.0f;
    float end = 0.0f;
};

// Set to 1 by the hatch draw mode when it meets an outline that is not closed;
// the shape editors clear it, draw the shape in hatch mode and test it.
extern uint8_t gBadSelectedShape;

// The drawing interface and its software backend: draws into a PF_image held as
// its target. World coordinates pass through the current matrix of a 32-deep
// transform stack to target pixels (x right, y down). Filled shapes honour the
// draw mode and the mask levels; lines, spans and clears write the target
// directly. Nothing is ever written outside the target or read outside an image.
//
// Draw modes (bits): 1 paint, 2 hatch (4 x 4 checkerboard of the flat colour),
// 4 paint only inside every pushed mask level, 8 add the shape to the top mask
// level, 16 remove it from the top level.
//
// Threads: one context per thread. The anti-aliasing tables are shared and built
// once by the first constructor of the process.
class PF_Graphics {
public:
    static constexpr int kMatrixDepth = 32;  // levels made at once; deeper ones as pushed
    static constexpr int kMostMatrixDepth = 1 << 16;  // a script pushing for ever stops here
    static constexpr int kMaxMaskLevels = 8;
    static constexpr int kMaxViewCrossings = 32;
    static constexpr int kErrNoImage = -3;

    PF_Graphics();
    explicit PF_Graphics(const PF_image* image);
    PF_Graphics(const PF_Graphics&) = delete;
    PF_Graphics& operator=(const PF_Graphics&) = delete;
    virtual ~PF_Graphics();

    // --- Target and state ---
    // 0, or kErrNoImage for a missing image, one without pixels, one whose rows
    // cannot be addressed or whose buffer exceeds 2^31 - 1 bytes (then nothing
    // is drawn).
    virtual int AttachToImage(const PF_image* image);
    virtual void SetColor(const rgb_color& color);
    virtual void SetColor(int r, int g, int b, int a);  // each taken modulo 256
    virtual void SetPenWidth(int width);                // target pixels
    virtual void SetSmoothing(bool on);
    virtual void SetDrawMode(unsigned int mode);
    virtual void BeginDraw();
    virtual void EndDraw();
    // Black, pen 1, no smoothing, paint mode, whole-target clip, default curve
    // and noise settings; transform, masks and pick state are kept.
    void ResetState();

    // --- Masks: one byte per target pixel, one bit per level ---
    virtual void PushMask(bool fill);
    virtual void PopMask();
    virtual void ClearMask();

    // Fills the whole target, whatever the clip, mask and draw mode.
    virtual void Clear(const rgb_color& color);
    virtual void Clear(int r, int g, int b, int a);

    // --- Filled shapes ---
    virtual void BeginShape();
    // Paints the outline added since BeginShape by the even-odd rule (or the
    // non-zero rule, see SetExternalRasterNonZero). True when it was closed (or
    // partly behind the view plane).
    virtual bool EndShape();
    void AddLine(PF_Vector2* p, float t0, float t1);  // world edge p[0] -> p[1]
    void AddBezier(PF_Vector2* p);                    // world cubic p[0..3]
    // A recorded cubic or straight edge added again, with the noise curve it
    // was recorded under.
    void AddRecorded(const PF_bezierSegment& segment);
    virtual void _AddLine(PF_Vector2* p, float t0, float t1);  // target pixels
    virtual void _AddBezier(PF_Vector2* p);                    // target pixels
    // Anti-aliased shapes through the cell rasteriser (32-bit targets only).
    // Call again after attaching another target.
    void EnableExternalRaster(bool on);
    // Shapes fill by the non-zero rule (bands that overlap themselves) instead
    // of even-odd, until set back; both rasterisers follow it.
    void SetExternalRasterNonZero(bool nonZero);
    void FillRect(PF_Rect r);  // world rectangle, right and bottom inclusive
    // A rasteriser polygon in the current colour; `normalised` says the vertices
    // are already in the rasteriser's coordinates rather than world ones.
    virtual bool DrawPoly(PF_poly* poly, bool normalised);

    // --- Lines ---
    void DrawLine(float x1, float y1, float x2, float y2);  // world
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void _DrawLine(float x1, float y1, float x2, float y2);  // target pixels
    virtual void _LineTo(int x, int y);
    virtual void _DrawAALine(float x1, float y1, float x2, float y2);
    virtual void _HLine(int x1, int x2, int y);
    virtual void _VLine(int y1, int y2, int x);
    void _DrawAAThickLine(float x1, float y1, float x2, float y2);
    void _SelectionHLine(int x1, int x2, int y);
    void _SelectionVLine(int y1, int y2, int x);
    virtual void SelectionRect(PF_Rect rect, bool fill);  // view points
    virtual void DarkenRect(PF_Rect rect);                // target pixels

    // --- Bezier curves (points p0, handle, handle, p3) ---
    void DrawBezier(PF_Vector2* p);           // world
    virtual void _DrawBezier(PF_Vector2* p);  // target pixels
    // A stroke whose width runs smoothly from startWidth to endWidth (target
    // pixels), showing the part of the curve between the curve parameters
    // rangeStart and rangeEnd (-1 and 2 show all). fThickJoinFlags shape its ends.
    // The band and its end discs are one shape filled by the non-zero rule, so
    // every pixel is painted once, at the colour's opacity, also where the
    // curve crosses itself.
    virtual void DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart, float rangeEnd);
    virtual void _DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart, float rangeEnd);
    virtual void DrawEndCap(PF_Vector2 point, float diameter);  // a filled disc, world centre
    // A disc at parameter t of the world curve p[0..3]; `unused` is not read.
    virtual void DrawEndCap(PF_Vector2* p, float t, float diameter, float unused);
    // Straight thick strokes drawn as thick curves.
    void DrawFatLine(float width, float x1, float y1, float x2, float y2);
    void DrawFatLine2(float startWidth, float endWidth, float x1, float y1, float x2, float y2);

    // --- Markers and filled primitives ---
    virtual void DrawMarker(float x, float y);           // square frame around a world point
    virtual void DrawMarker(float x, float y, float z);
    virtual void DrawFatMarker(float x, float y, float size);  // solid 2n x 2n block, n = size rounded
    virtual void DrawFatMarker(float x, float y, float z, float half);
    void FillFatMarker(float x, float y, float half);
    void DrawDiamondMarker(float x, float y, float z, float half);
    void FrameOval(PF_Rect r);  // world rectangle
    void FillOval(PF_Rect r);
    void FrameCircle(PF_Vector2 centre, float radius);  // world
    void FillCircle(PF_Vector2 centre, float radius);
    void FrameCirclePixelRadius(PF_Vector2 centre, int radius);  // world centre, radius in view points
    void FrameRoundedRect(PF_Rect r, int radius);
    void FillRoundedRect(PF_Rect r, int radius);
    // Fills the (rounded) rectangle and shades it from `from` to `to` across its
    // rows (vertical) or columns; 32-bit targets only get the shading.
    void RoundedGradientFill(PF_Rect r, int radius, bool vertical, rgb_color from, rgb_color to);

    // --- Blits (into the clip rectangle) and flood fills ---
    virtual void Blit(const PF_image* image, float x, float y);  // world position
    virtual void StretchBlit(const PF_image* image, float x, float y, float w, float h, bool smooth);
    virtual void BlitAlpha(const PF_image* image, float x, float y, bool updateAlpha);
    virtual void StretchBlitAlpha(const PF_image* image, float x, float y, float w, float h, bool smooth,
                                  bool updateAlpha);
    void BlitAlphaMod(const PF_image* image, float x, float y, int offset, bool unused = false);
    // Paints the connected run-region of pixels equal to `target` around the seed
    // (target pixels) with the current colour. True when the region touches
    // neither the first nor the last column. Filling with the colour already
    // there changes nothing.
    bool FloodFillScanline(int x, int y, rgb_color target);
    // Makes the connected region of colours within `tolerance` of the seed's
    // transparent (or opaque again with restore); view points, 32-bit targets.
    // Clearing goes on from the region's near-matching border pixels with half
    // the tolerance. Returns the number of pixels whose alpha it set; its work
    // follows that number, not the target's size.
    int64_t FloodClearAlpha(int x, int y, int tolerance, bool restore);
    // Adds the pixels it sets to `painted` when given.
    bool FloodClearAlphaScanline(int x, int y, int tolerance, rgb_color reference, bool restore,
                                 int64_t* painted = nullptr);

    // --- Transforms ---
    void ResetTransformMatrix();
    void Push();
    void Pop();
    PF_Matrix CurrentTransform() const { return fMatrices[fMatrixIndex]; }
    void Translate(float x, float y);
    void Scale(float x, float y);
    void Rotate(float radians);
    void ApplyMatrix(const PF_Matrix& m);
    // The current transform becomes the target's own pixels, whatever it was:
    // also one that maps everything to a point and so has no inverse.
    void UseTargetPixels();
    bool WorldToScreen(const PF_Vector2& p, PF_Point& out) const;
    bool WorldToScreen(const PF_Vector2& p, PF_Vector2& out) const;
    void ScreenToWorld(const PF_Point& p, PF_Vector2& out) const;
    void ScreenToWorld(const PF_Point& p, PF_Vector3& out) const;
    float CurrentScale(bool divideByZoom, PF_Vector2 at) const;

    void SetViewMode(int mode) { fViewMode = mode; }
    int ViewMode() const { return fViewMode; }
    void SetViewOffset(float x, float y) { fViewOffset = PF_Vector2(x, y); }
    PF_Vector2 ViewOffset() const { return fViewOffset; }
    void SetViewZoom(float zoom) { fViewZoom = zoom; }
    float ViewZoom() const { return fViewZoom; }
    void SetViewPixelScaling(int scaling) { fViewPixelScaling = fTargetPixelScaling = scaling; }
    int ViewPixelScaling() const { return fViewPixelScaling; }
    void SetViewRotation(float radians) { fViewRotation = radians; }
    float ViewRotation() const { return fViewRotation; }
    void SetBezierTolerance(float pixels) { fBezierTolerance = pixels; }
    int Width() const { return fImage.fWidth; }
    int Height() const { return fImage.fHeight; }

    // --- Clipping, pixels, picking ---
    void SetClipRect(PF_Rect r);  // world coordinates
    // The target rows from the highest to the lowest of the world points;
    // false for none or for a point behind the view.
    bool RowsOf(const PF_Vector2* points, int count, float* top, float* bottom) const;
    // True when outlines between target rows top and bottom, and pixels up to
    // `reach` beyond them, paint nothing in this context's band.
    bool BeyondBand(float top, float bottom, float reach) const;
    // The pixel as an rgb_color word r + (g << 8) + (b << 16) + (a << 24); outside
    // the target pixel (0, 0) is read.
    uint32_t PixelColor(int x, int y, bool targetPixels) const;
    void FillImageWithPixelScaling(PF_image* out, PF_Rect r) const;  // r in view points
    void BeginPicking(PF_Point p, int radius);  // p, radius in view points
    // True when the drawing since BeginPicking changed the pick square; the
    // square is restored for the next candidate.
    bool Pick();

    // --- State (fields named as the drawing code refers to them) ---
    PF_image fImage;
    PF_image fClipImage;
    rgb_color fColor{0, 0, 0, 255};
    uint8_t fColor8 = 0;
    uint16_t fColor15 = 0;
    uint16_t fColor16 = 0;
    uint32_t fColor32 = 0;
    int32_t fPenWidth = 1;
    PF_Rect fClipRect{0, 0, -1, -1};
    // The rows this context paints, within the clip: one band of the target
    // when several contexts share the drawing (see DrawAsBandOf), which they
    // clip, flatten and walk as one context would. All rows otherwise.
    int32_t fBandTop = 0;
    int32_t fBandBottom = INT32_MAX;
    bool fSmoothing = false;
    uint32_t fDrawMode = 1;
    float fBezierTolerance = 5.0f;
    int32_t fMaxBezierSegments = 128;
    bool fNoisy = false;
    float fNoiseAmp = 8.0f;
    float fNoiseScale = 32.0f;
    int32_t fNoiseSeed = 0;
    bool fNoiseOnCurve = false;
    PF_Vector2 fNoiseCurve[4];
    bool fAxisAligned = true;
    int32_t fViewMode = 1;
    PF_Vector2 fViewOffset;
    float fViewZoom = 1.0f;
    int32_t fViewPixelScaling = 1;
    int32_t fTargetPixelScaling = 1;
    float fViewRotation = 0.0f;
    int32_t fMatrixIndex = 0;
    std::vector<PF_Matrix> fMatrices = std::vector<PF_Matrix>(kMatrixDepth);
    PF_Point fPickPoint{-1, -1};
    int32_t fPickRect[4] = {0, 0, 0, 0};  // left, right, top, bottom
    uint8_t fPickValue8 = 0;
    uint16_t fPickValue16 = 0;
    uint32_t fPickValue32 = 0;
    // Set by the caller just before a thick curve and cleared after it: start
    // direction from the derivative, end direction from the derivative, disc at
    // the start, disc at the end.
    uint8_t fThickJoinFlags[4] = {0, 0, 0, 0};
    bool fTrackBounds = false;
    float fBounds[4] = {0, 0, 0, 0};  // left, top, right, bottom; target pixels
    int32_t fPixelPen[2] = {0, 0};
    PF_Vector2 fPenPos;
    int32_t fShapeTop = 0;
    int32_t fShapeBottom = -1;
    // Rows of fRows that hold crossings since the last BeginShape, which
    // clears only those.
    int32_t fRowsUsedTop = 0;
    int32_t fRowsUsedBottom = -1;
    std::vector<PF_edgeRow> fRows;
    bool fBehindView = false;
    int32_t fViewCrossingCount = 0;
    PF_Vector2 fViewCrossings[kMaxViewCrossings];
    std::unique_ptr<uint8_t[]> fMask;  // width x height bytes once a level is pushed
    int32_t fMaskDepth = 0;
    uint8_t fMaskBit = 0;
    uint8_t fMaskClearBits = 0xFF;
    uint8_t fMaskAllBits = 0;
    bool fExternalRaster = false;
    bool fNonZeroFill = false;  // see SetExternalRasterNonZero
    std::unique_ptr<PF_Raster> fRaster;
    PF_Vector2 fCenter;
    bool fRecordSegments = false;
    // Read by the OpenGL backend only: shapes record their curves while this is
    // set; thick strokes clear it so that their outlines are never recorded.
    bool fSegmentsAllowed = true;
    std::vector<PF_bezierSegment> fSegments;
    PF_Vector2 fAggLastPoint;
    PF_BaseImage fFloodImage;  // 8-bit scratch of the flood clear: 255 marks a border pixel to go on from
    std::vector<std::pair<int, int>> fFloodMarks;  // (row, column) of every mark in fFloodImage
    bool PrepareFloodMarks();
    bool fFloodActive = false;

    // --- Text (pf_graphics_text.cpp) ---
    // Draws text in fColor with fFont (nothing without a font) anchored at the
    // world point fPenPos: h places it left of (TEXT_LEFT), right of or centred
    // on the point; v puts the baseline on it, hangs the text below it
    // (TEXT_BOTTOM) or centres it (TEXT_CENTER). Text lands in the clip view.
    virtual void DrawString(const char* text, PF_textAlignment h, PF_textAlignment v);
    // Text in the world rectangle r (right and bottom inclusive): aligned to its
    // edges or centre, or word-wrapped from its top-left corner with TEXT_WRAP.
    // Moves fPenPos (below the last line when wrapped).
    virtual void DrawString(const char* text, const PF_Rect& r, PF_textAlignment h, PF_textAlignment v);
    // The same over a soft shadow: the glyphs' silhouette blurred by `blur`
    // pixels at `opacity` 0..255, centred under them. The point form always
    // starts the text at the point; its last argument is not read.
    void DrawStringWithDropShadow(int blur, int opacity, const char* text, PF_textAlignment v,
                                  PF_textAlignment unused);
    void DrawStringWithDropShadow(int blur, int opacity, const char* text, const PF_Rect& r, PF_textAlignment h,
                                  PF_textAlignment v);

    PF_Font* fFont = nullptr;   // not owned
    PF_BaseImage fShadowImage;  // 32-bit scratch of the shadow forms; only grows

    // The anti-aliased thin line's tables, built by the first constructor.
    static int slope_corr_table[32];
    static int filter_table[64];
    static bool gAATablesReady;

protected:
    // Shared with the OpenGL backend, which maps and flattens as this one does.
    struct Projected {
        float x, y, z, w;
    };
    Projected Project(float x, float y) const;  // homogeneous target coordinates
    void GrowBounds(const PF_Vector2& p, float halfWidth);
    int FlattenCount(const PF_Vector2* p) const;  // chords of a target-pixel cubic

private:
    struct Agg;  // the cell rasteriser and its scanline, present while fExternalRaster is on
    struct AggDeleter {
        void operator()(Agg* agg) const;
    };
    std::unique_ptr<Agg, AggDeleter> fAgg;

    PF_Vector2 Displaced(PF_Vector2 p, float t) const;
    void AddCrossings(PF_Vector2 a, PF_Vector2 b);
    void SortCrossings();
    void AggAddLine(PF_Vector2 a, PF_Vector2 b);
    void ChainSegments();
    bool CloseAndTest();
    void PaintByDrawMode();
    void _EndShape();
    void RenderAgg();
    void PaintRows(bool maskedOnly);
    void HatchRows();
    void UpdateMaskRows();
    void BlendPixel(int x, int y, int alpha);
    void StorePixel(int x, int y);
    uint32_t ColorPixelValue() const;
    void PlotAA(int x, int y, int a);
    void FillDisc(PF_Vector2 centre, float radius);
    void AddDisc(PF_Vector2 centre, float radius, bool clockwise);
    void DrawNearPlaneCurve(const Projected* q);
    void DrawNearPlaneStrip(const Projected* q, float startWidth, float endWidth);
    bool MapToPixel(float x, float y, float z, float* px, float* py) const;
    void FillLoop(const PF_Vector2* corners, int count);
    void CircleArcs(PF_Vector2 c, float r, PF_Vector2 (*arcs)[4]) const;
    PF_Point MapCorner(float x, float y) const;
    void ThickOutline(int x, int y, int w, int half);
    bool LimitRowsToClip();
};
