/*
 * Runs a modal dialog that edits one CharacterWizard record, shows the resulting character live
 * and, on request, inserts it into the user's document. Controls report through HandleMessage,
 * which copies their values into the record with ReadControls or ReadMenus, rebuilds the character
 * in a private preview document and then brings the shown view up to date. UpdateData works the
 * other way, pushing the record out to the controls, or with true builds the character in the real
 * document. The view slider's nine positions turn the figure once round using five drawn views,
 * the later ones mirrored. A timer drives the animation on the Movement tab and notices tab
 * changes, while the state of the mouse button decides whether a rebuild makes one view or all of
 * them.
 */
#include "characterwizarddialog.h"

#include "apptext.h"
#include "layerpreview.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_divider.h"
#include "pf_dynamictext.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_numbertext.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_space.h"
#include "pf_statictext.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kSliderLength = 200;
constexpr int kPreviewWidth = 300, kPreviewHeight = 500;
constexpr float kLargestNumber = 1000000.0f;
constexpr float kWidestStroke = 255.0f;  // what OK accepts

using W = CharacterWizard;

// The view labels of the slider positions 0 to 8 and the child each shows.
const char* const kViewLabels[] = {"/Dialogs/CharacterWizardDialog/Front=Front",
                                   "/Dialogs/CharacterWizardDialog/Front34=Front 3/4",
                                   "/Dialogs/CharacterWizardDialog/Side=Side",
                                   "/Dialogs/CharacterWizardDialog/Back34=Back 3/4",
                                   "/Dialogs/CharacterWizardDialog/Back=Back"};
// Positions past 4 walk back through the same five children, which are then shown flipped: 5 gives
// 3, 6 gives 2, 7 gives 1 and 8 gives 0, the front again. The result is a valid index into
// kViewLabels only for positions 0 to 8, so callers clamp first or pass a child that was already
// worked out.
int ChildOfPosition(int position)
{
    return position <= 4 ? position : 8 - position;
}

// The leading number of a text, in the C locale whatever the user's, kept
// within the field's limits; false for an empty or unreadable text. The field
// has always read "0x10" as 16.
bool ParseNumber(const char* text, float* value)
{
    const std::optional<float> parsed = PF_NumberText::ReadTypedFloat(text, PF_NumberText::Digits::kAlsoHexadecimal);
    // On failure the caller's value stays untouched, so a caller that goes on regardless must
    // supply its own fallback, as StrokeWidthText does with 0.
    if (!parsed)
        return false;
    *value = std::clamp(*parsed, -kLargestNumber, kLargestNumber);
    return true;
}

}  // namespace

// The order of steps matters: the record must hold a preset before BuildControls reads ranges and
// colours from it, and the preview document and all controls must exist before the closing Send
// builds the first character.
CharacterWizardDialog::CharacterWizardDialog(ZavoDoc* doc, PF_Wnd* owner)
    : PF_Dialog(AppText("/Dialogs/CharacterWizardDialog/Title=Character Wizard"), owner), fDoc(doc)
{
    // Installed before the wizard is used for anything else, so that texts it asks for while
    // setting up a preset already go through AppText.
    CharacterWizard::gLocalise = [](const char* request) { return AppText(request); };
    fWizard.Name = AppText("/CharacterWizard/Untitled=Untitled");
    // Fills in the parameters, including the minimum and maximum that AddSlider turns into slider
    // ranges, and the colours the swatches start with.
    fWizard.InitializePreset(CharacterWizard::kBoySpiky);
    srandom(static_cast<unsigned>(std::time(nullptr)));
    fWindowName = "CharacterWizardDialog";
    // Without an application object there is no preferences folder, and fPresetFolder stays as it
    // was constructed.
    if (PF_App::gApp) {
        fPresetFolder = PF_App::gApp->PrefsDir();
        fPresetFolder.Append("Character Wizard Presets");
        (void)fPresetFolder.CreateDir(false, true);
    }
    // The preview has a document of its own, so that rebuilding the character on every change
    // leaves fDoc alone until UpdateData(true) inserts the result.
    fPreviewDoc = std::make_unique<ZavoDoc>();
    if (ZavoDocController* controller = ZavoDocController::sharedController())
        fPreviewDoc->fPathSources = controller->fPathResolver;
    BuildControls();
    fLastTab = 0;
    fClock.Start();
    // Position 1 goes with the "Front 3/4" text that BuildControls gives the view label.
    fViewSlider->SetValue(1, false, false);
    fAllViews->SetValue(true, false, false);
    fPresetMenu->Menu()->UncheckAll();
    fPresetMenu->Menu()->SetChecked(kBoySpiky, true);
    // UpdateData(false) refreshes the part menus but not the Actions menu, so its starting choice
    // has to be made here.
    DocToMenu(nullptr, fActionMenu, fActionDocs);
    // Send calls HandleMessage directly, so the first preset is applied before the constructor
    // returns. It has to come last because the handlers use the controls and the preview document.
    Send(kBoySpiky);
}

CharacterWizardDialog::~CharacterWizardDialog() = default;

int CharacterWizardDialog::Run(ZavoDoc* doc, PF_Wnd* owner)
{
    return (new CharacterWizardDialog(doc, owner))->DoModal();
}

// --- Construction ---

// The label stands in a row as tall as its control, centred, so that the
// two columns stay level whatever the controls' heights.
void CharacterWizardDialog::AddRow(PF_LayoutView* labels, PF_LayoutView* controls, const char* label, PF_View* control)
{
    auto* row = new PF_LayoutView(0, 0, PF_Point(0, 0), kFollow);
    // The spacer takes the control's preferred height at this moment, so the control must be
    // complete when it is passed in: StyleTab fills its width row before calling AddRow. The lower
    // limit of 1 keeps the row from collapsing for a control that reports no height.
    row->AddChild(new PF_Space(0, std::max(control->PreferredSize().y, 1)));
    row->AddChildWithOptions(new PF_StaticText(AppText(label), TEXT_LEFT, kFollow), ALIGN_CENTER, 0);
    labels->AddChild(row);
    controls->AddChild(control);
}

// Binds a slider to a parameter of the record by pointer to member. The pair in fSliders is what
// ReadControls, UpdateData and SliderOf work from, so a new parameter needs just one call here to
// be read, shown and found.
PF_Slider* CharacterWizardDialog::AddSlider(PF_LayoutView* labels, PF_LayoutView* controls, const char* label,
                                            CharacterParameter CharacterWizard::*member)
{
    auto* slider = new PF_Slider(kSliderLength, false, false, kParameterChanged, kFollow);
    // The range is taken once, from the record as it is during construction; the code here does
    // not adjust it when a later preset changes the parameter's limits.
    const CharacterParameter& p = fWizard.*member;
    slider->SetRange(SliderUnits(p.minimum), SliderUnits(p.maximum));
    AddRow(labels, controls, label, slider);
    fSliders.push_back({member, slider});
    return slider;
}

PF_ColorSwatch* CharacterWizardDialog::Swatch(rgb_color colour)
{
    return new PF_ColorSwatch(colour, kParameterChanged, false, kFollow);
}

namespace {

// A titled box of two columns, labels beside their controls.
struct Columns {
    PF_LayoutView* labels;
    PF_LayoutView* controls;
};

// Labels in one column beside their controls in the next, in `row`.
Columns AddColumnPair(PF_LayoutView* row)
{
    // The two columns are separate views, so a label lines up with its control only because AddRow
    // adds one entry to both at the same time and gives them matching heights.
    auto* labels = new PF_LayoutView(1, 8, PF_Point(0, 0), kFollow);
    auto* controls = new PF_LayoutView(1, 8, PF_Point(0, 0), kFollow);
    row->AddChild(labels);
    row->AddChild(controls);
    return {labels, controls};
}

// Returns the two columns inside the new box. The tab builders assign the result to the same
// variable again, so each AddRow or AddSlider call lands in the box opened last.
Columns OpenBox(PF_LayoutView* column, const char* title)
{
    auto* box = new PF_Box(AppText(title), kFollow);
    auto* inner = new PF_LayoutView(0, 8, PF_Point(8, 8), kFollow);
    box->AddChild(inner);
    column->AddChildWithOptions(box, ALIGN_FILL, 0);
    return AddColumnPair(inner);
}

// The same pair of columns without a frame or title, for tabs that have a single group of
// controls.
Columns PlainColumns(PF_LayoutView* column)
{
    auto* row = new PF_LayoutView(0, 8, PF_Point(0, 0), kFollow);
    column->AddChild(row);
    return AddColumnPair(row);
}

// The menu is built once for trousers and once for the shirt with the same message numbers, so
// HandleMessage cannot tell from the number which of them was used. ReadMenus therefore looks at
// the check marks of both.
PF_PopupMenu* ClothingMenu(const char* title)
{
    auto* popup = new PF_PopupMenu(128, true, kFollow, nullptr);
    auto* menu = new PF_Menu(title);
    menu->AddItem(AppText("/Dialogs/CharacterWizardDialog/ClothingTab/Short=Short"), 0, 9841, 0, nullptr);
    menu->AddItem(AppText("/Dialogs/CharacterWizardDialog/ClothingTab/Long=Long"), 0, 9842, 0, nullptr);
    popup->SetMenu(menu);
    return popup;
}

}  // namespace

// PushV starts a nested column and Pop returns to the tab's own row, which puts the legs beside
// the proportions and arms. The pushes and pops must stay balanced, or later boxes end up in the
// wrong column.
PF_View* CharacterWizardDialog::BodyTab()
{
    auto* tab = new PF_LayoutView(0, 8, PF_Point(8, 8), kFollow);
    tab->PushV(ALIGN_LEFT, 8);
    Columns c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/BodyTab/Proportions=Proportions");
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/Height=Height", &W::Scale);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/TorsoHeight=Torso height", &W::TorsoHeight);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/LegLength=Leg length", &W::LegLength);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/HeadHeight=Head height", &W::HeadHeight);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/BellyWidth=Belly width", &W::BellyWidth);
    c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/BodyTab/Arms=Arms");
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/ArmLength=Arm length", &W::ArmLength);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/ShoulderWidth=Shoulder width",
              &W::ShoulderWidth);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/ArmWidth=Arm width", &W::ArmWidth);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/ArmMuscles=Arm muscles", &W::ArmMuscles);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/HandLength=Hand length", &W::HandLength);
    fHandMenu = NewDocMenu("Hands", fHandDocs, nullptr);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/Hands=Hands", fHandMenu);
    tab->Pop();
    tab->PushV(ALIGN_LEFT, 8);
    c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/BodyTab/Legs=Legs");
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/HipWidth=Hip width", &W::HipWidth);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/LegWidth=Leg width", &W::LegWidth);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/LegMuscles=Leg muscles", &W::LegMuscles);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/FootLength=Foot length", &W::FootLength);
    fFeetMenu = NewDocMenu("Feet", fFeetDocs, nullptr);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/BodyTab/Feet=Feet", fFeetMenu);
    tab->Pop();
    return tab;
}

// Two nested columns of boxes stand above a centred row with the two facial corrections; the
// pushes and pops must mirror each other for that. The three head scale sliders made here are
// switched by EnableHeadScales, and the neck and horizontal correction sliders by ShowView.
PF_View* CharacterWizardDialog::HeadTab()
{
    auto* tab = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    tab->PushH(ALIGN_LEFT, 8);
    tab->PushV(ALIGN_LEFT, 8);
    Columns c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/HeadTab/Head=Head");
    fHeadMenu = NewDocMenu("Heads", fHeadDocs, nullptr);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Head=Head", fHeadMenu);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/NeckWidth=Neck width", &W::NeckWidth);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/HeadTop=Head top", &W::TopHeadScale);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/HeadMiddle=Head middle",
              &W::MiddleHeadScale);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/HeadBottom=Head bottom",
              &W::BottomHeadScale);
    // Passed for the eyes, mouth, nose and head prop menus, whereas hands, feet and heads get a
    // null text. The pointer is used again after further AppText calls, so the text has to stay
    // valid across them.
    const char* none = AppText("/Dialogs/CharacterWizardDialog/None=<None>");
    c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/HeadTab/Eyes=Eyes");
    fEyesMenu = NewDocMenu("Eyes", fEyesDocs, none);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Eyes=Eyes", fEyesMenu);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Size=Size", &W::EyeSize);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Height=Height", &W::EyeHeight);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Spacing=Spacing", &W::EyeSpacing);
    tab->Pop();
    tab->PushV(ALIGN_LEFT, 8);
    c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/HeadTab/Mouth=Mouth");
    fMouthMenu = NewDocMenu("Mouths", fMouthDocs, none);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Mouth=Mouth", fMouthMenu);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Size=Size", &W::MouthSize);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Height=Height", &W::MouthHeight);
    c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/HeadTab/Nose=Nose");
    fNoseMenu = NewDocMenu("Noses", fNoseDocs, none);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Nose=Nose", fNoseMenu);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Size=Size", &W::NoseSize);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Height=Height", &W::NoseHeight);
    c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/HeadTab/HeadProp=Head Prop");
    fHeadPropMenu = NewDocMenu("Head Props", fHeadPropDocs, none);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Prop=Prop", fHeadPropMenu);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Size=Size", &W::HeadPropSize);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Height=Height", &W::HeadPropHeight);
    tab->Pop();
    tab->Pop();
    tab->PushH(ALIGN_CENTER, 8);
    c = PlainColumns(tab);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/HorizontalAdjustment=Horizontal adjustment:",
              &W::FacialHorizontalCorrection);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/HeadTab/VerticalAdjustment=Vertical adjustment:",
              &W::FacialVerticalCorrection);
    tab->Pop();
    return tab;
}

// The Actions menu has the Walk text as its extra entry. HandleMessage treats the first entry as
// the walk and enables the five sliders below it only while that entry is checked.
PF_View* CharacterWizardDialog::MovementTab()
{
    auto* tab = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    Columns c = PlainColumns(tab);
    fActionMenu = NewDocMenu("Actions", fActionDocs, AppText("/Dialogs/CharacterWizardDialog/MovementTab/Walk=Walk"));
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/MovementTab/Actions=Actions", fActionMenu);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/MovementTab/StepsPerSecond=Steps per second",
              &W::StepsPerSecond);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/MovementTab/StepDistance=Step distance",
              &W::StepDistance);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/MovementTab/StepHeight=Step height", &W::StepHeight);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/MovementTab/ArmSwing=Arm swing", &W::ArmSwing);
    AddSlider(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/MovementTab/TorsoBend=Torso bend", &W::TorsoBend);
    tab->AddPadding(24);
    for (const char* line : {"/Dialogs/CharacterWizardDialog/MovementTab/UsingActions1=To view and use these actions, "
                             "bring up the",
                             "/Dialogs/CharacterWizardDialog/MovementTab/UsingActions2=Actions palette from the "
                             "Window menu."})
        tab->AddChild(new PF_StaticText(AppText(line), TEXT_LEFT, kFollow));
    return tab;
}

PF_View* CharacterWizardDialog::ClothingTab()
{
    auto* tab = new PF_LayoutView(0, 8, PF_Point(8, 8), kFollow);
    Columns c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/ClothingTab/Pant=Pants");
    fPantsTypeMenu = ClothingMenu("Pants Type");
    fPantsSwatch = Swatch(fWizard.PantsColor);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/ClothingTab/Type=Type", fPantsTypeMenu);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/ClothingTab/Color=Color", fPantsSwatch);
    c = OpenBox(tab, "/Dialogs/CharacterWizardDialog/ClothingTab/Shirt=Shirt");
    fShirtTypeMenu = ClothingMenu("Shirt Type");
    fShirtSwatch = Swatch(fWizard.ShirtColor);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/ClothingTab/Type=Type", fShirtTypeMenu);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/ClothingTab/Color=Color", fShirtSwatch);
    return tab;
}

PF_View* CharacterWizardDialog::StyleTab()
{
    auto* tab = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    Columns c = PlainColumns(tab);
    fSkinSwatch = Swatch(fWizard.SkinColor);
    fHairSwatch = Swatch(fWizard.HairColor);
    fLineSwatch = Swatch(fWizard.LineColor);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/StyleTab/SkinColor=Skin color", fSkinSwatch);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/StyleTab/HairColor=Hair color", fHairSwatch);
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/StyleTab/StrokeColor=Stroke color", fLineSwatch);
    // The field and its button share one row view, filled before AddRow measures it, so that the
    // label is centred on the taller of the two.
    auto* widthRow = new PF_LayoutView(0, 8, PF_Point(0, 0), kFollow);
    fLineWidthField = new PF_TextControl(32, "0000", kParameterChanged, PF_TextControl::FIELD_UFLOAT, kFollow);
    fLineWidthField->SetWheelInc(1);
    fLineWidthField->SetConstantMessages(true);
    widthRow->AddChild(fLineWidthField);
    widthRow->AddChild(new PF_ShortButton(AppText("/Dialogs/CharacterWizardDialog/StyleTab/SetAsDefault=Set As Default"),
                                          kSetAsDefault, 0, kFollow));
    AddRow(c.labels, c.controls, "/Dialogs/CharacterWizardDialog/StyleTab/StrokeWidth=Stroke width", widthRow);
    fRandomizeWidthBox = new PF_CheckBox(
        AppText("/Dialogs/CharacterWizardDialog/StyleTab/RandomizeLineWidth=Randomize line width"), kParameterChanged,
        kFollow);
    fCompensationBox = new PF_CheckBox(
        AppText("/Dialogs/CharacterWizardDialog/StyleTab/ScaleCompensation=Scale compensation"), kParameterChanged,
        kFollow);
    tab->AddChild(fRandomizeWidthBox);
    tab->AddChild(fCompensationBox);
    return tab;
}

void CharacterWizardDialog::BuildControls()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_CENTER, 8);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/CharacterWizardDialog/Presets=Presets:"), TEXT_LEFT, kFollow));
    fPresetMenu = new PF_PopupMenu(128, true, kFollow, nullptr);
    BuildPresetMenu();
    column->AddChild(fPresetMenu);
    column->AddChild(new PF_ShortButton("+", kAddPreset, 0, kFollow));
    column->AddChild(new PF_ShortButton("-", kDeletePreset, 0, kFollow));
    column->Pop();
    column->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);
    column->PushH(ALIGN_LEFT, 8);
    fTabs = new PF_TabView(kFollow, 0, 0);
    // The position in this table is the number ActiveTab reports, which the code compares with
    // constants such as kFaceTab and kMovementTab, so the entries cannot be reordered alone. The
    // initialisers run from top to bottom, so the tabs' sliders are registered in that order too.
    const std::pair<const char*, PF_View*> tabs[] = {
        {"/Dialogs/CharacterWizardDialog/Body=Body", BodyTab()},
        {"/Dialogs/CharacterWizardDialog/Face=Face", HeadTab()},
        {"/Dialogs/CharacterWizardDialog/Movement=Movement", MovementTab()},
        {"/Dialogs/CharacterWizardDialog/Clothing=Clothing", ClothingTab()},
        {"/Dialogs/CharacterWizardDialog/Style=Style", StyleTab()},
    };
    for (const auto& [title, view] : tabs)
        fTabs->_AddTab(AppText(title), view, nullptr, nullptr);
    column->AddChild(fTabs);
    column->PushV(ALIGN_LEFT, 8);
    fPreview = new LayerPreview;
    fPreview->SetShape(kPreviewWidth, kPreviewHeight);
    fPreview->fLayerOnWorker = true;  // the dialog goes on answering while a big character draws
    column->AddChild(fPreview);
    fViewSlider = new PF_Slider(kPreviewWidth, false, true, kViewChanged, kFollow);
    // Nine stops: 0 is the front, 4 the back and 8 the front again, with 5 to 7 as mirrored views.
    fViewSlider->SetRange(0, 8);
    column->AddChild(fViewSlider);
    column->PushH(ALIGN_LEFT, 8);
    // This choice matters when UpdateData inserts the character. The preview does not depend on
    // it: UpdateCharacter picks its views by the state of the mouse button.
    fAllViews = new PF_CheckBox(AppText("/Dialogs/CharacterWizardDialog/ExportAllViews=Export all views"), 0, kFollow);
    column->AddChild(fAllViews);
    column->AddPadding(96);
    fViewLabel = new PF_DynamicText(AppText(kViewLabels[1]), 0, TEXT_LEFT, kFollow);
    column->AddChild(fViewLabel);
    column->Pop();
    column->Pop();
    column->Pop();
    column->PushH(ALIGN_RIGHT, 8);
    column->AddChild(new PF_Button(AppText("/Dialogs/CharacterWizardDialog/Randomize=Randomize"), kRandomize, 0, false,
                                   kFollow));
    fCancelButton = new PF_Button(AppText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChild(fCancelButton);
    fDefaultButton = new PF_Button(AppText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    column->AddChild(fDefaultButton);
    column->Pop();
    AddChild(column);
}

// --- Conversions ---

int CharacterWizardDialog::SliderUnits(float value)
{
    // Sliders hold whole thousandths. Halves round away from zero for both signs: 0.4567 becomes
    // 456.7 and then 457, and -0.0126 becomes -12.6 and then -13. A bare cast would cut off
    // towards zero and let values drift down on each trip through a slider.
    const float units = value * 1000;
    return units > 0 ? static_cast<int>(units + 0.5f) : -static_cast<int>(0.5f - units);
}

CharacterDirection CharacterWizardDialog::DirectionOfPosition(int position)
{
    // Child numbers start at 0 and the single directions at 1, hence the added one: position 6
    // shows child 2 and so gives direction 3. The mirroring is not part of the result; the caller
    // sets the layer's flip for positions above 4.
    return static_cast<CharacterDirection>(ChildOfPosition(std::clamp(position, 0, 8)) + 1);
}

PF_Slider* CharacterWizardDialog::SliderOf(CharacterParameter CharacterWizard::*member) const
{
    // Null means that AddSlider was not called for this parameter. The callers in this dialog use
    // the result without a test, so they may ask only for parameters that a tab has added.
    for (const ParameterSlider& entry : fSliders)
        if (entry.member == member)
            return entry.slider;
    return nullptr;
}

// An empty or unreadable field counts as 0. The result may still lie outside 0 to 255, because
// ParseNumber limits it only to a million either way; ValidateData and the "Set As Default" case
// do the narrowing.
float CharacterWizardDialog::StrokeWidthText() const
{
    float value = 0;
    return ParseNumber(fLineWidthField->Value(), &value) ? value : 0.0f;
}

void CharacterWizardDialog::Send(int what)
{
    // The message lives on the stack and is handled before Send returns, so callers can rely on
    // the finished result in their next line.
    PF_Message message(what);
    HandleMessage(&message);
}

// --- Data exchange ---

void CharacterWizardDialog::UpdateData(bool fromControls)
{
    if (fromControls) {
        // One that cannot be read would hand its half-read keys to the character.
        std::vector<ZavoDoc*> actions;
        // Every listed action goes along with the inserted character, not just the one chosen in
        // the menu. Entries for which LoadedDocument gives null are left out.
        for (ListedDocument& entry : fActionDocs)
            if (ZavoDoc* loaded = LoadedDocument(entry))
                actions.push_back(loaded);
        const int position = fViewSlider->Value();
        // A document its file could no longer hold with the character gets none.
        if (!CharacterWizard::HasRoomIn(*fDoc, fAllViews->Value() ? DIRECTION_ALL : DirectionOfPosition(position),
                                        fAllViews->Value())) {
            // The test for room comes before PrepUndo and SetDirty, so a refusal leaves the
            // document unmodified and adds no undo step.
            PF_Beep();
            return;
        }
        // The undo state has to be taken before InsertCharacter changes the document, or undoing
        // would not return to the state without the character.
        fDoc->PrepUndo(nullptr, nullptr, false);
        fDoc->SetDirty();
        // The action picked for the preview is dropped from the record because the inserted
        // character receives its actions through the list instead.
        fWizard.fActionDoc = nullptr;
        ZavoLayer* layer = nullptr;
        if (fAllViews->Value()) {
            layer = fWizard.InsertCharacter(fDoc, true, DIRECTION_ALL, true, false, true, &actions);
            fDoc->SetSelLayer(layer, false, true);
            // With all views inserted, the layer still has to be told which one to show and
            // whether to mirror it, so it opens in the document as the slider has it.
            UpdateCharacterRotation(layer);
        } else {
            layer = fWizard.InsertCharacter(fDoc, true, DirectionOfPosition(position), true, false, false, &actions);
            fDoc->SetSelLayer(layer, false, true);
            // A single view is inserted unmirrored, so positions 5 to 7 differ from 3 to 1 only by
            // this flip.
            layer->fFlipH.SetValue(0, position > 4);
        }
        if (PF_Wnd* window = DialogWindow()) {
            window->SendMessage(AppMessage::kCurrentLayerChanged);
            window->SendMessage(AppMessage::kRefreshPanels);
        }
        return;
    }
    // From here on the record is written out to the controls. This must happen after a change made
    // directly to the record, because the next kParameterChanged reads all sliders and swatches
    // back and would otherwise restore the old values.
    for (const ParameterSlider& entry : fSliders)
        entry.slider->SetValue(SliderUnits((fWizard.*entry.member).value), true, false);
    DocToMenu(fWizard.fHandDoc, fHandMenu, fHandDocs);
    DocToMenu(fWizard.fFeetDoc, fFeetMenu, fFeetDocs);
    DocToMenu(fWizard.fHeadDoc, fHeadMenu, fHeadDocs);
    DocToMenu(fWizard.fMouthDoc, fMouthMenu, fMouthDocs);
    DocToMenu(fWizard.fEyesDoc, fEyesMenu, fEyesDocs);
    DocToMenu(fWizard.fNoseDoc, fNoseMenu, fNoseDocs);
    DocToMenu(fWizard.fHeadPropDoc, fHeadPropMenu, fHeadPropDocs);
    for (auto [menu, type] : {std::pair{fPantsTypeMenu, fWizard.PantsType}, {fShirtTypeMenu, fWizard.ShirtType}}) {
        menu->Menu()->UncheckAll();
        menu->Menu()->SetChecked(kFirstEntry + type, true);
        menu->RedrawWidget();
    }
    fPantsSwatch->SetValue(fWizard.PantsColor, true, false);
    fShirtSwatch->SetValue(fWizard.ShirtColor, true, false);
    fSkinSwatch->SetValue(fWizard.SkinColor, true, false);
    fHairSwatch->SetValue(fWizard.HairColor, true, false);
    fLineSwatch->SetValue(fWizard.LineColor, true, false);
    fLineWidthField->SetValue(fWizard.LineWidth, true, false);
    fRandomizeWidthBox->SetValue(fWizard.RandomizeLineWidth, true, false);
    fCompensationBox->SetValue(fWizard.ScaleCompensation, true, false);
    // Depends on the check mark that DocToMenu has just set in the Heads menu, so it comes after
    // the menus.
    EnableHeadScales();
}

bool CharacterWizardDialog::ValidateData()
{
    float value = 0;
    // An unreadable text passes, since StrokeWidthText already counts it as 0. A number outside
    // the range is replaced by the nearer end: 300 becomes 255 and -2 becomes 0.
    if (!ParseNumber(fLineWidthField->Value(), &value) || (value >= 0 && value <= kWidestStroke))
        return true;
    fLineWidthField->SetValue(value < 0 ? 0.0f : kWidestStroke, true, true);
    // Setting the field sends nothing: the record and the preview take the
    // corrected width as if it had been typed, so the next OK inserts it.
    Send(kParameterChanged);
    // False although the field is now valid, so that the user sees the corrected width before
    // accepting it.
    return false;
}

void CharacterWizardDialog::ReadControls()
{
    // The reverse of SliderUnits: 457 becomes 0.457. A preset value with finer digits than
    // thousandths is therefore rounded as soon as any parameter control changes, because all
    // sliders are read together.
    for (const ParameterSlider& entry : fSliders)
        (fWizard.*entry.member).value = static_cast<float>(entry.slider->Value()) / 1000.0f;
    fWizard.SkinColor = fSkinSwatch->Value();
    fWizard.HairColor = fHairSwatch->Value();
    fWizard.LineColor = fLineSwatch->Value();
    fWizard.PantsColor = fPantsSwatch->Value();
    fWizard.ShirtColor = fShirtSwatch->Value();
    fWizard.LineWidth = StrokeWidthText();
    fWizard.RandomizeLineWidth = fRandomizeWidthBox->Value();
    fWizard.ScaleCompensation = fCompensationBox->Value();
}

void CharacterWizardDialog::ReadMenus()
{
    // MenuToDoc turns the checked entry into a document with the help of the list the menu was
    // built from, so each menu must be paired with its own list here and in UpdateData.
    fWizard.fHandDoc = MenuToDoc(fHandMenu, fHandDocs);
    fWizard.fFeetDoc = MenuToDoc(fFeetMenu, fFeetDocs);
    fWizard.fHeadDoc = MenuToDoc(fHeadMenu, fHeadDocs);
    fWizard.fMouthDoc = MenuToDoc(fMouthMenu, fMouthDocs);
    fWizard.fEyesDoc = MenuToDoc(fEyesMenu, fEyesDocs);
    fWizard.fNoseDoc = MenuToDoc(fNoseMenu, fNoseDocs);
    fWizard.fHeadPropDoc = MenuToDoc(fHeadPropMenu, fHeadPropDocs);
    fWizard.fActionDoc = MenuToDoc(fActionMenu, fActionDocs);
    // A menu without a check mark keeps the clothing as it is.
    for (auto [menu, type] : {std::pair{fPantsTypeMenu, &fWizard.PantsType}, {fShirtTypeMenu, &fWizard.ShirtType}}) {
        // The clothing type is the distance from the first entry's message, matching the
        // kFirstEntry + type that UpdateData checks. Results outside 0 to 2 are ignored, which
        // also covers the menu having nothing checked.
        const int checked = menu->Menu()->FirstCheckedMsg() - kFirstEntry;
        if (checked >= 0 && checked <= 2)
            *type = checked;
    }
}

void CharacterWizardDialog::EnableHeadScales()
{
    // The top, middle and bottom scales apply to the first entry of the Heads menu; with another
    // head chosen their sliders are greyed but keep their values.
    const bool generic = fHeadMenu->Menu()->FirstCheckedMsg() == kFirstEntry;
    for (auto member : {&W::TopHeadScale, &W::MiddleHeadScale, &W::BottomHeadScale})
        SliderOf(member)->Enable(generic);
}

// Clothing controls follow the argument, while the head prop controls are switched on whatever the
// preset. A creature's head cannot be exchanged, so its menu is disabled.
void CharacterWizardDialog::EnableAfterPreset(bool clothed)
{
    for (PF_View* control : std::initializer_list<PF_View*>{fPantsTypeMenu, fPantsSwatch, fShirtTypeMenu, fShirtSwatch})
        control->Enable(clothed);
    fHeadPropMenu->Enable(true);
    SliderOf(&W::HeadPropSize)->Enable(true);
    SliderOf(&W::HeadPropHeight)->Enable(true);
    fHeadMenu->Enable(fWizard.CharacterType != CharacterWizard::kCreature);
}

// --- The preview ---

int CharacterWizardDialog::PreviewFrame()
{
    // Frame 0 is the still pose shown on the other tabs; the animation runs from frame 1 upwards.
    if (fTabs->ActiveTab() != kMovementTab)
        return 0;
    const float elapsed = fClock.IsRunning() ? fClock.ElapsedTime() : 0.0f;
    const float frames = elapsed * fPreviewDoc->Fps();
    const int rounded = frames > 0 ? static_cast<int>(frames + 0.5f) : -static_cast<int>(0.5f - frames);
    // The loop length is the end frame, or the animation's duration when no end frame is set. With
    // 24 frames a second, 2.5 seconds and a length of 48, 60 % 48 gives 12 and the result is frame
    // 13. A length of zero or less would make the remainder undefined, so it yields frame 1.
    int n = fPreviewDoc->EndFrame();
    if (n < 1)
        n = fPreviewDoc->AnimDuration();
    return (n > 0 ? rounded % n : 0) + 1;
}

void CharacterWizardDialog::PlacePreview(ZavoLayer* character)
{
    // Sum of head, torso and legs. Dividing by it gives proportions, so the framing does not
    // depend on the units of the three sliders.
    const float T = fWizard.HeadHeight.value + fWizard.TorsoHeight.value + fWizard.LegLength.value;
    const float legs = fWizard.LegLength.value / T;
    if (fTabs->ActiveTab() != kFaceTab || fWizard.CharacterType == CharacterWizard::kCreature) {
        // Shows the whole figure, shifted by its share of leg. With head 0.25, torso 0.35 and legs
        // 0.4 the share is 0.4 and the shift -0.3. Creatures are framed this way on the Face tab
        // as well.
        character->fTranslation.SetValue(0, PF_Vector3(0, legs - 0.7f, 0));
        const float scale = 1.25f * fWizard.Scale.value;
        character->fScale.SetValue(0, PF_Vector3(scale, scale, scale));
        return;
    }
    // The zoom times the head's share is always 0.9, so small and large heads fill the preview
    // alike. With the proportions 0.25, 0.35 and 0.4 the zoom is 0.9 / 0.25 = 3.6, and y is 0.4 -
    // 0.9375 * 3.6 = -2.975, measured from three quarters of the way up the head.
    const float z = 0.9f / (fWizard.HeadHeight.value / T);
    const float y = legs - (0.75f * fWizard.HeadHeight.value + fWizard.TorsoHeight.value + fWizard.LegLength.value) * z / T;
    const int position = fViewSlider->Value();
    // While the button is down the character is one view, so the side view's sideways shift goes
    // on the character itself. It is multiplied by the zoom because translation is set apart from
    // scale, and its sign is reversed for position 6, the mirrored side.
    const float x = !fMouseDown ? 0.0f : (position == 2 ? -0.05f * z : (position == 6 ? 0.05f * z : 0.0f));
    character->fTranslation.SetValue(0, PF_Vector3(x, y, 0));
    // With all views built, the shift goes on child 2, the side view, and leaves the others
    // centred. It is not multiplied by z here, as the parent's scale applies to it.
    if (!fMouseDown && character->IsGroupType())
        if (ZavoLayer* side = static_cast<GroupLayer*>(character)->Layer(2))
            side->fTranslation.SetValue(0, PF_Vector3(-0.05f, 0, 0));
    character->fScale.SetValue(0, PF_Vector3(z, z, z));
}

void CharacterWizardDialog::UpdateCharacter()
{
    // Remembers that the character now has just one view, so that OnMouseUp knows to build the
    // full set again.
    if (fMouseDown)
        fRebuiltWhileDown = true;
    if (fPreviewDoc->CountLayers() > 0) {
        GroupLayer* root = fPreviewDoc->Root();
        // RemoveLayer hands the layer over, and the smart pointer deletes it at the end of this
        // block, after the depth sort has run without it. The character is always layer 0, the
        // place from which ShowView fetches it.
        std::unique_ptr<ZavoLayer> previous(root->RemoveLayer(0));
        fPreviewDoc->FullDepthSort();
    }
    // During a drag only the view on show is built, which keeps each slider step cheap. The full
    // set is needed otherwise, because turning the view slider switches between children without a
    // rebuild.
    const CharacterDirection direction = fMouseDown ? DirectionOfPosition(fViewSlider->Value()) : DIRECTION_ALL;
    ZavoLayer* character = fWizard.InsertCharacter(fPreviewDoc.get(), false, direction, true, true, true, nullptr);
    const int duration = fPreviewDoc->AnimDuration();
    // Set before PreviewFrame reads it as the loop length. The walk gets a long run of 32768
    // frames; an action loops after its own duration plus one, so 48 gives 49. The comparison with
    // INT_MAX keeps the addition from overflowing.
    fPreviewDoc->SetEndFrame(!fWizard.fActionDoc ? 32768 : (duration < INT_MAX ? duration + 1 : duration));
    PlacePreview(character);
    fPreviewDoc->SetCurFrame(PreviewFrame(), true, kMuteHonoured);
    UpdateCharacterRotation(character);
    fPreview->fDoc = fPreviewDoc.get();
    // The previous layer has been deleted by now, so the preview must be given the new one before
    // it is asked to draw.
    fPreview->fLayer = character;
    fPreview->Refresh();
}

void CharacterWizardDialog::UpdateCharacterRotation(ZavoLayer* layer)
{
    const int position = fViewSlider->Value();
    // Comes before the early return, because a character with a single view needs the mirroring
    // just as much.
    layer->fFlipH.SetValue(0, position > 4);
    // Only a switch layer with all five views can be turned by choosing a child. For other layers
    // the view label keeps its text as well.
    if (layer->LayerType() != LT_SWITCH || static_cast<GroupLayer*>(layer)->CountLayers() < 5)
        return;
    auto* holder = static_cast<SwitchLayer*>(layer);
    const int child = ChildOfPosition(std::clamp(position, 0, 8));
    // The switch is keyed by child name rather than index. At position 5, for instance, it gets
    // the name of child 3 while the flip above mirrors it, and the label reads "Back 3/4".
    holder->SetValue(0, holder->Layer(child)->Name());
    fViewLabel->SetValue(AppText(kViewLabels[child]));
}

void CharacterWizardDialog::ShowView()
{
    // An empty preview document gives no layer to turn, but the sliders below are still enabled or
    // disabled for the position.
    if (ZavoLayer* character = fPreviewDoc->Layer(0)) {
        UpdateCharacterRotation(character);
        fPreview->Refresh();
    }
    const int position = fViewSlider->Value();
    // The front three-quarter and side views with their mirrored twins. Neck width and horizontal
    // correction are greyed for the front, the back and the back three-quarter views.
    const bool turned = position == 1 || position == 2 || position == 6 || position == 7;
    SliderOf(&W::NeckWidth)->Enable(turned);
    SliderOf(&W::FacialHorizontalCorrection)->Enable(turned);
}

void CharacterWizardDialog::Tick()
{
    const int tab = fTabs->ActiveTab();
    // PlacePreview frames the Face tab differently, so entering or leaving it needs a rebuild.
    // Changes between the other tabs do not.
    if (tab != fLastTab && (tab == kFaceTab || fLastTab == kFaceTab))
        UpdateCharacter();
    fLastTab = tab;
    const int frame = PreviewFrame();
    // Away from the Movement tab a still preview needs no redraw. When that tab has just been
    // left, the current frame is not yet 0, so one more pass goes through to bring the figure back
    // to rest.
    if (tab != kMovementTab && fPreviewDoc->CurrentFrame() == 0)
        return;
    fPreviewDoc->SetCurFrame(frame, true, kMuteHonoured);
    fPreview->Refresh();
}

// --- Events ---

void CharacterWizardDialog::AttachedToWindow()
{
    // The timer fires twice per frame of the preview document, so that no frame is missed. The
    // lower limit of one frame per second prevents division by zero and caps the interval at 0.5.
    PF_Dialog::AttachedToWindow();
    // The host window attaches the dialog while it is being made, before the
    // dialog knows it as its dialog window.
    if (PF_Wnd* window = Window())
        window->SetTimer(0.5f / std::max(fPreviewDoc->Fps(), 1.0f), this, kTick, nullptr);
}

void CharacterWizardDialog::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    // Both flags are set before the base class passes the press on, since a control may send its
    // change at once and UpdateCharacter then has to find them ready.
    fMouseDown = true;
    fRebuiltWhileDown = false;
    PF_Dialog::OnMouseDown(where, button, modifiers, details);
}

void CharacterWizardDialog::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    // Cleared first, so that a rebuild during the base class call or through the Send below
    // already makes all views. The extra rebuild is skipped when the press changed no parameter,
    // as after a plain turn of the view slider.
    fMouseDown = false;
    PF_Dialog::OnMouseUp(where, button, modifiers, details);
    if (fRebuiltWhileDown)
        Send(kParameterChanged);
}

void CharacterWizardDialog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    switch (what) {
    case kParameterChanged:
        // The record must be current before the rebuild, and ShowView comes last because it turns
        // the newly built layer.
        ReadControls();
        UpdateCharacter();
        Send(kViewChanged);
        return;
    case kAddPreset: AddUserPreset(); return;
    case kDeletePreset: DeleteUserPreset(); return;
    case kSetAsDefault:
        // The next dialogs start with it: a width their OK would refuse is
        // stored as the nearer end, as the preferences hold it at start-up.
        ZavoGlobals::CharWizLineWidth = std::clamp(StrokeWidthText(), 0.0f, kWidestStroke);
        return;
    case kBoySpiky:
    case kCreature: ApplyBuiltInPreset(what); return;
    case kMannequin: ApplyBuiltInPreset(what); return;
    case kRandomize: Randomize(); return;
    case kViewChanged: ShowView(); return;
    case kTick: Tick(); return;
    default: break;
    }
    // One range serves all part, clothing and action menus, so a choice in any of them rereads
    // every menu. The sliders are not read here; their values reached the record through
    // kParameterChanged.
    if (what >= kFirstEntry && what <= kLastPartEntry) {
        ReadMenus();
        UpdateCharacter();
        Send(kViewChanged);
        EnableHeadScales();
        // The step, swing and bend sliders shape the built-in walk, so they are greyed while
        // another action is chosen.
        const bool walk = fActionMenu->Menu()->FirstCheckedMsg() == kFirstEntry;
        for (auto member : {&W::StepsPerSecond, &W::StepDistance, &W::StepHeight, &W::ArmSwing, &W::TorsoBend})
            SliderOf(member)->Enable(walk);
    } else if (what >= kFirstUserPreset && what <= kLastUserPreset) {
        ApplyUserPreset(what - kFirstUserPreset);
    }
    // Menu choices and user presets go on to the base class after being handled here, as do
    // messages this dialog does not know, such as those of the OK and Cancel buttons. The cases in
    // the switch that return end here.
    PF_Dialog::HandleMessage(message);
}
