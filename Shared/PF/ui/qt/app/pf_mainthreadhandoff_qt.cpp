/*
 * Ties a queue of tasks to a wake-up posted to the main loop: queueing wakes the loop, and each
 * wake-up runs one task.
 */
#include "pf_mainthreadhandoff_qt.h"

#include <QCoreApplication>

PFi_QtMainThreadHandoff::PFi_QtMainThreadHandoff()
    : fWake([this] { fQueue.RunNext(); }), fQueue([this] { fWake.Wake(); })
{
}

PFi_QtMainThreadHandoff::~PFi_QtMainThreadHandoff()
{
    Close();
}

void PFi_QtMainThreadHandoff::Close()
{
    fQueue.Close();
}

bool PFi_QtMainThreadHandoff::RunAndWait(PF_MainThreadTask& task)
{
    // Without an application no loop would serve a worker's task.
    if (!IsMainThread() && !QCoreApplication::instance())
        return false;
    return fQueue.RunAndWait(task);
}

bool PFi_QtMainThreadHandoff::RunLater(std::unique_ptr<PF_MainThreadTask> task)
{
    if (!IsMainThread() && !QCoreApplication::instance())
        return false;
    return fQueue.RunLater(std::move(task));
}
