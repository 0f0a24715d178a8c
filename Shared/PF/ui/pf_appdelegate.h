#pragma once
#include "pf_path.h"

class PF_App;
class PF_StringList;
class PF_Wnd;

// Start-up state carried from the platform into the application object.
extern PF_Path gStartupFilePath;  // the first file of the latest hand-over
extern bool gCalledReadyToRun;    // the ready-to-run hook has been started
extern PF_Wnd* gMainWnd;          // set by the application class; not owned here
extern bool gAudioAvailable;      // the audio library started

// What the platform tells the application object: launching finished, documents
// were handed over, the process is about to end. The toolkit side calls one of
// these for each platform event; all run on the main thread.
class PFi_AppDelegate {
public:
    explicit PFi_AppDelegate(PF_App* app);  // the application object is not owned

    // Starts the ready-to-run hook once, whichever of the two arrives first.
    void DidFinishLaunching();
    bool OpenUntitledFile();
    // Before the main window exists the paths become the start-up files; after,
    // each becomes a File Open command, unless the main window is modal or busy.
    void OpenFiles(const PF_StringList& paths);
    // True when the process may end now: no main window, or it agreed to close.
    bool ShouldTerminate();
    // The quit hook, then, unless the application cleared its flag, the custom
    // colours and both preference files are saved.
    void WillTerminate();
    // Rebuilds the main window for a restored window identifier; null when none.
    PF_Wnd* RestoreWindow(const char* identifier);

    PF_App* fApp;
};

// The one quit path: asks ShouldTerminate, then WillTerminate, then ends the run
// loop. Posted, so it may be called from inside any handler on the main thread.
void PF_PostQuitRequest();
// Shows again every application window that is minimised.
void PF_RestoreMinimizedWindows();
// Runs the application object's event loop through a delegate until the quit
// path ends it; the exit status.
int PF_RunApplication(PF_App* app);
