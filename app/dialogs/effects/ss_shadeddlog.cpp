#include "ss_shadeddlog.h"
#include "dialogtext.h"

#include "pf_anglewidget.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>

SS_ShadedDlog::SS_ShadedDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Shaded/Title=Shaded"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_ShadedDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                         ZavoDoc* doc)
{
    auto* dialog = new SS_ShadedDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    CopyThroughLegacyText(effect, &dialog->fEditStyle, dialog->fActionName.Buffer(), dialog->fDocPath.Buffer(), doc);
    dialog->EvaluateWorkingCopy();
    Run(dialog, doc);
}

void SS_ShadedDlog::AddControls(PF_LayoutView* layout)
{
    constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
    OpenColumn(layout);
    AddLabel(layout, "/Dialogs/Styles/Shaded/LightAngle=Light angle");
    fAngleWidget = new PF_AngleWidget(kControlChanged, true);
    layout->AddChild(fAngleWidget);
    fOffsetText = AddField(layout, "/Dialogs/Styles/Shaded/Offset=Offset", PF_TextControl::FIELD_UINT);
    fBlurText = AddField(layout, "/Dialogs/Styles/Shaded/Blur=Blur", PF_TextControl::FIELD_UFLOAT);
    AddLabel(layout, "/Dialogs/Styles/Shaded/ShadowColor=Shadow color");
    fColorSwatch = NewSwatch(fEditStyle.fColor.value, kControlChanged);
    layout->AddChild(fColorSwatch);
    fShadowOnlyCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Shaded/ShadowOnly=Shadow only"), kControlChanged,
                                       kFollow);
    layout->AddChild(fShadowOnlyCheck);
    fThresholdCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Shaded/Threshold=Threshold"), kControlChanged,
                                      kFollow);
    layout->AddChild(fThresholdCheck);
    layout->Pop();
}

void SS_ShadedDlog::UpdateData(bool fromControls)
{
    SS_Shaded& e = fEditStyle;
    if (fromControls) {
        const int frame = e.fAngle.fCurFrame;
        StoreAt(e.fAngle, frame, KnobAngle(fAngleWidget));
        StoreAt(e.fOffset, frame, FieldNumber(fOffsetText) / FrameHeight());
        StoreAt(e.fBlur, frame, FieldNumber(fBlurText) / FrameHeight());
        StoreAt(e.fColor, frame, fColorSwatch->Value());
        e.fShadowOnly = fShadowOnlyCheck->Value();
        e.fThreshold = fThresholdCheck->Value();
        return;
    }
    fAngleWidget->SetValue(e.fAngle.value, true, false);
    ShowInt(fOffsetText, static_cast<int>(std::lround(std::max(1.0f, e.fOffset.value * FrameHeight()))));
    ShowFloat(fBlurText, e.fBlur.value * FrameHeight());
    fColorSwatch->SetValue(e.fColor.value, true, false);
    fShadowOnlyCheck->SetValue(e.fShadowOnly, true, false);
    fThresholdCheck->SetValue(e.fThreshold, true, false);
}

bool SS_ShadedDlog::ValidateData()
{
    const bool offsetOK = CheckIntField(fOffsetText, 1, 256, false);
    const bool blurOK = CheckFloatField(fBlurText, 0.0f, 256.0f, true);
    return offsetOK && blurOK;
}

void SS_ShadedDlog::ApplyStyle()
{
    CopyThroughLegacyText(&fEditStyle, fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
