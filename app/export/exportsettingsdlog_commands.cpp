// ExportSettingsDlog: render-option configurations, the destination commands
// and the saving of defaults.
#include "exportsettingsdlog.h"
#include "exportapp.h"

#include "exportdestinationmenu.h"
#include "exportformatmenu.h"
#include "exportpresetmenu.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_arraylist.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_textcontrol.h"
#include "renderoptionsconfig.h"
#include "renderoptionsconfigsdlog.h"
#include "zavocommands.h"
#include "zavoexportformat.h"
#include "zavoexportsettingsdatabase.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

// The folder chooser answers with a nested message while it is still open;
// the flag tells the call that opened it whether a folder was taken.
bool sFolderAccepted = false;

// The configuration entries follow the title, the factory defaults and a separator.
constexpr int kFirstConfigurationEntry = 3;

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int ExportSettingsDlog::CompareOptionConfigsByName(const RenderOptionsConfig& a, const RenderOptionsConfig& b)
{
    return strcmp(a.Name().Buffer(), b.Name().Buffer());
}

void ExportSettingsDlog::SortConfigurations()
{
    std::stable_sort(fConfigs.begin(), fConfigs.end(),
                     [](const auto& a, const auto& b) { return CompareOptionConfigsByName(*a, *b) < 0; });
}

void ExportSettingsDlog::LoadRenderOptionsConfigPrefs()
{
    fConfigs.clear();
    const PF_Path folder = PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder("Render Options") : PF_Path();
    if (!IsFolder(folder))
        return;
    PF_ArrayList read;
    RenderOptionsConfig::ReadConfigsInDirectory(folder, read);
    for (int i = 0; i < read.Count(); ++i)
        fConfigs.emplace_back(static_cast<RenderOptionsConfig*>(read.ItemAt(i)));
    SortConfigurations();
}

void ExportSettingsDlog::BuildRenderOptionsConfigurationMenu()
{
    PF_Menu* menu = ConfigurationMenu();
    menu->RemoveAllItems();
    menu->AddItem(ExportText("/Dialogs/ExportSettings/ChooseAConfigurationToApply=Choose a configuration to apply"), 0, 0,
                  0, nullptr);
    menu->AddItem(ExportText("/Dialogs/ExportSettings/FactoryDefaults=Factory Defaults"), 0, kApplyConfiguration, 0,
                  nullptr);
    if (!fConfigs.empty()) {
        menu->AddItem("", 0, 0, 0, nullptr);
        SortConfigurations();
        for (const auto& config : fConfigs)
            menu->AddItem(PF_MenuTextForName(config->Name().Buffer()).Buffer(), 0, kApplyConfiguration, 0, nullptr);
    }
    menu->AddItem("", 0, 0, 0, nullptr);
    menu->AddItem(ExportText("/Dialogs/ExportSettings/EditConfigurations=Edit Configurations..."), 0, kEditConfigurations,
                  0, nullptr);
    menu->UncheckAll();
    if (PF_MenuItem* first = menu->ItemAt(0)) {
        first->fEnabled = false;
        first->fChecked = true;
    }
    fConfigPopup->RedrawWidget();
}

// Every configuration entry shares one command; the menu's chosen entry
// tells them apart. The format, frames and output stay unless the
// configuration names a format: the controls are read first, or showing the
// options would put back what the dialog opened with.
void ExportSettingsDlog::ApplyConfiguration(int index)
{
    // A document without layer comps shows no comp choice to read.
    const int comp = fOptions.exportLayerCompIndex;
    ReadControls();
    if (CompsMenu()->CountItems() == 0)
        fOptions.exportLayerCompIndex = comp;
    const int configuration = index - kFirstConfigurationEntry;
    const bool stored = configuration >= 0 && configuration < static_cast<int>(fConfigs.size());
    PF_String formatText;
    if (!stored) {
        const RenderOptionsConfig defaults;
        defaults.ApplyToZavoRenderOptions(&fOptions, false, nullptr, nullptr);
        formatText = ZavoExportFormat::ToString(fOptions.outputFormat);
    } else {
        const RenderOptionsConfig& chosen = *fConfigs[static_cast<size_t>(configuration)];
        chosen.ApplyToZavoRenderOptions(&fOptions, false, nullptr, nullptr);
        fOptions.exportLayerCompIndex = -1;
        formatText = chosen.outputFormatName;
    }
    if (!formatText.IsEmpty())
        ApplyFormatText(formatText);
    PF_Menu* menu = ConfigurationMenu();
    menu->UncheckAll();
    if (PF_MenuItem* first = menu->ItemAt(0))
        first->fChecked = true;
    fConfigPopup->RedrawWidget();
    UpdateData(false);
    if (stored && fConfigs[static_cast<size_t>(configuration)]->exportEntireAnimation)
        ShowFrames(ZavoRenderDocument::Get().StartFrame(fFirstDoc), DocumentEnd());
}

// The format and preset menus show the named format, and the working
// options take it over with its codec and depth.
void ExportSettingsDlog::ApplyFormatText(const PF_String& text)
{
    const ZavoExportFormat parsed = ZavoExportFormat::FromString(text.Buffer());
    ExportFormatMenu* formats = Formats();
    formats->UncheckAll();
    formats->SetChecked(formats->GetFormatMessageIDForPresetName(parsed.fName.Buffer()), true);
    formats->UpdatePresetMenu(Presets());
    fFormatPopup->RedrawWidget();
    PF_Menu* presets = PresetMenu();
    int id = Presets()->IDOfFormatNamed(parsed.fName.Buffer());
    if (id < 0 && presets->CountItems() > 0)
        id = presets->ItemAt(0)->fCommand;
    presets->UncheckAll();
    presets->SetChecked(id, true);
    if (presets->FirstChecked() < 0 && presets->CountItems() > 0)
        presets->ItemAt(0)->fChecked = true;
    const ZavoExportFormat* preset = ChosenPreset();
    fOptions.outputFormat = preset ? *preset : ZavoExportFormat(EXPORT_FORMAT_IMAGE, "PNG", 0);
    if (preset)
        fOptions.outputFormat.fPresetID = presets->FirstCheckedMsg();
    ZavoGlobals::PreferredExportFormat = ZavoExportFormat::ToString(fOptions.outputFormat);
    fOptions.videoCodec = ZavoExportFormat::VideoCodecForFormatName(fOptions.outputFormat.fName.Buffer());
    fOptions.depth = ZavoExportFormat::VideoDepthForFormatName(fOptions.outputFormat.fName.Buffer());
    fPresetPopup->RedrawWidget();
}

// The configurations are edited in their own dialog; the working options stay.
void ExportSettingsDlog::EditConfigurations()
{
    auto* dialog = new RenderOptionsConfigsDlog(DialogWindow(), false);
    (void)dialog->DoModal();
    LoadRenderOptionsConfigPrefs();
    BuildRenderOptionsConfigurationMenu();
    fConfigPopup->RedrawWidget();
}

void ExportSettingsDlog::PickDestination(int id)
{
    const int recent = id - ExportDestinationMenu::kFirstRecentItem;
    fDestinationMenu->SetLastPath(recent >= 0 ? fDestinationMenu->RecentFolder(recent) : PF_String());
}

void ExportSettingsDlog::ChooseFolder()
{
    sFolderAccepted = false;
    PF_App::ChooseFolderDialog(DialogWindow(), ExportText("/Windows/ExportSettings/SelectExportFolder=Select Export Folder"),
                               this, kFolderChosen);
    if (sFolderAccepted)
        return;
    const PF_String previous = ExportDestinationMenu::FolderOf(PF_String(fDestinationMenu->fDestinationPath.Buffer()));
    fDestinationMenu->SetDestinationPath(previous.Buffer());
    fDestinationPopup->RedrawWidget();
}

void ExportSettingsDlog::FolderChosen(const PF_String& folder)
{
    if (!sFolderIsWritable(folder.Buffer())) {
        const int answer = PF_DoAlert(
            DialogWindow(), 1,
            ExportText("/Windows/BatchExport/TheFolderSelectedCannotBeUsed=The folder you selected cannot be used."),
            (PF_String(ExportText("/Windows/BatchExport/YouDoNotHavePermissionToWriteToThatFolder=You do not have the "
                            "required permission to write to that folder.")) +
             " " +
             ExportText("/Windows/BatchExport/PleaseChooseAFolderYouCanAccess=Please choose a folder you have permission "
                  "to access."))
                .Buffer(),
            nullptr, ExportText("/Strings/OK=OK"), ExportText("/Strings/Cancel=Cancel"), nullptr);
        if (answer == 0)
            PF_App::ChooseFolderDialog(DialogWindow(),
                                       ExportText("/Windows/ExportSettings/SelectExportFolder=Select Export Folder"), this,
                                       kFolderChosen);
        return;
    }
    // A chosen folder leads the recent ones, even one listed past the twenty
    // shown; a list read longer than that is cut back.
    if (fDatabase) {
        PF_PathList& folders = fDatabase->fExportFolders;
        const int index = fDestinationMenu->IndexOfRecentFolder(folder.Buffer());
        if (index >= 0)
            folders.RemoveAt(index);
        folders.Add(folder.Buffer(), 0);
        while (folders.Count() > ExportDestinationMenu::kMaxRecentFolders)
            folders.RemoveAt(folders.Count() - 1);
        fDatabase->fDirty = true;
    }
    fDestinationMenu->SetDestinationPath(folder.Buffer());
    fDestinationPopup->RedrawWidget();
    PF_Path output(folder.Buffer());
    if (fNameField)
        output.Append(OutputFileName(fNameField->Value(), fOptions.outputFormat).Buffer());
    fOptions.savePath = output;
    if (!output.IsEmpty())
        fDestinationMenu->SetLastPath(PF_String(output.Buffer()));
    sFolderAccepted = true;
}

void ExportSettingsDlog::RemoveRecentFolder(int index)
{
    const PF_String folder = fDestinationMenu->RecentFolder(index);
    const int at = fDestinationMenu->IndexOfRecentFolder(folder.Buffer());
    if (fDatabase && !folder.IsEmpty() && at >= 0) {
        fDatabase->fExportFolders.RemoveAt(at);
        fDatabase->fDirty = true;
    }
    const PF_String destination =
        ExportDestinationMenu::FolderOf(PF_String(fDestinationMenu->fDestinationPath.Buffer()));
    if (!destination.IsEmpty() && destination != folder) {
        fDestinationMenu->SetDestinationPath(destination.Buffer());
        if (PF_Wnd* window = DialogWindow())
            fDestinationMenu->Go(window, fDestinationPopup->OpenPoint(), 0);
    } else {
        fDestinationMenu->SetSameFolderAsProject();
    }
    fDestinationPopup->RedrawWidget();
}

// The controls become the database's default options, without a file or a
// frame range of their own; the exporter hears of it once they are saved.
void ExportSettingsDlog::SaveAsDefaults()
{
    UpdateData(true);
    if (!fDatabase)
        return;
    fDatabase->fDefaultOptions = fOptions;
    fDatabase->fDefaultOptions.savePath = PF_Path();
    fDatabase->fDefaultOptions.startFrame = 0;
    fDatabase->fDefaultOptions.endFrame = 0;
    fDatabase->fDefaultOptions.masterStartFrame = 0;
    fDatabase->fDirty = true;
    // Saving takes in the recent folders as the file holds them now, which
    // may move or drop the marked one: the menu is pointed at it again.
    const PF_String destination =
        fDestinationMenu->RecentFolder(fDestinationMenu->FirstCheckedMsg() - ExportDestinationMenu::kFirstRecentItem);
    (void)fDatabase->Save();
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kExportDefaultsChanged);
    if (destination.IsEmpty())
        fDestinationMenu->SetSameFolderAsProject();
    else
        fDestinationMenu->SetDestinationPath(destination.Buffer());
    fDestinationPopup->RedrawWidget();
}
