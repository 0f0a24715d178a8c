/*
 * Gives the shared light and offset dialog what the drop shadow needs: its texts, its working copy
 * and one column of light controls followed by the threshold. Edit builds the dialog and hands it
 * to the inherited Run together with the effect.
 */
#include "ss_shadowdlog.h"

#include "pf_layoutview.h"

namespace {

const SS_LightOffsetDlog::Setup kShadow = {
    "/Dialogs/Styles/Shadow/Title=Shadow",
    "/Dialogs/Styles/Shadow/LightAngle=Light angle",
    "/Dialogs/Styles/Shadow/Offset=Offset",
    "/Dialogs/Styles/Shadow/Blur=Blur",
    "/Dialogs/Styles/Shadow/ShadowColor=Shadow color",
    0,
    true,
};

}  // namespace

SS_ShadowDlog::SS_ShadowDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : SS_LightOffsetDlog(kShadow, owner, doc, color, backColor, lineWidth, &fEditStyle)
{
}

void SS_ShadowDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                         ZavoDoc* doc)
{
    Run(new SS_ShadowDlog(owner, doc, color, backColor, lineWidth), effect, doc);
}

void SS_ShadowDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    AddLightControls(layout);
    AddThreshold(layout);
    // Closes the level OpenColumn pushed, so that whatever is added next lands outside this
    // column.
    layout->Pop();
}
