#pragma once

#include "animcolor.h"
#include "animval.h"
#include "m_shapestyle.h"

// A coloured glow along the inside of the shape's edge.
class SS_Halo final : public M_ShapeStyle {
public:
    SS_Halo();
    // Frame-0 values; the colour's bytes are divided by 255.
    SS_Halo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly);

    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleHalo; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    void SetCurFrame(int frame, handleMuted muted) override;
    int CountChannels() override { return 3; }
    AnimChannel* GetChannel(int index) override;
    // Tints the shape within the inset radius of its outline.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;

    AnimVal fHaloRadius;  // how far inside the outline the halo reaches
    AnimVal fBlurRadius;
    AnimColor fHaloColor;
    bool fHaloOnly = false;  // the halo replaces the shape's colours
    int fLastFrame = -1;     // of the last evaluation
};
