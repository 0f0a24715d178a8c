#pragma once
#include "ss_lightoffsetdlog.h"
#include "ss_shaded.h"

class PF_CheckBox;

// The shaded effect's settings: the light angle, the offset (1 to 256 pixels),
// the blur (0 to 256 pixels), the shading colour, shadow only and threshold.
class SS_ShadedDlog final : public SS_LightOffsetDlog {
public:
    SS_ShadedDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;

    PF_CheckBox* ShadowOnlyBox() const { return fShadowOnlyCheck; }

    SS_Shaded fEditStyle;

private:
    PF_CheckBox* fShadowOnlyCheck = nullptr;
};
