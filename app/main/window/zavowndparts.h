#pragma once
#include <atomic>
#include "pf_path.h"
#include "pf_point.h"
#include "pf_string.h"
#include "workspacechoice.h"
#include "zavopanel.h"

#include <functional>
#include <vector>

class ZavoDoc;
class ZavoWnd;

// The pose blend panel, as the window hides it.
class ZavoPoseBlendPanel : public ZavoPanel {
public:
    // The document whose morph the panel previews; null while it previews none.
    virtual ZavoDoc* PreviewedDocument() const = 0;
    // Forgets the preview the window has just cancelled on its document: the
    // previewing flag and its document are cleared, and a document that had no
    // unsaved changes when the preview began has none again.
    virtual void ForgetPreview() = 0;
};

// The switch selection window, as the window opens it.
class ZavoSwitchPanel : public ZavoPanel {
public:
    // Shows the document's current layer: the switch page for a switch
    // layer, the message page otherwise.
    virtual void UpdateLayer(ZavoDoc* doc) = 0;
    // Takes the timeline's frame for its preview.
    virtual void UpdatePreviewFromTimeline(ZavoDoc* doc) = 0;
};

// The library panel's remembered state, which the window reads for it.
struct LibraryPanelSetup {
    std::vector<PF_String> disclosedPaths;  // the expanded folders, sorted, each once
    bool hasStoredSplit = false;
    double storedSplit = 0.0;  // the content pane's share of the split, in percent
};

// What the document window builds from other parts of the program. A part
// not linked in yet stays empty and its command does nothing; tests put in
// recording stand-ins. The panels return owned by themselves: they go when
// their window closes or Close is called.
struct ZavoWndParts {
    std::function<ZavoLayersPanel*(ZavoWnd*, ZavoDoc*)> layers;
    std::function<ZavoPanel*(ZavoWnd*, ZavoDoc*)> style;
    std::function<ZavoPanel*(ZavoWnd*, ZavoDoc*)> actions;
    std::function<ZavoLibraryPanel*(ZavoWnd*, ZavoDoc*, const LibraryPanelSetup&)> library;
    // The audio recording window, shown with its top-left at `where`
    // (screen coordinates).
    std::function<ZavoPanel*(ZavoWnd*, PF_Point where)> audioRecording;
    // The document tabs panel, not yet docked and without documents.
    std::function<ZavoDocumentTabsPanel*(ZavoWnd*)> documentTabs;
    std::function<ZavoSwitchPanel*(ZavoWnd*, ZavoDoc*)> switchSelection;
    // Modal dialogs; each answers its end code (-1007 for OK).
    std::function<int(ZavoWnd*, ZavoDoc*)> projectSettings;
    std::function<int(ZavoWnd*, ZavoDoc*)> characterWizard;
    // Fills `choice` when the dialog ends with OK.
    std::function<int(ZavoWnd*, WorkspaceChoice& choice)> workspaceDialog;
    // Installs a script package into the custom content folder: 0, or a
    // negative failure code. Runs on a worker; stops when `cancel` is set.
    std::function<int(const char* packageFolder, bool overwrite, const std::atomic<bool>* cancel)> installScript;
};

// The parts this build links in.
ZavoWndParts DefaultWndParts();
