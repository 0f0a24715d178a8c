// The main loop's side of cross-thread messages: a posted call that drains
// the queue, served by any running loop (modal runs and drags included).
#include "pf_crossthreadmessages.h"

#include <QCoreApplication>
#include <QMetaObject>

void PF_CrossThreadMessages::WakeMainLoop()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [] { Deliver(); }, Qt::QueuedConnection);
}

bool PF_CrossThreadMessages::HasMainLoop()
{
    return QCoreApplication::instance() != nullptr;
}
