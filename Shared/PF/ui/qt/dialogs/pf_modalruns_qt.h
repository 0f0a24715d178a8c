#pragma once
#include <functional>

class QObject;

// The modal runs whose loops run now, innermost last, each with the way to end
// it as the user's Escape would. A quit asked for from outside (a termination
// signal) cannot wait for a person who may not be there: it ends them all, and
// any that starts before they have, and goes on once the last has returned.
// Main thread.
class PFi_ModalRuns {
public:
    // Registers a run for the life of its loop.
    class Scope {
    public:
        explicit Scope(std::function<void()> dismiss);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int fID;
    };

    static bool Running();
    // `then` runs from the event loop once no run is open, for work the runs
    // hold off; it is dropped when `context` goes first.
    static void WhenNoneRuns(QObject* context, std::function<void()> then);
    // Dismisses every run; `then` runs from the event loop once none is left.
    static void EndAll(std::function<void()> then);
};
