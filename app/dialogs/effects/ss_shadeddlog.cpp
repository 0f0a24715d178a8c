#include "ss_shadeddlog.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_layoutview.h"

namespace {

const SS_LightOffsetDlog::Setup kShaded = {
    "/Dialogs/Styles/Shaded/Title=Shaded",
    "/Dialogs/Styles/Shaded/LightAngle=Light angle",
    "/Dialogs/Styles/Shaded/Offset=Offset",
    "/Dialogs/Styles/Shaded/Blur=Blur",
    "/Dialogs/Styles/Shaded/ShadowColor=Shadow color",
    1,
    false,
};

}  // namespace

SS_ShadedDlog::SS_ShadedDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : SS_LightOffsetDlog(kShaded, owner, doc, color, backColor, lineWidth, &fEditStyle)
{
}

void SS_ShadedDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                         ZavoDoc* doc)
{
    Run(new SS_ShadedDlog(owner, doc, color, backColor, lineWidth), effect, doc);
}

void SS_ShadedDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    AddLightControls(layout);
    fShadowOnlyCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Shaded/ShadowOnly=Shadow only"), kControlChanged,
                                       FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fShadowOnlyCheck);
    AddThreshold(layout);
    layout->Pop();
}

void SS_ShadedDlog::UpdateData(bool fromControls)
{
    SS_LightOffsetDlog::UpdateData(fromControls);
    if (fromControls)
        fEditStyle.fShadowOnly = fShadowOnlyCheck->Value();
    else
        fShadowOnlyCheck->SetValue(fEditStyle.fShadowOnly, true, false);
}
