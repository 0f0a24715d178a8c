// Zavo: the quit hook and the preference hooks.
#include "zavo.h"

#include "m_brushloader.h"
#include "pf_wnd.h"
#include "scriptmanager.h"
#include "zavoglobals.h"

void Zavo::OnQuit()
{
    // Each member is cleared before its window is told to close, so code run by the close cannot
    // reach the window through it.
    for (PF_Wnd** member : {&fRenderWnd, &fExporterWnd, &fBatchExportWnd}) {
        if (PF_Wnd* window = *member) {
            *member = nullptr;
            window->CloseWhenIdle();
        }
    }
    if (fMainWnd)
        fMainWnd->CloseWhenIdle();
    // The host is uninstalled first, so it no longer refers to the manager while the scripts are
    // released and the manager is destroyed.
    if (fScriptManager) {
        ZavoScriptHost::Install(nullptr);
        fScriptManager->ReleaseScripts();
        fScriptManager.reset();
    }
    ZavoGlobals::SaveGlobals(&fPrefs);
    fAppPrefs.SetSecurePath("EditableFilesDir", ZavoGlobals::EditableFilesDir.Buffer(), nullptr, false, nullptr);
    M_BrushLoader::UnloadBrushes();
}

void Zavo::LoadPrefs()
{
    PF_App::LoadPrefs();
    ZavoGlobals::LoadGlobals(&fPrefs);
    // Only a missing key gets the default; a stored false stays false.
    if (!fPrefs.HasKey("NoShowLayerKindColumn"))
        fPrefs.Set("NoShowLayerKindColumn", true);
}

void Zavo::LoadAppPrefs()
{
    PF_App::LoadAppPrefs();
    PF_Path folder;
    // When no path can be read, the global keeps its earlier value.
    if (fAppPrefs.GetSecurePath("EditableFilesDir", folder, nullptr, false, nullptr))
        ZavoGlobals::EditableFilesDir = folder;
}

void Zavo::LoadBrushes()
{
    M_BrushLoader::LoadBrushes(ResourcesDir(), UserSupportFilesFolder("Brushes"));
}
