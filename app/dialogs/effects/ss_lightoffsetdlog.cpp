#include "ss_lightoffsetdlog.h"
#include "dialogtext.h"

#include "pf_anglewidget.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"
#include "ss_lightoffset.h"

#include <algorithm>
#include <cmath>

SS_LightOffsetDlog::SS_LightOffsetDlog(const Setup& setup, PF_Wnd* owner, ZavoDoc* doc, rgb_color color,
                                       rgb_color backColor, float lineWidth, SS_LightOffset* workingCopy)
    : StyleDlog(DialogText(setup.title), owner, doc, color, backColor, lineWidth, workingCopy),
      fSetup(setup),
      fLight(workingCopy)
{
}

void SS_LightOffsetDlog::Run(SS_LightOffsetDlog* dialog, M_ShapeStyle* effect, ZavoDoc* doc)
{
    dialog->SetTarget(effect);
    CopyThroughLegacyText(effect, dialog->fLight, dialog->fActionName.Buffer(), dialog->fDocPath.Buffer(), doc);
    dialog->EvaluateWorkingCopy();
    StyleDlog::Run(dialog, doc);
}

void SS_LightOffsetDlog::AddLightControls(PF_LayoutView* layout)
{
    AddLabel(layout, fSetup.angleLabel);
    fAngleWidget = new PF_AngleWidget(kControlChanged, true);
    layout->AddChild(fAngleWidget);
    fOffsetText = AddField(layout, fSetup.offsetLabel, PF_TextControl::FIELD_UINT);
    fBlurText = AddField(layout, fSetup.blurLabel, PF_TextControl::FIELD_UFLOAT);
    AddLabel(layout, fSetup.colourLabel);
    fColorSwatch = NewSwatch(fLight->fColor.value, kControlChanged);
    layout->AddChild(fColorSwatch);
}

void SS_LightOffsetDlog::AddThreshold(PF_LayoutView* layout)
{
    fThresholdCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Shaded/Threshold=Threshold"), kControlChanged,
                                      FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fThresholdCheck);
}

void SS_LightOffsetDlog::UpdateData(bool fromControls)
{
    SS_LightOffset& e = *fLight;
    if (fromControls) {
        const int frame = e.fAngle.fCurFrame;
        StoreAt(e.fAngle, frame, KnobAngle(fAngleWidget));
        StoreAt(e.fOffset, frame, FieldNumber(fOffsetText) / FrameHeight());
        StoreAt(e.fBlur, frame, FieldNumber(fBlurText) / FrameHeight());
        StoreAt(e.fColor, frame, fColorSwatch->Value());
        e.fThreshold = fThresholdCheck->Value();
        return;
    }
    const float offset = e.fOffset.value * FrameHeight();
    fAngleWidget->SetValue(e.fAngle.value, true, false);
    ShowInt(fOffsetText, static_cast<int>(std::lround(fSetup.lowestOffset > 0 ? std::max(1.0f, offset) : offset)));
    ShowFloat(fBlurText, e.fBlur.value * FrameHeight());
    fColorSwatch->SetValue(e.fColor.value, true, false);
    fThresholdCheck->SetValue(e.fThreshold, true, false);
}

bool SS_LightOffsetDlog::ValidateData()
{
    const bool offsetOK = CheckIntField(fOffsetText, fSetup.lowestOffset, 256, fSetup.emptyOffsetPasses);
    const bool blurOK = CheckFloatField(fBlurText, 0.0f, 256.0f, true);
    return offsetOK && blurOK;
}

void SS_LightOffsetDlog::ApplyStyle()
{
    CopyThroughLegacyText(fLight, fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
