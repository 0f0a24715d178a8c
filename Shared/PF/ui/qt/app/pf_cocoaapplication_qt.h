#pragma once
#include "pf_stringlist.h"

#include <QApplication>

class PFi_AppDelegate;
class QLocalServer;
class QSocketNotifier;

// The shared application object: the toolkit's application with the platform
// side of the shell. It routes the quit requests (the Quit command, the last
// window closed, SIGTERM and SIGINT) into one quit path through the delegate.
class PF_CocoaApplication : public QApplication {
public:
    PF_CocoaApplication(int& argc, char** argv);
    ~PF_CocoaApplication() override;

    void SetDelegate(PFi_AppDelegate* delegate);  // not owned
    PFi_AppDelegate* Delegate() const { return fDelegate; }
    // Asks the delegate and, when the process may end, saves and leaves the loop.
    void RequestQuit();
    // Before launching finished: take the signals through a self-pipe.
    void CatchTerminationSignals();

    // The documents named on the command line, handed over when the loop starts.
    PF_StringList fLaunchDocuments;

private:
    void OnSignalPipeReadable();

    PFi_AppDelegate* fDelegate = nullptr;
    QSocketNotifier* fSignalNotifier = nullptr;  // owned through the object tree
    bool fQuitting = false;
    bool fAskingToQuit = false;  // the delegate's questions are up
};

extern PF_CocoaApplication* gApplication;  // set before the run loop; not owned here
