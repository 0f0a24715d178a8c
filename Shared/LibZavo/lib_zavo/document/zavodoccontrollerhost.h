#pragma once
#include "pf_path.h"    // held by value
#include "pf_string.h"  // held by value

#include <cstdint>
#include <vector>

class PF_Handler;
class PF_Wnd;  // a window of the application framework, only pointed to
struct PF_AlertInfo;

// What the document controller needs of the application's windows, folders and
// event loop. The model has no toolkit: the application binds this to its
// framework windows, tests bind it to scripted answers. The base is the host of
// a run without windows: no dialogs, alerts answered with their default button,
// no timers, folders empty. Main thread only.
class ZavoDocControllerHost {
public:
    // The folders the path sources and the settings file come from; empty ones are skipped.
    struct Folders {
        PF_Path fApplication;      // the folder holding the program
        PF_Path fFactorySupport;   // the program's own support folder
        PF_Path fUserContent;      // the user's content folder
        std::vector<PF_Path> fLibraries;  // the shipped library folders: the main one, then a variant
        PF_Path fUserLibrary;      // the user's library folder
        PF_Path fPreferences;      // the per-user preferences folder
    };
    // One document type a save panel offers.
    struct SaveType {
        PF_String fDescription;
        PF_String fExtension;  // without the dot
        int fType = 0;
    };
    // A save panel. Without types the panel accepts only the extension of `fName`.
    struct SavePanel {
        PF_String fTitle;
        PF_String fName;         // the proposed file name
        PF_Path fStartFolder;
        std::vector<SaveType> fTypes;
        int fDefaultType = 0;    // the type selected at first
    };

    virtual ~ZavoDocControllerHost();

    // The installed host, or the windowless base when none is installed.
    static ZavoDocControllerHost& Installed();
    // Installed on the main thread before the controller is first used; the host
    // must outlive its use. Null restores the windowless base.
    static void Install(ZavoDocControllerHost* host);

    virtual Folders SupportFolders();
    // The localised text of a "key path=English default" request.
    virtual PF_String Text(const char* request);
    // Whether the developer's file-format selection mode is on.
    virtual bool FileFormatSelectionMode();

    // A modal progress dialog over `parent` (may be null) with `message` above its
    // bar (none when empty). RunProgressSession
    // processes the events waiting for the dialog once and returns.
    virtual void BeginProgress(PF_Wnd* parent, const char* title, const char* message);
    virtual void RunProgressSession();
    // Draws the dialog and runs no other event: for work on a worker that writes
    // a document the windows draw.
    virtual void RefreshProgress();
    virtual void EndProgress();
    // Serves the work that worker threads hand to the main thread and wait for
    // (their questions to the user), dialog or not.
    virtual void ServeMainThread();

    // Shows the alert and returns the index of the button pressed.
    virtual int Alert(PF_Wnd* parent, PF_AlertInfo& info);
    // Runs the panel modally; true with the chosen path, and the chosen type when
    // the panel offered types, when the user confirmed.
    virtual bool RunSavePanel(PF_Wnd* parent, const SavePanel& panel, PF_String* path, int* type);

    // A repeating timer on `window` that sends `handler` a message `code` every
    // `seconds`; its identifier, 0 when none could be started.
    virtual uint32_t StartTimer(PF_Wnd* window, double seconds, PF_Handler* handler, int code);
    virtual void StopTimer(PF_Wnd* window, uint32_t timerID);
};
