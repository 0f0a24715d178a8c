#pragma once

#include "ss_lightoffset.h"

// Shades the inside of a shape as if lit from one side: a moved, blurred copy of
// the shape leaves a tinted rim along the side away from the light.
class SS_Shaded final : public SS_LightOffset {
public:
    SS_Shaded();
    // Frame-0 values; the colour's bytes are divided by 255.
    SS_Shaded(float angle, float offset, float blur, rgb_color color);

    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleShaded; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    bool CanDisplayOnCanvas() const override { return true; }
    float Padding() override { return fOffset.value; }
    // Tints the shape where a copy moved towards the light does not cover it.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;

    bool fShadowOnly = false;  // in the final pass the shading replaces the shape's colours
};
