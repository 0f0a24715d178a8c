#include "ss_halodlog.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"

#include <cmath>

SS_HaloDlog::SS_HaloDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Halo/Title=Halo"), owner, doc, color, backColor, lineWidth, &fEditStyle)
{
}

void SS_HaloDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                       ZavoDoc* doc)
{
    auto* dialog = new SS_HaloDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    CopyThroughLegacyText(effect, &dialog->fEditStyle, dialog->fActionName.Buffer(), dialog->fDocPath.Buffer(), doc);
    dialog->EvaluateWorkingCopy();
    Run(dialog, doc);
}

void SS_HaloDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fRadiusText = AddField(layout, "/Dialogs/Styles/Halo/InsetRadius=Inset radius", PF_TextControl::FIELD_UINT);
    fBlurText = AddField(layout, "/Dialogs/Styles/Halo/BlurRadius=Blur radius", PF_TextControl::FIELD_UFLOAT);
    AddLabel(layout, "/Dialogs/Styles/Halo/HaloColor=Halo color");
    fColorSwatch = NewSwatch(fEditStyle.fHaloColor.value, kControlChanged);
    layout->AddChild(fColorSwatch);
    fHaloOnlyCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Halo/HaloOnly=Halo only"), kControlChanged,
                                     FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fHaloOnlyCheck);
    layout->Pop();
}

void SS_HaloDlog::UpdateData(bool fromControls)
{
    SS_Halo& e = fEditStyle;
    if (fromControls) {
        const int frame = e.fHaloRadius.fCurFrame;
        StoreAt(e.fHaloRadius, frame, FieldNumber(fRadiusText) / FrameHeight());
        StoreAt(e.fBlurRadius, frame, FieldNumber(fBlurText) / FrameHeight());
        StoreAt(e.fHaloColor, frame, fColorSwatch->Value());
        e.fHaloOnly = fHaloOnlyCheck->Value();
        return;
    }
    ShowInt(fRadiusText, static_cast<int>(std::lround(e.fHaloRadius.value * FrameHeight())));
    ShowFloat(fBlurText, e.fBlurRadius.value * FrameHeight());
    fColorSwatch->SetValue(e.fHaloColor.value, true, false);
    fHaloOnlyCheck->SetValue(e.fHaloOnly, true, false);
}

bool SS_HaloDlog::ValidateData()
{
    const bool radiusOK = CheckIntField(fRadiusText, 1, 30, false);
    const bool blurOK = CheckFloatField(fBlurText, 0.0f, 256.0f, true);
    return radiusOK && blurOK;
}

void SS_HaloDlog::ApplyStyle()
{
    CopyThroughLegacyText(&fEditStyle, fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
