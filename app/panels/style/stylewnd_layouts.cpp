// StyleWnd: the simple and the advanced layout, each built whole into a new
// layout view that becomes the panel's only child.
#include "stylewnd.h"

#include "apptext.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_divider.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_padview.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <cstring>

namespace {

// One row of a static menu table. The text is the full string handed to AppText, translation path
// and wording in one, so it must not be shown directly.
struct MenuEntry {
    const char* text;  // null: a separator
    // The command the item carries; separators in the table below use 0.
    int command;
};

// The order here is the order on screen. Effect entries add their style constant to
// kShapeStyleCommandBase, so the style can be had back by subtracting the base; the plain entry
// and the heading use commands of their own and must not be decoded that way.
constexpr MenuEntry kLineEffectItems[] = {
    {"/Menus/LineStyle/Plain=<plain>", kShapeStyleCommandPlain},
    {nullptr, 0},
    {"/Menus/LineStyle/Shaded=Shaded", kShapeStyleCommandBase + kShapeStyleShaded},
    {"/Menus/LineStyle/SoftEdge=Soft Edge", kShapeStyleCommandBase + kShapeStyleSoft},
    {"/Menus/LineStyle/Halo=Halo", kShapeStyleCommandBase + kShapeStyleHalo},
    {"/Menus/LineStyle/Gradient=Gradient", kShapeStyleCommandBase + kShapeStyleGradient2},
    {"/Menus/LineStyle/ImageTexture=Image Texture", kShapeStyleCommandBase + kShapeStyleTexture2},
    {"/Menus/LineStyle/DropShadow=Drop Shadow", kShapeStyleCommandBase + kShapeStyleShadow},
    {nullptr, 0},
    {"/Menus/LineStyle/LegacyEffects=Legacy Effects", kShapeStyleCommandHeading},
    {"/Menus/LineStyle/Splotchy=Splotchy", kShapeStyleCommandBase + kShapeStyleSplotchy},
    {"/Menus/LineStyle/Spots=Spots", kShapeStyleCommandBase + kShapeStyleSpots},
    {"/Menus/LineStyle/Sketchy=Sketchy", kShapeStyleCommandBase + kShapeStyleSketchy},
    {"/Menus/LineStyle/AngledPen=Angled Pen", kShapeStyleCommandBase + kShapeStyleAngledPen},
};

// Controls side by side stand further apart than the rows of a column.
constexpr int kRowGap = 8;

// The one height forced on pop-ups, swatches and line width fields. Rows are built as separate
// columns, so equal heights are what keep neighbours level.
int RowHeight()
{
    return PF_BaseWidget::StandardHeight();
}

// The width a field needs to show its size template.
int TemplateWidth(const char* sample)
{
    // Without a font, 8 pixels per character stand in for the measured width, and 12 are added in
    // both cases. For "000.000" that gives 7 * 8 + 12 = 68.
    const PF_Font* font = PF_App::gRegularFont;
    return (font ? font->StringWidth(sample, false) : 8 * static_cast<int>(std::strlen(sample))) + 12;
}

// Builds a new menu on each call from the shared item list, so two pop-ups can hold the same
// entries and still keep separate check marks. The caller hands the result to a pop-up.
PF_Menu* FillEffectMenu()
{
    auto* menu = new PF_Menu("Fill Style");
    for (const M_ShapeStyleMenuItem& item : FillStyleMenuItems()) {
        menu->AddItem(item.fText ? AppText(item.fText) : "", 0, item.fCommand, 0, nullptr);
        // State is set by command, not by position, so separators are passed over; they have no
        // state of their own to set.
        if (item.fText) {
            menu->SetEnabled(item.fCommand, item.fEnabled);
            menu->SetChecked(item.fCommand, item.fChecked);
        }
    }
    return menu;
}

// Builds the line counterpart of the fill menu from the fixed table. Enabled and checked states
// are not part of that table and are set after the items exist, since both calls look an item up
// by its command.
PF_Menu* LineEffectMenu()
{
    auto* menu = new PF_Menu("Line Style");
    for (const MenuEntry& entry : kLineEffectItems)
        menu->AddItem(entry.text ? AppText(entry.text) : "", 0, entry.command, 0, nullptr);
    menu->SetEnabled(-1000, false);
    // A new menu starts on the plain entry; the other entries stay unchecked until the current
    // style is shown.
    menu->SetChecked(kShapeStyleCommandPlain, true);
    return menu;
}

// Makes a pop-up of exactly the given width and the common row height. A null menu is allowed and
// leaves the pop-up without one, which the swatch pop-ups use before attaching the panel's own
// menu.
PF_PopupMenu* Popup(int width, PF_Menu* menu, bool showsChoice)
{
    auto* popup = new PF_PopupMenu(width, showsChoice, 0, nullptr);
    popup->SetShapeForced(width, RowHeight());
    if (menu)
        popup->SetMenu(menu);
    return popup;
}

// Makes a fill or line swatch. The begin and end preview commands are the same for both kinds, so
// only the message passed in tells which colour is being changed.
PF_ColorSwatch* Swatch(rgb_color colour, int message, int width)
{
    auto* swatch = new PF_ColorSwatch(colour, message, true);
    swatch->SetConstantMessages(true);
    swatch->SetModalMessages(StyleCommand::kBeginColorPreview, StyleCommand::kEndColorPreview);
    swatch->SetShapeForced(width, RowHeight());
    return swatch;
}

// The line width field of both layouts. Typed values may have a fraction because the field takes
// unsigned floats, while the mouse wheel moves in whole units.
PF_TextControl* WidthField(int width)
{
    auto* field = new PF_TextControl(width, "", StyleCommand::kLineWidth, PF_TextControl::FIELD_UFLOAT, 0);
    field->SetShapeForced(width, RowHeight());
    field->SetWheelInc(1.0f);
    field->SetWheelInteger(true);
    return field;
}

PF_StaticText* Label(const char* request)
{
    return new PF_StaticText(AppText(request), TEXT_LEFT, 0);
}

// A label as wide as the widest label of its column, showing another text.
PF_DynamicText* SizedLabel(const char* request)
{
    // The width reserved is that of the "Swatches" text in the current language, measured before
    // the real text is set. Separate rows can then start their second column at the same place.
    // With no font the reserved width is 0.
    const PF_Font* font = PF_App::gRegularFont;
    const int width = font ? font->StringWidth(AppText("/Windows/Style/Swatches=Swatches"), false) : 0;
    auto* text = new PF_DynamicText(AppText("/Windows/Style/Swatches=Swatches"), width, TEXT_LEFT, 0);
    text->SetValue(AppText(request), false, false);
    return text;
}

}  // namespace

// Clears the control pointers without deleting any control. A layout then fills in just the ones
// it creates, so after the simple layout fNameText, fThicknessText, fTitleText, fRoundCapsCheck
// and others are still null, and code that updates controls has to test for that. A new control
// member belongs in one of these lists.
void StyleWnd::ResetControlMembers()
{
    for (PF_CheckBox** box : {&fAdvancedCheck, &fCheckerCheck, &fFillCheck, &fLineCheck, &fRoundCapsCheck,
                              &fFillDefineCheck, &fLineColDefineCheck, &fLineWidthDefineCheck})
        *box = nullptr;
    for (PF_PopupMenu** popup : {&fStyle1Popup, &fSwatchPopup, &fShapesPopup, &fStylesPopup, &fFillEffectPopup,
                                 &fFillEffect2Popup, &fStyle2Popup, &fLineEffectPopup})
        *popup = nullptr;
    for (PF_ShortButton** button : {&fResetButton, &fCopyButton, &fPasteButton, &fFillEffectButton,
                                    &fFillEffect2Button, &fLineEffectButton})
        *button = nullptr;
    fFillSwatch = fLineSwatch = nullptr;
    fLineWidthText = fNameText = fThicknessText = nullptr;
    fBrushPad = fPalettePad = nullptr;
    fTitleText = nullptr;
    fLayout = nullptr;
}

// Starts a build and has to run before any control is created, because the reset would wipe
// pointers assigned earlier.
void StyleWnd::BeginLayout()
{
    ResetControlMembers();
    fLayout = new PF_LayoutView(1, 4, PF_Point(8, 8), 0);
}

// The swatch area and the two rows every layout ends with.
void StyleWnd::AddCommonTail()
{
    // With swatches hidden fPalettePad keeps the null from the reset, so the pointer also tells
    // whether the pad exists.
    if (!fHideSwatches) {
        fPalettePad = new PF_PadView(PF_Point(8, 111));
        fLayout->AddChildWithOptions(fPalettePad, ALIGN_FILL, 0);
    }
    // This row, like the next, goes to the outermost level of the layout, so the caller must have
    // closed its own rows and columns with a matching Pop for each push.
    fLayout->PushH(ALIGN_CENTER, kRowGap);
    fCopyButton = new PF_ShortButton(AppText("/Windows/Style/Copy=Copy"), StyleCommand::kCopyStyle, 0, 0);
    fPasteButton = new PF_ShortButton(AppText("/Windows/Style/Paste=Paste"), StyleCommand::kPasteStyle, 0, 0);
    fResetButton = new PF_ShortButton(AppText("/Windows/Style/Reset=Reset"), StyleCommand::kResetStyle, 0, 0);
    for (PF_ShortButton* button : {fCopyButton, fPasteButton, fResetButton})
        fLayout->AddChild(button);
    fLayout->Pop();
    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fAdvancedCheck = new PF_CheckBox(AppText("/Windows/Style/Advanced=Advanced"), StyleCommand::kAdvanced, 0);
    // Both boxes start from the global settings, so their state survives a switch of layout
    // although the controls themselves are new.
    fAdvancedCheck->SetValue(ZavoGlobals::AdvancedStyleWnd, false, false);
    fCheckerCheck = new PF_CheckBox(AppText("/Windows/Style/CheckerSelection=Checker selection"), StyleCommand::kCheckerSelection, 0);
    fCheckerCheck->SetValue(ZavoGlobals::SelectedShapeCheckerboard, false, false);
    fLayout->AddChild(fAdvancedCheck);
    fLayout->AddChild(fCheckerCheck);
    fLayout->Pop();
}

// The panel never becomes narrower than the widest layout built so far.
void StyleWnd::EndLayout()
{
    // The first pass finds the natural size, which the width comparison needs. If gStyleWndW is
    // 200, a layout of 180 is widened to 200, while one of 230 raises gStyleWndW to 230. Height is
    // not remembered, so it follows the current layout.
    fLayout->DoLayout();
    int width = fLayout->Width();
    if (width > gStyleWndW)
        gStyleWndW = width;
    else
        width = gStyleWndW;
    const int height = fLayout->Height();
    fLayout->SetShape(width, height);
    // The layout may now be wider than it asked to be; this second pass places the children again
    // within the final shape, so filling ones can use the extra width.
    fLayout->DoReLayout();
    SetShape(width, height);
    AddChild(fLayout);
    fLayout->MoveTo(0, 0);
}

// Builds the small layout: a block of three columns, a divider, the swatch row and the common
// tail. The fill and stroke boxes, the width and the effect get no current values here.
void StyleWnd::DoLayoutSimple()
{
    BeginLayout();
    fLayout->PushH(ALIGN_LEFT, kRowGap);
    // Columns are stacked independently, so the nth child here must match the nth in the next
    // column: Fill with its swatch, Stroke with its swatch, Width with the field, Effect with the
    // pop-up.
    fLayout->PushV();
    fFillCheck = new PF_CheckBox(AppText("/Windows/Style/Fill=Fill"), StyleCommand::kFill, 0);
    fLineCheck = new PF_CheckBox(AppText("/Windows/Style/Stroke=Stroke"), StyleCommand::kStroke, 0);
    fLayout->AddChild(fFillCheck);
    fLayout->AddChild(fLineCheck);
    fLayout->AddChild(Label("/Windows/Style/Width=Width"));
    fLayout->AddChild(Label("/Windows/Style/Effect=Effect"));
    fLayout->Pop();
    fLayout->PushV();
    fFillSwatch = Swatch(ZavoGlobals::FillCol, StyleCommand::kFillColor, 70);
    fLineSwatch = Swatch(ZavoGlobals::LineCol, StyleCommand::kLineColor, 70);
    fLineWidthText = WidthField(70);
    fFillEffectPopup = Popup(70, FillEffectMenu(), true);
    fLayout->AddChildWithOptions(fFillSwatch, ALIGN_CENTER, 0);
    fLayout->AddChildWithOptions(fLineSwatch, ALIGN_CENTER, 0);
    fLayout->AddChild(fLineWidthText);
    fLayout->AddChildWithOptions(fFillEffectPopup, ALIGN_FILL, 0);
    fLayout->Pop();
    fLayout->PushV(ALIGN_RIGHT);
    fBrushPad = new PF_PadView(PF_Point(48, 48));
    fFillEffectButton = new PF_ShortButton("...", StyleCommand::kFillEffect, 0, 0);
    fLayout->AddChild(fBrushPad);
    fLayout->AddChild(fFillEffectButton);
    fLayout->Pop();
    // The Pop before this closed the column; this one closes the row around all three.
    fLayout->Pop();
    fLayout->AddChildWithOptions(new PF_Divider(false, 0), ALIGN_FILL, 0);
    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fLayout->PushV();
    fLayout->AddChild(Label("/Windows/Style/Swatches=Swatches"));
    fLayout->Pop();
    fLayout->PushV();
    fSwatchPopup = Popup(138, nullptr, true);
    // The swatch menu is held by the panel and not built here, so both layouts attach the same
    // member instead of making a new menu.
    fSwatchPopup->SetMenu(fSwatchMenu);
    fLayout->AddChildWithOptions(fSwatchPopup, ALIGN_FILL, 0);
    fLayout->Pop();
    fLayout->Pop();
    AddCommonTail();
    EndLayout();
}

// Builds the full layout from blocks parted by dividers: style choice and name, fill, stroke, then
// base styles and swatches. Each block is its own row of columns, so alignment between blocks
// comes from labels and not from a common grid.
void StyleWnd::DoLayoutAdvanced()
{
    BeginLayout();
    const int h = RowHeight();
    fLayout->PushH(ALIGN_CENTER, kRowGap);
    // These two menus are created empty, with only a title. The pop-ups are told not to show a
    // choice and to fall back to the title instead.
    fShapesPopup = Popup(96, new PF_Menu(AppText("/Windows/Style/Shapes=Shapes")), false);
    fStylesPopup = Popup(96, new PF_Menu(AppText("/Windows/Style/Styles=Styles")), false);
    fShapesPopup->SetTitleFallback(true);
    fStylesPopup->SetTitleFallback(true);
    fLayout->AddChildWithOptions(fShapesPopup, ALIGN_FILL, 0);
    fLayout->AddChildWithOptions(fStylesPopup, ALIGN_FILL, 0);
    fLayout->Pop();
    // The dots are a placeholder and the requested width is 0; filling the row gives the title its
    // real width.
    fTitleText = new PF_DynamicText("...", 0, TEXT_CENTER, 0, false, PF_App::gBoldFont);
    fLayout->AddChildWithOptions(fTitleText, ALIGN_FILL, 0);
    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fLayout->AddChildWithOptions(Label("/Windows/Style/Name=Name"), ALIGN_FILL, 0);
    fNameText = new PF_TextControl(TemplateWidth("Big long name goes here"), "", StyleCommand::kRename, PF_TextControl::FIELD_TEXT, 0);
    fLayout->AddChild(fNameText);
    fLayout->Pop();
    fLayout->AddChildWithOptions(new PF_Divider(false, 0), ALIGN_FILL, 0);

    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fLayout->PushV();
    fFillCheck = new PF_CheckBox(AppText("/Windows/Style/Fill=Fill"), StyleCommand::kFill, 0);
    fLayout->AddChild(fFillCheck);
    fLayout->AddChild(Label("/Windows/Style/FillEffect1=Effect 1"));
    // One sized label is enough to set the minimum width of the whole column, so the plain labels
    // above need none.
    fLayout->AddChild(SizedLabel("/Windows/Style/FillEffect2=Effect 2"));
    fLayout->Pop();
    fLayout->PushV();
    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fFillSwatch = Swatch(ZavoGlobals::FillCol, StyleCommand::kFillColor, 64);
    // The three unlabelled boxes in this layout send the same command, so its handler cannot tell
    // from the command which one was clicked and has to read their states.
    fFillDefineCheck = new PF_CheckBox("", StyleCommand::kDefineFlags, 0);
    fLayout->AddChildWithOptions(fFillSwatch, ALIGN_CENTER, 0);
    fLayout->AddChildWithOptions(fFillDefineCheck, ALIGN_CENTER, 0);
    fLayout->Pop();
    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fFillEffectPopup = Popup(108, FillEffectMenu(), true);
    fFillEffectButton = new PF_ShortButton("...", StyleCommand::kFillEffect, 0, 0);
    fLayout->AddChildWithOptions(fFillEffectPopup, ALIGN_CENTER, 0);
    fLayout->AddChildWithOptions(fFillEffectButton, ALIGN_CENTER, 0);
    fLayout->Pop();
    fLayout->PushH(ALIGN_LEFT, kRowGap);
    // This menu repeats the commands of the first effect menu, so a command alone does not say
    // which of the two pop-ups it came from. The buttons beside them do differ in their commands.
    fFillEffect2Popup = Popup(108, FillEffectMenu(), true);
    fFillEffect2Button = new PF_ShortButton("...", StyleCommand::kShapeEffect, 0, 0);
    fLayout->AddChildWithOptions(fFillEffect2Popup, ALIGN_CENTER, 0);
    fLayout->AddChildWithOptions(fFillEffect2Button, ALIGN_CENTER, 0);
    fLayout->Pop();
    fLayout->Pop();
    fLayout->Pop();
    fLayout->AddChildWithOptions(new PF_Divider(false, 0), ALIGN_FILL, 0);

    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fLayout->PushV();
    fLineCheck = new PF_CheckBox(AppText("/Windows/Style/Stroke=Stroke"), StyleCommand::kStroke, 0);
    fLayout->AddChild(fLineCheck);
    fLayout->AddChild(SizedLabel("/Windows/Style/Width=Width"));
    fLayout->Pop();
    fLayout->PushV();
    fLineSwatch = Swatch(ZavoGlobals::LineCol, StyleCommand::kLineColor, 64);
    fLineWidthText = WidthField(64);
    fLayout->AddChildWithOptions(fLineSwatch, ALIGN_CENTER, 0);
    fLayout->AddChild(fLineWidthText);
    fLayout->Pop();
    fLayout->PushV();
    fLineColDefineCheck = new PF_CheckBox("", StyleCommand::kDefineFlags, 0);
    fLineWidthDefineCheck = new PF_CheckBox("", StyleCommand::kDefineFlags, 0);
    fLayout->AddChild(fLineColDefineCheck);
    fLayout->AddChild(fLineWidthDefineCheck);
    fLayout->Pop();
    // A square as high as the two rows beside it plus 4 pixels; with a row height of 20 it is 44
    // by 44.
    fBrushPad = new PF_PadView(PF_Point(2 * h + 4, 2 * h + 4));
    fLayout->AddChildWithOptions(fBrushPad, ALIGN_RIGHT, 0);
    fLayout->Pop();

    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fLayout->AddChildWithOptions(SizedLabel("/Windows/Style/LineEffect=Effect"), ALIGN_CENTER, 0);
    fLineEffectPopup = Popup(108, LineEffectMenu(), true);
    fLineEffectButton = new PF_ShortButton("...", StyleCommand::kLineEffect, 0, 0);
    fLayout->AddChildWithOptions(fLineEffectPopup, ALIGN_CENTER, 0);
    fLayout->AddChildWithOptions(fLineEffectButton, ALIGN_CENTER, 0);
    fLayout->Pop();
    fRoundCapsCheck = new PF_CheckBox(AppText("/Windows/Style/RoundCaps=Round caps"), StyleCommand::kRoundCaps, 0);
    fLayout->AddChild(fRoundCapsCheck);
    fLayout->AddChildWithOptions(new PF_Divider(false, 0), ALIGN_FILL, 0);

    fLayout->PushH(ALIGN_LEFT, kRowGap);
    fLayout->PushV();
    // The order must match the controls added to the next column below.
    for (const char* label : {"/Windows/Style/Style1=Style 1", "/Windows/Style/Style2=Style 2",
                              "/Windows/Style/Thickness=Thickness", "/Windows/Style/Swatches=Swatches"})
        fLayout->AddChild(Label(label));
    fLayout->Pop();
    fLayout->PushV();
    // Both style menus start empty, and each pop-up gets its own, so the two choices stay
    // independent.
    fStyle1Popup = Popup(128, new PF_Menu(AppText("/Windows/Style/SelectStyle=Select Style")), true);
    fStyle2Popup = Popup(128, new PF_Menu(AppText("/Windows/Style/SelectStyle=Select Style")), true);
    fThicknessText = new PF_TextControl(TemplateWidth("000.000"), "", StyleCommand::kThickness, PF_TextControl::FIELD_UFLOAT, 0);
    // The wheel step is far finer than the 1.0 of the line width field, and whole-number stepping
    // is left off, as it would make such a step useless.
    fThicknessText->SetWheelInc(0.005f);
    fSwatchPopup = Popup(128, nullptr, true);
    fSwatchPopup->SetMenu(fSwatchMenu);
    fLayout->AddChild(fStyle1Popup);
    fLayout->AddChild(fStyle2Popup);
    fLayout->AddChild(fThicknessText);
    fLayout->AddChildWithOptions(fSwatchPopup, ALIGN_FILL, 0);
    fLayout->Pop();
    fLayout->Pop();
    AddCommonTail();
    EndLayout();
}
