#pragma once
#include <QEvent>
#include <QObject>

#include <atomic>
#include <functional>

// Wakes the main loop, from any thread, to serve a queue of our own. The
// wake-up carries no data: whatever it serves was handed over under that
// queue's lock, so every hand-off is ordered by a lock the race checker sees
// rather than by the toolkit's internal event queue. Any running loop serves
// it, modal runs and drags included.
class PFi_QtMainLoopWake : public QObject {
public:
    // Made on any thread while an application exists; it lives on the
    // application's thread, where `serve` runs once per wake-up.
    explicit PFi_QtMainLoopWake(std::function<void()> serve);

    void Wake();  // any thread

    // Serves the wake-ups waiting now and no other event. Main thread.
    static void ServeWaiting();

protected:
    // Only wake-ups reach it: nobody else knows it.
    void customEvent(QEvent*) override;

private:
    static QEvent::Type EventType();

    std::function<void()> fServe;
    // Publishes `fServe` to the main thread when a worker made this.
    std::atomic<bool> fMade{false};
};
