#pragma once

#include "animcolor.h"
#include "animval.h"
#include "m_shapestyle.h"

#include <memory>
#include <vector>

// One stop of a multi-stop gradient.
struct GradientStop {
    GradientStop();  // at 0 in opaque black, keyed at frame 0

    bool fSelected = false;  // in the gradient editor; not stored
    AnimVal fLocation;       // 0 at the start of the gradient, 1 at its end
    AnimColor fColor;
};

// The gradient the menus offer: any number of animated stops, laid out in the
// layer's space between the shape's two effect handles, in four forms.
class SS_Gradient2 final : public M_ShapeStyle {
public:
    enum { kLinear = 0, kRadial = 1, kReflected = 2, kAngle = 3 };

    SS_Gradient2();  // white at 0, black at 1

    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleGradient2; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    // Evaluates the stops and orders them by their current locations.
    void SetCurFrame(int frame, handleMuted muted) override;
    int Duration() override;
    bool IsPositionDependent() const override { return true; }
    bool CanDisplayOnCanvas() const override { return true; }
    int CountChannels() override;  // a location and a colour per stop
    AnimChannel* GetChannel(int index) override;

    // Lays the gradient between the shape's effect handles (the bounds' edges
    // without a shape) over a grid deformed as the layer's points are, and
    // composites it over the shape's pixels in the context's target.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;
    // The colour at parameter t; without stops `colour` is left as it is.
    void ValueToColor(float t, PF_ColorVector& colour) const;
    // The raster's colour source; `user` is the effect.
    static rgb_color TextureCallback(float u, float v, void* user);

    // A stop keyed at frame 0, placed by location among the others.
    void AddStop(float location, rgb_color color);
    int CountStops() const { return static_cast<int>(fStops.size()); }

    ZavoDoc* fDoc = nullptr;      // not owned: the editing view's, for fading
    MeshLayer* fLayer = nullptr;  // not owned: the editing view's, for fading
    int fGradientType = kLinear;
    std::vector<std::unique_ptr<GradientStop>> fStops;  // by current location after SetCurFrame
    bool fThroughAlpha = false;  // "Allow transparency"
    int fLastFrame = -1;         // of the last evaluation

private:
    void SortStops();
    bool FadesLayer() const;
    // The parameter of a layer-space point between the handles s and e.
    float Parameter(PF_Vector2 p, PF_Vector2 s, PF_Vector2 e) const;
};
