#include "pf_thread.h"

#include <atomic>

#include <gtest/gtest.h>

namespace {

struct Calls {
    std::atomic<int> fCount {0};
    std::atomic<pthread_t> fThread {};
};

long CountCall(void* userData)
{
    Calls* calls = static_cast<Calls*>(userData);
    calls->fThread = pthread_self();
    ++calls->fCount;
    return 7;
}

} // namespace

TEST(PF_StartThread, RunsTheFunctionOnceOnANewJoinableThread)
{
    Calls calls;
    const pthread_t thread = PF_StartThread(CountCall, &calls);
    ASSERT_NE(thread, pthread_t {});
    void* result = reinterpret_cast<void*>(1);
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(calls.fCount, 1);
    EXPECT_TRUE(pthread_equal(calls.fThread.load(), thread));
}

TEST(PFi_ThreadProc, RunsTheRecordAndFreesIt)
{
    // The record comes from new and is deleted by the thread entry (a leak
    // checker build reports it otherwise).
    Calls calls;
    EXPECT_EQ(PFi_ThreadProc(new PFi_ThreadRecord {CountCall, &calls}), nullptr);
    EXPECT_EQ(calls.fCount, 1);
}
