#pragma once
#include "ss_crayon.h"
#include "styledlog.h"

class PF_CheckBox;
class PF_TextControl;

// The crayon's settings: the stroke width (1 to 128 pixels), the density (0 to
// 1), erasing to the background and steadier strokes from frame to frame.
class SS_CrayonDlog final : public StyleDlog {
public:
    SS_CrayonDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_TextControl* LineWidthField() const { return fLineWidthText; }
    PF_TextControl* DensityField() const { return fDensityText; }
    PF_CheckBox* EraseBox() const { return fClearCheck; }
    PF_CheckBox* SteadyBox() const { return fReduceRandomCheck; }

    SS_Crayon fEditStyle;

private:
    PF_TextControl* fLineWidthText = nullptr;
    PF_TextControl* fDensityText = nullptr;
    PF_CheckBox* fClearCheck = nullptr;
    PF_CheckBox* fReduceRandomCheck = nullptr;
};
