/*
 * Edits the radius and angle of an angled pen on a working copy, fEditStyle, which Edit fills from
 * the target before Run. UpdateData carries the values between that copy and the controls in both
 * directions, and ApplyStyle writes them back to the target. The radius is kept as a fraction of
 * the frame height but shown in whole pixels.
 */
#include "ss_angledpendlog.h"
#include "dialogtext.h"

#include "pf_anglewidget.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>

// The base class receives the address of fEditStyle before that member is constructed, so its
// constructor must not read through the pointer.
SS_AngledPenDlog::SS_AngledPenDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor,
                                   float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/AngledPen/Title=Angled Pen"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_AngledPenDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                            PF_Wnd* owner, ZavoDoc* doc)
{
    auto* dialog = new SS_AngledPenDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    // The cast is unchecked, so the effect has to be an SS_AngledPen.
    if (effect != &dialog->fEditStyle) {
        const auto* target = static_cast<SS_AngledPen*>(effect);
        dialog->fEditStyle.fRadius = target->fRadius;
        dialog->fEditStyle.fAngle = target->fAngle;
    }
    Run(dialog, doc);
}

void SS_AngledPenDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fRadiusText = AddField(layout, "/Dialogs/Styles/AngledPen/Radius=Radius", PF_TextControl::FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/AngledPen/Angle=Angle");
    fAngleWidget = new PF_AngleWidget(kControlChanged, true);
    layout->AddChild(fAngleWidget);
    layout->Pop();
}

void SS_AngledPenDlog::UpdateData(bool fromControls)
{
    if (fromControls) {
        // Four pixels in a frame 400 high are stored as 0.01.
        fEditStyle.fRadius = FieldNumber(fRadiusText) / FrameHeight();
        fEditStyle.fAngle = KnobAngle(fAngleWidget);
        return;
    }
    // A radius under one pixel is shown as 1, the lowest value ValidateData accepts: 0.001 in a
    // frame 400 high gives 0.4, raised to 1.
    ShowInt(fRadiusText, static_cast<int>(std::lround(std::max(1.0f, FrameHeight() * fEditStyle.fRadius))));
    fAngleWidget->SetValue(fEditStyle.fAngle, true, false);
}

bool SS_AngledPenDlog::ValidateData()
{
    return CheckIntField(fRadiusText, 1, 8, false);
}

void SS_AngledPenDlog::ApplyStyle()
{
    // If the target is the working copy itself, the values are already in place.
    if (fTargetStyle && fTargetStyle != &fEditStyle) {
        auto* target = static_cast<SS_AngledPen*>(fTargetStyle);
        target->fRadius = fEditStyle.fRadius;
        target->fAngle = fEditStyle.fAngle;
    }
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
