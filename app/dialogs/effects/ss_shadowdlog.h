#pragma once
#include "ss_lightoffsetdlog.h"
#include "ss_shadow.h"

// The drop shadow's settings: the light angle, the offset (0 to 256 pixels), the
// blur (0 to 256 pixels), the shadow colour and threshold.
class SS_ShadowDlog final : public SS_LightOffsetDlog {
public:
    SS_ShadowDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;

    SS_Shadow fEditStyle;
};
