#pragma once

#include "animval.h"
#include "m_shapestyle.h"

#include <cstdint>

// Soft edge: blurs the shape's coverage so that its edge fades out, and can
// sharpen the blurred edge again.
class SS_Soft final : public M_ShapeStyle {
public:
    SS_Soft();

    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleSoft; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    void SetCurFrame(int frame, handleMuted muted) override;
    // Blurs the coverage in the context's target over the area, then sharpens it
    // with the threshold.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;
    float Padding() override;  // the blur reaches twice its radius
    int CountChannels() override { return 1; }
    AnimChannel* GetChannel(int index) override;

    // The threshold's alpha levels: 0 below 120, 255 above 136. Constant.
    static const uint8_t* ThresholdTable();

    AnimVal fBlurRadius;
    bool fThreshold = false;  // sharpen the blurred edge
    int fLastFrame = -1;      // of the last evaluation
};
