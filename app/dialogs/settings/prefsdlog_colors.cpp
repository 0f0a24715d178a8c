// PrefsDlog: the Editor Colors and Appearance tabs. Every colour here is
// applied while the dialog is open; Cancel takes it back.
#include "prefsdlog.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_appmode.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_scrollbar.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavoglobals.h"

#include <cmath>

namespace {

// Builds the two colour tabs and turns their commands into changes of the global colours and of
// the interface lightness. A swatch holds a pointer to the colour it edits, so a command writes
// the global first, and ShowSwatchTargets then brings the swatches in line before Redraw.
// HandleColorMessage picks the method for a command. FillColors and StoreColors carry the
// lightness and the icon setting between globals and widgets, so the Appearance tab has to be
// built before either runs.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// Slider position 88 of 1000. It lies below 0.5, which is why ApplyLightGray can call
// SetHighlightTarget(false) outright; a default of 0.5 or more would need that argument changed
// too.
constexpr float kDefaultLightness = 0.088f;

// One swatch of the Editor Colors tab. fColor points at the live global, so the swatch edits the
// colour in use and not a copy. fAlpha is handed to AddSwatch and is set for the output mask
// alone. A null fLabel marks an unused slot.
struct LabelledColor {
    const char* fLabel;
    rgb_color* fColor;
    bool fAlpha;
};

// The Editor Colors rows.
const LabelledColor kEditorRows[3][4] = {
    {{"/Dialogs/Preferences/Background=Background", &ZavoGlobals::BackCol, false},
     {"/Dialogs/Preferences/ViewOutputOnly=View output only", &ZavoGlobals::OutputMaskCol, true}},
    {{"/Dialogs/Preferences/Object=Object", &ZavoGlobals::ElemCol, false},
     {"/Dialogs/Preferences/Selection=Selection", &ZavoGlobals::SelCol, false},
     {"/Dialogs/Preferences/Inactive=Inactive", &ZavoGlobals::InacCol, false},
     {"/Dialogs/Preferences/Handles=Handles", &ZavoGlobals::HandleCol, false}},
    {{"/Dialogs/Preferences/ActionTimeline=Action timeline", &ZavoGlobals::ActionCol, false},
     {"/Dialogs/Preferences/SmartBoneTimeline=Smart bone timeline", &ZavoGlobals::SmartBoneActionCol, false},
     {"/Dialogs/Preferences/MorphTimeline=Morph timeline", &ZavoGlobals::MorphActionCol, false},
     {"/Dialogs/Preferences/SelectedKeyframes=Selected keyframes", &ZavoGlobals::KeySelCol, false}},
};

// A global colour and the value Reset writes to it, alpha included.
struct ResetColor {
    rgb_color* fColor;
    rgb_color fValue;
};

// Covers more than the tab shows: FillCol and LineCol have no swatch in kEditorRows, yet Reset
// restores them as well. A colour added to kEditorRows needs an entry here, or Reset leaves it as
// the user set it.
const ResetColor kEditorDefaults[] = {
    {&ZavoGlobals::BackCol, {241, 242, 228, 255}},    {&ZavoGlobals::ElemCol, {35, 199, 187, 255}},
    {&ZavoGlobals::SelCol, {255, 0, 0, 255}},         {&ZavoGlobals::KeySelCol, {255, 0, 0, 255}},
    {&ZavoGlobals::InacCol, {203, 152, 152, 255}},    {&ZavoGlobals::HandleCol, {63, 77, 76, 255}},
    {&ZavoGlobals::FillCol, {255, 255, 255, 255}},    {&ZavoGlobals::LineCol, {0, 0, 0, 255}},
    {&ZavoGlobals::OutputMaskCol, {0, 0, 0, 255}},    {&ZavoGlobals::ActionCol, {207, 169, 169, 255}},
    {&ZavoGlobals::MorphActionCol, {180, 200, 166, 255}}, {&ZavoGlobals::SmartBoneActionCol, {160, 180, 210, 255}},
};

// One theme colour and its value in each theme: Light Gray, Dark Gray, Blue
// Gray, Light Green, Dorv.
struct ThemeColor {
    // The label need not match the member behind it: "ScrollGradient1" edits ThumbGradient1, and
    // "ListSelectionHighlight" edits ListSelectionText.
    const char* fLabel;
    rgb_color* fColor;
    // Indexed by theme, then by red, green and blue. The themes have to stand in the order of
    // kThemeNames, because a theme's menu position is used as the column: Dark Gray is item 1, so
    // WindowBackground gets fValues[1], which is 37, 37, 37.
    unsigned char fValues[5][3];
};

using C = PF_ColorOps;
// The order here is also the order of the swatches. kThemeRowLengths cuts it into rows: 7 + 7 + 7
// + 6 + 4 = 31, the number of entries. With a 32nd entry and unchanged rows, that colour would
// still follow the themes but get no swatch.
const ThemeColor kThemeColors[] = {
    {"/Dialogs/Preferences/Colors/WindowBackground=WindowBackground", &C::WindowBackground,
     {{207, 207, 207}, {37, 37, 37}, {183, 194, 197}, {234, 243, 213}, {78, 78, 78}}},
    {"/Dialogs/Preferences/Colors/TabBackground=TabBackground", &C::TabBackground,
     {{197, 197, 197}, {56, 56, 56}, {215, 221, 221}, {240, 247, 225}, {83, 83, 83}}},
    {"/Dialogs/Preferences/Colors/TabGradient1=TabGradient1", &C::TabGradient1,
     {{216, 216, 216}, {56, 56, 56}, {238, 242, 244}, {181, 198, 148}, {83, 83, 83}}},
    {"/Dialogs/Preferences/Colors/TabGradient2=TabGradient2", &C::TabGradient2,
     {{144, 144, 144}, {30, 30, 30}, {136, 152, 158}, {236, 241, 225}, {70, 70, 70}}},
    {"/Dialogs/Preferences/Colors/BoxOutline=BoxOutline", &C::BoxOutline,
     {{150, 150, 150}, {37, 37, 37}, {117, 149, 159}, {203, 219, 171}, {60, 60, 60}}},
    {"/Dialogs/Preferences/Colors/BoxGradient1=BoxGradient1", &C::BoxGradient1,
     {{207, 207, 207}, {56, 56, 56}, {211, 220, 223}, {218, 231, 193}, {83, 83, 83}}},
    {"/Dialogs/Preferences/Colors/BoxGradient2=BoxGradient2", &C::BoxGradient2,
     {{186, 186, 186}, {52, 52, 52}, {131, 160, 171}, {240, 245, 231}, {78, 78, 78}}},
    {"/Dialogs/Preferences/Colors/Text=Text", &C::Text,
     {{0, 0, 0}, {185, 185, 185}, {0, 0, 0}, {0, 0, 0}, {219, 219, 219}}},
    {"/Dialogs/Preferences/Colors/DisabledText=DisabledText", &C::DisabledText,
     {{137, 137, 137}, {96, 96, 96}, {255, 255, 255}, {130, 153, 85}, {60, 60, 60}}},
    {"/Dialogs/Preferences/Colors/EditableText=EditableText", &C::EditableText,
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"/Dialogs/Preferences/Colors/SelectedText=SelectedText", &C::SelectedText,
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"/Dialogs/Preferences/Colors/TextBackground=TextBackground", &C::TextBackground,
     {{215, 214, 197}, {158, 158, 158}, {215, 221, 223}, {240, 244, 232}, {192, 192, 192}}},
    {"/Dialogs/Preferences/Colors/TextHighlight=TextHighlight", &C::TextHighlight,
     {{181, 213, 255}, {181, 213, 255}, {181, 213, 255}, {181, 213, 255}, {112, 152, 182}}},
    {"/Dialogs/Preferences/Colors/DisabledTextBackground=DisabledTextBackground", &C::DisabledTextBackground,
     {{176, 176, 176}, {70, 70, 70}, {88, 105, 110}, {142, 164, 98}, {83, 83, 83}}},
    {"/Dialogs/Preferences/Colors/WidgetFill=WidgetFill", &C::WidgetFill,
     {{204, 204, 204}, {70, 70, 70}, {202, 211, 214}, {219, 229, 205}, {83, 83, 83}}},
    {"/Dialogs/Preferences/Colors/WidgetOutline=WidgetOutline", &C::WidgetOutline,
     {{123, 123, 123}, {14, 14, 14}, {133, 152, 159}, {130, 153, 85}, {40, 40, 40}}},
    {"/Dialogs/Preferences/Colors/WidgetHighlight=WidgetHighlight", &C::WidgetHighlight,
     {{228, 228, 228}, {83, 83, 83}, {246, 247, 248}, {226, 230, 218}, {100, 100, 100}}},
    {"/Dialogs/Preferences/Colors/WidgetShadow=WidgetShadow", &C::WidgetShadow,
     {{163, 163, 163}, {43, 43, 43}, {154, 174, 180}, {152, 168, 120}, {70, 70, 70}}},
    {"/Dialogs/Preferences/Colors/WidgetMark=WidgetMark", &C::WidgetMark,
     {{79, 79, 79}, {158, 158, 158}, {46, 55, 58}, {47, 71, 1}, {40, 40, 40}}},
    {"/Dialogs/Preferences/Colors/ButtonGradient1=ButtonGradient1", &C::ButtonGradient1,
     {{223, 223, 223}, {70, 70, 70}, {241, 242, 243}, {181, 198, 148}, {100, 100, 100}}},
    {"/Dialogs/Preferences/Colors/ButtonGradient2=ButtonGradient2", &C::ButtonGradient2,
     {{170, 170, 170}, {56, 56, 56}, {132, 153, 158}, {236, 241, 225}, {70, 70, 70}}},
    {"/Dialogs/Preferences/Colors/ScrollGradient1=ScrollGradient1", &C::ThumbGradient1,
     {{203, 205, 225}, {70, 70, 70}, {205, 212, 215}, {182, 198, 150}, {78, 118, 150}}},
    {"/Dialogs/Preferences/Colors/ScrollGradient2=ScrollGradient2", &C::ThumbGradient2,
     {{101, 126, 145}, {56, 56, 56}, {165, 190, 199}, {48, 52, 40}, {32, 44, 54}}},
    {"/Dialogs/Preferences/Colors/ProgressBackground1=ProgressBackground1", &C::ProgressBackground1,
     {{241, 245, 247}, {70, 70, 70}, {196, 206, 210}, {232, 240, 216}, {100, 100, 100}}},
    {"/Dialogs/Preferences/Colors/ProgressBackground2=ProgressBackground2", &C::ProgressBackground2,
     {{234, 204, 204}, {56, 56, 56}, {177, 195, 201}, {188, 232, 102}, {70, 70, 70}}},
    {"/Dialogs/Preferences/Colors/ProgressGradient1=ProgressGradient1", &C::ProgressGradient1,
     {{239, 243, 245}, {205, 150, 0}, {158, 184, 192}, {235, 247, 213}, {78, 118, 150}}},
    {"/Dialogs/Preferences/Colors/ProgressGradient2=ProgressGradient2", &C::ProgressGradient2,
     {{161, 184, 201}, {158, 125, 34}, {119, 185, 207}, {249, 252, 242}, {32, 44, 54}}},
    {"/Dialogs/Preferences/Colors/ToolTipBackground=ToolTipBackground", &C::ToolTipBackground,
     {{238, 238, 186}, {238, 238, 186}, {85, 166, 193}, {187, 220, 124}, {238, 238, 186}}},
    {"/Dialogs/Preferences/Colors/HighlightColor=HighlightColor", &C::HighlightColor,
     {{255, 0, 0}, {205, 150, 0}, {255, 0, 0}, {255, 0, 0}, {78, 118, 150}}},
    {"/Dialogs/Preferences/Colors/Selection=Selection", &C::Selection,
     {{114, 121, 184}, {158, 125, 34}, {140, 166, 174}, {99, 124, 50}, {78, 118, 150}}},
    {"/Dialogs/Preferences/Colors/ListSelectionHighlight=ListSelectionHighlight", &C::ListSelectionText,
     {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
};

// Rows of swatches on the Appearance tab: how many theme colours each holds.
constexpr int kThemeRowLengths[] = {7, 7, 7, 6, 4};

// Item 0 is handled by ApplyLightGray, items 1 to 4 by ApplyTheme.
constexpr const char* kThemeNames[] = {
    "/Dialogs/Preferences/LightGray=Light Gray", "/Dialogs/Preferences/DarkGray=Dark Gray",
    "/Dialogs/Preferences/BlueGray=Blue Gray",   "/Dialogs/Preferences/LightGreen=Light Green",
    "/Dialogs/Preferences/Dorv=Dorv",
};

// Writes one column of the table into the live colours. The column is used directly as an array
// index, so callers have to pass 0 to 4.
void SetThemeColors(int column)
{
    for (const ThemeColor& color : kThemeColors)
        *color.fColor = PF_ColorOps::RgbColor(color.fValues[column][0], color.fValues[column][1],
                                              color.fValues[column][2]);
    // Comes after the loop so that it works from the complete new set and not from a mix of two
    // themes.
    PF_ColorOps::FinalizeColors();
}

// Asks the application to recolour its images; without an application object there is nothing to
// ask.
void RecolorImages()
{
    if (PF_App::gApp)
        PF_App::gApp->RecolorResourceImages();
}

}  // namespace

void PrefsDlog::BuildEditorColorsTab()
{
    PF_LayoutView* tab = NewTabColumn();
    for (const auto& row : kEditorRows) {
        tab->PushH(ALIGN_LEFT, 8);
        // The first table row fills two of its four slots. The other two are zero-initialised, so
        // their label is null and they are passed over.
        for (const LabelledColor& color : row)
            if (color.fLabel)
                AddSwatch(tab, AppText(color.fLabel), color.fColor, color.fAlpha);
        tab->Pop();
    }
    tab->AddChildWithOptions(new PF_Button(AppText("/Dialogs/Preferences/Reset=Reset"), kResetEditorColors, 64, false,
                                           kFollow),
                             ALIGN_CENTER, 0);
}

// Lays the tab out from top to bottom: brightness, highlights, in debug mode the themes with their
// swatches, then the samples. fDontColorizeIcons gets its widget in debug mode only, which is why
// FillColors and StoreColors test the pointer before using it.
void PrefsDlog::BuildAppearanceTab()
{
    PF_LayoutView* tab = NewTabColumn();
    // Adds a titled box to the tab and returns the layout inside it; widgets are added to that
    // layout and not to the box.
    auto openBox = [&](const char* title) {
        auto* box = new PF_Box(AppText(title), kFollow);
        auto* inner = new PF_LayoutView(0, 8, PF_Point(8, 8), kFollow);
        box->AddChild(inner);
        tab->AddChildWithOptions(box, ALIGN_FILL, 0);
        return inner;
    };
    PF_LayoutView* brightness = openBox("/Dialogs/Preferences/Brightness=Brightness");
    fBrightness = new PF_Slider(400, false, false, kBrightness, kFollow);
    // One step is a thousandth of the lightness: 500 stands for 0.5, the point where the highlight
    // and the icons change sides.
    fBrightness->SetRange(0, 1000);
    brightness->AddChild(fBrightness);
    brightness->AddChild(
        new PF_Button(AppText("/Dialogs/Preferences/Default=Default"), kBrightnessDefault, 64, false, kFollow));

    PF_LayoutView* highlights = openBox("/Dialogs/Preferences/Highlights=Highlights");
    // The same split as in BrightnessChanged: below 0.5 the dark highlight, from 0.5 upwards the
    // light one.
    rgb_color* highlight = ZavoGlobals::UILightness < 0.5f ? &PF_ColorOps::DarkHighlight : &PF_ColorOps::LightHighlight;
    // Raised for this one AddSwatch call and lowered right after it, so that it does not cover the
    // theme swatches added further down.
    fBuildingHighlight = true;
    // The entry is kept because SetHighlightTarget points it at the other highlight when the
    // lightness changes sides.
    fHighlightEntry = AddSwatch(highlights, "", highlight, false);
    fBuildingHighlight = false;
    fHighlightSwatch = fHighlightEntry->fSwatch;
    highlights->AddChild(
        new PF_Button(AppText("/Dialogs/Preferences/Default=Default"), kHighlightsDefault, 64, false, kFollow));
    if (PF_AppMode::IsDebugMode()) {
        fDontColorizeIcons =
            new PF_CheckBox(AppText("/Dialogs/Preferences/DontColorizeIcons=Don't colorize icons"), 0, kFollow);
        highlights->AddChild(fDontColorizeIcons);
        // The themes are commands: the lightness rebuilds every colour, so a
        // checked theme would soon name colours no longer shown.
        fTheme = new PF_PopupMenu(128, false, kFollow, nullptr);
        auto* themes = new PF_Menu(AppText("/Dialogs/Preferences/ColorTheme=Color Theme"));
        // The menu position is coded into the command, and HandleColorMessage subtracts
        // kFirstTheme to get the column back.
        for (size_t i = 0; i < std::size(kThemeNames); ++i)
            themes->AddItem(AppText(kThemeNames[i]), 0, kFirstTheme + static_cast<int>(i), 0, nullptr);
        fTheme->SetMenu(themes);
        tab->AddChild(fTheme);
        // Runs on across the rows while i starts again, so a row takes up where the one before it
        // ended: the second row begins at entry 7, Text.
        size_t next = 0;
        for (int length : kThemeRowLengths) {
            tab->PushH(ALIGN_LEFT, 8);
            for (int i = 0; i < length && next < std::size(kThemeColors); ++i, ++next)
                AddSwatch(tab, AppText(kThemeColors[next].fLabel), kThemeColors[next].fColor, false);
            tab->Pop();
        }
    }

    // Widgets with command 0 that show the current colours in use, the button and the text field
    // both enabled and disabled. No pointer to them is kept, so their values are not read back.
    PF_LayoutView* samples = openBox("/Dialogs/Preferences/SampleWidgets=Sample Widgets");
    samples->AddChild(new PF_Button(AppText("/Dialogs/Preferences/Button1=Button 1"), 0, 0, false, kFollow));
    auto* disabled = new PF_Button(AppText("/Dialogs/Preferences/Disabled=Disabled"), 0, 0, false, kFollow);
    disabled->Enable(false);
    samples->AddChild(disabled);
    samples->AddChild(new PF_CheckBox(AppText("/Dialogs/Preferences/Checkbox=Checkbox"), 0, kFollow));
    samples->AddChild(new PF_RadioButton(AppText("/Dialogs/Preferences/RadioButton=Radio button"), 0, kFollow));
    for (bool enabled : {true, false}) {
        auto* field = new PF_TextControl(64, AppText("/Dialogs/Preferences/TextControl=Text control"), 0,
                                         PF_TextControl::FIELD_TEXT, kFollow);
        field->Enable(enabled);
        samples->AddChild(field);
    }
    samples->AddChild(new PF_ScrollBar(128, true, 0, kFollow));
}

void PrefsDlog::FillColors()
{
    // Rounded and not cut off, so that a product a hair below a whole number does not land one
    // step lower.
    fBrightness->SetValue(static_cast<int>(std::lround(ZavoGlobals::UILightness * 1000.0f)), true, false);
    ShowSwatchTargets();
    // The box states the opposite of the setting: with ColorizeIcons true it is unchecked.
    if (fDontColorizeIcons)
        fDontColorizeIcons->SetValue(!PF_ColorOps::ColorizeIcons, true, false);
}

// The Highlights swatch edits the highlight of the current side of 0.5.
void PrefsDlog::SetHighlightTarget(bool light)
{
    // Target and saved original switch as a pair. With the target moved alone, the entry would
    // match the light highlight with the value saved for the dark one.
    fHighlightEntry->fTarget = light ? &PF_ColorOps::LightHighlight : &PF_ColorOps::DarkHighlight;
    fHighlightEntry->fOriginal = light ? fSavedLightHighlight : fSavedDarkHighlight;
    // Loads the swatch from its new target. A pick that has not been copied to the target yet is
    // overwritten here.
    fHighlightSwatch->SetValue(*fHighlightEntry->fTarget, true, false);
}

void PrefsDlog::ResetEditorColors()
{
    for (const ResetColor& color : kEditorDefaults)
        *color.fColor = color.fValue;
    // The width is a fraction of the project height: 4 at a height of 1080 gives about 0.0037. A
    // height of 0 counts as 1, which avoids a division by zero.
    ZavoGlobals::LineWidth = 4.0f / static_cast<float>(std::max(ZavoGlobals::ProjHeight, 1));
    fColorsChanged = true;
    // Only what was reset is shown again: what was typed on the other tabs stays.
    ShowSwatchTargets();
    ShowStrokeWidth();
    Redraw();
}

// The common path for the slider, the highlight default and the highlight swatch. It reads the
// slider afresh, so callers need not pass a value.
void PrefsDlog::BrightnessChanged()
{
    // Read before the global is overwritten, because the test below compares the old side with the
    // new one.
    const float old = ZavoGlobals::UILightness;
    ZavoGlobals::UILightness = static_cast<float>(fBrightness->Value()) / 1000.0f;
    SetHighlightTarget(ZavoGlobals::UILightness >= 0.5f);
    PF_ColorOps::SetUILightness(ZavoGlobals::UILightness);
    // The images are recoloured on a change of side: a move from 480 to 520 triggers it, one from
    // 520 to 500 does not, since 0.5 itself belongs to the light side.
    if ((old < 0.5f) != (ZavoGlobals::UILightness < 0.5f))
        RecolorImages();
    // The new lightness has changed the colours behind the swatches, so these are loaded again.
    ShowSwatchTargets();
    Redraw();
    fColorsChanged = true;
}

void PrefsDlog::ApplyLightGray()
{
    SetThemeColors(0);
    // The lightness now shown is the one the slider's next move starts from,
    // so the icons are recoloured when it crosses back; Cancel restores it.
    ZavoGlobals::UILightness = kDefaultLightness;
    // Follows the theme table, so where both write a colour, the value built for the default
    // lightness stands.
    PF_ColorOps::SetUILightness(kDefaultLightness);
    fBrightness->SetValue(static_cast<int>(std::lround(kDefaultLightness * 1000.0f)), true, false);
    SetHighlightTarget(false);
    // Done without the test for a change of side, so the images are recoloured even if the
    // lightness was below 0.5 already.
    RecolorImages();
    fColorsChanged = true;
    ShowSwatchTargets();
    Redraw();
}

// Takes columns 1 to 4. The lightness and the slider keep their values, so the theme lasts until
// the next BrightnessChanged rebuilds the colours.
void PrefsDlog::ApplyTheme(int column)
{
    SetThemeColors(column);
    ShowSwatchTargets();
    Redraw();
}

// Returns true if the command was handled here and false if it belongs elsewhere.
bool PrefsDlog::HandleColorMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what == kResetEditorColors) {
        ResetEditorColors();
    } else if (what == kBrightness) {
        BrightnessChanged();
    } else if (what == kBrightnessDefault || what == kFirstTheme) {
        // The first theme shares this path with the brightness default because it resets the
        // lightness too.
        ApplyLightGray();
    } else if (what > kFirstTheme && what <= kLastTheme) {
        // The difference is the column, so kLastTheme may be at most kFirstTheme + 4.
        ApplyTheme(what - kFirstTheme);
    } else if (what == kHighlightsDefault) {
        // Both highlights are reset although the swatch shows one of them; BrightnessChanged then
        // loads the swatch from the side in force.
        PF_ColorOps::DarkHighlight = PF_ColorOps::RgbColor(105, 169, 161);
        PF_ColorOps::LightHighlight = PF_ColorOps::RgbColor(34, 124, 175);
        BrightnessChanged();
    } else if (what == kHighlightSwatch) {
        // Has to come first: BrightnessChanged loads the highlight swatch from its target, so a
        // pick not yet copied there would be lost.
        CopySwatchesToTargets();
        BrightnessChanged();
    } else {
        return false;
    }
    return true;
}

void PrefsDlog::StoreColors()
{
    // The slider has the last word, so the lightness is stored in steps of 0.001.
    ZavoGlobals::UILightness = static_cast<float>(fBrightness->Value()) / 1000.0f;
    if (!fDontColorizeIcons)
        return;
    // Box and setting are opposites, so equal values mean a change: the box is checked while icons
    // are still colourised. The comparison has to precede the assignment below, after which the
    // two always differ.
    if (fDontColorizeIcons->Value() == PF_ColorOps::ColorizeIcons)
        fColorsChanged = true;
    PF_ColorOps::ColorizeIcons = !fDontColorizeIcons->Value();
}
