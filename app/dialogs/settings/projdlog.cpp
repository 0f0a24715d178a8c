/*
 * Runs the modal dialog that edits a document's project settings. The constructor builds the
 * controls, opens a preview session on the document and remembers its depth of field; UpdateData
 * then moves values between document and controls in either direction, with ValidateData putting
 * the fields in range. Control messages arrive in HandleMessage, and Send lets the dialog run the
 * same handlers itself. Depth of field is written to the document while the user types, background
 * and render style show in a separate small document until they are accepted, and OnEndDialog
 * closes the preview session by undoing or keeping the changes.
 */
#include "projdlog.h"

#include "apptext.h"
#include "layerpreview.h"
#include "pf_app.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_font.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_path.h"
#include "pf_popupmenu.h"
#include "pf_smartalert.h"
#include "pf_space.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kFieldWidth = 64;

// One entry of the size menu. A width of 0 marks the entry that leaves the size fields alone, and
// fSeparatorAfter adds a divider below the entry without using up an index.
struct Preset {
    const char* fLabel;
    int fWidth;
    int fHeight;
    bool fSeparatorAfter;
};

// Indexed by menu item id minus the first preset id.
constexpr Preset kPresets[] = {
    {"/Dialogs/ProjectSettings/PresetsMenu/Custom=Custom", 0, 0, true},
    {"/Dialogs/ProjectSettings/PresetsMenu/NTSCD1_720x534=NTSC D1 (720x534)", 720, 534, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/NTSCD1Widescreen_872x486=NTSC D1 Widescreen (872x486)", 872, 486, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/PALD1DV_788x576=PAL D1/DV (788x576)", 788, 576, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/PALD1DVWidescreen_1050x576=PAL D1/DV Widescreen (1050x576)", 1050, 576,
     true},
    {"/Dialogs/ProjectSettings/PresetsMenu/480pWidescreen_852x480=480p Widescreen (852x480)", 852, 480, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/HDVHDTV720p_1280x720=720p HDV/HDTV (1280x720)", 1280, 720, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/HDTV1080p_1920x1080=1080p HDTV (1920x1080)", 1920, 1080, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/4KUltraHD_3840x2160=4K Ultra HD (3840x2160)", 3840, 2160, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/4KDigitalCinema_4096x2160=4K Digital Cinema (4096x2160)", 4096, 2160, true},
    {"/Dialogs/ProjectSettings/PresetsMenu/VGA_640x480=VGA (640x480)", 640, 480, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/Web_320x240=Web (320x240)", 320, 240, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/WebWidescreen_426x240=Web Widescreen (426x240)", 426, 240, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/YouTube_640x480=YouTube (640x480)", 640, 480, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/YouTubeHD720p_1280x720=YouTube 720p (1280x720)", 1280, 720, false},
    {"/Dialogs/ProjectSettings/PresetsMenu/YouTubeHD1080p_1920x1080=YouTube 1080p (1920x1080)", 1920, 1080, false},
};

// The position in this table is the number stored in the render style, so Crayon is 4. Inserting
// or reordering entries would change what the numbers in existing documents mean; the same holds
// for the line, layer and stereo tables.
constexpr const char* kFillStyles[] = {
    "/Dialogs/ProjectSettings/FillStyleMenu/Normal=Normal",
    "/Dialogs/ProjectSettings/FillStyleMenu/None=None",
    "/Dialogs/ProjectSettings/FillStyleMenu/Background=Background",
    "/Dialogs/ProjectSettings/FillStyleMenu/BackTransparent=Back Transparent",
    "/Dialogs/ProjectSettings/FillStyleMenu/Crayon=Crayon",
    "/Dialogs/ProjectSettings/FillStyleMenu/Hatched=Hatched",
    "/Dialogs/ProjectSettings/FillStyleMenu/Pen=Pen",
};
constexpr const char* kLineStyles[] = {
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Normal=Normal",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/None=None",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/BasicBlack=Basic Black",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Sketchy=Sketchy",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Crayon=Crayon",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Pen=Pen",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Chalk=Chalk",
};
constexpr const char* kLayerStyles[] = {
    "/Dialogs/ProjectSettings/LayerStyleMenu/Normal=Normal",
    "/Dialogs/ProjectSettings/LayerStyleMenu/HeavyOutline=Heavy Outline",
    "/Dialogs/ProjectSettings/LayerStyleMenu/Cutout=Cutout",
};
// The position is the document's stereo mode: 0 for none, 1 to 3 for the others. SelectStereo has
// that upper bound written out, so a new mode needs a change there too.
constexpr const char* kStereoModes[] = {
    "/Dialogs/ProjectSettings/StereoMenu/None=None",
    "/Dialogs/ProjectSettings/StereoMenu/RedBlueAnaglyph=Red/Blue Anaglyph",
    "/Dialogs/ProjectSettings/StereoMenu/SideBySide=Side By Side (YouTube friendly)",
    "/Dialogs/ProjectSettings/StereoMenu/Crosseyed=Cross-eyed",
};

// Whether the field's text starts with a number (blanks and a sign allowed).
bool HoldsNumber(PF_TextControl* field)
{
    const char* text = field->Value();
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    // A leading point is let through so that ".5" and "-.5" count as numbers, while a lone sign, a
    // lone point or an empty field does not. Only the first digit is looked for, so "12abc"
    // passes.
    if (*text == '.')
        ++text;
    return *text >= '0' && *text <= '9';
}

// Keeps an integer field within [low, high]; true when it had to be changed.
// The whole number is looked at, not the field's reading of it, which stops at
// a million: a frame typed or read as 5000000 is corrected with the alert
// instead of being stored as 1000000 without a word.
bool ClampInt(PF_TextControl* field, int low, int high)
{
    // Text that cannot be read as a number counts as 0 and is then raised to the low limit if that
    // is higher. With limits 8 and 9000, 12000 becomes 9000 and 7 becomes 8.
    const int value = PF_NumberText::ReadTypedInt(field->Value()).value_or(0);
    const int kept = std::clamp(value, low, high);
    if (kept == value)
        return false;
    field->SetValue(kept, true, false);
    return true;
}

// The counterpart of ClampInt for fractional fields, working on the field's own reading instead of
// the raw text. With limits 1 and 120, a frame rate of 0.5 becomes 1 and the result is true.
bool ClampFloat(PF_TextControl* field, float low, float high)
{
    const float value = field->FloatValue();
    const float kept = std::clamp(value, low, high);
    if (kept == value)
        return false;
    field->SetValue(kept, true, false);
    return true;
}

constexpr int kStylePreviewSize = 150;
// Relative to a resource folder; StylePreviewPath tries it under the user's folder first and then
// under the shipped one.
constexpr const char* kStylePreviewFile = "ZavoFiles/StylePreview.zavo";

bool IsRegularFile(const PF_String& path)
{
    // stat follows symbolic links, so a link to a file counts as a file. A folder, or a path that
    // cannot be examined, gives false.
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

// Turns the checked item's id back into its table position. The result means something only while
// an item is checked, since a negative id stands for none; CheckedStyleOr covers that case.
int FirstCheckedIndex(PF_PopupMenu* popup, int firstId)
{
    return popup->Menu()->FirstCheckedMsg() - firstId;
}

// A style the menu does not offer (a document from a newer or damaged file)
// checks no item; it is kept rather than replaced by a meaningless index.
int CheckedStyleOr(PF_PopupMenu* popup, int firstId, int kept)
{
    return popup->Menu()->FirstCheckedMsg() < 0 ? kept : FirstCheckedIndex(popup, firstId);
}

// The side that follows through the aspect ratio, rounded half away from zero
// and kept within what a field reads, so a huge ratio cannot wrap it.
int FollowingSide(double follow)
{
    // The limit is applied before the conversion to int, in double, so the value is already in
    // range when it is narrowed.
    constexpr double kLimit = PF_TextControl::kValueLimit;
    return PF_NumberText::SaturatedInt(std::clamp(std::round(follow), -kLimit, kLimit));
}

void CheckOnly(PF_PopupMenu* popup, int id)
{
    // Clearing first keeps at most one item checked, which the FirstCheckedMsg readers rely on:
    // with two checked, they would report the earlier one whatever the user chose.
    popup->Menu()->UncheckAll();
    popup->Menu()->SetChecked(id, true);
    popup->RedrawWidget();
}

int LabelWidthPlus40(const char* label)
{
    // Before a font is available the width is estimated at 8 per character, so a six-letter label
    // gives 48 + 40 = 88.
    const PF_Font* font = PF_App::gRegularFont;
    return (font ? font->StringWidth(label, false) : 8 * static_cast<int>(strlen(label))) + 40;
}

}  // namespace

ProjDlog::ProjDlog(ZavoDoc* document, PF_Wnd* owner)
    : PF_Dialog(AppText("/Dialogs/ProjectSettings/Title=Project Settings"), owner), fDoc(document)
{
    fWindowName = "ProjDlog";
    BuildControls();
    // Opens the session that OnEndDialog must close, through CancelPreview on Cancel or
    // ConvertPreviewToUndo on OK.
    fDoc->BeginPreviewingChanges(fDoc->SelLayer());
    // These four are written straight into the document during editing, so Cancel needs the old
    // values. They have to be saved before UpdateData first fills the controls, because that
    // already sends a depth of field message which writes to the document.
    fSavedDofEnabled = fDoc->fDepthOfField;
    fSavedFocusDistance = fDoc->fFocusDistance;
    fSavedFocusRange = fDoc->fFocusRange;
    fSavedFocusBlur = fDoc->fFocusBlur;
    // Needs fStylePreview, so it can only run after BuildControls.
    LoadStylePreview();
}

ProjDlog::~ProjDlog() = default;

int ProjDlog::Run(ZavoDoc* document, PF_Wnd* owner)
{
    return (new ProjDlog(document, owner))->DoModal();
}

PF_Menu* ProjDlog::PresetMenu() const { return fPresets->Menu(); }
PF_Menu* ProjDlog::StereoMenu() const { return fStereo->Menu(); }
PF_Menu* ProjDlog::FillStyleMenu() const { return fFillStyle->Menu(); }

// --- Construction ---

void ProjDlog::BuildControls()
{
    // The horizontal run opened here holds the four boxes side by side. It must be popped before
    // the options and buttons are added, or those would continue the row instead of going below
    // it. Each Build method likewise pops what it pushes, so the next one starts at the level it
    // expects.
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_FILL, 8);
    BuildDimensions(column);
    PF_LayoutView* background = OpenBox(column, AppText("/Dialogs/ProjectSettings/BackgroundColor=Background Color"));
    fBackground = new PF_ColorSwatch(rgb_color{255, 255, 255, 255}, kBackgroundChanged, false, kFollow);
    background->AddChild(fBackground);
    BuildDepthOfField(column);
    BuildRenderStyle(column);
    column->Pop();
    BuildOptions(column);
    BuildButtons(column);
    AddChild(column);
}

// Adds a titled box to the row and returns the layout inside it. Callers add their controls to the
// returned layout, not to the box or the row.
PF_LayoutView* ProjDlog::OpenBox(PF_LayoutView* row, const char* title)
{
    auto* box = new PF_Box(title, kFollow);
    auto* inner = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    box->AddChild(inner);
    row->AddChildWithOptions(box, ALIGN_FILL, 0);
    return inner;
}

namespace {

// Labels in a column left of the column of their fields.
std::vector<PF_TextControl*> AddLabelledFields(PF_LayoutView* group,
                                               const std::vector<std::pair<const char*, unsigned int>>& rows,
                                               const std::vector<int>& messages)
{
    // Returned in the order of the rows, which is how callers tell the fields apart. The messages
    // list must have an entry for each row, since it is indexed alongside without a check.
    std::vector<PF_TextControl*> fields;
    // One horizontal run holding two vertical ones, labels first and fields second. The three
    // pushes are matched by three pops, leaving the group where it was.
    group->PushH(ALIGN_LEFT, 8);
    group->PushV(ALIGN_LEFT, 8);
    for (const auto& row : rows)
        group->AddChild(new PF_StaticText(AppText(row.first), TEXT_LEFT, kFollow));
    group->Pop();
    group->PushV(ALIGN_LEFT, 8);
    for (size_t i = 0; i < rows.size(); ++i) {
        fields.push_back(new PF_TextControl(kFieldWidth, "", messages[i], rows[i].second, kFollow));
        group->AddChild(fields.back());
    }
    group->Pop();
    group->Pop();
    return fields;
}

// Gives the items consecutive ids from firstId in table order, so subtracting firstId from a
// checked id yields the table position again.
PF_PopupMenu* MakeMenuPopup(int width, const char* title, const char* const* items, size_t count, int firstId)
{
    auto* popup = new PF_PopupMenu(width, true, kFollow, nullptr);
    auto* menu = new PF_Menu(title);
    for (size_t i = 0; i < count; ++i)
        menu->AddItem(AppText(items[i]), 0, firstId + static_cast<int>(i), 0, nullptr);
    popup->SetMenu(menu);
    return popup;
}

}  // namespace

void ProjDlog::BuildDimensions(PF_LayoutView* row)
{
    PF_LayoutView* group = OpenBox(row, AppText("/Dialogs/ProjectSettings/Dimensions=Dimensions"));
    // The popup is sized by entry 4, the PAL widescreen label, which is the longest of the English
    // ones. Reordering kPresets would size it by another label.
    fPresets = new PF_PopupMenu(LabelWidthPlus40(AppText(kPresets[4].fLabel)), true, kFollow, nullptr);
    auto* menu = new PF_Menu(AppText("/Dialogs/ProjectSettings/Presets=Presets"));
    for (size_t i = 0; i < std::size(kPresets); ++i) {
        menu->AddItem(AppText(kPresets[i].fLabel), 0, kFirstPreset + static_cast<int>(i), 0, nullptr);
        // A separator takes id 0 and does not advance i, so ids and table positions stay in step:
        // the entry after Custom's separator is still kFirstPreset + 1.
        if (kPresets[i].fSeparatorAfter)
            menu->AddItem("", 0, 0, 0, nullptr);
    }
    fPresets->SetMenu(menu);
    group->AddChild(fPresets);
    fConstrain = new PF_CheckBox(AppText("/Dialogs/ProjectSettings/ConstrainProportions=Constrain proportions"), 0,
                                 kFollow);
    // Proportions start out held, so typing one side moves the other until the user clears this
    // box.
    fConstrain->SetValue(true, false, false);
    group->AddChild(fConstrain);
    // Width and Height report edits under different ids, because DimensionEdited must know which
    // side was typed and which one is to follow.
    const std::vector<PF_TextControl*> size =
        AddLabelledFields(group,
                          {{"/Dialogs/ProjectSettings/Width=Width", PF_TextControl::FIELD_UINT},
                           {"/Dialogs/ProjectSettings/Height=Height", PF_TextControl::FIELD_UINT},
                           {"/Dialogs/ProjectSettings/FrameRate=Frame rate", PF_TextControl::FIELD_UFLOAT}},
                          {kWidthEdited, kHeightEdited, 0});
    fWidth = size[0];
    fHeight = size[1];
    fFps = size[2];
    group->AddPadding(8);
    const std::vector<PF_TextControl*> range =
        AddLabelledFields(group,
                          {{"/Dialogs/ProjectSettings/StartFrame=Start frame", PF_TextControl::FIELD_UINT},
                           {"/Dialogs/ProjectSettings/EndFrame=End frame", PF_TextControl::FIELD_UINT}},
                          {0, 0});
    fStart = range[0];
    fEnd = range[1];
}

void ProjDlog::BuildDepthOfField(PF_LayoutView* row)
{
    PF_LayoutView* group = OpenBox(row, AppText("/Dialogs/ProjectSettings/DepthOfField=Depth of Field"));
    fDofEnabled = new PF_CheckBox(AppText("/Dialogs/ProjectSettings/Enabled=Enabled"), kDepthOfFieldSwitch, kFollow);
    group->AddChild(fDofEnabled);
    // One id serves all three fields, as ApplyDepthOfFieldLive reads them all again whichever was
    // edited.
    const std::vector<PF_TextControl*> fields = AddLabelledFields(
        group,
        {{"/Dialogs/ProjectSettings/FocusDistance=Focus distance", PF_TextControl::FIELD_UFLOAT},
         {"/Dialogs/ProjectSettings/FocusRange=Focus range", PF_TextControl::FIELD_UFLOAT},
         {"/Dialogs/ProjectSettings/MaxBlurRadius=Max blur radius", PF_TextControl::FIELD_UFLOAT}},
        {kDepthOfFieldEdited, kDepthOfFieldEdited, kDepthOfFieldEdited});
    fFocusDistance = fields[0];
    fFocusRange = fields[1];
    fMaxBlur = fields[2];
}

void ProjDlog::BuildRenderStyle(PF_LayoutView* row)
{
    PF_LayoutView* group = OpenBox(row, AppText("/Dialogs/ProjectSettings/RenderStyle=Render Style"));
    group->PushH(ALIGN_LEFT, 8);
    group->PushV(ALIGN_LEFT, 8);
    for (const char* label : {"/Dialogs/ProjectSettings/FillStyle=Fill style",
                              "/Dialogs/ProjectSettings/StrokeStyle=Stroke style",
                              "/Dialogs/ProjectSettings/LayerStyle=Layer style"})
        group->AddChild(new PF_StaticText(AppText(label), TEXT_LEFT, kFollow));
    group->Pop();
    group->PushV(ALIGN_LEFT, 8);
    // The three menus share one id range starting at kFirstStyle. A style message therefore does
    // not tell which menu it came from, and PreviewRenderStyle reads all three.
    fFillStyle = MakeMenuPopup(128, "Fill Style", kFillStyles, std::size(kFillStyles), kFirstStyle);
    fLineStyle = MakeMenuPopup(128, "Stroke Style", kLineStyles, std::size(kLineStyles), kFirstStyle);
    fLayerStyle = MakeMenuPopup(128, "Layer Style", kLayerStyles, std::size(kLayerStyles), kFirstStyle);
    for (PF_PopupMenu* popup : {fFillStyle, fLineStyle, fLayerStyle})
        group->AddChild(popup);
    group->Pop();
    group->Pop();
    fMinimize = new PF_CheckBox(
        AppText("/Dialogs/ProjectSettings/MinimizeFrameToFrameRandomness=Minimize frame-to-frame randomness"), 0,
        kFollow);
    group->AddChild(fMinimize);
    // Has no document yet; LoadStylePreview supplies one if the preview file can be loaded.
    fStylePreview = new LayerPreview;
    fStylePreview->SetShape(kStylePreviewSize, kStylePreviewSize);
    fStylePreview->fRenderWholeDoc = true;
    group->AddChild(fStylePreview);
}

void ProjDlog::BuildOptions(PF_LayoutView* column)
{
    column->PushV(ALIGN_CENTER, 8);
    column->PushH(ALIGN_LEFT, 8);
    // Sends a message because it governs the next box: sorting by true distance can be chosen only
    // while depth sorting is on.
    fDepthSort = new PF_CheckBox(AppText("/Dialogs/ProjectSettings/SortByDepth=Sort layers by depth"), kDepthSortSwitch,
                                 kFollow);
    fDistanceSort = new PF_CheckBox(AppText("/Dialogs/ProjectSettings/SortByDistance=Sort by true distance"), 0, kFollow);
    column->AddChild(fDepthSort);
    column->AddChild(fDistanceSort);
    column->Pop();

    column->PushH(ALIGN_LEFT, 8);
    fAntialiasing = new PF_CheckBox(AppText("/Dialogs/ProjectSettings/Antialiasing=Antialiasing"), 0, kFollow);
    column->AddChild(fAntialiasing);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/ProjectSettings/NoiseGrain=Noise grain"), TEXT_LEFT, kFollow));
    fNoise = new PF_TextControl(kFieldWidth, "", 0, PF_TextControl::FIELD_UINT, kFollow);
    column->AddChild(fNoise);
    column->AddPadding(16);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/ProjectSettings/Pixelation=Pixelation"), TEXT_LEFT, kFollow));
    fPixelation = new PF_TextControl(kFieldWidth, "", 0, PF_TextControl::FIELD_UINT, kFollow);
    column->AddChild(fPixelation);
    column->Pop();

    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(
        new PF_StaticText(AppText("/Dialogs/ProjectSettings/StereoRendering=Stereo rendering:"), TEXT_LEFT, kFollow));
    // Items get the ids from kStereoNone on, so the id minus kStereoNone is the mode kept in the
    // document.
    fStereo = MakeMenuPopup(LabelWidthPlus40(AppText(kStereoModes[1])),
                            AppText("/Dialogs/ProjectSettings/StereoMode=StereoMode"), kStereoModes,
                            std::size(kStereoModes), kStereoNone);
    column->AddChild(fStereo);
    column->AddChild(
        new PF_StaticText(AppText("/Dialogs/ProjectSettings/EyeSeparation=Eye separation:"), TEXT_LEFT, kFollow));
    fEyeSeparation = new PF_TextControl(kFieldWidth, "", 0, PF_TextControl::FIELD_UFLOAT, kFollow);
    column->AddChild(fEyeSeparation);
    column->Pop();
    column->Pop();
}

void ProjDlog::BuildButtons(PF_LayoutView* column)
{
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(
        new PF_Button(AppText("/Dialogs/ProjectSettings/SaveDefaults=Save As Defaults"), kSaveDefaults, 0, false, kFollow));
    column->AddChild(new PF_Button(AppText("/Dialogs/ProjectSettings/RestoreDefaults=Restore Defaults"),
                                   kRestoreDefaults, 0, false, kFollow));
    const int side = PF_BaseWidget::RegularFontHeight();
    column->AddChild(new PF_Space(side, side));
    fCancelButton = new PF_Button(AppText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChild(fCancelButton);
    fDefaultButton = new PF_Button(AppText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    column->AddChild(fDefaultButton);
    column->Pop();
}

// --- Dimensions ---

// The first preset in menu order with the current size; Custom when none has it.
void ProjDlog::MatchPreset()
{
    const int width = fWidth->IntValue();
    const int height = fHeight->IntValue();
    int id = kFirstPreset;
    // Starts at 1 because Custom is the fallback, not a size to match. Some sizes occur twice, and
    // the earlier entry wins: 1280x720 checks the 720p HDV/HDTV item, not the YouTube one, even if
    // the user had picked the latter before typing.
    for (size_t i = 1; i < std::size(kPresets); ++i) {
        if (kPresets[i].fWidth == width && kPresets[i].fHeight == height) {
            id = kFirstPreset + static_cast<int>(i);
            break;
        }
    }
    CheckOnly(fPresets, id);
}

// The id must lie in the preset range, which HandleMessage checks before calling; it is used as an
// index without a test here.
void ProjDlog::ChoosePreset(int id)
{
    const Preset& preset = kPresets[id - kFirstPreset];
    if (preset.fWidth == 0)
        return;
    fWidth->SetValue(preset.fWidth, true, false);
    fHeight->SetValue(preset.fHeight, true, false);
    // The ratio is set even when proportions are held, so that the next typed side follows the
    // preset and not the former size. After 1920x1080, typing a width of 960 gives a height of
    // 540.
    fAspect = static_cast<float>(preset.fWidth) / static_cast<float>(preset.fHeight);
}

// The other side follows through the aspect ratio (in float, rounded half away
// from zero), or the ratio follows the new pair when proportions are free.
void ProjDlog::DimensionEdited(bool widthEdited)
{
    PF_TextControl* edited = widthEdited ? fWidth : fHeight;
    PF_TextControl* other = widthEdited ? fHeight : fWidth;
    const float value = static_cast<float>(edited->IntValue());
    // The ratio test keeps a zero ratio from being divided by. From 1280x720, a typed width of 853
    // gives 853 / 1.7778 = 479.8, so the height becomes 480; 852 gives 479.25 and so 479.
    if (fConstrain->Value() && fAspect > 0.0f) {
        const float follow = widthEdited ? value / fAspect : value * fAspect;
        other->SetValue(FollowingSide(follow), true, false);
    }
    // Does nothing while proportions are held. The ratio is thus not recomputed from the rounded
    // pair, and rounding errors do not build up as the user types digit after digit.
    FollowFreeProportions();
    MatchPreset();
}

void ProjDlog::FollowFreeProportions()
{
    if (fConstrain->Value())
        return;
    const float width = static_cast<float>(fWidth->IntValue());
    const float height = static_cast<float>(fHeight->IntValue());
    // An empty or zero height keeps the previous ratio instead of dividing by zero. A zero width
    // does set the ratio to 0, which DimensionEdited then declines to use.
    if (height > 0.0f)
        fAspect = width / height;
}

// --- Depth of field ---

void ProjDlog::EnableDepthOfFieldFields()
{
    const bool enabled = fDofEnabled->Value();
    for (PF_TextControl* field : {fFocusDistance, fFocusRange, fMaxBlur})
        field->Enable(enabled);
}

// The blur is kept as a fraction of the frame height. An empty or tiny Height
// field while typing must not write an infinite or undefined blur into the
// document, so the height counts as at least the smallest valid one.
void ProjDlog::ApplyDepthOfFieldLive()
{
    // Writes to the document itself, ahead of OK, so the owner's views can show the effect at
    // once. The constructor's saved values make this reversible.
    fDoc->fDepthOfField = fDofEnabled->Value();
    fDoc->fFocusDistance = fFocusDistance->FloatValue();
    fDoc->fFocusRange = fFocusRange->FloatValue();
    // A blur of 12 at height 720 is stored as 12 / 720, about 0.0167. While the user has typed
    // only the 2 of 240, the divisor is 8 and the result 1.5 rather than 6.
    fDoc->fFocusBlur = fMaxBlur->FloatValue() / std::max(fHeight->FloatValue(), 8.0f);
    TellOwner(AppMessage::kRedrawViews);
}

// --- Stereo ---

void ProjDlog::ChooseStereo(int id)
{
    // Answers a choice made in the menu. Any mode other than None sets the separation to 0.02,
    // replacing a typed value even when switching from one stereo mode to another.
    if (id == kStereoNone) {
        fEyeSeparation->Enable(false);
        fEyeSeparation->SetValue("", true, false);
    } else {
        fEyeSeparation->Enable(true);
        fEyeSeparation->SetValue(0.02f, true, false);
    }
}

void ProjDlog::SelectStereo(int mode, float separation)
{
    // Shows stored values, so unlike ChooseStereo it also moves the check mark and keeps the given
    // separation. An unknown mode, or a separation that is not positive, appears as None; the -1
    // that UpdateData writes for None therefore reads back as None.
    if (mode >= 1 && mode <= 3 && separation > 0.0f) {
        CheckOnly(fStereo, kStereoNone + mode);
        fEyeSeparation->Enable(true);
        fEyeSeparation->SetValue(separation, true, false);
    } else {
        CheckOnly(fStereo, kStereoNone);
        fEyeSeparation->Enable(false);
        fEyeSeparation->SetValue("", true, false);
    }
}

// Takes style numbers, not menu ids. A number beyond a menu's entries leaves that menu with
// nothing checked, which CheckedStyleOr later takes as a sign to keep the stored style.
void ProjDlog::ShowRenderStyle(int fill, int line, int layer)
{
    CheckOnly(fFillStyle, kFirstStyle + fill);
    CheckOnly(fLineStyle, kFirstStyle + line);
    CheckOnly(fLayerStyle, kFirstStyle + layer);
}

// --- Style preview ---

PF_String ProjDlog::StylePreviewPath()
{
    // A regular file in the user's folder takes precedence over the shipped one. The shipped path
    // is returned without looking whether it exists, which is left to LoadStylePreview.
    if (PF_App::gApp) {
        PF_Path custom = PF_App::gApp->UserSupportFilesFolder(nullptr);
        if (!custom.IsEmpty()) {
            custom.Append("Custom App Resources");
            custom.Append(kStylePreviewFile);
            if (IsRegularFile(custom))
                return custom;
        }
    }
    PF_Path shipped = PF_App::ResourcesDir();
    shipped.Append(kStylePreviewFile);
    return shipped;
}

// A missing or broken preview document leaves the preview empty, silently.
void ProjDlog::LoadStylePreview()
{
    const PF_String path = StylePreviewPath();
    // Opened only to learn whether the file can be read, so an absent one ends here and never
    // reaches Load.
    if (FILE* probe = std::fopen(path.Buffer(), "rb"))
        std::fclose(probe);
    else
        return;
    // Loaded into a local first, so fStyleDoc is set only after success. The other methods take a
    // non-null fStyleDoc to mean that the preview can be used.
    auto doc = std::make_unique<ZavoDoc>();
    if (!doc->Load(path.Buffer(), true, false, nullptr))
        return;
    fStyleDoc = std::move(doc);
    // The preview borrows plain pointers into fStyleDoc, which must stay alive and unreplaced for
    // as long as the preview may draw.
    fStylePreview->fDoc = fStyleDoc.get();
    fStylePreview->fLayer = fStyleDoc->Layer(0);
    fStylePreview->Refresh();
}

void ProjDlog::PreviewBackground()
{
    // Without a preview document there is nothing to show. The swatch still holds the color, and
    // UpdateData passes it on.
    if (!fStyleDoc)
        return;
    fStyleDoc->SetBackCol(fBackground->Value());
    fStylePreview->Refresh();
}

void ProjDlog::PreviewRenderStyle()
{
    if (!fStyleDoc)
        return;
    // This is the preview document's style; the edited document keeps its own until UpdateData
    // writes the menus back.
    ZavoRenderStyle* style = fStyleDoc->GlobalRenderStyle();
    style->fFillStyle = FirstCheckedIndex(fFillStyle, kFirstStyle);
    style->fLineStyle = FirstCheckedIndex(fLineStyle, kFirstStyle);
    style->fLayerStyle = FirstCheckedIndex(fLayerStyle, kFirstStyle);
    fStylePreview->Refresh();
}

// --- Defaults ---

void ProjDlog::SaveDefaults()
{
    (void)ValidateData();
    // ValidateData has already put its corrections into the fields, so its result is not needed
    // and the corrected values are what gets stored.
    ZavoGlobals::ProjWidth = fWidth->IntValue();
    ZavoGlobals::ProjHeight = fHeight->IntValue();
    ZavoGlobals::ProjFPS = fFps->FloatValue();
    ZavoGlobals::ProjStart = fStart->IntValue();
    ZavoGlobals::ProjEnd = fEnd->IntValue();
    ZavoGlobals::ProjBackCol = fBackground->Value();
    ZavoGlobals::ProjDofEnabled = fDofEnabled->Value();
    ZavoGlobals::ProjDofDistance = fFocusDistance->FloatValue();
    ZavoGlobals::ProjDofRange = fFocusRange->FloatValue();
    // Uses the ProjHeight stored above, so the height has to be assigned first; otherwise the blur
    // would be a fraction of the former default height.
    ZavoGlobals::ProjDofBlur = fMaxBlur->FloatValue() / static_cast<float>(std::max(ZavoGlobals::ProjHeight, 8));
    ZavoGlobals::ProjAntialiasing = fAntialiasing->Value();
    ZavoGlobals::ProjNoise = fNoise->IntValue();
    ZavoGlobals::ProjPixelation = fPixelation->IntValue();
    ZavoGlobals::ProjDepthSort = fDepthSort->Value();
    ZavoGlobals::ProjDistanceSort = fDistanceSort->Value();
    // If the menu has no checked item, the earlier default stays.
    ZavoGlobals::ProjRenderStyleFill = CheckedStyleOr(fFillStyle, kFirstStyle, ZavoGlobals::ProjRenderStyleFill);
    ZavoGlobals::ProjRenderStyleLine = CheckedStyleOr(fLineStyle, kFirstStyle, ZavoGlobals::ProjRenderStyleLine);
    ZavoGlobals::ProjRenderStyleLayer = CheckedStyleOr(fLayerStyle, kFirstStyle, ZavoGlobals::ProjRenderStyleLayer);
}

void ProjDlog::RestoreDefaults()
{
    // Replaces the stored defaults as well as the fields. This takes effect at once, and Cancel
    // does not bring the former defaults back, since OnEndDialog restores only the document.
    ZavoGlobals::ProjWidth = 1280;
    ZavoGlobals::ProjHeight = 720;
    // Must be set before the width message at the end, which computes the height from it. With a
    // 4:3 ratio left over, 1280 would turn the height into 960.
    fAspect = 1280.0f / 720.0f;
    ZavoGlobals::ProjFPS = 24.0f;
    ZavoGlobals::ProjStart = 1;
    ZavoGlobals::ProjEnd = 240;
    ZavoGlobals::ProjBackCol = rgb_color{234, 234, 234, 255};
    ZavoGlobals::ProjDofEnabled = false;
    ZavoGlobals::ProjDofDistance = 2.0f;
    ZavoGlobals::ProjDofRange = 1.0f;
    ZavoGlobals::ProjDofBlur = 12.0f / 720.0f;
    ZavoGlobals::ProjEnable3D = true;
    ZavoGlobals::ProjDepthSort = false;
    ZavoGlobals::ProjDistanceSort = false;
    ZavoGlobals::ProjAntialiasing = true;
    ZavoGlobals::ProjNoise = 0;
    ZavoGlobals::ProjPixelation = 0;
    ZavoGlobals::ProjRenderStyleFill = 0;
    ZavoGlobals::ProjRenderStyleLine = 0;
    ZavoGlobals::ProjRenderStyleLayer = 0;

    fWidth->SetValue(ZavoGlobals::ProjWidth, true, false);
    fHeight->SetValue(ZavoGlobals::ProjHeight, true, false);
    fFps->SetValue(ZavoGlobals::ProjFPS, true, false);
    fStart->SetValue(ZavoGlobals::ProjStart, true, false);
    fEnd->SetValue(ZavoGlobals::ProjEnd, true, false);
    fBackground->SetValue(ZavoGlobals::ProjBackCol, true, false);
    fDofEnabled->SetValue(ZavoGlobals::ProjDofEnabled, true, false);
    fFocusDistance->SetValue(ZavoGlobals::ProjDofDistance, true, false);
    fFocusRange->SetValue(ZavoGlobals::ProjDofRange, true, false);
    // The default is a fraction of the height, so the field shows 12 / 720 * 720 = 12.
    fMaxBlur->SetValue(ZavoGlobals::ProjDofBlur * static_cast<float>(ZavoGlobals::ProjHeight), true, false);
    fAntialiasing->SetValue(ZavoGlobals::ProjAntialiasing, true, false);
    fNoise->SetValue(ZavoGlobals::ProjNoise, true, false);
    fPixelation->SetValue(ZavoGlobals::ProjPixelation, true, false);
    ShowRenderStyle(0, 0, 0);
    // The preview shows what the swatch and the style menus now hold.
    PreviewBackground();
    PreviewRenderStyle();
    SelectStereo(0, -1.0f);
    fDepthSort->SetValue(ZavoGlobals::ProjDepthSort, true, false);
    fDistanceSort->SetValue(ZavoGlobals::ProjDistanceSort, true, false);
    // The handlers bring the dependent state in line: the first enables or disables the focus
    // fields and writes them to the document, the second does the same for the distance box, and
    // the third checks the matching preset. They run last because they read the fields set above.
    Send(kDepthOfFieldSwitch);
    Send(kDepthSortSwitch);
    Send(kWidthEdited);
}

// --- Data exchange ---

void ProjDlog::UpdateData(bool fromControls)
{
    // From document to controls. The ratio comes from the document too, so the first typed side
    // follows the size it was opened with.
    if (!fromControls) {
        fAspect = static_cast<float>(fDoc->Width()) / static_cast<float>(fDoc->Height());
        fWidth->SetValue(fDoc->Width(), true, false);
        fHeight->SetValue(fDoc->Height(), true, false);
        MatchPreset();
        fStart->SetValue(fDoc->StartFrame(), true, false);
        fEnd->SetValue(fDoc->EndFrame(), true, false);
        fFps->SetValue(fDoc->Fps(), true, false);
        fBackground->SetValue(fDoc->BackCol(), true, false);
        fDofEnabled->SetValue(fDoc->fDepthOfField, true, false);
        fFocusDistance->SetValue(fDoc->fFocusDistance, true, false);
        fFocusRange->SetValue(fDoc->fFocusRange, true, false);
        // The document holds the blur as a fraction of the height and the field shows it in
        // pixels; ApplyDepthOfFieldLive and the saving half below divide it again.
        fMaxBlur->SetValue(fDoc->fFocusBlur * static_cast<float>(fDoc->Height()), true, false);
        fAntialiasing->SetValue(fDoc->fAntialiasing, true, false);
        fNoise->SetValue(fDoc->NoiseGrain(), true, false);
        fPixelation->SetValue(fDoc->fPixelation, true, false);
        fDepthSort->SetValue(fDoc->fDepthSort, true, false);
        fDistanceSort->SetValue(fDoc->fDistanceSort, true, false);
        fDistanceSort->Enable(fDepthSort->Value());
        const ZavoRenderStyle* style = fDoc->GlobalRenderStyle();
        ShowRenderStyle(style->fFillStyle, style->fLineStyle, style->fLayerStyle);
        fMinimize->SetValue(style->fMinimizeRandomness, true, false);
        // Copied from the document and not read from the menus, because a style the menus do not
        // offer has no checked item to read.
        if (fStyleDoc) {
            ZavoRenderStyle* shown = fStyleDoc->GlobalRenderStyle();
            shown->fFillStyle = style->fFillStyle;
            shown->fLineStyle = style->fLineStyle;
            shown->fLayerStyle = style->fLayerStyle;
            fStyleDoc->SetBackCol(fDoc->BackCol());
            fStylePreview->Refresh();
        }
        SelectStereo(fDoc->fStereoMode, fDoc->StereoSeparation());
        // Enables or disables the focus fields and, through the edit message it leads to, writes
        // the values just loaded back to the document and redraws the owner's views.
        Send(kDepthOfFieldSwitch);
        if (DialogWindow())
            FocusFromKeyboard(fWidth);
        return;
    }
    SetFocus(nullptr);
    // From controls to document. Most numbers are taken as they stand, so ValidateData has to have
    // corrected the fields beforehand.
    const int width = fWidth->IntValue();
    const int height = fHeight->IntValue();
    fDoc->SetShape(width, height);
    fDoc->SetFps(fFps->FloatValue());
    fDoc->SetStartFrame(fStart->IntValue());
    fDoc->SetEndFrame(fEnd->IntValue());
    fDoc->fDepthOfField = fDofEnabled->Value();
    fDoc->fFocusDistance = fFocusDistance->FloatValue();
    fDoc->fFocusRange = fFocusRange->FloatValue();
    fDoc->fFocusBlur = fMaxBlur->FloatValue() / static_cast<float>(std::max(height, 8));
    ZavoRenderStyle* style = fDoc->GlobalRenderStyle();
    // Each style falls back to the document's present number, so accepting the dialog does not
    // alter a style the menu could not show.
    style->fFillStyle = CheckedStyleOr(fFillStyle, kFirstStyle, style->fFillStyle);
    style->fLineStyle = CheckedStyleOr(fLineStyle, kFirstStyle, style->fLineStyle);
    style->fLayerStyle = CheckedStyleOr(fLayerStyle, kFirstStyle, style->fLayerStyle);
    style->fMinimizeRandomness = fMinimize->Value();
    fDoc->SetBackCol(fBackground->Value());
    fDoc->fAntialiasing = fAntialiasing->Value();
    fDoc->SetNoiseGrain(fNoise->IntValue());
    fDoc->fPixelation = std::clamp(fPixelation->IntValue(), 0, 1024);
    fDoc->fDepthSort = fDepthSort->Value();
    fDoc->FullDepthSort();
    fDoc->fDistanceSort = fDistanceSort->Value();
    fDoc->FullDepthSort();
    const int stereo = fStereo->Menu()->FirstCheckedMsg();
    // If no stereo item is checked, the stored mode is left as it is.
    if (stereo >= kStereoNone && stereo <= kLastStereo)
        fDoc->fStereoMode = stereo - kStereoNone;
    // With None checked the separation becomes -1, which SelectStereo shows as None again when the
    // dialog is next filled.
    fDoc->SetStereoSeparation(stereo > kStereoNone ? fEyeSeparation->FloatValue() : -1.0f);
    fDoc->SetDirty();
}

// Corrects the fields in place instead of refusing them. Returns true when nothing had to change;
// otherwise it shows one alert for all corrections and returns false.
bool ProjDlog::ValidateData()
{
    bool corrected = false;
    // Both sides must hold a number, so an empty one becomes 8, the smallest size allowed. An
    // empty frame rate likewise becomes 1, whereas the other fields are left alone when they hold
    // no number.
    for (PF_TextControl* side : {fWidth, fHeight}) {
        if (!HoldsNumber(side)) {
            side->SetValue(8, true, false);
            corrected = true;
        } else {
            // The compound assignment always makes the call, so later fields are still checked
            // after an earlier one was corrected.
            corrected |= ClampInt(side, 8, 9000);
        }
    }
    // Free proportions follow a corrected side as they follow a typed one.
    if (corrected)
        FollowFreeProportions();
    if (HoldsNumber(fStart))
        corrected |= ClampInt(fStart, 0, 1000000);
    // An end of 0 is left as it is. Any other end is raised to the start if it lies before it:
    // start 100 with end 50 gives 100. The start is limited first because it is the lower bound
    // here, and std::clamp needs that bound not to exceed the upper one.
    if (HoldsNumber(fEnd) && fEnd->IntValue() != 0)
        corrected |= ClampInt(fEnd, fStart->IntValue(), 1000000);
    if (!HoldsNumber(fFps)) {
        fFps->SetValue(1.0f, true, false);
        corrected = true;
    } else {
        corrected |= ClampFloat(fFps, 1.0f, 120.0f);
    }
    if (HoldsNumber(fMaxBlur))
        corrected |= ClampFloat(fMaxBlur, 0.0f, 256.0f);
    if (HoldsNumber(fNoise))
        corrected |= ClampInt(fNoise, 0, 128);
    if (HoldsNumber(fPixelation)) {
        corrected |= ClampInt(fPixelation, 0, 1024);
        // One pixel is no pixelation at all.
        if (fPixelation->IntValue() == 1) {
            // A typed 1 passes the range check above, so it is turned into 0 separately and counts
            // as a correction.
            fPixelation->SetValue(0, true, false);
            corrected = true;
        }
    }
    if (!corrected)
        return true;
    // The canvas shows the depth of field of the corrected blur and height,
    // as it shows typed ones.
    ApplyDepthOfFieldLive();
    (void)PF_SmartAlert::QuickAlert(
        OwnerOfDialog(),
        AppText("/Dialogs/ProjectSettings/SomeSettingsWereInvalid=Some settings you entered were outside the valid "
                "range."),
        PF_ALERT_WARNING,
        AppText("/Dialogs/ProjectSettings/TheseSettingsModifiedToFitInRange=These settings have been modified to fit "
                "within the accepted range."),
        nullptr, nullptr);
    // The fields are in range by now, so calling again without further edits returns true.
    return false;
}

void ProjDlog::OnEndDialog(int result)
{
    if (result == kCancel) {
        fDoc->CancelPreview(true);
        // Restored after CancelPreview, so the saved values are the ones that remain whatever that
        // call does to these fields.
        fDoc->fDepthOfField = fSavedDofEnabled;
        fDoc->fFocusDistance = fSavedFocusDistance;
        fDoc->fFocusRange = fSavedFocusRange;
        fDoc->fFocusBlur = fSavedFocusBlur;
    } else if (result == kOK) {
        fDoc->SetDirty();
        // Turns the preview session opened in the constructor into an undo step, so the accepted
        // changes can be taken back together.
        fDoc->ConvertPreviewToUndo();
    }
    // Needed after Cancel as well, because the views may still show the depth of field tried out
    // in the dialog.
    TellOwner(AppMessage::kRedrawViews);
}

// --- Messages ---

void ProjDlog::HandleMessage(PF_Message* message)
{
    // The first matching branch wins, so the id ranges for presets, styles and stereo modes must
    // not overlap each other or the single ids.
    const int what = message->fWhat;
    if (what > kFirstPreset && what <= kLastPreset) {
        ChoosePreset(what);
    } else if (what == kFirstPreset) {
        // Custom keeps the numbers.
    } else if (what == kWidthEdited || what == kHeightEdited) {
        DimensionEdited(what == kWidthEdited);
    } else if (what == kBackgroundChanged) {
        PreviewBackground();  // the document takes it on OK
    } else if (what >= kFirstStyle && what <= kLastStyle) {
        // Comes from any of the three style menus.
        PreviewRenderStyle();
    } else if (what == kDepthOfFieldSwitch) {
        // The fields are enabled or disabled first; the switch then counts as an edit, so the
        // document and the views follow it.
        EnableDepthOfFieldFields();
        Send(kDepthOfFieldEdited);
    } else if (what == kDepthOfFieldEdited) {
        ApplyDepthOfFieldLive();
    } else if (what == kDepthSortSwitch) {
        fDistanceSort->Enable(fDepthSort->Value());
    } else if (what >= kStereoNone && what <= kLastStereo) {
        ChooseStereo(what);
    } else if (what == kSaveDefaults) {
        SaveDefaults();
    } else if (what == kRestoreDefaults) {
        RestoreDefaults();
    } else {
        // Ids not handled above, the OK and Cancel buttons' among them, go to the base dialog.
        PF_Dialog::HandleMessage(message);
    }
}

void ProjDlog::Send(int what)
{
    // The message lives on the stack and is handled before Send returns. Callers can rely on the
    // effects at once, but a handler must not keep the pointer.
    PF_Message message(what);
    HandleMessage(&message);
}

void ProjDlog::TellOwner(int what)
{
    // Without an owner window the message is dropped.
    if (PF_Wnd* owner = OwnerOfDialog())
        owner->SendMessage(what);
}
