// LayerDlog: the General tab (name, flags, compositing effects, outline,
// colorizing, transform options, blending, HSV image, script, tags, comments).
#include "layerdlog.h"

#include "apptext.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "pf_app.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_combobox.h"
#include "pf_imageio.h"
#include "pf_labellayercolor.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_stringlist.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "zavo.h"
#include "zavodoc.h"
#include "zavownd.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr const char* kBlur = "/Dialogs/LayerSettings/GeneralTab/BlurRadius=Blur radius";
constexpr const char* kOpacity = "/Dialogs/LayerSettings/GeneralTab/Opacity=Opacity (%)";
constexpr const char* kAutoShading = "/Dialogs/LayerSettings/GeneralTab/AutoShading=Auto shading radius";
constexpr const char* kThreshold = "/Dialogs/LayerSettings/GeneralTab/Threshold=Threshold (0-255)";
constexpr const char* kNoise = "/Dialogs/LayerSettings/GeneralTab/Noise=Noise (0-255)";
constexpr const char* kPixelation = "/Dialogs/LayerSettings/GeneralTab/Pixelation=Pixelation (0-1024)";
constexpr const char* kNoTags = "/Dialogs/LayerSettings/NoTagsDefined=<No Tags Defined>";

struct MenuEntry {
    const char* text;
    int id;
};

// The distance of an id from the first one is the layer's face camera mode, so the gaps matter:
// 6094 is mode 4, and there is no item for 3 or 7. Renumbering the items would change what a save
// writes.
constexpr MenuEntry kFaceCameraItems[] = {
    {"/Menus/FaceCamera/No=No", 6090},
    {"/Menus/FaceCamera/PivotXAxis=Pivot X Axis", 6091},
    {"/Menus/FaceCamera/PivotYAxis=Pivot Y Axis", 6092},
    {"/Menus/FaceCamera/FreePivot=Free Pivot", 6094},
    {"/Menus/FaceCamera/FaceImagePlaneXAxis=Face Image Plane X Axis", 6095},
    {"/Menus/FaceCamera/FaceImagePlaneYAxis=Face Image Plane Y Axis", 6096},
    {"/Menus/FaceCamera/FaceImagePlaneFreeRotate=Face Image Plane Free Rotate", 6098},
};

// The position in this list is the blending mode number itself: Multiply is 1, Color Dodge 11.
// Moving an entry would give layers another mode, so new ones belong at the end.
constexpr const char* kBlendItems[] = {
    "/Menus/LayerBlendMode/Normal=Normal",
    "/Menus/LayerBlendMode/Multiply=Multiply",
    "/Menus/LayerBlendMode/Screen=Screen",
    "/Menus/LayerBlendMode/Overlay=Overlay",
    "/Menus/LayerBlendMode/LinearDodgeAdd=Linear Dodge (Add)",
    "/Menus/LayerBlendMode/Difference=Difference",
    "/Menus/LayerBlendMode/Hue=Hue",
    "/Menus/LayerBlendMode/Saturation=Saturation",
    "/Menus/LayerBlendMode/Color=Color",
    "/Menus/LayerBlendMode/Luminosity=Luminosity",
    "/Menus/LayerBlendMode/SoftLight=Soft Light",
    "/Menus/LayerBlendMode/ColorDodge=Color Dodge",
};

// Takes spaces, tabs and line breaks off both ends and leaves those inside. Null gives an empty
// string, and so does text made up of blanks alone.
std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    size_t start = 0;
    while (start < s.size() && blank(s[start]))
        ++start;
    return s.substr(start);
}

// The search goes on behind the text just put in, so a replacement is not searched again: with ",
// " to ",", the text "a,  b" with two spaces keeps one of them. The text to find must not be
// empty, or the loop would match for ever.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The item id checked in the popup's menu, -1 when none is.
int CheckedId(PF_PopupMenu* popup)
{
    PF_Menu* menu = popup ? popup->Menu() : nullptr;
    return menu ? menu->FirstCheckedMsg() : -1;
}

// Checks the item of `value` counted from `first`; a value past the dialog's
// messages (a damaged file's) checks none, and is never added to `first`.
void CheckOnly(PF_PopupMenu* popup, int first, int value)
{
    PF_Menu* menu = popup->Menu();
    menu->UncheckAll();
    // The limit is moved to the other side of the comparison, so a huge value is rejected before
    // any sum that could overflow.
    const bool inRange = value >= 0 && value <= LayerDlog::kLastControl - first;
    // A value in range can still fall in a gap between ids, such as face camera mode 3, hence the
    // second test.
    if (inRange && menu->ContainsItem(first + value))
        menu->SetChecked(first + value, true);
    popup->Refresh();
}

}  // namespace

// Builds the page from top to bottom and keeps the controls in fGeneral, where loading, saving and
// enabling find them. Each PushH or PushV opens a row or column that its Pop must close, or the
// controls after it land in the wrong group.
PF_LayoutView* LayerDlog::GeneralTab()
{
    PF_LayoutView* page = NewPage(kGeneralTab);
    // A set page is the sign that the tab exists; Update_GeneralTab and EnableGeneral do nothing
    // without it.
    fGeneral.page = page;
    auto& c = fGeneral;

    page->PushH(ALIGN_LEFT, 8);
    PF_TextControlConfig nameConfig;
    nameConfig.fWidth = 256;
    // A named local, so that the text behind Buffer() still exists when the control is built from
    // the config. The tags and comments labels below are held for the same reason.
    const PF_String nameLabel = AppText("/Dialogs/LayerSettings/GeneralTab/Name=Name");
    nameConfig.fLabel = nameLabel.Buffer();
    c.name = new PF_TextControl(nameConfig, kFollow);
    page->AddChild(c.name);
    Remember("/Dialogs/LayerSettings/GeneralTab/Name=Name", c.name);
    auto* labels = new PF_Menu("Layer Color");
    // The colours get ids counted from kFirstLabelItem, which is how loading and saving turn a
    // label number into an item and back.
    PF_LabelLayerColor::AddLabelColorsToMenu(labels, kFirstLabelItem);
    c.labelColor = AddPopup(page, "/Dialogs/LayerSettings/GeneralTab/LayerColor=Layer color", 96, labels);
    page->Pop();

    page->PushH(ALIGN_LEFT, 8);
    c.renderOnly = AddCheckBox(page, "/Dialogs/LayerSettings/GeneralTab/HideInEditView=Hide in editing view");
    c.editOnly = AddCheckBox(page, "/Dialogs/LayerSettings/GeneralTab/DontRender=Don't render this layer");
    c.ignoredByPicker =
        AddCheckBox(page, "/Dialogs/LayerSettings/GeneralTab/IgnoredByLayerSelector=Ignored by layer selector");
    c.animatedEffects = AddCheckBox(
        page, "/Dialogs/LayerSettings/GeneralTab/AllowAnimatedLayerEffects=Allow animated layer effects");
    page->Pop();

    page->PushH(ALIGN_TOP, 8);
    auto* effects = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    c.visible = AddCheckBox(effects, "/Dialogs/LayerSettings/GeneralTab/Visible=Visible");
    // The limits of these number fields are the same as those Update_GeneralTab clamps to when it
    // loads them; a change to one needs the other changed as well.
    c.blur = AddNumberField(effects, kBlur, PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0, 256});
    c.opacity = AddNumberField(effects, kOpacity, PF_TextControl::FIELD_UINT, {nullptr, true, 0, 100});
    c.autoShading = AddNumberField(effects, kAutoShading, PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0, 256});
    c.threshold = AddNumberField(effects, kThreshold, PF_TextControl::FIELD_UINT, {nullptr, true, 0, 255});
    c.noise = AddNumberField(effects, kNoise, PF_TextControl::FIELD_UINT, {nullptr, true, 0, 255});
    c.pixelation =
        AddNumberField(effects, kPixelation, PF_TextControl::FIELD_UINT, {nullptr, true, 0, 1024, nullptr, true});
    c.flipH = AddCheckBox(effects, "/Dialogs/LayerSettings/GeneralTab/FlipHorizontally=Flip horizontally");
    c.flipV = AddCheckBox(effects, "/Dialogs/LayerSettings/GeneralTab/FlipVertically=Flip vertically");
    auto* effectsBox =
        new PF_Box(AppText("/Dialogs/LayerSettings/GeneralTab/CompositingEffects=Compositing Effects (animated)"),
                   kFollow);
    effectsBox->AddChild(effects);
    page->AddChild(effectsBox);

    // The column opened here stacks outline and colorizing beside the effects box; the two Pops at
    // its end close the column and then the row.
    page->PushV(ALIGN_LEFT, 8);
    auto* outline = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    c.outlineOn = AddCheckBox(outline, "/Dialogs/LayerSettings/GeneralTab/OutlineOn=Outline on", kOutlineOn);
    c.outlineWidth = AddNumberField(outline, "/Dialogs/LayerSettings/GeneralTab/Width=Width",
                                    PF_TextControl::FIELD_UINT, {nullptr, true, 1, 30, "1"});
    c.outlineColor = AddSwatch(outline, "/Dialogs/LayerSettings/GeneralTab/Color=Color");
    auto* outlineBox = new PF_Box(AppText("/Dialogs/LayerSettings/GeneralTab/Outline=Outline (animated)"), kFollow);
    outlineBox->AddChild(outline);
    page->AddChild(outlineBox);
    auto* colorize = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    c.colorizeOn =
        AddCheckBox(colorize, "/Dialogs/LayerSettings/GeneralTab/ColorizeLayer=Colorize layer", kColorizeOn);
    c.colorizeColor = AddSwatch(colorize, "/Dialogs/LayerSettings/GeneralTab/Color=Color");
    // Must come straight after AddSwatch, because it renames the last entry of the list, which at
    // this point is the swatch just added.
    fNamed.back().label = "Colorize color";  // both swatches read "Color"; lookups tell them apart
    auto* colorizeBox =
        new PF_Box(AppText("/Dialogs/LayerSettings/GeneralTab/Colorizing=Colorizing (animated)"), kFollow);
    colorizeBox->AddChild(colorize);
    page->AddChild(colorizeBox);
    page->Pop();
    page->Pop();

    auto* options = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    options->PushH(ALIGN_TOP, 16);
    options->PushV(ALIGN_LEFT, 4);
    c.rotateToFollow =
        AddCheckBox(options, "/Dialogs/LayerSettings/GeneralTab/RotateToFollowPath=Rotate to follow path");
    // This box and the script box have messages of their own, since ticking them asks for a file
    // instead of just setting a flag; ChooseFileForBox deals with both.
    c.hsvImage =
        AddCheckBox(options, "/Dialogs/LayerSettings/GeneralTab/UseHSVModifierImage=Use HSV modifier image", kHsvImage);
    c.script = AddCheckBox(options, "/Dialogs/LayerSettings/GeneralTab/UseEmbeddedScriptFile=Embedded script file",
                           kScript);
    options->Pop();
    options->PushV(ALIGN_LEFT, 4);
    c.scaleCompensation =
        AddCheckBox(options, "/Dialogs/LayerSettings/GeneralTab/ScaleCompensation=Scale compensation");
    c.immuneToCamera = AddCheckBox(options, "/Dialogs/LayerSettings/GeneralTab/ImmuneToCamera=Immune to camera");
    c.immuneToDof =
        AddCheckBox(options, "/Dialogs/LayerSettings/GeneralTab/ImmuneToDepthOfField=Immune to depth of field");
    options->Pop();
    options->Pop();
    auto* faces = new PF_Menu("Face Camera");
    for (const MenuEntry& item : kFaceCameraItems)
        faces->AddItem(AppText(item.text), 0, item.id, 0, nullptr);
    c.faceCamera = AddPopup(options, "/Dialogs/LayerSettings/GeneralTab/FaceCamera=Face camera", 120, faces);
    auto* blends = new PF_Menu("Blending");
    // The id is the first blend item plus the mode number, so saving gets the mode back by
    // subtraction.
    for (int i = 0; i < static_cast<int>(std::size(kBlendItems)); ++i)
        blends->AddItem(AppText(kBlendItems[i]), 0, kFirstBlendItem + i, 0, nullptr);
    c.blending = AddPopup(options, "/Dialogs/LayerSettings/GeneralTab/BlendingMode=Blending mode", 120, blends);
    auto* optionsBox = new PF_Box(AppText("/Dialogs/LayerSettings/GeneralTab/Options=Options"), kFollow);
    optionsBox->AddChild(options);
    page->AddChild(optionsBox);

    AddCopyAllBox(page);

    PF_TextControlConfig tagsConfig;
    tagsConfig.fWidth = 400;
    const PF_String tagsLabel = AppText("/Dialogs/LayerSettings/GeneralTab/Tags=Tags:");
    tagsConfig.fLabel = tagsLabel.Buffer();
    // The combo box starts with no choices. _TagsMenuGoProc fills its menu.
    PF_StringList noItems;
    auto* tags = new PF_ComboBox(tagsConfig, noItems, 0, kFollow, AppText(kNoTags));
    // A chosen tag is added to the text behind a comma instead of replacing it, and one already
    // there is not added twice.
    tags->SetAppending(true);
    tags->SetSeparator(",");
    tags->SetAllowsDuplicates(false);
    tags->PopupButton()->Menu()->SetGoProc(&LayerDlog::_TagsMenuGoProc);
    page->AddChildWithOptions(tags, ALIGN_FILL, 0);
    // The text field inside the combo box is kept, not the box, so loading and saving treat the
    // tags as plain text.
    c.tags = tags->TextField();
    Remember("/Dialogs/LayerSettings/GeneralTab/Tags=Tags:", c.tags);
    PF_TextControlConfig commentsConfig;
    commentsConfig.fWidth = 400;
    commentsConfig.fFieldType = PF_TextControl::FIELD_MULTILINE;
    const PF_String commentsLabel = AppText("/Dialogs/LayerSettings/GeneralTab/Comments=Comments:");
    commentsConfig.fLabel = commentsLabel.Buffer();
    c.comments = new PF_TextControl(commentsConfig, kFollow);
    // Twice the normal height, to give the multiline field room for more than its default.
    c.comments->SetShapeForced(400, 2 * c.comments->Height());
    page->AddChildWithOptions(c.comments, ALIGN_FILL, 0);
    Remember("/Dialogs/LayerSettings/GeneralTab/Comments=Comments:", c.comments);
    return page;
}

// Rebuilds the menu from nothing on each call, so tags defined in the meantime show up and old
// entries do not pile up.
void LayerDlog::_TagsMenuGoProc(PF_Menu* menu)
{
    menu->RemoveAllItems();
    auto* zavo = dynamic_cast<Zavo*>(PF_App::gApp);
    auto* window = zavo ? dynamic_cast<ZavoWnd*>(zavo->MainWnd()) : nullptr;
    std::unique_ptr<PF_StringList> tags;  // the list is the caller's
    // Without a main window the request goes out with a null document; without the application
    // object there is no list at all, and the menu falls through to the entry for no tags.
    if (zavo)
        tags.reset(zavo->GetGeneralAndDocUserTags(window ? window->CurrentDocument() : nullptr));
    for (int i = 0; tags && i < tags->Count(); ++i)
        menu->AddItem((*tags)[i], 0, PF_ComboBox::kChoiceCommand, 0, nullptr);
    // An entry with message 0 tells the user that there are no tags. It is disabled by that
    // message, so it can be read but not picked.
    if (!tags || tags->Count() == 0) {
        menu->AddItem(AppText(kNoTags), 0, 0, 0, nullptr);
        menu->SetEnabled(0, false);
    }
}

// Loads the layer into the controls, or saves the controls to the layer. Loading also keeps the
// name, the texts and the animated values in fGeneralShown, and a save compares those with it, so
// a load has to come first. Plain flags and modes are compared with the other layer instead, which
// must not be null on a save. Copy-all writes all but the name whether changed or not.
void LayerDlog::Update_GeneralTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fGeneral;
    if (!c.page || !layer)
        return;
    // Lengths such as blur, shading radius and outline width are stored as fractions of the frame
    // height and shown multiplied by it: 0.05 at a height of 720 shows as 36.
    const float height = FrameHeight();
    if (!save) {
        const int f = layer->CurFrame();
        auto& shown = fGeneralShown;
        shown.name = ImageLayer::NameOf(*layer);
        c.name->SetValue(shown.name.Buffer(), false, false);
        // The name of a note or patch layer can be seen but not edited here.
        c.name->Enable(layer->LayerType() != LT_NOTE && layer->LayerType() != LT_PATCH);
        c.renderOnly->SetValue(layer->IsRenderOnly(), false, false);
        c.editOnly->SetValue(layer->IsEditOnly(), false, false);
        c.ignoredByPicker->SetValue(layer->IsIgnoredByLayerPicker(), false, false);
        c.animatedEffects->SetValue(layer->HasAnimatedLayerEffects(), false, false);
        CheckOnly(c.labelColor, kFirstLabelItem, layer->LabelColor());

        shown.visible = layer->fVisibility.GetValue(f);
        // The values are remembered as they are shown, after clamping and rounding. A stored blur
        // that comes to 300 shows as 256 and is remembered as 256, so an untouched field does not
        // count as an edit on save.
        shown.blur = std::clamp(layer->fBlur.GetValue(f) * height, 0.0f, 256.0f);
        // Stored as 0 to 1 and shown in percent: 0.333 shows as 33.
        shown.opacity = std::clamp(Nearest(layer->fAlpha.GetValue(f) * 100.0f), 0, 100);
        shown.autoShading = std::clamp(layer->fAmbientOcclusionRadius.GetValue(f) * height, 0.0f, 256.0f);
        shown.threshold = std::clamp(Nearest(layer->fThreshold.GetValue(f) * 255.0f), 0, 255);
        shown.noise = std::clamp(Nearest(layer->fNoise.GetValue(f)), 0, 255);
        shown.pixelation = std::clamp(Nearest(layer->fPixelation.GetValue(f)), 0, 1024);
        shown.flipH = layer->fFlipH.GetValue(f);
        shown.flipV = layer->fFlipV.GetValue(f);
        c.visible->SetValue(shown.visible, false, false);
        c.blur->SetValue(shown.blur, false, false);
        c.opacity->SetValue(shown.opacity, false, false);
        c.autoShading->SetValue(shown.autoShading, false, false);
        c.threshold->SetValue(shown.threshold, false, false);
        c.noise->SetValue(shown.noise, false, false);
        c.pixelation->SetValue(shown.pixelation, false, false);
        c.flipH->SetValue(shown.flipH, false, false);
        c.flipV->SetValue(shown.flipV, false, false);

        c.rotateToFollow->SetValue(layer->DoesRotateToFollow(), false, false);
        c.scaleCompensation->SetValue(layer->HasScaleCompensation(), false, false);
        c.immuneToCamera->SetValue(layer->IsImmuneToCamera(), false, false);
        // The setting can be changed for a layer at the top level, not for one inside a group.
        c.immuneToCamera->Enable(layer->Parent() == nullptr);
        c.immuneToDof->SetValue(layer->IsImmuneToDof(), false, false);
        // The two file boxes are switches in front of a path. The path is held in a pending member
        // while the dialog is open; ChooseFileForBox changes it there, and the layer gets it on
        // save.
        fPendingHsvPath = PF_Path(layer->HsvImage(nullptr));
        c.hsvImage->SetValue(!fPendingHsvPath.IsEmpty(), false, false);
        c.hsvImage->SetToolTip(fPendingHsvPath.Buffer());
        fPendingScriptPath = layer->LayerScript();
        c.script->SetValue(!fPendingScriptPath.IsEmpty(), false, false);
        c.script->SetToolTip(fPendingScriptPath.Buffer());
        // A layer that does not face the camera may still hold a mode, so the flag is asked first
        // and gives item 0, No, when it is off.
        CheckOnly(c.faceCamera, kFirstFaceCameraItem, layer->DoesFaceCamera() ? layer->FaceCameraMode() : 0);
        CheckOnly(c.blending, kFirstBlendItem, layer->BlendingMode());

        shown.outlineOn = layer->fLayerOutline.GetValue(f);
        shown.outlineWidth = std::clamp(Nearest(layer->fOutlineWidth.GetValue(f) * height), 0, 30);
        shown.outlineColor = ColorBytes(layer->fOutlineColor.GetValue(f));
        c.outlineOn->SetValue(shown.outlineOn, false, false);
        c.outlineWidth->SetValue(shown.outlineWidth, false, false);
        c.outlineColor->SetValue(shown.outlineColor, false, false);
        shown.colorizeOn = layer->fLayerColorOn.GetValue(f);
        shown.colorizeColor = ColorBytes(layer->fLayerColor.GetValue(f));
        c.colorizeOn->SetValue(shown.colorizeOn, false, false);
        c.colorizeColor->SetValue(shown.colorizeColor, false, false);
        // Comes after the outline and colorize boxes are set, as it reads them.
        EnableGeneral();
        shown.tags = layer->UserTags();
        shown.comments = layer->UserComments();
        // The field gets the same text that was just remembered, so that Edited can compare the
        // two on save.
        c.tags->SetValue(layer->UserTags(), false, false);
        c.comments->SetValue(layer->UserComments(), false, false);
        return;
    }

    // When this is on, the comparisons below no longer matter and the values are written as they
    // stand. The name is the exception: it still needs an edit.
    const bool copyAll = CopyAll(fCopyAll[kGeneralTab]);
    // A name the field cannot hold as it is (bytes that are no UTF-8, from a
    // damaged file or a script) is no rename while the field is left alone.
    // A switch shows its children by name: under a sibling's name the layer
    // could never be shown, and its keys would become the sibling's. The
    // name is compared as SetName will clean it, quotes taken out.
    if (Edited(c.name, fGeneralShown.name, false)) {
        const char* typed = c.name->Value();
        // A child of a switch layer gets a cleaned name made unique among its siblings; any other
        // layer gets the text as typed.
        const bool inSwitch = layer->Parent() && layer->Parent()->LayerType() == LT_SWITCH;
        layer->SetName(inSwitch ? layer->NameUniqueInGroup(ZavoLayer::CleanedName(typed).Buffer()).Buffer() : typed);
    }
    // From here on a flag is written when it differs from the other layer's, not from what was
    // loaded; a flag that matches there leaves this layer's own value as it is.
    if (copyAll || c.renderOnly->Value() != other->IsRenderOnly())
        layer->SetRenderOnly(c.renderOnly->Value());
    if (copyAll || c.editOnly->Value() != other->IsEditOnly())
        layer->SetEditOnly(c.editOnly->Value());
    if (copyAll || c.ignoredByPicker->Value() != other->IsIgnoredByLayerPicker())
        layer->SetIgnoredByLayerPicker(c.ignoredByPicker->Value());
    if (copyAll || c.animatedEffects->Value() != other->HasAnimatedLayerEffects())
        layer->SetAnimatedLayerEffects(c.animatedEffects->Value());
    // A label colour without an item (nothing checked) stays as it is.
    const int labelId = CheckedId(c.labelColor);
    // Offsets 1 to 11 are taken as label numbers; the first item and anything beyond give 0. The
    // test for an unchecked menu, -1, follows in the next condition.
    const int label = labelId > kFirstLabelItem && labelId <= kFirstLabelItem + 11 ? labelId - kFirstLabelItem : 0;
    if (labelId >= kFirstLabelItem && (copyAll || label != other->LabelColor()))
        layer->SetLabelColor(label);

    WriteGeneralEffects(layer, copyAll);

    if (copyAll || c.rotateToFollow->Value() != other->DoesRotateToFollow())
        layer->SetRotateToFollow(c.rotateToFollow->Value());
    if (copyAll || c.scaleCompensation->Value() != other->HasScaleCompensation())
        layer->SetScaleCompensation(c.scaleCompensation->Value());
    if (copyAll || c.immuneToCamera->Value() != other->IsImmuneToCamera())
        layer->SetImmuneToCamera(c.immuneToCamera->Value());
    if (copyAll || c.immuneToDof->Value() != other->IsImmuneToDof())
        layer->SetImmuneToDof(c.immuneToDof->Value());
    // The texts of the paths are compared. An empty pending path, from a box that was unticked, is
    // written too and so clears the image.
    if (copyAll || PF_String(fPendingHsvPath.Buffer()) != other->HsvImage(nullptr))
        layer->SetHsvImage(fPendingHsvPath.Buffer());
    if (copyAll || PF_String(fPendingScriptPath.Buffer()) != other->LayerScript().Buffer())
        layer->SetLayerScript(fPendingScriptPath.Buffer());

    // Nothing checked (a mode without an item) leaves the layer's value.
    const int faceId = CheckedId(c.faceCamera);
    if (faceId >= kFirstFaceCameraItem) {
        const int mode = faceId - kFirstFaceCameraItem;
        // Turning the option off passes mode 2 along with false, not 0. That is why loading goes
        // by the flag before the mode.
        if (copyAll || mode != other->FaceCameraMode() || (mode != 0) != other->DoesFaceCamera())
            layer->SetFaceCamera(mode != 0, mode != 0 ? mode : 2);
    }
    const int blendId = CheckedId(c.blending);
    if (blendId >= kFirstBlendItem) {
        const int blend = blendId - kFirstBlendItem;
        if (copyAll || blend != other->BlendingMode())
            layer->SetBlendingMode(blend);
    }

    // Spaces after commas go, so that " red, blue " is stored as "red,blue". The test for an edit
    // looks at the raw field, not at this tidied text, so tags that were merely stored with spaces
    // are not rewritten.
    const std::string tags = ReplaceAll(Trimmed(c.tags->Value()), ", ", ",");
    if (copyAll || Edited(c.tags, fGeneralShown.tags, false))
        layer->SetUserTags(tags.c_str());
    // The comparison below is told that the field is multiline, so an added line break inside the
    // comments counts as an edit; in the tags, line breaks are ignored.
    const std::string comments = ReplaceAll(Trimmed(c.comments->Value()), ", ", ",");
    if (copyAll || Edited(c.comments, fGeneralShown.comments, true))
        layer->SetUserComments(comments.c_str());
}

// The effect channels, keyed at the layer's key frame; visibility and the
// flips at its current frame. Values the user left alone are not written.
void LayerDlog::WriteGeneralEffects(ZavoLayer* layer, bool copyAll)
{
    // Compares the controls with what Update_GeneralTab put in fGeneralShown, not with another
    // layer, because writing a channel sets its value at a frame and an untouched one should not
    // gain any.
    auto& c = fGeneral;
    const auto& shown = fGeneralShown;
    const float height = FrameHeight();
    const int k = KeyFrame(layer);
    const int f = layer->CurFrame();
    if (copyAll || c.visible->Value() != shown.visible)
        layer->fVisibility.SetValue(f, c.visible->Value());
    // Blur and shading radius are real numbers that went through the field's text, so a difference
    // below 0.001 in shown units is no change. Fields with whole numbers can be compared exactly.
    // Dividing by the height undoes the scaling done on load.
    if (copyAll || std::fabs(RealOf(c.blur) - shown.blur) >= 0.001f)
        layer->fBlur.SetValue(k, RealOf(c.blur) / height);
    if (copyAll || std::fabs(RealOf(c.autoShading) - shown.autoShading) >= 0.001f)
        layer->fAmbientOcclusionRadius.SetValue(k, RealOf(c.autoShading) / height);
    // Back from percent to a fraction: 33 is stored as 0.33. The threshold does the same with 255.
    if (copyAll || IntOf(c.opacity) != shown.opacity)
        layer->fAlpha.SetValue(k, static_cast<float>(IntOf(c.opacity)) / 100.0f);
    if (copyAll || IntOf(c.threshold) != shown.threshold)
        layer->fThreshold.SetValue(k, static_cast<float>(IntOf(c.threshold)) / 255.0f);
    if (copyAll || IntOf(c.noise) != shown.noise)
        layer->fNoise.SetValue(k, static_cast<float>(IntOf(c.noise)));
    if (copyAll || IntOf(c.pixelation) != shown.pixelation)
        layer->fPixelation.SetValue(k, static_cast<float>(IntOf(c.pixelation)));
    if (copyAll || c.flipH->Value() != shown.flipH)
        layer->fFlipH.SetValue(f, c.flipH->Value());
    if (copyAll || c.flipV->Value() != shown.flipV)
        layer->fFlipV.SetValue(f, c.flipV->Value());

    // The switch, width and colour of the outline are written together: a change to any one of
    // them sets all three at the same frame, so they do not drift apart in time.
    if (copyAll || c.outlineOn->Value() != shown.outlineOn || IntOf(c.outlineWidth) != shown.outlineWidth ||
        !SameBytes(c.outlineColor->Value(), shown.outlineColor)) {
        layer->fLayerOutline.SetValue(k, c.outlineOn->Value());
        layer->fOutlineWidth.SetValue(k, RealOf(c.outlineWidth) / height);
        layer->fOutlineColor.SetValue(k, c.outlineColor->Value());
    }
    // Colorizing follows the same rule with its switch and colour.
    if (copyAll || c.colorizeOn->Value() != shown.colorizeOn ||
        !SameBytes(c.colorizeColor->Value(), shown.colorizeColor)) {
        layer->fLayerColorOn.SetValue(k, c.colorizeOn->Value());
        layer->fLayerColor.SetValue(k, c.colorizeColor->Value());
    }
}

// Outline width and colour follow the outline box, the colorize colour its own box. This changes
// what can be edited, not the values, so a disabled field keeps what it held.
void LayerDlog::EnableGeneral()
{
    auto& c = fGeneral;
    if (!c.page)
        return;
    c.outlineWidth->Enable(c.outlineOn->Value());
    c.outlineColor->Enable(c.outlineOn->Value());
    c.colorizeColor->Enable(c.colorizeOn->Value());
}

// A pattern list that starts with an empty pattern filters nothing.
PF_String LayerDlog::ImageFileTypes()
{
    PF_String types = PF_ImageIo::_ReadFormatList;
    // The separator is added only behind existing patterns: "*.png" becomes "*.png;*.tif" and so
    // on, while an empty list starts directly with "*.tif".
    if (!types.IsEmpty())
        types += ";";
    types += "*.tif;*.tiff;*.exr;*.psd";
    return types;
}

// A box that stands for a chosen file: ticking it asks for the file, which
// ticks it when acceptable; unticking forgets the file.
void LayerDlog::ChooseFileForBox(int what, PF_Message* message)
{
    // Runs twice for one choice of file: first for the click on the box, with no path in the
    // message, then for the dialog's answer under the same message number, with the path. That
    // number also tells the image box from the script box.
    const bool hsv = what == kHsvImage;
    PF_CheckBox* box = hsv ? fGeneral.hsvImage : fGeneral.script;
    // A reference, so the assignments below change the member that the save reads.
    PF_Path& pending = hsv ? fPendingHsvPath : fPendingScriptPath;
    if (!box)
        return;
    if (!message->HasKey("path")) {
        if (!box->Value()) {
            pending = PF_Path();
            box->SetToolTip("");
            return;
        }
        // The box is unticked again until an answer arrives, so a cancelled dialog leaves it off.
        // The pending path is empty at this point, as it was while the box was off, and the two
        // still agree.
        box->SetValue(false, true, false);
        PF_App::OpenFileDialog(DialogWindow(),
                               hsv ? AppText("/Dialogs/LayerSettings/SelectHSVImage=Select Image")
                                   : AppText("/Dialogs/LayerSettings/SelectLuaScript=Select Lua Script"),
                               this, what, hsv ? ImageFileTypes().Buffer() : "*.lua", nullptr, nullptr, false);
        return;
    }
    const PF_Path chosen(message->GetString("path").Buffer());
    // The image is judged by its file type and the script by its extension: "walk.lua" is taken,
    // "walk.txt" is not. A refused file leaves the path empty and the box off.
    const bool acceptable = hsv ? chosen.Supertype() == "image" : chosen.Extension() == "lua";
    pending = acceptable ? chosen : PF_Path();
    // Box, tool tip and pending path are set together, so a ticked box goes with a path that can
    // be saved.
    box->SetValue(acceptable, true, false);
    box->SetToolTip(pending.Buffer());
}
