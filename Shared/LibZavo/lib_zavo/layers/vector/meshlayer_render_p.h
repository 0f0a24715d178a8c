#pragma once
// The working values of one pass of a vector layer's final render, shared by
// the render's source files (meshlayer_render.cpp, meshlayer_strokes.cpp,
// meshlayer_renderstyle.cpp).
#include "meshlayer.h"

#include "m_shapestyle.h"
#include "pf_bbox.h"
#include "pf_rgbcolor.h"

#include <cstdint>
#include <memory>
#include <vector>

class M_Brush;
class PF_CurvePath;
class PF_MipMap;
class XGraphics;
struct ZavoRenderOptions;

namespace meshlayer_render {
// The edges of one shape as a sorted list, so that whether the shape holds a
// segment is found in logarithmic time while its outline is stroked.
class ShapeEdgeSet {
public:
    explicit ShapeEdgeSet(const M_Shape& shape);
    bool Contains(int curve, int segment) const;

private:
    std::vector<uint64_t> fEdges;  // curve in the high half, segment in the low
};
}  // namespace meshlayer_render

// Brush settings as a style or a render style gives them to a stroke.
struct MeshLayerBrushSettings {
    bool isColor = false;
    bool align = false;
    float jitter = 0.0f;
    float spacing = 0.1f;  // effective: at least 0.1
    float drift = 0.0f;
    bool randomize = true;
    bool tint = true;
    bool randomOrder = true;
    bool mergedAlpha = false;
};

struct MeshLayer::RenderPass {
    ZavoDoc* doc = nullptr;
    XGraphics* g = nullptr;   // the layer's context; its image takes the coverage
    XGraphics* dc = nullptr;  // the drawing context: g, or the direct-drawing context
    const PF_image* target = nullptr;
    const PF_image* scratch = nullptr;
    ZavoRenderOptions* options = nullptr;
    int pass = 0;
    M_Shape* shape = nullptr;
    const meshlayer_render::ShapeEdgeSet* shapeEdges = nullptr;  // of `shape`, while its outline is stroked
    bool direct = false;
    bool hasFill = false;
    bool vertexColored = false;
    bool vertexColoredThisIteration = false;

    // Resolved style.
    rgb_color fillCol{0, 0, 0, 255};
    rgb_color lineCol{0, 0, 0, 255};
    float lineWidth = 0.0f;  // of the frame height
    int lineCaps = 0;
    M_Brush* brush = nullptr;  // not owned
    PF_MipMap* brushMip = nullptr;
    MeshLayerBrushSettings brushSettings;

    // The layer's settings as this pass uses them (a render style may change them).
    bool noisyShapes = false;
    bool noisyLines = false;
    bool animatedNoise = false;
    bool extraSketchy = false;
    float noiseAmp = 0.0f;
    float noiseScale = 0.0f;
    int noiseInterval = 1;  // at least 1
    int extraLines = 0;     // 0 to 15
    bool scaleCompensation = false;
    bool renderStyleCompensationOff = false;

    // Scales.
    float frameHeight = 1.0f;  // document frame height, pixels
    float r = 1.0f;            // render scale
    float lineScale = 1.0f;
    float normalization = 1.0f;
    float crayonZoom = 1.0f;
    float growth = 1.25f;

    bool lineRenderStyle = false;   // render style forces uniform widths
    std::unique_ptr<M_ShapeStyle> crayon;  // temporary crayon effect of a render style
    bool crayonStyle = false;              // a render style made one (no direct drawing)
    bool profileUsed = false;
    bool strokesCarryAlpha = false;
    rgb_color passColor{255, 255, 255, 255};
    float maxEndWidth = 0.0f;  // frame-relative
    PF_BBox untransformedBounds;
    PF_BBox transformedBounds;
    // Per curve of `layer`'s mesh, looked up when a pass first asks: a mesh of
    // many shapes renders one pass each, and most passes touch few curves.
    const MeshLayer* layer = nullptr;
    std::vector<PF_CurvePath*> profiles;  // null: none
    std::vector<bool> profileKnown;

    // The profile the curve's width follows; null when none or out of range.
    PF_CurvePath* ProfileOf(int curve);
    // The noise frame: animated noise changes every noiseInterval frames.
    int NoiseFrame(int layerFrame) const { return animatedNoise ? layerFrame / noiseInterval : 0; }
};

// What the final render and the editing view share (meshlayer_render.cpp,
// meshlayer_strokes.cpp).
namespace meshlayer_render {
// The brush of that name in the application's brush list; null when none.
M_Brush* FindBrush(const char* name);
// The profile curve a curve's width follows, looked up afresh; null when none.
PF_CurvePath* LookUpProfile(const MeshLayer& layer, const M_Curve* curve, ZavoDoc* doc);
// How many times LookUpProfile has run in this process, for tests of render work.
long ProfileLookUps();
// Fill colour, line width (0 without an outline), line colour, caps and brush
// of the pass's shape from its own and its two inherited styles.
void ResolveStyle(MeshLayer::RenderPass& rp);
// Whether either end point of the segment is a dead end.
bool SegmentTouchesDeadEnd(const M_Curve* curve, int segment);
// Every edge of the shape has finite control points now and at frame 0.
bool ShapeIsFinite(const M_Mesh& mesh, const M_Shape* shape);
// The pixel at or below (FloorPixel) or at or above (CeilPixel) a coordinate,
// held within 2^30 of zero before the cast: a document's coordinates can lie
// far outside the int range, and bounds are widened by a few pixels after.
int FloorPixel(float v);
int CeilPixel(float v);
// The segment's share of the curve; a curve without length is one whole share.
void SegmentRange(M_Curve* curve, int segment, float* a, float* b);
// The visible part of the segment a..b of a curve shown from s to e, as the
// segment's own fractions; tS >= tE shows nothing.
void VisibleFractions(float s, float e, float a, float b, bool profile, float* tS, float* tE);
// Adds segment `s` of a fill outline to the context's shape: the outline of
// its width profile when `profile` is given, else the cubic; with `noisy` its
// rest position is the noise reference. With `untransformed` the rest control
// points at `frame` grow it, with `transformed` the current ones. True when a
// profile was used.
bool AddFillSegment(XGraphics* g, M_Curve* curve, int s, PF_CurvePath* profile, bool noisy, int frame,
                    PF_BBox* untransformed, PF_BBox* transformed);
// The document's active tool is `name`.
bool ToolIs(const ZavoDoc* doc, const char* name);
// The layer being drawn on: the current layer, or the active child of a
// frame-by-frame switch layer (the switch layer itself without one).
ZavoLayer* DrawingLayer(ZavoDoc* doc);
// A plain thick stroke of segment `seg` of curve `c` with its end caps and,
// for round caps ending inside the segment, finer subdivisions.
void StrokeWithCaps(XGraphics* dc, const ShapeEdgeSet& edges, M_Curve* curve, int c, int seg, PF_Vector2* p,
                    float w0, float w1, float tS, float tE, bool roundCaps);
}  // namespace meshlayer_render
