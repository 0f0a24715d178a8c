#pragma once
#include "pf_mainthreadhandoff.h"

// The hand-off through the toolkit's event loop: a worker's task runs as a
// queued call on the main thread (also inside nested loops and dialogs) while
// the worker waits; on the main thread the task runs at once. A queued call
// that the application drops unrun wakes its worker with false.
class PFi_QtMainThreadHandoff : public PF_MainThreadHandoff {
public:
    [[nodiscard]] bool RunAndWait(PF_MainThreadTask& task) override;
    bool RunLater(std::unique_ptr<PF_MainThreadTask> task) override;
};
