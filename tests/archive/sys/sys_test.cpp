/*
 * Lets a worker thread fail in several ways and checks what the joining thread gets, then checks
 * that a default mutex can be taken twice by one thread. A single thread object is started, joined
 * and raised in turn for each failure, so a failure left over from one round would show up in the
 * next.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "basic/exception.h"
#include "sys/mutex.h"
#include "sys/thread.h"

namespace {

class throwing_body : public basic::runnable {
public:
    explicit throwing_body(int what) : _what(what) {}
    void run() override
    {
        switch (_what) {
        case 0: throw std::out_of_range("index 9");
        // An int has no what(), so the joining side can only report a general thread_exception.
        case 1: throw 42;
        case 2: throw basic::cancel_exception("cancelled reader");
        case 3: throw basic::digest_exception("digest mismatch, data is invalid");
        default: return;
        }
    }

private:
    int _what;
};

TEST(ArchiveBasic, WorkerFailuresAreRaisedAgainOnTheJoiningThread)
{
    sys::thread t;
    throwing_body standard(0);
    t.start(standard);
    t.join();
    try {
        t.raise();
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "index 9");
    }

    throwing_body foreign(1);
    t.start(foreign);
    t.join();
    try {
        t.raise();
        FAIL();
    } catch (const basic::thread_exception& e) {
        EXPECT_STREQ(e.what(), "unknown thread error");
    }

    // Cancellation counts as a normal end, so raise() stays silent.
    throwing_body cancelled(2);
    t.start(cancelled);
    t.join();
    EXPECT_NO_THROW(t.raise());

    throwing_body digest(3);
    t.start(digest);
    t.join();
    EXPECT_THROW(t.raise(), basic::digest_exception);
    EXPECT_NO_THROW(t.raise());  // raised once, then forgotten
}

TEST(ArchiveMutex, RecursiveByDefault)
{
    // Asked without blocking, so a mutex that is not recursive fails here instead of hanging.
    sys::mutex m;
    sys::mutex_lock outer(m);
    ASSERT_TRUE(m.try_lock());
    // Gives back only the inner hold; outer releases its own at scope end.
    m.unlock();
    sys::mutex plain(true);
    sys::mutex_lock once(plain);
}

}  // namespace
