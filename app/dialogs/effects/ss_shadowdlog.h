#pragma once
#include "ss_shadow.h"
#include "styledlog.h"

class PF_AngleWidget;
class PF_CheckBox;
class PF_ColorSwatch;
class PF_TextControl;

// The drop shadow's settings: the light angle, the offset (0 to 256 pixels), the
// blur (0 to 256 pixels), the shadow colour and threshold.
class SS_ShadowDlog final : public StyleDlog {
public:
    SS_ShadowDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_AngleWidget* AngleWidget() const { return fAngleWidget; }
    PF_TextControl* OffsetField() const { return fOffsetText; }
    PF_TextControl* BlurField() const { return fBlurText; }
    PF_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
    PF_CheckBox* ThresholdBox() const { return fThresholdCheck; }

    SS_Shadow fEditStyle;

private:
    PF_AngleWidget* fAngleWidget = nullptr;
    PF_TextControl* fOffsetText = nullptr;
    PF_TextControl* fBlurText = nullptr;
    PF_ColorSwatch* fColorSwatch = nullptr;
    PF_CheckBox* fThresholdCheck = nullptr;
};
