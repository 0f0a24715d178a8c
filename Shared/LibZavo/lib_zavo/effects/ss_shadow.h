#pragma once

#include "ss_lightoffset.h"

// A drop shadow: a moved, blurred copy of the shape in the shadow colour, placed
// behind the shape, away from the light.
class SS_Shadow final : public SS_LightOffset {
public:
    SS_Shadow();
    // Frame-0 values; the colour's bytes are divided by 255.
    SS_Shadow(float angle, float offset, float blur, rgb_color color);

    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleShadow; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    float Padding() override { return fOffset.value + 2.0f * fBlur.value; }
    // Puts the shape over its moved, blurred copy in the shadow colour.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;
};
