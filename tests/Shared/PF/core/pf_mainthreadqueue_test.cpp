/*
 * Checks how worker threads hand tasks to the main thread through PF_MainThreadQueue. A worker
 * blocks in RunAndWait until the test thread, acting as the main thread, drains the queue, or
 * until the queue is closed. Tasks record their id and thread in an order list that has no lock of
 * its own, because tasks run on the main thread alone. Closing and destroying are tested against
 * workers that are still inside the queue.
 */
#include "pf_mainthreadqueue.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

class RecordingTask : public PF_MainThreadTask {
public:
    RecordingTask(int id, std::vector<int>& order) : fId(id), fOrder(order) {}
    void Run() override
    {
        fOnMainThread = PF_MainThreadHandoff::IsMainThread();
        fOrder.push_back(fId);  // only the main thread touches the order
    }
    int fId;
    std::vector<int>& fOrder;
    bool fOnMainThread = false;
};

} // namespace

TEST(PF_MainThreadHandoff, TheTestRunnerIsTheMainThread)
{
    EXPECT_TRUE(PF_MainThreadHandoff::IsMainThread());
    // Starts as true, so the false expected below can only come from the worker's own answer.
    bool onWorker = true;
    std::thread([&onWorker] { onWorker = PF_MainThreadHandoff::IsMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(PF_MainThreadQueue, InstallingAndDestroyingRemovesItFromUse)
{
    EXPECT_EQ(PF_MainThreadHandoff::Installed(), nullptr);
    {
        // The inner scope ends the queue's life while it is still installed; its destructor must
        // clear the installed pointer, or later callers would reach a dead queue.
        PF_MainThreadQueue queue;
        PF_MainThreadHandoff::Install(&queue);
        EXPECT_EQ(PF_MainThreadHandoff::Installed(), &queue);
    }
    EXPECT_EQ(PF_MainThreadHandoff::Installed(), nullptr);
}

TEST(PF_MainThreadQueue, WorkersWaitUntilTheMainThreadRanTheirTask)
{
    PF_MainThreadQueue queue;
    std::vector<int> order;
    RecordingTask first(1, order);
    RecordingTask second(2, order);
    std::atomic<int> finished{0};
    std::atomic<bool> ranBeforeReturn{true};

    auto hand = [&](RecordingTask& task) {
        const bool ran = queue.RunAndWait(task);
        // The task is read only after RunAndWait returns, when the main thread has finished with
        // it; a refused or misplaced run turns the flag false for good.
        ranBeforeReturn = ranBeforeReturn && ran && task.fOnMainThread;
        ++finished;
    };
    std::thread worker1(hand, std::ref(first));
    // The second task is queued only once the first has been served.
    while (order.empty())
        queue.WaitAndDrain(10);
    std::thread worker2(hand, std::ref(second));
    // The main thread has to keep draining here: joining a worker whose task is still queued would
    // block both threads.
    while (finished < 2)
        queue.WaitAndDrain(10);
    worker1.join();
    worker2.join();

    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(queue.Drain(), 0);
}

TEST(PF_MainThreadQueue, OnTheMainThreadATaskRunsAtOnce)
{
    PF_MainThreadQueue queue;
    std::vector<int> order;
    RecordingTask task(7, order);
    // No one else drains the queue here, so a task that was queued instead of run directly would
    // leave this call waiting for itself.
    EXPECT_TRUE(queue.RunAndWait(task));
    EXPECT_EQ(order, std::vector<int>{7});
    EXPECT_TRUE(task.fOnMainThread);
}

TEST(PF_MainThreadQueue, ClosingReleasesWaitingThreadsWithoutRunningTheirTasks)
{
    PF_MainThreadQueue queue;
    std::vector<int> order;
    RecordingTask queued(1, order);
    RecordingTask late(2, order);
    bool queuedRan = true;
    std::thread worker([&] { queuedRan = queue.RunAndWait(queued); });
    queue.Close();  // whether the task was queued by then or not, it never runs
    worker.join();
    EXPECT_FALSE(queuedRan);
    bool lateRan = true;
    // A thread that arrives after Close() must be turned away with false instead of waiting for a
    // drain.
    std::thread([&] { lateRan = queue.RunAndWait(late); }).join();
    EXPECT_FALSE(lateRan);
    EXPECT_EQ(queue.Drain(), 0);
    EXPECT_TRUE(order.empty());
}

TEST(PF_MainThreadQueue, DestroyingWaitsForAThreadStillWakingTheMainLoop)
{
    std::atomic<bool> inHook{false};
    std::atomic<bool> release{false};
    std::atomic<bool> destroyed{false};
    // The hook runs on the worker inside RunLater and keeps it there until release is set, which
    // holds the queue in use for as long as the test needs.
    auto queue = std::make_unique<PF_MainThreadQueue>([&] {
        inHook = true;
        while (!release)
            std::this_thread::yield();
    });
    std::vector<int> order;
    std::thread worker([&] { queue->RunLater(std::make_unique<RecordingTask>(1, order)); });
    // Once the hook is entered, the worker has already read the queue pointer, so the destroyer
    // may reset it.
    while (!inHook)
        std::this_thread::yield();
    std::thread destroyer([&] {
        queue.reset();
        destroyed = true;
    });
    // The destroyer may only finish once the worker has left the hook.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed);
    release = true;
    worker.join();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    // The task handed to RunLater was never drained, so destroying the queue drops it without
    // running it.
    EXPECT_TRUE(order.empty());
}
