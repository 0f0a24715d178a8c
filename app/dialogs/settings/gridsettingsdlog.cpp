/*
 * Shows the grid style and spacing held in ZavoGlobals and writes them back when accepted.
 * UpdateData moves values both ways, and ValidateData guards the way back by correcting a spacing
 * out of range and refusing it. The style travels as a menu message: the message minus kSquare is
 * the stored style number, so the order of the menu items and the stored numbers must agree.
 */
#include "gridsettingsdlog.h"

#include "dialogtext.h"
#include "pf_button.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_numbertext.h"
#include "pf_popupmenu.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavoglobals.h"

#include <algorithm>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// The position here is the stored style number: Square is 0, Polar 1 and Isometric 2. Reordering
// the entries would change what an already stored number means.
constexpr const char* kStyles[] = {"/Dialogs/GridSettingsDlog/Square=Square", "/Dialogs/GridSettingsDlog/Polar=Polar",
                                   "/Dialogs/GridSettingsDlog/Isometric=Isometric"};

}  // namespace

GridSettingsDlog::GridSettingsDlog(PF_Wnd* owner)
    : PF_Dialog(DialogText("/Dialogs/GridSettingsDlog/Title=Grid Settings"), owner)
{
    fWindowName = "GridSettingsDlog";
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/GridSettingsDlog/GridStyle=Grid style"), TEXT_LEFT, kFollow));
    column->AddChild(
        new PF_StaticText(DialogText("/Dialogs/GridSettingsDlog/GridSpacing=Grid spacing"), TEXT_LEFT, kFollow));
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    fStyle = new PF_PopupMenu(128, true, kFollow, nullptr);
    auto* menu = new PF_Menu("Grid Style");
    // The items get the messages 5701, 5702 and 5703, which UpdateData turns back into 0, 1 and 2.
    for (size_t i = 0; i < std::size(kStyles); ++i)
        menu->AddItem(DialogText(kStyles[i]), 0, kSquare + static_cast<int>(i), 0, nullptr);
    fStyle->SetMenu(menu);
    column->AddChild(fStyle);
    fSpacing = new PF_TextControl(48, "", 0, PF_TextControl::FIELD_UFLOAT, kFollow);
    fSpacing->SetWheelInc(1.0f);  // the spacing is a whole number of pixels
    column->AddChild(fSpacing);
    column->Pop();
    column->Pop();
    column->PushH(ALIGN_RIGHT, 8);
    fCancelButton = new PF_Button(DialogText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChild(fCancelButton);
    fDefaultButton = new PF_Button(DialogText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    column->AddChild(fDefaultButton);
    column->Pop();
    AddChild(column);
}

GridSettingsDlog::~GridSettingsDlog() = default;

int GridSettingsDlog::Run(PF_Wnd* owner)
{
    return (new GridSettingsDlog(owner))->DoModal();
}

// The field's number, limited as every number field is; 0 when it holds none.
float GridSettingsDlog::Spacing()
{
    const float value = PF_NumberText::ReadTypedFloat(fSpacing->Value()).value_or(0.0f);
    return std::clamp(value, -PF_TextControl::kValueLimit, PF_TextControl::kValueLimit);
}

void GridSettingsDlog::UpdateData(bool fromControls)
{
    if (fromControls) {
        const int checked = fStyle->Menu()->FirstCheckedMsg();
        // With no item checked the stored style stays as it is.
        if (checked >= kSquare)
            ZavoGlobals::GridStyle = checked - kSquare;
        // The fraction is cut off: 12.7 is stored as 12. A spacing that ValidateData accepts is at
        // least 1, so the cut cannot turn it into 0.
        ZavoGlobals::GridSize = static_cast<int>(Spacing());
        ZavoGlobals::GridOn = true;
        return;
    }
    fStyle->Menu()->UncheckAll();
    fStyle->Menu()->SetChecked(ZavoGlobals::GridStyle + kSquare, true);
    fStyle->RedrawWidget();
    fSpacing->SetValue(PF_String::StringWithFormat("%d", ZavoGlobals::GridSize).Buffer(), true, false);
    FocusFromKeyboard(fSpacing);
}

bool GridSettingsDlog::ValidateData()
{
    // Spacing() answers 0 for a field without a number, so whether there is one is asked
    // separately.
    const bool number = PF_NumberText::ReadTypedFloat(fSpacing->Value()).has_value();
    const float value = Spacing();
    if (number && value >= kMinSpacing && value <= kMaxSpacing)
        return true;
    // The nearer limit goes into the field: 5000 becomes 1024, while 0.4, a negative number or an
    // empty field becomes 1. The dialog stays open, so the user sees the correction before
    // accepting it.
    fSpacing->SetValue(static_cast<float>(number && value > kMaxSpacing ? kMaxSpacing : kMinSpacing), true, true);
    // The OK press took the focus: without it back the next spacing typed
    // would go nowhere, and the next Return would accept the correction.
    FocusFromKeyboard(fSpacing);
    return false;
}
