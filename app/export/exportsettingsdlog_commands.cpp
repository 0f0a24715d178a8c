// ExportSettingsDlog: render-option configurations, the destination commands
// and the saving of defaults.
#include "exportsettingsdlog.h"

#include "exportdestinationmenu.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_textcontrol.h"
#include "zavoexportformat.h"
#include "zavoexportsettingsdatabase.h"
#include "zavorendermgr.h"

#include <cstring>

namespace {

const char* Text(const char* request)
{
    return PF_App::gApp ? PF_App::gApp->AppString(request) : strchr(request, '=') + 1;
}

// The folder chooser answers with a nested message while it is still open;
// the flag tells the call that opened it whether a folder was taken.
bool sFolderAccepted = false;

}  // namespace

// Saved configurations come from the render-options configurations, which
// this build does not keep yet: the menu offers the factory defaults.
void ExportSettingsDlog::BuildRenderOptionsConfigurationMenu()
{
    PF_Menu* menu = ConfigurationMenu();
    menu->RemoveAllItems();
    menu->AddItem(Text("/Dialogs/ExportSettings/ChooseAConfigurationToApply=Choose a configuration to apply"), 0, 0,
                  0, nullptr);
    menu->AddItem(Text("/Dialogs/ExportSettings/FactoryDefaults=Factory Defaults"), 0, kApplyConfiguration, 0,
                  nullptr);
    menu->AddItem("", 0, 0, 0, nullptr);
    menu->AddItem(Text("/Dialogs/ExportSettings/EditConfigurations=Edit Configurations..."), 0, kEditConfigurations,
                  0, nullptr);
    menu->UncheckAll();
    if (PF_MenuItem* first = menu->ItemAt(0)) {
        first->fEnabled = false;
        first->fChecked = true;
    }
    fConfigPopup->RedrawWidget();
}

// The switches of a new render; the format, frames, comp and output stay.
void ExportSettingsDlog::ApplyFactoryDefaults()
{
    ZavoRenderOptions defaults;
    ZavoRenderMgr::InitRenderOptions(&defaults);
    ZavoRenderOptions& o = fOptions;
    for (bool ZavoRenderOptions::*member :
         {&ZavoRenderOptions::antialiasing, &ZavoRenderOptions::shapeEffects, &ZavoRenderOptions::layerEffects,
          &ZavoRenderOptions::halfSize, &ZavoRenderOptions::halfFps, &ZavoRenderOptions::reducedParticles,
          &ZavoRenderOptions::renderMutedChannels, &ZavoRenderOptions::extraImageQuality,
          &ZavoRenderOptions::useNTSCColors, &ZavoRenderOptions::dontPremultiply, &ZavoRenderOptions::variableWidths,
          &ZavoRenderOptions::enableMultithreading, &ZavoRenderOptions::overwriteExistingFiles,
          &ZavoRenderOptions::animGIF_dithering, &ZavoRenderOptions::animGIF_transparency,
          &ZavoRenderOptions::animGIF_frameDifferencing})
        o.*member = defaults.*member;
    o.animGIF_numColors = defaults.animGIF_numColors;
    BuildRenderOptionsConfigurationMenu();
    UpdateData(false);
}

void ExportSettingsDlog::PickDestination(int id)
{
    const int recent = id - ExportDestinationMenu::kFirstRecentItem;
    fDestinationMenu->SetLastPath(recent >= 0 ? fDestinationMenu->RecentFolder(recent) : PF_String());
}

void ExportSettingsDlog::ChooseFolder()
{
    sFolderAccepted = false;
    PF_App::ChooseFolderDialog(DialogWindow(), Text("/Windows/ExportSettings/SelectExportFolder=Select Export Folder"),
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
            Text("/Windows/BatchExport/TheFolderSelectedCannotBeUsed=The folder you selected cannot be used."),
            (PF_String(Text("/Windows/BatchExport/YouDoNotHavePermissionToWriteToThatFolder=You do not have the "
                            "required permission to write to that folder.")) +
             " " +
             Text("/Windows/BatchExport/PleaseChooseAFolderYouCanAccess=Please choose a folder you have permission "
                  "to access."))
                .Buffer(),
            nullptr, Text("/Strings/OK=OK"), Text("/Strings/Cancel=Cancel"), nullptr);
        if (answer == 0)
            PF_App::ChooseFolderDialog(DialogWindow(),
                                       Text("/Windows/ExportSettings/SelectExportFolder=Select Export Folder"), this,
                                       kFolderChosen);
        return;
    }
    // SetDestinationPath puts the folder at the front of the recent ones.
    if (fDatabase) {
        const int index = fDestinationMenu->IndexOfRecentFolder(folder.Buffer());
        if (index > 0) {
            fDatabase->fExportFolders.RemoveAt(index);
            fDatabase->fExportFolders.Add(folder.Buffer(), 0);
            fDatabase->fDirty = true;
        }
    }
    fDestinationMenu->SetDestinationPath(folder.Buffer());
    fDestinationPopup->RedrawWidget();
    PF_Path output(folder.Buffer());
    if (fNameField)
        output.Append(ZavoExportFormat::CorrectFileNameForFormat(fNameField->Value(), fOptions.outputFormat).Buffer());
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
// frame range of their own; the exporter hears of it.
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
    PF_NotificationCenter::DefaultCenter()->PostNotification(kExportDefaultsChanged);
    (void)fDatabase->Save();
}
