#include "pf_mainloopwake_qt.h"

#include <QCoreApplication>
#include <QThread>

PFi_QtMainLoopWake::PFi_QtMainLoopWake(std::function<void()> serve) : fServe(std::move(serve))
{
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
}

void PFi_QtMainLoopWake::Wake()
{
    QCoreApplication::postEvent(this, new QEvent(EventType()));
}

void PFi_QtMainLoopWake::ServeWaiting()
{
    QCoreApplication::sendPostedEvents(nullptr, EventType());
}

void PFi_QtMainLoopWake::customEvent(QEvent* event)
{
    if (event->type() == EventType())
        fServe();
}

QEvent::Type PFi_QtMainLoopWake::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
