#pragma once

#include "animcolor.h"
#include "animval.h"
#include "m_shapestyle.h"

// The older two-colour gradient, linear along an angle or radial; met in stored
// documents only (the menus make the multi-stop gradient). Its channels are
// evaluated while it draws and are not listed on the timeline.
class SS_Gradient final : public M_ShapeStyle {
public:
    SS_Gradient();

    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleGradient; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    int Duration() override;
    // Paints the gradient over the shape image's coverage at the document's frame.
    void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc,
                 float scale) override;

    AnimVal fAngle;  // direction of a linear gradient
    AnimColor fColor1;
    AnimColor fColor2;
    bool fRadial = false;
};
