#include "pf_mainthreadhandoff_qt.h"

#include "pf_qtapplication_fixture.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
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
bool HandOverWhile(PFi_QtMainThreadHandoff& handoff, RecordingTask& task, const std::function<void()>& meanwhile)
{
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

struct NamedTask : PF_MainThreadTask {
    NamedTask(char name, std::string& order) : fName(name), fOrder(order) {}
    void Run() override { fOrder += fName; }
    char fName;
    std::string& fOrder;  // main thread only
};

}  // namespace

TEST_F(PF_QtMainThreadHandoffTest, AWaitingWorkerIsBackOnceItsTaskRanOnTheMainThread)
{
    PFi_QtMainThreadHandoff handoff;
    RecordingTask task;
    EXPECT_TRUE(HandOverWhile(handoff, task, [] { QCoreApplication::processEvents(); }));
    EXPECT_TRUE(task.fRanOnMain);
    EXPECT_EQ(task.fAnswer, 42);
}

// Whether the worker arrives before or after the loop ends, it must not wait
// for ever, nor hear that a task ran that never did.
TEST_F(PF_QtMainThreadHandoffTest, AWorkerHandingOverAsTheMainLoopEndsHearsFalse)
{
    PFi_QtMainThreadHandoff handoff;
    RecordingTask task;
    EXPECT_FALSE(HandOverWhile(handoff, task, [&handoff] { handoff.Close(); }));
    EXPECT_EQ(task.fAnswer, 0);
}

// Tasks handed over keep their place among the events the main thread posts
// meanwhile, as calls queued straight into the loop would.
TEST_F(PF_QtMainThreadHandoffTest, TasksRunInTheirPlaceAmongTheLoopsOtherPostedEvents)
{
    PFi_QtMainThreadHandoff handoff;
    std::string order;
    std::thread([&] { handoff.RunLater(std::make_unique<NamedTask>('a', order)); }).join();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&order] { order += 'b'; }, Qt::QueuedConnection);
    std::thread([&] { handoff.RunLater(std::make_unique<NamedTask>('c', order)); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, "abc");
}
