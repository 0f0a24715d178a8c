#pragma once
#include "pf_mainloopwake_qt.h"
#include "pf_mainthreadhandoff.h"
#include "pf_mainthreadqueue.h"

// The hand-off through the toolkit's event loop: a worker's task waits in a
// queue of our own and runs on the main thread when the loop (also a nested
// loop or a dialog's) serves the wake-up posted for it, one task per wake-up,
// so tasks keep their place among the loop's other posted events. On the main
// thread a task runs at once.
class PFi_QtMainThreadHandoff : public PF_MainThreadHandoff {
public:
    PFi_QtMainThreadHandoff();  // main thread, while an application exists
    ~PFi_QtMainThreadHandoff() override;  // closes first

    // The main loop has ended: waiting and later tasks do not run, and their
    // workers hear false.
    void Close();

    [[nodiscard]] bool RunAndWait(PF_MainThreadTask& task) override;
    bool RunLater(std::unique_ptr<PF_MainThreadTask> task) override;

private:
    PFi_QtMainLoopWake fWake;
    PF_MainThreadQueue fQueue;
};
