#pragma once
#include "ss_gradient.h"
#include "styledlog.h"

class PF_AngleWidget;
class PF_CheckBox;
class PF_ColorSwatch;

// The two-colour gradient's settings: the angle, the two colours and radial,
// keyed at the document's current frame.
class SS_GradientDlog final : public StyleDlog {
public:
    SS_GradientDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override { return true; }
    void ApplyStyle() override;

    PF_AngleWidget* AngleWidget() const { return fAngleWidget; }
    PF_ColorSwatch* Color1Swatch() const { return fColor1Swatch; }
    PF_ColorSwatch* Color2Swatch() const { return fColor2Swatch; }
    PF_CheckBox* RadialBox() const { return fRadialCheck; }

    SS_Gradient fEditStyle;

private:
    int CurrentFrame() const;

    PF_AngleWidget* fAngleWidget = nullptr;
    PF_ColorSwatch* fColor1Swatch = nullptr;
    PF_ColorSwatch* fColor2Swatch = nullptr;
    PF_CheckBox* fRadialCheck = nullptr;
};
