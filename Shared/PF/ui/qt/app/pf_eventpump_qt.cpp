/*
 * Handles the toolkit events waiting now, or nothing without an application.
 */
#include "pf_eventpump_qt.h"

#include <QCoreApplication>

void PFi_ProcessPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
