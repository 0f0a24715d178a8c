/*
 * Exercises PF_LockMutex and PF_Locker with real threads: a helper thread holds the mutex while
 * the test thread tries to take it with a zero, positive or negative timeout. A steady clock
 * measures the wait and a per-thread processor clock tells a sleeping wait from a busy one. The
 * helper must own the mutex before the first attempt and be joined before the mutex goes away, so
 * tests declare the mutex first.
 */
#include "pf_locker.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    // The cast drops fractions: 299.9 ms counts as 299, so a check for at least 300 needs the full
    // time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Holds a mutex on another thread until Release() is called.
class OtherThreadHolder {
public:
    explicit OtherThreadHolder(pthread_mutex_t* mutex) : fMutex(mutex)
    {
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        fThread = std::thread([this, &locked] {
            pthread_mutex_lock(fMutex);
            locked.set_value();
            // If Release() came first, the promise already has its value and this wait ends at
            // once.
            fRelease.get_future().wait();
            pthread_mutex_unlock(fMutex);
        });
        // Returns only once the mutex is held, so the caller's next attempt meets a taken mutex.
        isLocked.wait();
    }
    ~OtherThreadHolder()
    {
        Release();
        fThread.join();
    }
    void Release()
    {
        // The exchange lets a single call set the promise; a second set_value would throw, and the
        // destructor calls Release() even when a test already has.
        if (!fReleased.exchange(true))
            fRelease.set_value();
    }
    // Sleeps on the calling thread, so tests run it on a third thread while their own waits.
    void ReleaseAfter(std::chrono::milliseconds delay)
    {
        std::this_thread::sleep_for(delay);
        Release();
    }

private:
    pthread_mutex_t* fMutex;
    std::promise<void> fRelease;
    std::atomic<bool> fReleased {false};
    std::thread fThread;
};

double ThreadCpuSeconds()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

} // namespace

TEST(PF_Locker, IsRecursiveForItsOwnerAndExcludesOthers)
{
    PF_Locker locker;
    ASSERT_NE(locker.Mutex(), nullptr);
    locker.Lock();
    locker.Lock();
    // Tries from a new thread, because the owner of a recursive mutex would succeed again. A lock
    // gained there is also given back there, as only the owner may unlock.
    auto otherTries = [&locker] { return std::async(std::launch::async, [&locker] {
        const bool got = PF_LockMutex(locker.Mutex(), 0);
        if (got)
            pthread_mutex_unlock(locker.Mutex());
        return got;
    }).get(); };
    EXPECT_FALSE(otherTries());
    locker.Unlock();
    EXPECT_FALSE(otherTries()) << "one unlock of two must keep the mutex held";
    locker.Unlock();
    EXPECT_TRUE(otherTries());
}

TEST(PF_LockMutex, ANullMutexIsNeverLocked)
{
    for (int timeout : {-1, 0, 50}) {
        SCOPED_TRACE(timeout);
        EXPECT_FALSE(PF_LockMutex(nullptr, timeout));
    }
}

TEST(PF_LockMutex, FreeMutexIsTakenWithEveryTimeout)
{
    for (int timeout : {-1, 0, 50}) {
        SCOPED_TRACE(timeout);
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        EXPECT_TRUE(PF_LockMutex(&mutex, timeout));
        EXPECT_EQ(pthread_mutex_unlock(&mutex), 0);
    }
}

TEST(PF_LockMutex, ZeroTimeoutFailsAtOnceWhenAnotherThreadHoldsIt)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    OtherThreadHolder holder(&mutex);
    EXPECT_FALSE(PF_LockMutex(&mutex, 0));
}

TEST(PF_LockMutex, PositiveTimeoutGivesUpAfterTheTimeWithoutSpinning)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    OtherThreadHolder holder(&mutex);
    const Clock::time_point start = Clock::now();
    // Counts this thread alone, so the holder adds nothing; of the 300 ms wait, less than 100 ms
    // may be processor time.
    const double cpuBefore = ThreadCpuSeconds();
    EXPECT_FALSE(PF_LockMutex(&mutex, 300));
    const double cpuUsed = ThreadCpuSeconds() - cpuBefore;
    EXPECT_GE(MillisecondsSince(start), 300);
    // A busy retry loop would burn about the whole wait on the processor.
    EXPECT_LT(cpuUsed, 0.1) << "the waiting thread used " << cpuUsed << " s of processor time";
}

TEST(PF_LockMutex, PositiveTimeoutTakesTheMutexWhenItIsReleasedInTime)
{
    PF_Locker locker;  // recursive, as the render loops use it
    OtherThreadHolder holder(locker.Mutex());
    std::thread releaser([&holder] { holder.ReleaseAfter(std::chrono::milliseconds(50)); });
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(PF_LockMutex(locker.Mutex(), 5000));
    // The releaser may begin its 50 ms sleep before the clock is read, so the measured wait can be
    // slightly shorter; 40 allows for that.
    EXPECT_GE(MillisecondsSince(start), 40);
    locker.Unlock();
    releaser.join();
}

TEST(PF_LockMutex, NegativeTimeoutWaitsUntilTheMutexIsFree)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    OtherThreadHolder holder(&mutex);
    std::thread releaser([&holder] { holder.ReleaseAfter(std::chrono::milliseconds(50)); });
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(PF_LockMutex(&mutex, -1));
    EXPECT_GE(MillisecondsSince(start), 40);
    pthread_mutex_unlock(&mutex);
    releaser.join();
}

TEST(PF_LockMutex, OwnRecursiveMutexIsTakenAgainAndOwnNormalMutexTimesOut)
{
    PF_Locker locker;
    locker.Lock();
    EXPECT_TRUE(PF_LockMutex(locker.Mutex(), 50));
    locker.Unlock();
    locker.Unlock();

    pthread_mutex_t normal = PTHREAD_MUTEX_INITIALIZER;
    ASSERT_EQ(pthread_mutex_lock(&normal), 0);
    const Clock::time_point start = Clock::now();
    // The thread waits for a mutex it holds itself, so only the timeout can end the call.
    EXPECT_FALSE(PF_LockMutex(&normal, 50));
    EXPECT_GE(MillisecondsSince(start), 50);
    pthread_mutex_unlock(&normal);
}
