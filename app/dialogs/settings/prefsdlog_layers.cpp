// PrefsDlog: the Layers/Objects tab (defaults of new layers and shapes, and
// the layers panel's columns and tooltips).
#include "prefsdlog.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_radiobutton.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavoglobals.h"

#include <algorithm>

namespace {

// Builds, fills and stores one tab of the preferences dialog, with defaults for new layers and
// shapes on the left and settings of the layers panel on the right. Building appends check boxes
// to vectors in table order, and filling and storing find them again by index, so the three steps
// have to change together. Values live in two places: variables of ZavoGlobals, and keys of the
// user preferences, where an absent key has a meaning of its own. Filling also keeps the stroke
// width's text, which storing needs to tell whether the user edited it.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// Label and setting agree in sense here: a checked box means true. A setting that is a number or
// has the opposite sense does not fit this table and is handled on its own.
struct DefaultSwitch {
    const char* fLabel;
    bool* fSetting;
};

// Rows 1 to 9 of the tab, and the inline naming switch of the panel rows.
const DefaultSwitch kDefaultSwitches[] = {
    {"/Dialogs/Preferences/AutoCenterNewLayers=Auto center new layers", &ZavoGlobals::AutoCenterNewLayers},
    {"/Dialogs/Preferences/ShowPathsForNewLayers=Show paths for new layers", &ZavoGlobals::ConstructionCurvesOn},
    {"/Dialogs/Preferences/AutoAssistBoneLocking=Auto-assist with bone locking keyframes", &ZavoGlobals::AutoLockKeys},
    {"/Dialogs/Preferences/AutoNameNewShapes=Auto-name new shapes", &ZavoGlobals::AutoNaming},
    {"/Dialogs/Preferences/AutoScaleImportedVectors=Auto-scale imported vectors", &ZavoGlobals::AutoScaleVectorImport},
    {"/Dialogs/Preferences/ScaleCompensation=Scale compensation for new layers", &ZavoGlobals::ScaleCompensation},
    {"/Dialogs/Preferences/EnableNoteLayerScaling= Enable note layer scaling", &ZavoGlobals::EnableNoteLayerScaling},
};

// Two switches shown checked when their setting is 0.
const char* const kLegacyCurves = "/Dialogs/Preferences/LegacyCurvesForNewLayers=Legacy curves for new layers";
const char* const kNearestNeighbour =
    "/Dialogs/Preferences/NearestNeighborSampling=Nearest neighbor sampling for new image layers";

// The key says "hidden" while the label says "show", so values are negated on the way in and on
// the way out.
struct ColumnSwitch {
    const char* fLabel;
    const char* fKey;       // "NoShow..." user preference
    bool fMissingHidden;    // how a missing key reads
};

// In the order the keys are compared and written.
constexpr ColumnSwitch kColumns[] = {
    {"/Dialogs/Preferences/LayerWndShowTimelineVisibilityColumn=Show Timeline Visibility column",
     "NoShowTimelineVisibilityColumn", false},
    // The layers panel shows the Label column only once it was switched on.
    {"/Dialogs/Preferences/LayerWndShowLabelColumn=Show Label column", "NoShowLayerLabelColumn", true},
    {"/Dialogs/Preferences/LayerWndShowVisibilityColumn=Show Visibility column", "NoShowLayerVisibilityColumn", false},
    {"/Dialogs/Preferences/LayerWndShowKindColumn=Show Kind column", "NoShowLayerKindColumn", false},
    {"/Dialogs/Preferences/LayerWndShowQuickSettingsColumn=Show Quick Settings column",
     "NoShowLayerQuickSettingsColumn", false},
    {"/Dialogs/Preferences/LayerWndShowTagsColumn=Show Tags column", "NoShowLayerTagsColumn", true},
    {"/Dialogs/Preferences/LayerWndShowCommentsColumn=Show Comments column", "NoShowLayerCommentsColumn", true},
};

// Asks for the key first, so that the caller decides what an absent one means instead of relying
// on GetBool for it.
bool ReadBool(const PF_Message& prefs, const char* key, bool missing)
{
    return prefs.HasKey(key) ? prefs.GetBool(key) : missing;
}

// The limits keep a huge typed number from reaching the setting: 5000000 becomes 1000000.
float ParsedFloat(PF_TextControl* field)
{
    return std::clamp(field->FloatValue(), -1000000.0f, 1000000.0f);
}

}  // namespace

// May stay empty; StoreLayers tests it before the call.
std::function<void(bool)> PrefsDlog::sLayersPanelFollowsPrefs;

// Has to run before FillLayers and StoreLayers, which use the boxes without testing for them. The
// order of the addBox calls fixes the indices in fLayerDefaultBoxes: 0 and 1 are the first two
// switches, 2 and 3 the two boxes for numeric settings, 4 to 8 the remaining switches, and the
// last one is inline naming.
void PrefsDlog::BuildLayersTab()
{
    PF_LayoutView* tab = NewTabColumn();
    auto addBox = [&](const char* label) {
        auto* box = new PF_CheckBox(AppText(label), 0, kFollow);
        tab->AddChild(box);
        return box;
    };
    // The new layers' defaults and the layers panel's settings stand side by
    // side: one above the other they made the dialog taller than a laptop's screen.
    tab->PushH(ALIGN_TOP, 24);
    tab->PushV(ALIGN_LEFT, 8);
    fLayerDefaultBoxes.push_back(addBox(kDefaultSwitches[0].fLabel));
    fLayerDefaultBoxes.push_back(addBox(kDefaultSwitches[1].fLabel));
    fLayerDefaultBoxes.push_back(addBox(kLegacyCurves));
    fLayerDefaultBoxes.push_back(addBox(kNearestNeighbour));
    // Two boxes outside the table were added in between, so switch i sits at box i + 2: switch 2
    // is box 4 and switch 6 is box 8.
    for (size_t i = 2; i < std::size(kDefaultSwitches); ++i)
        fLayerDefaultBoxes.push_back(addBox(kDefaultSwitches[i].fLabel));

    tab->PushH(ALIGN_LEFT, 8);
    tab->AddChild(new PF_StaticText(AppText("/Dialogs/Preferences/DefaultStrokeWidth=Default stroke width:"), TEXT_LEFT,
                                    kFollow));
    // The text given here is a placeholder that ShowStrokeWidth replaces when the tab is filled.
    fStrokeWidth = new PF_TextControl(64, "100.00", 0, PF_TextControl::FIELD_UFLOAT, kFollow);
    tab->AddChild(fStrokeWidth);
    tab->Pop();
    tab->PushH(ALIGN_LEFT, 8);
    AddSwatch(tab, AppText("/Dialogs/Preferences/DefaultFill=Default fill"), &ZavoGlobals::FillCol, false);
    AddSwatch(tab, AppText("/Dialogs/Preferences/DefaultStroke=Default stroke"), &ZavoGlobals::LineCol, false);
    tab->Pop();
    fCompsIncludeSwitchChildren = addBox("/Dialogs/Preferences/NewCompsIncludeSwitchChildren=New layer comps "
                                         "automatically include children of comp Switch layers");
    tab->Pop();

    tab->PushV(ALIGN_LEFT, 8);
    tab->AddChild(new PF_StaticText(AppText("/Dialogs/Preferences/LayersWindow=Layers Window:"), TEXT_LEFT, kFollow));
    fNameColumnAutosizes = addBox("/Dialogs/Preferences/AutosizeNameAColumn=Auto-size Name column");
    // Shown in the right column but kept with the boxes of the left one. It must remain the last
    // box pushed there, because filling and storing reach it through back().
    fLayerDefaultBoxes.push_back(addBox("/Dialogs/Preferences/InlineLayerNaming=Enable inline layer naming"));
    fSearchShowsParents = addBox("/Dialogs/Preferences/LayerWindowSearchFilterShowsMatchingParentLayers=Search filter "
                                 "always shows parent layers of matching items");
    // fColumnBoxes gets one box per row of kColumns in the same order, which lets the later loops
    // use one index for both.
    for (const ColumnSwitch& column : kColumns)
        fColumnBoxes.push_back(addBox(column.fLabel));
    // Made without addBox because it carries a message of its own, where the other boxes have 0.
    fNameTooltips = new PF_CheckBox(
        AppText("/Dialogs/Preferences/EnableNameColumnTooltips=Enable Name column tooltips for layers"), kNameTooltips,
        kFollow);
    tab->AddChild(fNameTooltips);
    // The two choices stand one row below the box, 8 pixels further in.
    tab->Push(0, ALIGN_LEFT, 8, PF_Point(8, 0));
    fShowTags = new PF_RadioButton(AppText("/Dialogs/Preferences/ShowTags=Show layer tags"), 0, kFollow);
    fShowComments = new PF_RadioButton(AppText("/Dialogs/Preferences/ShowComments=Show layer comments"), 0, kFollow);
    tab->AddChild(fShowTags);
    tab->AddChild(fShowComments);
    tab->Pop();
    fTagsTooltips = addBox("/Dialogs/Preferences/EnableTagsColumnTooltips=Enable Tags column tooltips");
    fCommentsTooltips = addBox("/Dialogs/Preferences/EnableCommentsColumnTooltips=Enable Comments column tooltips");
    tab->Pop();
    tab->Pop();
}

// Loads the controls from the current settings. The box vectors are indexed exactly as
// BuildLayersTab filled them.
void PrefsDlog::FillLayers()
{
    PF_Message& prefs = UserPrefs();
    fLayerDefaultBoxes[0]->SetValue(*kDefaultSwitches[0].fSetting, true, false);
    fLayerDefaultBoxes[1]->SetValue(*kDefaultSwitches[1].fSetting, true, false);
    // The numeric settings count as switched on at 0, so the comparison turns 0 into a checked box
    // and any other value into an unchecked one.
    fLayerDefaultBoxes[2]->SetValue(ZavoGlobals::CurveInterpretation == 0, true, false);
    fLayerDefaultBoxes[3]->SetValue(ZavoGlobals::ImageSamplingMode == 0, true, false);
    for (size_t i = 2; i < std::size(kDefaultSwitches); ++i)
        fLayerDefaultBoxes[i + 2]->SetValue(*kDefaultSwitches[i].fSetting, true, false);
    fLayerDefaultBoxes.back()->SetValue(ZavoGlobals::InlineLayerNaming, true, false);
    ShowStrokeWidth();
    ShowSwatchTargets();
    fCompsIncludeSwitchChildren->SetValue(prefs.GetBool("NewCompsAutoIncludeSwitchChildren"), true, false);
    // The layers panel autosizes its Name column until told not to.
    fNameColumnAutosizes->SetValue(ReadBool(prefs, "NameColumnAutosizes", true), true, false);
    // The key means "matching items only", the opposite of the label. With the key absent it reads
    // as true and the box starts unchecked.
    fSearchShowsParents->SetValue(!ReadBool(prefs, "LayerWndSearchFilterShowMatchingOnly", true), true, false);
    // An absent key gives each column its own default: the Label column reads as hidden, so its
    // box is unchecked, while the Kind column reads as not hidden and its box is checked.
    for (size_t i = 0; i < std::size(kColumns); ++i)
        fColumnBoxes[i]->SetValue(!ReadBool(prefs, kColumns[i].fKey, kColumns[i].fMissingHidden), true, false);

    const PF_String display = prefs.GetString("LayerNameColumnToolTipDisplay");
    const bool missing = !prefs.HasKey("LayerNameColumnToolTipDisplay");
    // An absent key counts as switched on. A stored "None", or any text other than the two names,
    // leaves the box unchecked.
    fNameTooltips->SetValue(missing || display == "Tags" || display == "Comments", true, false);
    fShowComments->SetValue(display == "Comments", true, false);
    // Tags is the fallback choice, so exactly one of the two radio buttons is on even when the key
    // is absent or holds "None".
    fShowTags->SetValue(display != "Comments", true, false);
    fTagsTooltips->SetValue(ReadBool(prefs, "LayerTagsColumnDisplaysTooltip", true), true, false);
    fCommentsTooltips->SetValue(ReadBool(prefs, "LayerCommentsColumnDisplaysTooltip", true), true, false);
    // Runs the handling of the box's own message once by hand, after the box and both radio
    // buttons have their values.
    PF_Message follow(kNameTooltips);
    HandleMessage(&follow);
}

// The setting is a fraction of the project height and the field shows it multiplied out: 0.005 at
// a height of 1080 appears as 5.4.
void PrefsDlog::ShowStrokeWidth()
{
    fStrokeWidth->SetValue(ZavoGlobals::LineWidth * static_cast<float>(ZavoGlobals::ProjHeight), true, false);
    // Reads the text back from the field rather than keeping the number, so that StoreLayers
    // compares like with like after the field has formatted it.
    fStrokeWidthShown = fStrokeWidth->Value();
}

// Writes the controls back, with the same indices and negations as FillLayers. It relies on
// FillLayers having run, since the stroke width is compared with the text remembered there.
void PrefsDlog::StoreLayers()
{
    PF_Message& prefs = UserPrefs();
    *kDefaultSwitches[0].fSetting = fLayerDefaultBoxes[0]->Value();
    *kDefaultSwitches[1].fSetting = fLayerDefaultBoxes[1]->Value();
    ZavoGlobals::CurveInterpretation = fLayerDefaultBoxes[2]->Value() ? 0 : 1;
    ZavoGlobals::ImageSamplingMode = fLayerDefaultBoxes[3]->Value() ? 0 : 1;
    for (size_t i = 2; i < std::size(kDefaultSwitches); ++i)
        *kDefaultSwitches[i].fSetting = fLayerDefaultBoxes[i + 2]->Value();
    ZavoGlobals::InlineLayerNaming = fLayerDefaultBoxes.back()->Value();
    // An untouched field is skipped because its text may be rounded, and converting it back would
    // shift the setting a little on every OK. The divisor is at least 1, so a project height of 0
    // causes no division by zero.
    if (fStrokeWidth->Value() != fStrokeWidthShown)
        ZavoGlobals::LineWidth = ParsedFloat(fStrokeWidth) / static_cast<float>(std::max(ZavoGlobals::ProjHeight, 1));

    // Once one column differs, every column key is written.
    bool columnsChanged = false;
    // Compares what the preferences say now with what the boxes ask for, so it has to come before
    // the loop that writes. An absent key that still matches its default is no change: Label
    // absent reads as hidden, and an unchecked box also means hidden.
    for (size_t i = 0; i < std::size(kColumns); ++i)
        columnsChanged |= ReadBool(prefs, kColumns[i].fKey, kColumns[i].fMissingHidden) != !fColumnBoxes[i]->Value();
    // With no difference the loop ends at once and absent keys stay absent, so they go on
    // following the defaults in kColumns.
    for (size_t i = 0; columnsChanged && i < std::size(kColumns); ++i)
        prefs.Set(kColumns[i].fKey, !fColumnBoxes[i]->Value());
    // "None" replaces the earlier choice between tags and comments, so the next fill selects Tags
    // again.
    if (!fNameTooltips->Value())
        prefs.Set("LayerNameColumnToolTipDisplay", "None");
    else if (fShowTags->Value())
        prefs.Set("LayerNameColumnToolTipDisplay", "Tags");
    else if (fShowComments->Value())
        prefs.Set("LayerNameColumnToolTipDisplay", "Comments");
    prefs.Set("LayerTagsColumnDisplaysTooltip", fTagsTooltips->Value());
    prefs.Set("LayerCommentsColumnDisplaysTooltip", fCommentsTooltips->Value());
    prefs.Set("LayerWndSearchFilterShowMatchingOnly", !fSearchShowsParents->Value());
    // Called after the column, tooltip and search keys are set, so the callback can read their new
    // values. The argument tells it whether the set of columns differs from before.
    if (sLayersPanelFollowsPrefs)
        sLayersPanelFollowsPrefs(columnsChanged);
    prefs.Set("NameColumnAutosizes", fNameColumnAutosizes->Value());
    prefs.Set("NewCompsAutoIncludeSwitchChildren", fCompsIncludeSwitchChildren->Value());
}
