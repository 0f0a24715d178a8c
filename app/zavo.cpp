#include "zavo.h"

#include "m_brushloader.h"
#include "pf_alert.h"
#include "pf_appdelegate.h"
#include "pf_documentformat.h"
#include "pf_keybindingmanager.h"
#include "zavodoccontroller.h"
#include "zavodochost_qt.h"
#include "zavoexportformat.h"

#include <cstdio>
#include <cstring>
#include <memory>

Zavo::Zavo() : PF_App("Zavo", nullptr, false) {}

Zavo::~Zavo()
{
    if (fDocHost)
        ZavoDocControllerHost::Install(nullptr);
}

const char* Zavo::ClassName() const { return "Zavo"; }

bool Zavo::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "Zavo") == 0) || PF_App::IsSubClassOf(name);
}

void Zavo::SetupApplication() {}

// No process mode and no main window exist yet, so there is nothing to run:
// say so and leave through the ordinary quit path, which saves the preferences.
void Zavo::ReadyToRun(const char*)
{
    RegisterDocumentTypes();
    printf("zavo: no mode was asked for and there is no main window yet; quitting.\n");
    fflush(stdout);
    PF_PostQuitRequest();
}

// The types the save panel offers, in this order; the last default one is the
// format of autosaves.
void Zavo::RegisterDocumentTypes()
{
    fDocHost = std::make_unique<ZavoDocHost>(*this);
    ZavoDocControllerHost::Install(fDocHost.get());
    const struct {
        const char* description;
        PF_DocumentFormatType type;
        bool isDefault;
    } types[] = {
        {"/Strings/ZavoCompressed=Zavo (Compressed)", 1, true},
        {"/Strings/ZavoProject=Zavo (Project)", 3, false},
        {"/Strings/OrviaStudioCompressed=Orvia Studio (Compressed)", 10, true},
        {"/Strings/OrviaRevereVarject=Orvia Studio (Project)", 12, false},
        {"/Strings/OrviaStudioLegacy=Orvia Studio (Legacy)", 20, false},
    };
    ZavoDocController* controller = ZavoDocController::sharedController();
    for (const auto& entry : types)
        controller->registerDocumentType(AppString(entry.description),
                                         PF_DocumentFormat::FileExtensionForType(entry.type, false).Buffer(),
                                         entry.type, entry.isDefault);
}

void Zavo::OnQuit() {}

PF_Wnd* Zavo::MainWnd() { return gMainWnd; }

void Zavo::LoadAppPrefs()
{
    PF_App::LoadAppPrefs();
    fEditableFilesDir = fAppPrefs.GetString("EditableFilesDir");
}

// The shipped shortcuts define the current version; without them the program
// cannot offer its commands, so a failure stops the start.
void Zavo::LoadKeyBindings()
{
    PF_Path factory = ResourcesDir();
    factory.Append("Text/KeyBindings.json");
    auto registry = std::make_unique<PF_KeyBindingManager>("", PF_KeyBindingManager::GetBindingsVersion(factory));
    if (!registry->UpdateBindings(factory))
        return;
    registry->fDispatchEnabled = true;
    PF_KeyBindingManager::sSharedMgr = registry.release();
}

PF_PathList* Zavo::FactorySupportDirs(const char* kind, const char* subfolder)
{
    return PF_App::FactorySupportDirs(kind, subfolder);
}

PF_Path Zavo::UserSupportFilesFolder(const char* name)
{
    if (fEditableFilesDir.IsEmpty())
        return PF_Path();
    PF_Path folder = fEditableFilesDir;
    return name ? folder.Append(name) : folder;
}

void Zavo::LoadBrushes()
{
    M_BrushLoader::LoadBrushes(ResourcesDir(), UserSupportFilesFolder("Brushes"));
}

int PF_Main()
{
    auto app = std::make_unique<Zavo>();
    app->SetupApplication();
    app->LoadPrefs();
    app->LoadAppPrefs();
    app->LoadAppStrings();
    // Export format names shown to the user come from the string table.
    ZavoExportFormat::sLocalizer = [](const char* key) { return PF_String(PF_App::gApp->AppString(key)); };
    app->LoadCustomColors();
    app->LoadKeyBindings();
    if (!PF_KeyBindingManager::sSharedMgr) {
        PF_DoAlert(nullptr, 2, app->AppString("/Strings/KeyBindings/CannotLoad=The keyboard shortcuts could not be read."),
                   nullptr, nullptr, app->AppString("/Strings/OK=OK"), nullptr, nullptr);
        return 1;
    }
    app->LoadBrushes();
    PF_App::SetApplicationIcon(nullptr);
    const int status = PF_RunApplication(app.get());
    delete PF_KeyBindingManager::sSharedMgr;
    M_BrushLoader::UnloadBrushes();
    return status;
}
