/*
 * Runs a modal dialog over a list of render option configurations, each kept as a .json file in
 * the Render Options folder. The constructor reads and sorts the list, finds the stored default,
 * then builds the controls. fSelection indexes the sorted list, with -1 for Factory Defaults, and
 * fWorking is a copy of the selected entry from which the controls are loaded. Making, deleting
 * and renaming change the disk first, then the list, the menu and the prefs. A changed list must
 * go through BuildRenderOptionsConfigsMenus, which sorts it again and recomputes fSelection.
 */
#include "renderoptionsconfigsdlog.h"

#include "apptext.h"
#include "exportpresetmenu.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_divider.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_smartalert.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "renderoptionsprefs.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// The switches the dialog shows, in its order: the left column, the right
// column, then the entire-animation switch below them.
struct SwitchRow {
    const char* fLabel;
    // A pointer to member lets one row serve both directions in UpdateData: it reads the value
    // from fWorking and writes it into the stored configuration.
    bool RenderOptionsConfig::*fMember;
};

constexpr SwitchRow kLeftColumn[] = {
    {"/Dialogs/RenderOptionsConfigs/EnableMultithreadedRendering=Enable multi-threaded rendering",
     &RenderOptionsConfig::enableMultiThreading},
    {"/Dialogs/RenderOptionsConfigs/RenderHalfSize=Render at half dimensions", &RenderOptionsConfig::halfSize},
    {"/Dialogs/RenderOptionsConfigs/RenderHalfFrameRate=Render at half frame rate", &RenderOptionsConfig::halfFps},
    {"/Dialogs/RenderOptionsConfigs/ApplyShapeEffects=Apply shape effects", &RenderOptionsConfig::shapeEffects},
    {"/Dialogs/RenderOptionsConfigs/ApplyLayerEffects=Apply layer effects", &RenderOptionsConfig::layerEffects},
    {"/Dialogs/RenderOptionsConfigs/ReducedParticles=Reduced particles", &RenderOptionsConfig::reducedParticles},
};
constexpr SwitchRow kRightColumn[] = {
    {"/Dialogs/RenderOptionsConfigs/AntialiasedEdges=Antialiased edges", &RenderOptionsConfig::antialiasing},
    {"/Dialogs/RenderOptionsConfigs/ExtraSmoothImages=Extra-smooth images", &RenderOptionsConfig::extraImageQuality},
    {"/Dialogs/RenderOptionsConfigs/NonPremultipliedAlpha=Do not premultiply alpha",
     &RenderOptionsConfig::dontPremultiply},
    {"/Dialogs/RenderOptionsConfigs/NTSCSafe=Use NTSC-safe colors", &RenderOptionsConfig::useNTSCColors},
    {"/Dialogs/RenderOptionsConfigs/RenderMutedChannels=Render muted channels",
     &RenderOptionsConfig::renderMutedChannels},
    {"/Dialogs/RenderOptionsConfigs/OverwriteExistingFiles=Overwrite existing files",
     &RenderOptionsConfig::overwriteExistingFiles},
};
constexpr SwitchRow kEntireAnimation = {"/Dialogs/RenderOptionsConfigs/ExportEntireAnimation=Export Entire Animation",
                                        &RenderOptionsConfig::exportEntireAnimation};

// Every switch in the order of the dialog's boxes.
std::vector<SwitchRow> AllSwitches()
{
    // The order here must match the order in which BuildSwitches fills fSwitchBoxes, because
    // UpdateData pairs the two by index. With six rows in each column, index 0 is multi-threading,
    // index 6 is antialiased edges and index 12 is the entire-animation switch.
    std::vector<SwitchRow> rows(std::begin(kLeftColumn), std::end(kLeftColumn));
    rows.insert(rows.end(), std::begin(kRightColumn), std::end(kRightColumn));
    rows.push_back(kEntireAnimation);
    return rows;
}

constexpr const char* kFactoryDefaults = "/Dialogs/RenderOptionsConfigs/FactoryDefaults=Factory Defaults";
constexpr const char* kInvalidName =
    "/Dialogs/RenderOptionsConfigs/TheConfigrationNameMustBeValidFileName=The configuration name must be a valid file "
    "name.";
constexpr const char* kEnterAnotherName = "/Dialogs/RenderOptionsConfigs/PleaseEnterAnotherName=Please enter a different name.";

// Results of a rename on disk.
constexpr int kRenameMissing = -6;
// The one result ShowRenameError explains separately; the other two share a general text.
constexpr int kRenameTaken = -12;
constexpr int kRenameFailed = -7;

// A null or empty path counts as no folder, so callers can pass the buffer of an empty PF_Path.
// stat follows symbolic links, so a link to a folder is accepted too.
bool IsFolder(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Any kind of item counts, a folder as well as a file, since either would occupy the name a
// configuration file needs.
bool ItemExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// Without an application object the path is empty, which SaveRenderOptionsConfigPrefs turns into a
// null folder for RenderOptionsPrefs.
PF_Path PrefsFolder()
{
    return PF_App::gApp ? PF_App::gApp->PrefsDir() : PF_Path();
}

}  // namespace

RenderOptionsConfigsDlog::RenderOptionsConfigsDlog(PF_Wnd* owner, bool exporterDefault)
    : PF_Dialog(AppText("/Dialogs/RenderOptionsConfigs/Title=Render Options Configurations"), owner),
      fExporterDefault(exporterDefault)
{
    fWindowName = "RenderOptionsConfigsDlog";
    // The list and fSelection have to be ready before BuildControls, which fills the configuration
    // menu and the Name field from them. Enabling comes last because it touches controls that
    // BuildControls creates.
    ReadConfigs();
    BuildControls();
    EnableControls_RenderSet(fSelection >= 0);
}

RenderOptionsConfigsDlog::~RenderOptionsConfigsDlog()
{
    // The list holds plain pointers, so the configurations it owns are deleted one by one here.
    // DeleteSelected removes an entry from the list before deleting it, which keeps this loop from
    // deleting it twice.
    for (int i = 0; i < fConfigs.Count(); ++i)
        delete ConfigAt(i);
}

void RenderOptionsConfigsDlog::Run(PF_Wnd* owner, bool exporterDefault)
{
    (void)(new RenderOptionsConfigsDlog(owner, exporterDefault))->DoModal();
}

RenderOptionsConfig* RenderOptionsConfigsDlog::ConfigAt(int index) const
{
    // Callers pass fSelection even when it is -1 and test the result for null, so they depend on
    // the list answering null for an index outside its range.
    return static_cast<RenderOptionsConfig*>(fConfigs.ItemAt(index));
}

PF_Menu* RenderOptionsConfigsDlog::ConfigMenu() const { return fConfigPopup->Menu(); }
ExportPresetMenu* RenderOptionsConfigsDlog::PresetMenu() const
{
    // The cast holds because BuildPresetMenu gives this popup an ExportPresetMenu. It may be used
    // only once BuildPresetRow has run.
    return static_cast<ExportPresetMenu*>(fPresetPopup->Menu());
}

int RenderOptionsConfigsDlog::CompareOptionConfigsByName(const void* a, const void* b)
{
    return RenderOptionsPrefs::CompareConfigsByName(a, b);
}

PF_Path RenderOptionsConfigsDlog::ConfigFolder() const
{
    return PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder("Render Options") : PF_Path();
}

void RenderOptionsConfigsDlog::ReadConfigs()
{
    const PF_Path folder = ConfigFolder();
    // With no folder the list stays empty and fSelection keeps its initial -1, so the dialog opens
    // on Factory Defaults.
    if (!IsFolder(folder.Buffer()))
        return;
    RenderOptionsConfig::ReadConfigsInDirectory(folder, fConfigs);
    // Sorting comes before the default is looked up, because the index returned refers to
    // positions in the list as it stands at that moment.
    fConfigs.Sort(CompareOptionConfigsByName);
    fSelection = RenderOptionsPrefs::DefaultConfigIndex(PrefsFolder().Buffer(), fConfigs);
}

// --- Construction ---

void RenderOptionsConfigsDlog::BuildControls()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    if (fExporterDefault)
        column->AddChild(new PF_StaticText(
            AppText("/Dialogs/RenderOptionsConfigs/TheSelectedConfigurationIsAppliedByDefault=The selected configuration "
                    "is applied by default to new exporter items."),
            TEXT_LEFT, kFollow));
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(
        new PF_StaticText(AppText("/Dialogs/RenderOptionsConfigs/Configuration=Configuration:"), TEXT_LEFT, kFollow));
    fConfigPopup = new PF_PopupMenu(140, true, kFollow, nullptr);
    fConfigPopup->SetMenu(
        new PF_Menu(AppText("/Dialogs/RenderOptionsConfigs/RenderOptionsConfig=Render Options Configuration")));
    column->AddChild(fConfigPopup);
    // Needs the popup and its menu in place, since it fills that menu. It also sets fSelection,
    // which the Name field then shows further down.
    BuildRenderOptionsConfigsMenus();
    fDeleteButton = new PF_ShortButton(AppText("/Dialogs/RenderOptionsConfigs/Delete=Delete"), kDeleteConfig, 0, kFollow);
    column->AddChild(fDeleteButton);
    column->Pop();

    auto* box = new PF_Box(AppText("/Dialogs/RenderOptionsConfigs/RenderOptions=Render Options"), kFollow);
    auto* group = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    box->AddChild(group);
    column->AddChildWithOptions(box, ALIGN_FILL, 0);
    group->PushH(ALIGN_LEFT, 8);
    group->AddChild(new PF_StaticText(AppText("/Dialogs/RenderOptionsConfigs/Name=Name:"), TEXT_LEFT, kFollow));
    fNameField = new PF_TextControl(150, "", kNameChanged, PF_TextControl::FIELD_TEXT, kFollow);
    group->AddChild(fNameField);
    group->Pop();
    // Called once the Name field exists, so that it receives the selected name; ShowSelectionName
    // skips the field while it is still null.
    SetCurRenderOptionsConfig(fSelection);
    group->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);
    BuildSwitches(group);
    BuildPresetRow(group);

    fDefaultButton = new PF_Button(AppText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    column->AddChildWithOptions(fDefaultButton, ALIGN_RIGHT, 0);
    AddChild(column);
}

void RenderOptionsConfigsDlog::BuildSwitches(PF_LayoutView* group)
{
    group->PushH(ALIGN_LEFT, 8);
    // Boxes are appended left column first, then right column, with the entire-animation box after
    // the loop. Changing this order without changing AllSwitches would tie boxes to the wrong
    // options.
    for (const auto& rows : {std::vector<SwitchRow>(std::begin(kLeftColumn), std::end(kLeftColumn)),
                             std::vector<SwitchRow>(std::begin(kRightColumn), std::end(kRightColumn))}) {
        group->PushV(ALIGN_LEFT, 8);
        for (const SwitchRow& row : rows) {
            fSwitchBoxes.push_back(new PF_CheckBox(AppText(row.fLabel), kSwitchChanged, kFollow));
            group->AddChild(fSwitchBoxes.back());
        }
        group->Pop();
    }
    group->Pop();
    fSwitchBoxes.push_back(new PF_CheckBox(AppText(kEntireAnimation.fLabel), kSwitchChanged, kFollow));
    group->AddChild(fSwitchBoxes.back());
}

void RenderOptionsConfigsDlog::BuildPresetRow(PF_LayoutView* group)
{
    group->AddChild(new PF_StaticText(AppText("/Dialogs/RenderOptionsConfigs/TheseOptionsAreAppliedOnlyIfSelected=These "
                                              "options are applied only if selected:"),
                                      TEXT_LEFT, kFollow));
    group->PushH(ALIGN_LEFT, 8);
    fPresetBox = new PF_CheckBox(AppText("/Windows/RenderOptionsConfigs/Preset=Preset:"), kPresetSwitch, kFollow);
    group->AddChild(fPresetBox);
    fPresetPopup = new PF_PopupMenu(250, true, kFollow, nullptr);
    // Has to follow the creation of fPresetPopup, which receives the finished menu.
    BuildPresetMenu();
    group->AddChild(fPresetPopup);
    group->Pop();
    fAllCompsBox = new PF_CheckBox(AppText("/Dialogs/RenderOptionsConfigs/RenderAllLayerCompsExporterOnly=Render all "
                                           "layer comps independently (Exporter Only)"),
                                   kSwitchChanged, kFollow);
    group->AddChild(fAllCompsBox);
}

// Image sequences, the media presets, then animated GIF and SVG, each group in
// an id range of its own.
void RenderOptionsConfigsDlog::BuildPresetMenu()
{
    auto* menu = new ExportPresetMenu("Preset");
    // The ranges touch without overlapping: image sequences take 30400 to 30449, media presets
    // 30450 to 30499 and the rest 30500 to 30549. HandleMessage treats the whole span as preset
    // choices, so no other command may use an id inside it. The ranges are set before BuildPresets
    // runs.
    menu->fImageSequenceFirstID = kFirstImagePreset;
    menu->fImageSequenceLastID = kFirstMediaPreset - 1;
    menu->fMediaFirstID = kFirstMediaPreset;
    menu->fMediaLastID = kFirstOtherPreset - 1;
    menu->fOtherFirstID = kFirstOtherPreset;
    menu->fOtherLastID = kLastPreset;
    menu->BuildPresets(kExportPresetsAll);
    fPresetPopup->SetMenu(menu);
}

// --- Selection and menus ---

void RenderOptionsConfigsDlog::SetCurRenderOptionsConfig(int index)
{
    // An index outside the list selects Factory Defaults: fWorking becomes a default-constructed
    // configuration and fSelection -1. Otherwise fWorking is a copy, so the stored configuration
    // is untouched until UpdateData(true) writes to it.
    if (index < 0 || index >= fConfigs.Count()) {
        fWorking = RenderOptionsConfig();
        fSelection = -1;
    } else {
        fWorking = *ConfigAt(index);
        fSelection = index;
    }
    ShowSelectionName();
}

void RenderOptionsConfigsDlog::ShowSelectionName()
{
    // Factory Defaults has no configuration behind it, so the field shows the same label as the
    // first menu item instead of a name.
    if (fNameField)
        fNameField->SetValue(fSelection < 0 ? AppText(kFactoryDefaults) : fWorking.Name().Buffer(), true, false);
}

void RenderOptionsConfigsDlog::BuildRenderOptionsConfigsMenus()
{
    PF_Menu* menu = ConfigMenu();
    menu->RemoveAllItems();
    menu->AddItem(AppText(kFactoryDefaults), 0, kChooseConfig, 0, nullptr);
    // The selected entry is remembered by pointer because sorting can move it. If renaming takes a
    // configuration from index 0 to index 2, the loop below finds the pointer at 2 and sets
    // fSelection to that. It stays -1 when nothing was selected.
    RenderOptionsConfig* selected = ConfigAt(fSelection);
    fConfigs.Sort(CompareOptionConfigsByName);
    fSelection = -1;
    if (fConfigs.Count() > 0) {
        // This separator takes position 1, which puts configuration i at position i + 2. With
        // three configurations the menu holds Factory Defaults at 0, the configurations at 2 to 4,
        // a second separator at 5 and the command for a new one at 6. ChooseConfigItem and
        // CheckSelectedInMenu both rely on the offset of 2.
        menu->AddItem("", 0, 0, 0, nullptr);
        for (int i = 0; i < fConfigs.Count(); ++i) {
            menu->AddItem(PF_MenuTextForName(ConfigAt(i)->Name().Buffer()).Buffer(), 0, kChooseConfig, 0, nullptr);
            if (ConfigAt(i) == selected)
                fSelection = i;
        }
    }
    menu->AddItem("", 0, 0, 0, nullptr);
    menu->AddItem(AppText("/Dialogs/RenderOptionsConfigs/MakeNewConfiguration=Make New Configuration"), 0,
                  kMakeNewConfig, 0, nullptr);
    CheckSelectedInMenu();
}

void RenderOptionsConfigsDlog::CheckSelectedInMenu()
{
    PF_Menu* menu = ConfigMenu();
    menu->UncheckAll();
    // Index 0 of the list maps to menu position 2, and -1 maps to Factory Defaults at position 0.
    // ValidateData reads the checked label back, so the check must follow each change of
    // selection.
    if (PF_MenuItem* item = menu->ItemAt(fSelection >= 0 ? fSelection + 2 : 0))
        item->fChecked = true;
}

void RenderOptionsConfigsDlog::EnableControls_RenderSet(bool enable)
{
    fDeleteButton->Enable(enable);
    fNameField->Enable(enable);
    for (PF_CheckBox* box : fSwitchBoxes)
        box->Enable(enable);
    fAllCompsBox->Enable(enable);
    fPresetBox->Enable(enable);
    // The preset popup is usable only when the controls are enabled and the Preset box is on. The
    // box may still hold the previous configuration's value here; UpdateData(false) sets the box
    // and works out the same condition again, so the two calls can come in either order.
    fPresetPopup->Enable(enable && fPresetBox->Value());
}

// --- Data exchange ---

void RenderOptionsConfigsDlog::UpdateData(bool save)
{
    // One list drives both directions. With save false, values go from fWorking to the controls;
    // with save true, they go from the controls to the selected configuration, then to fWorking
    // and to disk.
    const std::vector<SwitchRow> rows = AllSwitches();
    if (!save) {
        for (size_t i = 0; i < rows.size(); ++i)
            fSwitchBoxes[i]->SetValue(fWorking.*rows[i].fMember, true, false);
        fAllCompsBox->SetValue(fWorking.exportLayerCompIndex == RenderOptionsConfig::kAllLayerComps, true, false);
        // An empty format name means that no preset is applied, so the box needs no field of its
        // own in the configuration.
        fPresetBox->SetValue(!fWorking.outputFormatName.IsEmpty(), true, false);
        PF_Menu* presets = PresetMenu();
        presets->UncheckAll();
        const int id = PresetIdToShow();
        // Something is checked even if the menu has no item with this id: the first entry then
        // takes the check. The saving branch reads the format from the checked item.
        if (presets->FindItem(id))
            presets->SetChecked(id, true);
        else if (PF_MenuItem* first = presets->ItemAt(0))
            first->fChecked = true;
        fPresetPopup->Enable(fPresetBox->IsEnabled() && fPresetBox->Value());
        fPresetPopup->RedrawWidget();
        return;
    }
    RenderOptionsConfig* config = ConfigAt(fSelection);
    // Factory Defaults has no stored configuration, so there is nothing to save.
    if (!config)
        return;
    for (size_t i = 0; i < rows.size(); ++i)
        config->*rows[i].fMember = fSwitchBoxes[i]->Value();
    // The dialog offers only all layer comps or no particular one, stored as -1. The name and ID
    // of a single comp are cleared so that they can't contradict the index.
    config->exportLayerCompIndex = fAllCompsBox->Value() ? RenderOptionsConfig::kAllLayerComps : -1;
    config->exportLayerCompName = "";
    config->exportLayerCompID = "";
    // Emptied first, so the name stays empty when the Preset box is off or the checked item has no
    // format.
    config->outputFormatName = "";
    if (fPresetBox->Value()) {
        if (const ZavoExportFormat* format = PresetMenu()->FormatWithID(PresetMenu()->FirstCheckedMsg()))
            config->outputFormatName = ZavoExportFormat::ToString(*format);
    }
    // Brings the working copy level with the stored configuration, so a later UpdateData(false)
    // shows the values just saved.
    fWorking = *config;
    SaveRenderOptionsConfigPrefs(true);
}

// The configuration's format, or the application's preferred one; the first
// entry of that kind's range when the menu has no format of that name.
int RenderOptionsConfigsDlog::PresetIdToShow() const
{
    const PF_String text =
        fWorking.outputFormatName.IsEmpty() ? ZavoGlobals::PreferredExportFormat : fWorking.outputFormatName;
    const ZavoExportFormat format = ZavoExportFormat::FromString(text.Buffer());
    const int id = PresetMenu()->IDOfFormatNamed(format.fName.Buffer());
    // A negative id means the menu has no format of this name. A media preset that is no longer
    // listed then gives 30450, the start of the media range.
    if (id >= 0)
        return id;
    switch (format.fType) {
    case EXPORT_FORMAT_IMAGE: return kFirstImagePreset;
    case EXPORT_FORMAT_PRESET: return kFirstMediaPreset;
    case EXPORT_FORMAT_MOVIE: return kFirstOtherPreset;
    default: return 0;
    }
}

void RenderOptionsConfigsDlog::SaveRenderOptionsConfigPrefs(bool writeConfig, const PF_String& renamedFrom)
{
    const RenderOptionsPrefs prefs(PrefsFolder().IsEmpty() ? nullptr : PrefsFolder().Buffer());
    PF_Message settings;
    // The settings are read, changed at most in the default configuration's key, and written back
    // whole, so the other entries that were read are kept.
    prefs.Read(settings);
    if (RenderOptionsConfig* config = ConfigAt(fSelection)) {
        // A failed write is reported, but the prefs below are still updated, since the selection
        // itself hasn't changed.
        if (writeConfig && config->Write() != RenderOptionsConfig::kWriteOK)
            Alert(AppText("/Dialogs/RenderOptionsConfigs/AFileErrorPreventedSavingChanges=A file system error "
                          "prevented saving the configuration file!"),
                  config->path.Buffer());
        // The exporters' default follows a rename wherever it is made: the
        // old name would name no configuration any more.
        const bool renamedDefault =
            !renamedFrom.IsEmpty() && settings.GetString(RenderOptionsPrefs::kDefaultConfigKey) == renamedFrom;
        // If the stored default is "Draft" and that configuration is renamed "Final", the key
        // becomes "Final" even in a dialog opened without fExporterDefault. Without a rename, only
        // an fExporterDefault dialog changes the key.
        if (fExporterDefault || renamedDefault)
            settings.Set(RenderOptionsPrefs::kDefaultConfigKey, config->Name().Buffer());
    } else if (fExporterDefault) {
        // With Factory Defaults selected, an empty name is stored as the default.
        settings.Set(RenderOptionsPrefs::kDefaultConfigKey, "");
    }
    prefs.Write(settings);
}

// --- Messages ---

void RenderOptionsConfigsDlog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // Items of the preset menu send their own id as the message, so the whole range is tested
    // before the single commands, which lie below it at 30200 to 30205.
    if (what >= kFirstImagePreset && what <= kLastPreset) {
        UpdateData(true);
        return;
    }
    switch (what) {
    case kChooseConfig: ChooseConfigItem(ConfigMenu()->ChosenIndex()); return;
    case kMakeNewConfig: MakeNewConfig(); return;
    case kDeleteConfig: DeleteSelected(); return;
    case kSwitchChanged:
        // A name still being edited is settled first. If it is refused, the switches aren't saved
        // in this pass.
        if (ValidateData())
            UpdateData(true);
        return;
    case kNameChanged:
        // Factory Defaults can't be renamed. While ValidateData is itself committing the field,
        // this message is ignored so that the check doesn't run inside itself.
        if (fSelection >= 0 && !fCommittingName)
            (void)ValidateData();
        return;
    case kPresetSwitch: fPresetPopup->Enable(fPresetBox->Value()); return;
    default: PF_Dialog::HandleMessage(message); return;
    }
}

void RenderOptionsConfigsDlog::ChooseConfigItem(int position)
{
    if (position == 0) {
        SetCurRenderOptionsConfig(-1);
        EnableControls_RenderSet(false);
    } else if (position >= 2 && position - 2 < fConfigs.Count()) {
        SetCurRenderOptionsConfig(position - 2);
        EnableControls_RenderSet(true);
    }
    CheckSelectedInMenu();
    UpdateData(false);
    fConfigPopup->RedrawWidget();
    // Choosing changes no configuration, so only the prefs are written.
    SaveRenderOptionsConfigPrefs(false);
}

// --- Making a configuration ---

bool RenderOptionsConfigsDlog::FolderIsUsable(const PF_Path& folder) const
{
    // The Render Options folder is created when it is absent, but only inside a parent that
    // already exists. An empty path is refused before its parent is looked at.
    return !folder.IsEmpty() && IsFolder(folder.Parent().Buffer()) &&
           (IsFolder(folder.Buffer()) || folder.CreateDir(false, false));
}

// File names may not hold the characters the sanitiser replaces, and a name
// starting with "." would make a hidden file that no reader lists, so the
// configuration would vanish: its leading dot becomes "_" as well.
PF_String RenderOptionsConfigsDlog::CleanName(const char* typed)
{
    PF_String name(typed);
    name.SanitizeFileName();
    int first = 0;
    int last = name.Length();
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    // Both loops stop where first and last meet, so a text of blanks alone gives an empty name,
    // which the callers refuse.
    while (first < last && isBlank(name.GetAt(first)))
        ++first;
    while (last > first && isBlank(name.GetAt(last - 1)))
        --last;
    PF_String cleaned;
    cleaned.Set(name.Buffer() + first, last - first);
    // Checked after trimming, so that a dot behind leading blanks is caught. For "  .hq " first is
    // 2 and last is 5, which leaves ".hq" and then "_hq".
    if (cleaned.GetAt(0) == '.')
        cleaned.SetAt(0, '_');
    return cleaned;
}

bool RenderOptionsConfigsDlog::AskForNewName(const PF_Path& folder, PF_String& name)
{
    // Asks again until a name is usable, and returns false only when the text prompt does. Each
    // round starts with an empty text.
    for (;;) {
        PF_String typed;
        if (!PF_SmartAlert::DoTextEntryAlert(
                DialogWindow(),
                AppText("/Window/BatchExport/EnterNameForNewOptionSet=Enter a name for your new render options "
                        "configuration:"),
                typed, false, AppText("/Dialogs/RenderOptionsConfigs/MakeNewConfiguration=Make New Configuration")))
            return false;
        if (typed.IsEmpty())
            continue;
        name = CleanName(typed.Buffer());
        if (name.IsEmpty()) {
            Alert(AppText(kInvalidName), AppText(kEnterAnotherName));
            continue;
        }
        PF_Path file(folder);
        file.Append((name + ".json").Buffer());
        // The cleaned name is tested rather than the typed one, since two different texts can
        // clean to the same file name. The configuration is written later by MakeNewConfig.
        if (ItemExists(file.Buffer())) {
            PF_String text(AppText("/Dialogs/RenderOptionsConfigs/ThereIsAlreadyAConfiguraionNamed=There is already "
                                   "a configuration named %s."));
            text.ReplaceString("%s", name.Buffer());
            Alert(text.Buffer(), AppText(kEnterAnotherName));
            continue;
        }
        return true;
    }
}

void RenderOptionsConfigsDlog::MakeNewConfig()
{
    const PF_Path folder = ConfigFolder();
    if (!FolderIsUsable(folder)) {
        Alert(AppText("/Dialogs/RenderOptionsConfigs/NeedUserContentFolderToSaveRenderOptions=This feature requires that "
                      "you specify a custom content folder where render options configuration files may be saved."),
              AppText("/Windows/BatchExport/SelectSetCustomContentFolder=Select Set Custom Content Folder from the Help "
                      "menu to specify this folder"));
        // A content folder gone since the dialog opened leaves a configuration
        // selected: the check stays with it, as its values stay on show.
        CheckSelectedInMenu();
    } else {
        PF_String name;
        const bool named = AskForNewName(folder, name);
        ConfigMenu()->UncheckAll();
        if (named) {
            // The unique_ptr owns the new configuration until its file is written. After a failed
            // write it is destroyed here and the list and selection stay as they were.
            auto config = std::make_unique<RenderOptionsConfig>();
            config->path = folder;
            config->path.Append((name + ".json").Buffer());
            if (config->Write() != RenderOptionsConfig::kWriteOK) {
                Alert(AppText("/Dialogs/RenderOptionsConfigs/AFileErrorPreventedSavingRenderConfigFile=A file system "
                              "error prevented saving the new configuation file!"),
                      config->path.Buffer());
                CheckSelectedInMenu();
            } else {
                // Ownership passes to the list. The index Add returns holds only until the menu is
                // rebuilt, which sorts the list and moves fSelection to the entry's final place.
                fSelection = fConfigs.Add(config.release());
                fWorking = *ConfigAt(fSelection);
                BuildRenderOptionsConfigsMenus();
                UpdateData(false);
            }
        } else {
            CheckSelectedInMenu();
        }
    }
    // Every outcome ends here, including a cancelled prompt or a failure, so the controls and the
    // Name field match whichever configuration is selected now.
    fConfigPopup->RedrawWidget();
    EnableControls_RenderSet(fSelection >= 0);
    ShowSelectionName();
    SaveRenderOptionsConfigPrefs(false);
}

// --- Deleting ---

void RenderOptionsConfigsDlog::DeleteSelected()
{
    RenderOptionsConfig* config = ConfigAt(fSelection);
    if (!config) {
        PF_Beep();
        return;
    }
    PF_String question(AppText("/Dialogs/RenderOptionsConfigs/AreYouSureYouWantToDelete=Are you sure you want to delete "
                               "the configuration named '%s'?"));
    question.ReplaceString("%s", config->Name().Buffer());
    // Result 0 is the Continue button; any other answer keeps the configuration.
    if (PF_SmartAlert::QuickAlert(DialogWindow(), question.Buffer(), PF_ALERT_WARNING, "",
                                  AppText("/Strings/Continue=Continue"), AppText("/Strings/Cancel=Cancel")) != 0)
        return;
    // A file that is already gone counts as deleted. If deletion fails, the method returns before
    // touching the list, so the entry stays as long as its file does.
    if (config->path.FileExists() && !config->path.DeleteFile()) {
        Alert(AppText("/Dialogs/RenderOptionsConfigs/FailedDeletingRenderConfig=An system error prevented deleting the "
                      "selected configuration file!"),
              nullptr);
        return;
    }
    const int old = fSelection;
    delete static_cast<RenderOptionsConfig*>(fConfigs.RemoveAt(old));
    const int count = fConfigs.Count();
    // count is taken after the removal, so the result stays inside the shortened list. Deleting
    // the last of four gives old 3 and count 3, which selects index 2; deleting the only one gives
    // -1.
    const int next = count == 0 ? -1 : old < count - 1 ? old + 1 : count - 1;
    // Comes before the menu is rebuilt, because the rebuild takes the selected entry from
    // fSelection.
    SetCurRenderOptionsConfig(next);
    BuildRenderOptionsConfigsMenus();
    fConfigPopup->RedrawWidget();
    EnableControls_RenderSet(fSelection >= 0);
    UpdateData(false);
    SaveRenderOptionsConfigPrefs(false);
}

// --- Renaming ---

// The Name field commits a changed text first; its message asks for this same
// check, which then runs once, here, so a refused name alerts only once.
bool RenderOptionsConfigsDlog::ValidateData()
{
    fCommittingName = true;
    fNameField->SendMessageIfTextChanged();
    fCommittingName = false;
    RenderOptionsConfig* config = ConfigAt(fSelection);
    if (!config)
        return true;
    const PF_String typed(fNameField->Value());
    // The checked item is the selected configuration, so text equal to its label means there is
    // nothing to rename and the disk isn't touched.
    if (typed == ConfigMenu()->FirstCheckedLabel())
        return true;
    // Taken before the rename, since SaveRenderOptionsConfigPrefs needs the earlier name to tell
    // whether the stored default was this configuration.
    const PF_String oldName = config->Name();
    const PF_String cleaned = CleanName(typed.Buffer());
    if (cleaned.IsEmpty()) {
        Alert(AppText(kInvalidName), AppText(kEnterAnotherName));
        fNameField->SetValue(config->Name().Buffer(), true, false);
        return false;
    }
    const int error = RenameSelected(cleaned);
    if (error != 0) {
        ShowRenameError(error);
        return false;
    }
    // Copies the renamed configuration into fWorking by its present index. The menu rebuild that
    // follows may move it, because its new name can sort elsewhere.
    SetCurRenderOptionsConfig(fSelection);
    BuildRenderOptionsConfigsMenus();
    fConfigPopup->RedrawWidget();
    EnableControls_RenderSet(true);
    UpdateData(false);
    SaveRenderOptionsConfigPrefs(true, oldName);
    return true;
}

int RenderOptionsConfigsDlog::RenameSelected(const PF_String& cleaned)
{
    RenderOptionsConfig* config = ConfigAt(fSelection);
    // The checks run from cheapest to final: the file must exist, the new name must be free in the
    // same folder, and only then is the file renamed. Each failure has its own code, and 0 means
    // success.
    if (!config->path.FileExists())
        return kRenameMissing;
    const PF_String newName = cleaned + ".json";
    PF_Path target = config->path.Parent();
    target.Append(newName.Buffer());
    if (ItemExists(target.Buffer()))
        return kRenameTaken;
    // The rename works on a copy of the path, so after a failure the configuration still points to
    // its old file.
    PF_Path renamed(config->path);
    if (!renamed.RenameFile(newName.Buffer()))
        return kRenameFailed;
    config->path = renamed;
    return 0;
}

void RenderOptionsConfigsDlog::ShowRenameError(int error)
{
    const char* message = AppText(
        "/Dialogs/RenderOptionsConfigs/AnErrorPreventedRenamingOptionsConfig=An error prevented renaming the "
        "configuration file on disk");
    // Only a taken name has a cause that is known exactly. A missing file and a failed rename get
    // the longer text, which lists the possible reasons.
    if (error == kRenameTaken) {
        Alert(message, AppText("/Dialogs/RenderOptionsConfigs/AnItemWithThatNameAlreadyExists=An item with that name "
                               "already exists."));
        return;
    }
    PF_String explanation(AppText("/Dialogs/RenderOptionsConfigs/TheSystemWontLetUsRenameTheConfiguration=The file may "
                                  "be missing, in use outside of this application, or otherwise protected from being "
                                  "renamed by the system at this time."));
    explanation += " ";
    explanation += AppText("/Dialogs/RenderOptionsConfigs/AdditionallyTheConfigrationNameMustBeValidFileName="
                           "Additionally, the configuration name must be a valid file name.");
    Alert(message, explanation.Buffer());
}

void RenderOptionsConfigsDlog::Alert(const char* message, const char* explanation)
{
    (void)PF_SmartAlert::QuickAlert(DialogWindow(), message, PF_ALERT_WARNING, explanation, nullptr, nullptr);
}
