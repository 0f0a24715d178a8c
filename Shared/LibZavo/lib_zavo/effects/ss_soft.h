#pragma once

#include "animval.h"
#include "m_shapestyle.h"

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
    int CountChannels() override { return 1; }
    AnimChannel* GetChannel(int index) override;

    AnimVal fBlurRadius;
    bool fThreshold = false;  // sharpen the blurred edge
    int fLastFrame = -1;      // of the last evaluation
};
