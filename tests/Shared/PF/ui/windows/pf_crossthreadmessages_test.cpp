// Messages posted from other threads: order per thread, the named receiver,
// waiting posters, and receivers that go before delivery.
#include "pf_crossthreadmessages.h"

#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"

#include <QEventLoop>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Atomic, because a message may end on a thread other than the one that reads the count.
std::atomic<int> gFreedMessages {0};

// A message that counts its own end.
class CountedMessage : public PF_Message {
public:
    explicit CountedMessage(int what) : PF_Message(what) {}
    ~CountedMessage() override { ++gFreedMessages; }
};

class Recorder : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        fWhats.push_back(message->fWhat);
        fThreads.push_back(message->GetInt("thread"));
        fIndices.push_back(message->GetInt("index"));
        // Runs after the three vectors are filled, so the hook already sees this message recorded.
        // Calling an empty std::function would throw, hence the check.
        if (fOnMessage)
            fOnMessage();
    }
    std::vector<int> fWhats, fThreads, fIndices;
    std::function<void()> fOnMessage;
};

class RecordingWnd : public PF_Wnd {
public:
    void HandleMessage(PF_Message* message) override { fRecorder.HandleMessage(message); }
    Recorder fRecorder;
};

PF_Message* AddressedTo(PF_Handler* handler, int what)
{
    auto* message = new CountedMessage(what);
    // The receiver travels as a plain number, so the message neither owns it nor keeps it alive.
    message->Set("handler", static_cast<long long>(reinterpret_cast<intptr_t>(handler)));
    return message;
}

class PF_CrossThreadMessagesTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // The counter is global and outlives each test; without the reset the exact counts below
        // would depend on which tests ran before.
        gFreedMessages = 0;
    }
};

TEST_F(PF_CrossThreadMessagesTest, PostsFromFourThreadsArriveInOrderPerThread)
{
    constexpr int kThreads = 4, kPosts = 10000;
    RecordingWnd window;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run; window can be a reference
        // since all threads are joined before it goes.
        threads.emplace_back([&window, t] {
            for (int i = 0; i < kPosts; ++i) {
                auto* message = new PF_Message(7);
                message->Set("thread", t);
                message->Set("index", i);
                PF_CrossThreadMessages::Post(&window, message, false);
            }
        });
    }
    // These posts do not wait for delivery, so joining before the events are processed cannot
    // block.
    for (std::thread& thread : threads)
        thread.join();
    ProcessEvents();
    const Recorder& got = window.fRecorder;
    ASSERT_EQ(got.fIndices.size(), static_cast<size_t>(kThreads * kPosts));
    // Holds the index expected next from each thread. Threads may interleave: (thread 0, index 0),
    // (1, 0), (0, 1) passes, while (0, 1) ahead of (0, 0) fails.
    std::vector<int> next(kThreads, 0);
    for (size_t i = 0; i < got.fIndices.size(); ++i) {
        const int thread = got.fThreads[i];
        ASSERT_EQ(got.fIndices[i], next[static_cast<size_t>(thread)]) << "thread " << thread;
        ++next[static_cast<size_t>(thread)];
    }
}

TEST_F(PF_CrossThreadMessagesTest, TheNamedHandlerGetsItAndAWaitingPosterGoesOnAfterwards)
{
    RecordingWnd window;
    Recorder handler;
    QEventLoop loop;
    handler.fOnMessage = [&] { loop.quit(); };
    // A size the handler never reaches, so 0 would mean Post returned too early and 99 that
    // nothing was stored.
    std::atomic<size_t> seenWhenPostReturned {99};
    std::thread poster([&] {
        PF_CrossThreadMessages::Post(&window, AddressedTo(&handler, 11), true);
        // Reads the vector without a lock, which relies on the waiting Post returning only after
        // the handler has finished.
        seenWhenPostReturned = handler.fWhats.size();
    });
    loop.exec();
    // Joined only after the loop has run: the poster waits for this thread to handle its message,
    // so an earlier join would deadlock.
    poster.join();
    EXPECT_EQ(handler.fWhats, std::vector<int>{11});
    EXPECT_TRUE(window.fRecorder.fWhats.empty());
    EXPECT_EQ(seenWhenPostReturned, 1u);
    EXPECT_EQ(gFreedMessages, 1);
}

TEST_F(PF_CrossThreadMessagesTest, MessagesForReceiversThatWentAreFreedNotDelivered)
{
    auto* handler = new Recorder;
    auto* closed = new RecordingWnd;
    RecordingWnd window;
    std::thread poster([&] {
        PF_CrossThreadMessages::Post(&window, AddressedTo(handler, 1), false);
        PF_CrossThreadMessages::Post(closed, new CountedMessage(2), false);
        PF_CrossThreadMessages::Post(&window, new CountedMessage(3), false);
    });
    poster.join();
    delete handler;  // before the main loop turns
    delete closed;
    // Messages 1 and 2 end with their receivers, before any event is processed; message 3 is still
    // waiting.
    EXPECT_EQ(gFreedMessages, 2);
    ProcessEvents();
    // Message 1 was posted to this living window but named the deleted handler, and must not fall
    // back to the window.
    EXPECT_EQ(window.fRecorder.fWhats, std::vector<int>{3});
    EXPECT_EQ(gFreedMessages, 3);
}

}  // namespace
