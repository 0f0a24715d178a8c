#include "pf_mainthreadhandoff_qt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

bool PFi_QtMainThreadHandoff::RunAndWait(PF_MainThreadTask& task)
{
    if (IsMainThread()) {
        task.Run();
        return true;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    return QMetaObject::invokeMethod(application, [&task] { task.Run(); }, Qt::BlockingQueuedConnection);
}

bool PFi_QtMainThreadHandoff::RunLater(std::unique_ptr<PF_MainThreadTask> task)
{
    if (IsMainThread()) {
        task->Run();
        return true;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // The queued call owns the task until it has run.
    std::shared_ptr<PF_MainThreadTask> queued(task.release());
    return QMetaObject::invokeMethod(application, [queued] { queued->Run(); }, Qt::QueuedConnection);
}
