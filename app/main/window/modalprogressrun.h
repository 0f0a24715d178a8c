#pragma once
#include <atomic>
#include <functional>

class PF_Wnd;

// Long reads run on a worker thread while the calling thread keeps the
// interface turning, so that no window freezes while a file is read.
class ModalProgressRun {
public:
    // Runs `work` on a worker (on the calling thread when none can start) and
    // calls `pump` on the calling thread meanwhile, at least once.
    static int RunOnWorker(const std::function<int()>& work, const std::function<void()>& pump);
    // The same behind a modal progress dialog over `owner` that names the
    // file read: the window waits behind it, the dialog alone takes input.
    // With `cancel` the dialog has a Cancel button that sets it. With
    // `doneFraction` its bar fills as that answers, from 0 to 1, instead of pulsing.
    static int RunBehindDialog(PF_Wnd* owner, const char* title, const char* path, const std::function<int()>& work,
                               std::atomic<bool>* cancel = nullptr, const std::function<double()>& doneFraction = {});
    // The same for a file written: the dialog names it as such.
    static int RunWriteBehindDialog(PF_Wnd* owner, const char* title, const char* path,
                                    const std::function<int()>& work);

private:
    static int RunBehindProgress(PF_Wnd* owner, const char* title, const char* doing, const char* path,
                                 const std::function<int()>& work, std::atomic<bool>* cancel,
                                 const std::function<double()>& doneFraction);
};
