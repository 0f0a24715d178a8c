#include "zavodochost_qt.h"

#include "zavowndlifecycletest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

namespace {

// Counts the events of its own kind that reach it.
class EventCounter : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++fCount;
        return true;
    }
    int fCount = 0;
};

}  // namespace

// While a worker loads or saves a document the main thread serves it: the
// calls workers queue (their questions, their messages) run, and the other
// waiting events, which may read or edit the document under the worker, wait.
TEST_F(ZavoWndLifeTest, ServingTheMainThreadRunsTheQueuedCallsAlone)
{
    EventCounter other;
    int calls = 0;
    QCoreApplication::postEvent(&other, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&calls] { ++calls; }, Qt::QueuedConnection);
    fHost->ServeMainThread();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other.fCount, 0);
    QCoreApplication::sendPostedEvents(&other, QEvent::User);
    EXPECT_EQ(other.fCount, 1);
}
