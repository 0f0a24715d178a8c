#pragma once

#include "m_mesh.h"
#include "pf_baseimage.h"
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_secureaccess.h"  // owned through unique_ptr
#include "zavolayer.h"

#include <memory>
#include <vector>

class M_Curve;
class M_ShapeStyle;
class PF_ArrayList;
class b2World;

// A vector layer: one mesh of points, curves, shapes and point groups.
class MeshLayer : public ZavoLayer {
public:
    MeshLayer() = default;

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_VECTOR; }
    // Reads the block: the shared keywords and the "mesh" block. Any other
    // keyword fails the read with "Unknown keyword: K at line N".
    [[nodiscard]] bool Load(PF_IoStream* stream) override;

    M_Mesh fMesh;
    int f3DMode = 0;  // non-zero: the layer is drawn in 3D, through an offscreen

    // ---- Drawing settings read by the render (the model's own fields) ----
    bool fNoisyShapes = false;
    bool fNoisyLines = false;
    bool fAnimatedNoise = false;
    bool fExtraSketchy = false;
    float fNoiseAmp = 0.012345679f;    // of the frame height
    float fNoiseScale = 0.098765433f;  // of the frame height
    int fNoiseInterval = 1;            // frames between changes of animated noise
    int fExtraLines = 0;
    bool fGapFilling = false;
    bool fAntialiasing = true;
    ZavoLayer* fOwnerLayer = nullptr;  // not owned; its transform replaces this layer's
    PF_Path fFillTexturePath;
    std::unique_ptr<PF_SecureAccess> fFillTextureAccess;
    PF_BaseImage fFillTextureImage;
    PF_Path fLineTexturePath;
    std::unique_ptr<PF_SecureAccess> fLineTextureAccess;
    PF_BaseImage fLineTextureImage;
    int fPatchPass = 2;
    bool fRendering = false;
    rgb_color fLastRenderColor{0, 0, 0, 255};

    // ---- Final render (meshlayer_render.cpp, meshlayer_strokes.cpp, meshlayer_renderstyle.cpp) ----
    // One pass per shape, in stacking order.
    int CountRenderPasses() override { return fMesh.CountShapes(); }
    // Renders shape `pass` into `target`, drawing its coverage into the
    // context's own image first unless it can go straight into the final image.
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    // The settings a project render style gives its temporary crayon effect.
    struct RenderStyleCrayon {
        float density = 1.0f;
        float lineWidth = 0.0f;       // of the frame height; 0 keeps the effect's own
        bool hatched = false;
        bool brushStrokes = true;
        int strokeOpacity = 255;
        bool penStrokes = false;
        bool clearBackground = false;
        bool reduceRandomization = false;
        int randSeed = 0;
    };
    // Makes the crayon effect of a render style (owned by the caller). The effect
    // classes install it; without one the render style's fills stay plain.
    using CrayonMaker = M_ShapeStyle* (*)(const RenderStyleCrayon& settings);
    static void SetCrayonMaker(CrayonMaker maker);
    static M_ShapeStyle* MakeRenderStyleCrayon(const RenderStyleCrayon& settings);  // null without a maker

    // ---- 3D (meshlayer_3d.cpp) ----
    // Whether the shape has an edge end point bound to a single bone of the
    // skeleton that moves the layer's points one by one.
    bool IsShapeStaticBound(M_Shape* shape) const;
    bool PointsBoundOneByOne() const;

    struct RenderPass;  // the working values of one pass (meshlayer_render_p.h)

private:
    void RenderShape(RenderPass& rp);
    void RenderIteration(RenderPass& rp, int iteration);
    void DrawFill(RenderPass& rp);
    void DrawSeams(RenderPass& rp);
    void DrawOutline(RenderPass& rp);
    void StrokeEdge(RenderPass& rp, int edge, int repetition);
    void CompositeRegion(RenderPass& rp, int iteration, bool drewFill);
    void ApplyRenderStyle(RenderPass& rp);
    static void EraseUnder(const PF_image& region, const PF_image& target, int x, int y);
    // The coverage image stays clear outside what the last pass drew, so the
    // next pass clears only that (the image pixels and size it holds for).
    struct CleanBuffer {
        const uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        int rect[4] = {0, 0, -1, -1};  // left, top, right, bottom still drawn on
    };
    CleanBuffer fCleanBuffer;
public:

protected:
    MeshLayer(const MeshLayer& other);  // the layer's common part, then the mesh
};
