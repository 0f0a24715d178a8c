#pragma once
#include "ss_angledpen.h"
#include "styledlog.h"

class PF_AngleWidget;
class PF_TextControl;

// The angled pen's settings: the pen's half length in pixels (1 to 8) and its angle.
class SS_AngledPenDlog final : public StyleDlog {
public:
    SS_AngledPenDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    // The editor of the angled pen effect (ShapeStyleEditors).
    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_TextControl* RadiusField() const { return fRadiusText; }
    PF_AngleWidget* AngleWidget() const { return fAngleWidget; }

    SS_AngledPen fEditStyle;

private:
    PF_TextControl* fRadiusText = nullptr;
    PF_AngleWidget* fAngleWidget = nullptr;
};
