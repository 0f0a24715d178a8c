#pragma once
// Scenes of one vector layer in a 640 x 480 document, rendered the way the
// renderer renders a layer: every pass into the layer's context, composited
// into a target image.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_vector2.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <memory>
#include <string>
#include <vector>

constexpr int kSceneWidth = 640;
constexpr int kSceneHeight = 480;

// A document holding vector layers (owned by the document), at first one.
struct MeshScene {
    // Curve points are multiplied by positionScale as they are added.
    explicit MeshScene(float positionScale = 1.0f);
    float fPositionScale;
    ZavoDoc doc;
    MeshLayer* layer;
    M_Mesh& Mesh() { return layer->fMesh; }
    // A further layer above the others, which the curves and shapes added from
    // now on go into.
    MeshLayer* AddLayer();

    // A curve through new points at the given positions (world units: y up,
    // half the frame height is 1), every point with the given smoothness.
    int AddCurve(const std::vector<PF_Vector2>& points, bool closed, float smoothness);
    // A shape on every segment of the curves listed.
    M_Shape* AddShape(const std::vector<int>& curves, bool fill, bool outline);
    M_Shape* AddShapeOnEdges(const std::vector<std::pair<int, int>>& edges, bool fill, bool outline);
};

void SetFill(M_Shape* shape, rgb_color colour);
void SetWidth(M_Point* point, float width);  // of the line width
void SetLine(M_Shape* shape, rgb_color colour, float width);  // width: of the frame height

// A drawing context that notes every thick stroke it is asked for.
class RecordingGraphics : public XGraphics {
public:
    struct Stroke {
        rgb_color colour;
        float startWidth, endWidth;
    };
    void DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart, float rangeEnd) override
    {
        strokes.push_back({fColor, startWidth, endWidth});
        XGraphics::DrawBezierThick(p, startWidth, endWidth, rangeStart, rangeEnd);
    }
    std::vector<Stroke> strokes;
};

// The renderer's side of a layer render.
struct RenderRun {
    RenderRun();
    PF_BaseImage target;     // 640 x 480, starts as `background`
    PF_BaseImage offscreen;  // the layer context's image
    PF_BaseImage scratch;
    RecordingGraphics g;
    RecordingGraphics direct;  // draws into target; used when `useDirect`
    ZavoRenderOptions options;
    ZavoRenderStyle style;
    bool useDirect = false;
    bool useStyle = false;
    rgb_color background{255, 255, 255, 255};

    // Renders every pass of the scene's layer at the document's current frame.
    void Render(MeshScene& scene);
};

// Alpha overlap of two images: the sum of the smaller alpha over the sum of the larger.
double AlphaOverlap(const PF_image& a, const PF_image& b);
// Largest difference of any byte of two same-sized images.
int MaxByteDifference(const PF_image& a, const PF_image& b);
bool SameBytes(const PF_image& a, const PF_image& b);
std::string FixturePath(const std::string& name);
void DumpImage(PF_BaseImage& image, const std::string& name);  // with ZAVO_DUMP_RENDERS=folder
// Cairo fills the shapes' own control points by the even-odd rule, mapped as
// the layer is at the document's current frame: the outside reference for
// plain fills. White coverage in the alpha byte (and the colour bytes).
std::unique_ptr<PF_BaseImage> CairoFill(MeshScene& scene);
