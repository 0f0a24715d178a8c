#pragma once
#include "pf_path.h"
#include "pf_stringlist.h"

class PF_App;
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
    ~PFi_AppDelegate();
    PFi_AppDelegate(const PFi_AppDelegate&) = delete;
    PFi_AppDelegate& operator=(const PFi_AppDelegate&) = delete;

    // Starts the ready-to-run hook once, whichever of the two arrives first.
    void DidFinishLaunching();
    bool OpenUntitledFile();
    // Before start-up takes its path the paths become the start-up files; after,
    // each becomes a File Open command once start-up has ended and the main
    // window is neither modal nor busy, in the order handed over.
    void OpenFiles(const PF_StringList& paths);
    // Sends the waiting documents when the main window can take them.
    void OpenWaitingFiles();
    // True when the process may end now: no main window, or it agreed to close.
    bool ShouldTerminate();
    // The quit hook, then, unless the application cleared its flag, the custom
    // colours and both preference files are saved.
    void WillTerminate();
    // Rebuilds the main window for a restored window identifier; null when none.
    PF_Wnd* RestoreWindow(const char* identifier);

    PF_App* fApp;

private:
    void WaitForMainWindow();
    void StopWaiting();

    PF_StringList fWaitingFiles;
    bool fStarting = false;  // the ready-to-run hook runs
    bool fSending = false;   // File Open commands are being sent
    PF_Wnd* fWaitingWnd = nullptr;  // whose timer retries the waiting documents
    unsigned int fWaitingTimer = 0;
};

// The one quit path: asks ShouldTerminate, then WillTerminate, then ends the run
// loop. Posted, so it may be called from inside any handler on the main thread.
void PF_PostQuitRequest();
// True once the system asked the program to end (a termination signal) until a
// refused quit lets it run on: a question dismissed on the way decided nothing.
bool PF_SystemQuitUnderWay();
void PF_SetSystemQuitUnderWay(bool underWay);
// Shows again every application window that is minimised.
void PF_RestoreMinimizedWindows();
// Runs the application object's event loop through a delegate until the quit
// path ends it; the exit status.
int PF_RunApplication(PF_App* app);
