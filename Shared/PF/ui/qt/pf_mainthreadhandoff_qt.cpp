#include "pf_mainthreadhandoff_qt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What a waiting worker and the main thread share. The worker waits on this
// lock rather than on the toolkit's blocking call, so that what the task wrote
// is ordered before the worker reads it by a lock the race checker sees too.
struct Handshake {
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fEnded = false;
    bool fRan = false;
};

// Held by the queued call alone. It ends when the call has run, or when the
// call is dropped unrun (its receiver went first): either way the worker wakes.
class QueuedCallEnd {
public:
    explicit QueuedCallEnd(std::shared_ptr<Handshake> handshake) : fHandshake(std::move(handshake)) {}
    QueuedCallEnd(const QueuedCallEnd&) = delete;
    QueuedCallEnd& operator=(const QueuedCallEnd&) = delete;
    ~QueuedCallEnd()
    {
        const std::lock_guard<std::mutex> hold(fHandshake->fLock);
        fHandshake->fEnded = true;
        fHandshake->fChanged.notify_all();
    }
    void MarkRan()
    {
        const std::lock_guard<std::mutex> hold(fHandshake->fLock);
        fHandshake->fRan = true;
    }

private:
    std::shared_ptr<Handshake> fHandshake;
};

}  // namespace

bool PFi_QtMainThreadHandoff::RunAndWait(PF_MainThreadTask& task)
{
    if (IsMainThread()) {
        task.Run();
        return true;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    auto handshake = std::make_shared<Handshake>();
    (void)QMetaObject::invokeMethod(
        application,
        [&task, end = std::make_shared<QueuedCallEnd>(handshake)] {
            task.Run();
            end->MarkRan();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> hold(handshake->fLock);
    handshake->fChanged.wait(hold, [&] { return handshake->fEnded; });
    return handshake->fRan;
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
