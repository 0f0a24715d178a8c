#include "pf_mainthreadhandoff_qt.h"

#include <QCoreApplication>
#include <QMetaObject>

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
