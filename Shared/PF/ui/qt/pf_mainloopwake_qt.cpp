#include "pf_mainloopwake_qt.h"

#include <QCoreApplication>
#include <QThread>

PFi_QtMainLoopWake::PFi_QtMainLoopWake(std::function<void()> serve) : fServe(std::move(serve))
{
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
    fMade.store(true, std::memory_order_release);
}

void PFi_QtMainLoopWake::Wake()
{
    QCoreApplication::postEvent(this, new QEvent(EventType()));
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
