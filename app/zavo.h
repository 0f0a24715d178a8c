#pragma once
#include "pf_app.h"

#include <memory>

class ZavoDocHost;

// The application class. It grows the process modes, the main window and the
// settings record; for now it picks no mode and opens no window.
class Zavo : public PF_App {
public:
    Zavo();
    ~Zavo() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    void SetupApplication() override;
    void ReadyToRun(const char* path) override;
    void OnQuit() override;
    PF_Wnd* MainWnd() override;
    void LoadAppPrefs() override;
    void LoadKeyBindings() override;
    PF_PathList* FactorySupportDirs(const char* kind, const char* subfolder) override;
    // The user's custom content folder ("EditableFilesDir") followed by `name`;
    // empty while no such folder is set, the folder alone for a null name.
    PF_Path UserSupportFilesFolder(const char* name) override;
    // Fills the brush library from the factory and the user's brush folders.
    void LoadBrushes();

    PF_Path fEditableFilesDir;
    std::unique_ptr<ZavoDocHost> fDocHost;  // the document controller's windows

private:
    void RegisterDocumentTypes();
};

// The application's own main function, called by the process entry.
int PF_Main();
