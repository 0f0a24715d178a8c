#pragma once
#include "ss_halo.h"
#include "styledlog.h"

class PF_CheckBox;
class PF_ColorSwatch;
class PF_TextControl;

// The halo's settings: the inset radius (1 to 30 pixels), the blur (0 to 256
// pixels), the halo colour and halo only.
class SS_HaloDlog final : public StyleDlog {
public:
    SS_HaloDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_TextControl* RadiusField() const { return fRadiusText; }
    PF_TextControl* BlurField() const { return fBlurText; }
    PF_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
    PF_CheckBox* HaloOnlyBox() const { return fHaloOnlyCheck; }

    SS_Halo fEditStyle;

private:
    PF_TextControl* fRadiusText = nullptr;
    PF_TextControl* fBlurText = nullptr;
    PF_ColorSwatch* fColorSwatch = nullptr;
    PF_CheckBox* fHaloOnlyCheck = nullptr;
};
