#pragma once
#include "pf_mainthreadhandoff.h"

#include <functional>
#include <memory>

// The portable hand-off: other threads queue their work and wait; the main loop
// serves the queue with RunNext, Drain or WaitAndDrain, in arrival order.
class PF_MainThreadQueue final : public PF_MainThreadHandoff {
public:
    // `arrived`, when given, is called on the handing thread after each task it
    // queued (outside the queue's lock): a main loop that sleeps elsewhere is
    // woken through it.
    explicit PF_MainThreadQueue(std::function<void()> arrived = nullptr);
    // Closes the queue, then waits until every handing thread has left it.
    ~PF_MainThreadQueue() override;
    PF_MainThreadQueue(const PF_MainThreadQueue&) = delete;
    PF_MainThreadQueue& operator=(const PF_MainThreadQueue&) = delete;

    [[nodiscard]] bool RunAndWait(PF_MainThreadTask& task) override;
    bool RunLater(std::unique_ptr<PF_MainThreadTask> task) override;

    // Main loop: runs the longest waiting task; false when none waits.
    bool RunNext();
    // Main loop: runs every waiting task; returns how many ran.
    int Drain();
    // Main loop: waits up to `maxWaitMilliseconds` for a task to arrive, then drains.
    int WaitAndDrain(int maxWaitMilliseconds);
    // The main loop has ended: waiting and later tasks do not run, their threads go on.
    void Close();

private:
    void CallArrivedHook() const;
    // A handing thread is done with the queue; the caller holds its lock.
    void LeaveLocked();

    struct State;
    std::unique_ptr<State> fState;
};
