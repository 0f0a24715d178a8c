#pragma once

#include "animcolor.h"
#include "animval.h"
#include "m_shapestyle.h"

// A drop shadow: a displaced, blurred copy of the shape in the shadow colour,
// placed behind the shape, away from the light.
class SS_Shadow final : public M_ShapeStyle {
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
    void SetCurFrame(int frame, handleMuted muted) override;
    int CountChannels() override { return 4; }
    AnimChannel* GetChannel(int index) override;

    AnimVal fAngle;   // light direction; the shadow falls the opposite way
    AnimVal fOffset;  // distance of the shadow from the shape
    AnimVal fBlur;
    AnimColor fColor;
    bool fThreshold = false;  // sharpen the blurred shadow edge
    int fLastFrame = -1;      // of the last evaluation
};
