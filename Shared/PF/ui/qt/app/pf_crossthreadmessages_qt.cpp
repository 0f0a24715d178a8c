// The main loop's side of cross-thread messages: a wake-up that drains the
// queue, served by any running loop (modal runs and drags included).
#include "pf_crossthreadmessages.h"

#include "pf_mainloopwake_qt.h"

#include <QCoreApplication>

void PF_CrossThreadMessages::WakeMainLoop()
{
    // Never destroyed, like the queue it serves.
    static PFi_QtMainLoopWake* const wake = new PFi_QtMainLoopWake([] { Deliver(); });
    wake->Wake();
}

bool PF_CrossThreadMessages::HasMainLoop()
{
    return QCoreApplication::instance() != nullptr;
}
