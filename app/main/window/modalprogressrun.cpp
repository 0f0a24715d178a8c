#include "modalprogressrun.h"

#include "apptext.h"
#include "pf_progressdialog.h"
#include "pf_thread.h"
#include "workersettings.h"

#include <chrono>
#include <thread>

namespace {

struct WorkerRun {
    std::function<int()> fWork;
    WorkerSettings fSettings;  // taken on the calling thread, which may change them meanwhile
    int fResult = 0;
    std::atomic<bool> fDone{false};
};

long RunWork(void* data)
{
    auto* run = static_cast<WorkerRun*>(data);
    const WorkerSettings::Scope scope(run->fSettings);
    run->fResult = run->fWork();
    run->fDone.store(true);
    return 0;
}

}  // namespace

int ModalProgressRun::RunOnWorker(const std::function<int()>& work, const std::function<void()>& pump)
{
    WorkerRun run;
    run.fWork = work;
    const pthread_t thread = PF_StartThread(RunWork, &run);
    if (thread == 0) {
        RunWork(&run);
    } else {
        // Served at least once, however soon the work ends: what waits for
        // the window does not depend on the worker's speed.
        for (pump(); !run.fDone.load(); pump())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pthread_join(thread, nullptr);
    }
    return run.fResult;
}

int ModalProgressRun::RunBehindDialog(PF_Wnd* owner, const char* title, const char* path,
                                      const std::function<int()>& work, std::atomic<bool>* cancel,
                                      const std::function<double()>& doneFraction)
{
    return RunBehindProgress(owner, title, AppText("/Windows/Main/Reading=Reading: "), path, work, cancel,
                             doneFraction);
}

int ModalProgressRun::RunWriteBehindDialog(PF_Wnd* owner, const char* title, const char* path,
                                           const std::function<int()>& work)
{
    return RunBehindProgress(owner, title, AppText("/Windows/Main/Writing=Writing: "), path, work, nullptr, {});
}

int ModalProgressRun::RunBehindProgress(PF_Wnd* owner, const char* title, const char* doing, const char* path,
                                        const std::function<int()>& work, std::atomic<bool>* cancel,
                                        const std::function<double()>& doneFraction)
{
    auto* progress = new PF_ProgressDialog(title, owner);
    progress->SetWindowMessageWithPath(doing, path);
    progress->fCancellable = cancel != nullptr;
    progress->fDeterminate = static_cast<bool>(doneFraction);
    progress->StartModal();
    const int result = RunOnWorker(work, [progress, cancel, &doneFraction] {
        if (doneFraction)
            progress->SetProgressValue(progress->fMinimum + doneFraction() * (progress->fMaximum - progress->fMinimum));
        progress->Pump();
        if (cancel && progress->Cancelled())
            cancel->store(true);
    });
    progress->EndModal();  // its window goes, and the dialog with it
    return result;
}
