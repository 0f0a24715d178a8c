#include "ss_shadowdlog.h"
#include "dialogtext.h"

#include "pf_anglewidget.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"

#include <cmath>

SS_ShadowDlog::SS_ShadowDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Shadow/Title=Shadow"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_ShadowDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                         ZavoDoc* doc)
{
    auto* dialog = new SS_ShadowDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    CopyThroughLegacyText(effect, &dialog->fEditStyle, dialog->fActionName.Buffer(), dialog->fDocPath.Buffer(), doc);
    dialog->EvaluateWorkingCopy();
    Run(dialog, doc);
}

void SS_ShadowDlog::AddControls(PF_LayoutView* layout)
{
    constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
    OpenColumn(layout);
    AddLabel(layout, "/Dialogs/Styles/Shadow/LightAngle=Light angle");
    fAngleWidget = new PF_AngleWidget(kControlChanged, true);
    layout->AddChild(fAngleWidget);
    fOffsetText = AddField(layout, "/Dialogs/Styles/Shadow/Offset=Offset", PF_TextControl::FIELD_UINT);
    fBlurText = AddField(layout, "/Dialogs/Styles/Shadow/Blur=Blur", PF_TextControl::FIELD_UFLOAT);
    AddLabel(layout, "/Dialogs/Styles/Shadow/ShadowColor=Shadow color");
    fColorSwatch = NewSwatch(fEditStyle.fColor.value, kControlChanged);
    layout->AddChild(fColorSwatch);
    fThresholdCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Shaded/Threshold=Threshold"), kControlChanged,
                                      kFollow);
    layout->AddChild(fThresholdCheck);
    layout->Pop();
}

void SS_ShadowDlog::UpdateData(bool fromControls)
{
    SS_Shadow& e = fEditStyle;
    if (fromControls) {
        const int frame = e.fAngle.fCurFrame;
        StoreAt(e.fAngle, frame, KnobAngle(fAngleWidget));
        StoreAt(e.fOffset, frame, FieldNumber(fOffsetText) / FrameHeight());
        StoreAt(e.fBlur, frame, FieldNumber(fBlurText) / FrameHeight());
        StoreAt(e.fColor, frame, fColorSwatch->Value());
        e.fThreshold = fThresholdCheck->Value();
        return;
    }
    fAngleWidget->SetValue(e.fAngle.value, true, false);
    ShowInt(fOffsetText, static_cast<int>(std::lround(e.fOffset.value * FrameHeight())));
    ShowFloat(fBlurText, e.fBlur.value * FrameHeight());
    fColorSwatch->SetValue(e.fColor.value, true, false);
    fThresholdCheck->SetValue(e.fThreshold, true, false);
}

bool SS_ShadowDlog::ValidateData()
{
    const bool offsetOK = CheckIntField(fOffsetText, 0, 256, true);
    const bool blurOK = CheckFloatField(fBlurText, 0.0f, 256.0f, true);
    return offsetOK && blurOK;
}

void SS_ShadowDlog::ApplyStyle()
{
    CopyThroughLegacyText(&fEditStyle, fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
