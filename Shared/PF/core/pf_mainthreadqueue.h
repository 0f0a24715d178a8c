#pragma once
#include "pf_mainthreadhandoff.h"

#include <memory>

// The portable hand-off: other threads queue their work and wait; the main loop
// serves the queue with Drain or WaitAndDrain, in arrival order.
class PF_MainThreadQueue final : public PF_MainThreadHandoff {
public:
    PF_MainThreadQueue();
    ~PF_MainThreadQueue() override;  // closes the queue first
    PF_MainThreadQueue(const PF_MainThreadQueue&) = delete;
    PF_MainThreadQueue& operator=(const PF_MainThreadQueue&) = delete;

    [[nodiscard]] bool RunAndWait(PF_MainThreadTask& task) override;
    bool Post(std::unique_ptr<PF_MainThreadTask> task) override;

    // Main loop: runs every waiting task; returns how many ran.
    int Drain();
    // Main loop: waits up to `maxWaitMilliseconds` for a task to arrive, then drains.
    int WaitAndDrain(int maxWaitMilliseconds);
    // The main loop has ended: waiting and later tasks do not run, their threads go on.
    void Close();

private:
    struct State;
    std::unique_ptr<State> fState;
};
