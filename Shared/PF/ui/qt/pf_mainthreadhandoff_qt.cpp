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

bool PFi_QtMainThreadHandoff::Post(std::unique_ptr<PF_MainThreadTask> task)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // The queued call owns the task; a shared pointer keeps the functor copyable.
    std::shared_ptr<PF_MainThreadTask> owned(std::move(task));
    return QMetaObject::invokeMethod(application, [owned] { owned->Run(); }, Qt::QueuedConnection);
}
