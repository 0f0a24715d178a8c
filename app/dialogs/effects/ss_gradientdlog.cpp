#include "ss_gradientdlog.h"
#include "dialogtext.h"

#include "pf_anglewidget.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "zavodoc.h"

SS_GradientDlog::SS_GradientDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Gradient/Title=Gradient"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_GradientDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                           PF_Wnd* owner, ZavoDoc* doc)
{
    auto* dialog = new SS_GradientDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    CopyThroughLegacyText(effect, &dialog->fEditStyle, nullptr, dialog->fDocPath.Buffer(), doc);
    Run(dialog, doc);
}

int SS_GradientDlog::CurrentFrame() const
{
    return fDoc ? fDoc->CurrentFrame() : 0;
}

void SS_GradientDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    AddLabel(layout, "/Dialogs/Styles/Gradient/Angle=Angle");
    fAngleWidget = new PF_AngleWidget(kControlChanged, true);
    layout->AddChild(fAngleWidget);
    AddLabel(layout, "/Dialogs/Styles/Gradient/Color1=Color 1");
    fColor1Swatch = NewSwatch(fEditStyle.fColor1.GetValue(CurrentFrame()).AsColorStruct(), kControlChanged);
    layout->AddChild(fColor1Swatch);
    AddLabel(layout, "/Dialogs/Styles/Gradient/Color2=Color 2");
    fColor2Swatch = NewSwatch(fEditStyle.fColor2.GetValue(CurrentFrame()).AsColorStruct(), kControlChanged);
    layout->AddChild(fColor2Swatch);
    fRadialCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Gradient/RadialGradient=Radial gradient"),
                                   kControlChanged, FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fRadialCheck);
    layout->Pop();
}

void SS_GradientDlog::UpdateData(bool fromControls)
{
    SS_Gradient& e = fEditStyle;
    const int frame = CurrentFrame();
    if (fromControls) {
        StoreAt(e.fAngle, frame, KnobAngle(fAngleWidget));
        StoreAt(e.fColor1, frame, fColor1Swatch->Value());
        StoreAt(e.fColor2, frame, fColor2Swatch->Value());
        e.fRadial = fRadialCheck->Value();
        return;
    }
    fAngleWidget->SetValue(e.fAngle.GetValue(frame), true, false);
    fColor1Swatch->SetValue(e.fColor1.GetValue(frame).AsColorStruct(), true, false);
    fColor2Swatch->SetValue(e.fColor2.GetValue(frame).AsColorStruct(), true, false);
    fRadialCheck->SetValue(e.fRadial, true, false);
}

void SS_GradientDlog::ApplyStyle()
{
    CopyThroughLegacyText(&fEditStyle, fTargetStyle, nullptr, fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
