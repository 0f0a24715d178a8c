#pragma once
#include <memory>

#include <memory>

// Work handed from another thread to the main thread.
class PF_MainThreadTask {
public:
    virtual ~PF_MainThreadTask();
    virtual void Run() = 0;  // called on the main thread
};

// How work reaches the main thread: the main loop's owner installs one hand-off
// (the toolkit's event loop in the application, a drained queue elsewhere). While
// none is installed there is no main loop, and work handed off reaches nobody.
class PF_MainThreadHandoff {
public:
    virtual ~PF_MainThreadHandoff();

    // Runs `task` on the main thread and returns after it has run, also while the main
    // thread runs a nested loop. Called on the main thread it runs the task at once.
    // False when no main loop takes work now; the task has then not run.
    [[nodiscard]] virtual bool RunAndWait(PF_MainThreadTask& task) = 0;
    // Hands `task` to the main thread and returns at once; the main loop runs and
    // deletes it later (at once when called on the main thread). False when no main
    // loop takes work now; the task has then been deleted without running.
    virtual bool RunLater(std::unique_ptr<PF_MainThreadTask> task) = 0;

    // Installed and removed on the main thread; the installed hand-off must outlive
    // every thread that may still hand work to it. Null removes it.
    static void Install(PF_MainThreadHandoff* handoff);
    static PF_MainThreadHandoff* Installed();

    static bool IsMainThread();
};
