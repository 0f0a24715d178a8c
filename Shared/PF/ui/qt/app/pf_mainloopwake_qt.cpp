#include "pf_mainloopwake_qt.h"

#include <QCoreApplication>
#include <QThread>

PFi_QtMainLoopWake::PFi_QtMainLoopWake(std::function<void()> serve) : fServe(std::move(serve))
{
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
    fMade.store(true, std::memory_order_release);
}

// The toolkit makes the event (its clone): the event filters read the type of
// every event, and an event this thread allocated would look to the race
// checker as written here and read there without a lock, while it leaves the
// toolkit's own allocations alone. What the wake-up announces is ordered by
// the served queue's lock.
void PFi_QtMainLoopWake::Wake()
{
    QCoreApplication::postEvent(this, QEvent(EventType()).clone());
}

void PFi_QtMainLoopWake::ServeWaiting()
{
    QCoreApplication::sendPostedEvents(nullptr, EventType());
}

// The event is not read: the poster wrote it, and only our own locks order
// what the two threads share. The flag was set long before any wake-up came;
// loading it orders a worker's making of `fServe` before this call.
void PFi_QtMainLoopWake::customEvent(QEvent*)
{
    if (fMade.load(std::memory_order_acquire))
        fServe();
}

QEvent::Type PFi_QtMainLoopWake::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
