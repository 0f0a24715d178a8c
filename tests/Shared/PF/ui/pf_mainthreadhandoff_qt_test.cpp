#include "pf_mainthreadhandoff_qt.h"

#include "pf_qtapplication_fixture.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class PF_QtMainThreadHandoffTest : public PF_QtApplicationTest {};

struct RecordingTask : PF_MainThreadTask {
    void Run() override
    {
        fRanOnMain = PF_MainThreadHandoff::IsMainThread();
        fAnswer = 42;
    }
    bool fRanOnMain = false;
    int fAnswer = 0;  // written on the main thread, read by the worker after the wait
};

// A worker hands `task` over and waits, while the main thread does `meanwhile`
// until the worker is back; the hand-off's result.
bool HandOverWhile(RecordingTask& task, const std::function<void()>& meanwhile)
{
    PFi_QtMainThreadHandoff handoff;
    std::atomic<bool> back{false};
    bool result = false;
    std::thread worker([&] {
        result = handoff.RunAndWait(task);
        back = true;
    });
    while (!back)
        meanwhile();
    worker.join();
    return result;
}

}  // namespace

TEST_F(PF_QtMainThreadHandoffTest, AWaitingWorkerIsBackOnceItsTaskRanOnTheMainThread)
{
    RecordingTask task;
    EXPECT_TRUE(HandOverWhile(task, [] { QCoreApplication::processEvents(); }));
    EXPECT_TRUE(task.fRanOnMain);
    EXPECT_EQ(task.fAnswer, 42);
}

// The application drops a pending call when its receiver goes; the worker
// must not wait for ever, nor hear that a task ran that never did.
TEST_F(PF_QtMainThreadHandoffTest, ACallDroppedUnrunWakesTheWorkerWithFalse)
{
    RecordingTask task;
    EXPECT_FALSE(HandOverWhile(task, [] {
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }));
    EXPECT_EQ(task.fAnswer, 0);
}
