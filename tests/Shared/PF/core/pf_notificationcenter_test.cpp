#include "pf_notificationcenter.h"

#include "pf_handler.h"
#include "pf_mainthreadqueue.h"
#include "pf_messageids.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kFrameChanged = -100996;

// Records every message it receives into a log shared by the handlers of a test.
class Observer : public PF_Handler {
public:
    Observer(std::string name, std::vector<std::string>& log) : fName(std::move(name)), fLog(log) {}

    void HandleMessage(PF_Message* message) override
    {
        fLog.push_back(fName);
        fLastWhat = message->fWhat;
        fLastKeys = message->CountKeys();
        fLastMessage = message;
        fLastCopy = *message;
        fOnMainThread = PF_MainThreadHandoff::IsMainThread();
        if (fReaction)
            fReaction();
    }

    std::string fName;
    std::vector<std::string>& fLog;
    std::function<void()> fReaction;  // runs after recording
    int fLastWhat = 0;
    int fLastKeys = -1;
    PF_Message* fLastMessage = nullptr;
    PF_Message fLastCopy;
    bool fOnMainThread = false;
};

// Runs `post` on a worker thread while this (main) thread serves the queue.
void PostFromWorker(PF_MainThreadQueue& queue, const std::function<void()>& post)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        post();
        done = true;
    });
    while (!done)
        queue.WaitAndDrain(10);
    worker.join();
}

class PF_NotificationCenterTest : public ::testing::Test {
protected:
    PF_NotificationCenter fCenter;
    std::vector<std::string> fLog;
    Observer fA{"A", fLog};
    Observer fB{"B", fLog};
    Observer fC{"C", fLog};
};

using Log = std::vector<std::string>;

} // namespace

TEST(PF_NotificationCenter, TheDefaultCenterIsMadeOnceAndPublished)
{
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center, gPFNotificationCenter);
    EXPECT_EQ(PF_NotificationCenter::DefaultCenter(), center);
}

TEST_F(PF_NotificationCenterTest, DeliversInRegistrationOrderOncePerHandler)
{
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(&fB, kFrameChanged);
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(nullptr, kFrameChanged);
    fCenter.AddObserver(&fC, PF_MessageId::kWindowShown);

    PF_Message message(kFrameChanged);
    message.Set("frame", 12);
    fCenter.PostNotification(message);
    EXPECT_EQ(fLog, (Log{"A", "B"}));
    // On the main thread handlers get the poster's own message, without a "handler" key.
    EXPECT_EQ(fA.fLastMessage, &message);
    EXPECT_FALSE(message.HasKey("handler"));

    fLog.clear();
    fCenter.PostNotification(PF_MessageId::kWindowShown);
    EXPECT_EQ(fLog, Log{"C"});
    EXPECT_EQ(fC.fLastWhat, PF_MessageId::kWindowShown);
    EXPECT_EQ(fC.fLastKeys, 0);

    fLog.clear();
    fCenter.PostNotification(-1);
    EXPECT_TRUE(fLog.empty());
}

TEST_F(PF_NotificationCenterTest, RemovesFromOneCodeOrFromAll)
{
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(&fA, PF_MessageId::kWindowShown);
    fCenter.AddObserver(&fB, PF_MessageId::kWindowShown);

    int code = PF_MessageId::kWindowShown;
    fCenter.RemoveObserver(&fA, &code);
    EXPECT_TRUE(fCenter.IsObserving(&fA, kFrameChanged));
    EXPECT_FALSE(fCenter.IsObserving(&fA, PF_MessageId::kWindowShown));

    fCenter.AddObserver(&fA, PF_MessageId::kWindowShown);
    fCenter.PostNotification(PF_MessageId::kWindowShown);
    EXPECT_EQ(fLog, (Log{"B", "A"})) << "a handler registered again goes to the end";

    fCenter.RemoveObserver(&fA, nullptr);
    int neverUsed = 12345;
    fCenter.RemoveObserver(&fB, &neverUsed);
    fLog.clear();
    fCenter.PostNotification(kFrameChanged);
    fCenter.PostNotification(PF_MessageId::kWindowShown);
    EXPECT_EQ(fLog, Log{"B"});
}

TEST_F(PF_NotificationCenterTest, APostServesTheHandlersRegisteredWhenItStarted)
{
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(&fB, kFrameChanged);
    fA.fReaction = [this] {
        fCenter.RemoveObserver(&fB, nullptr);
        fCenter.AddObserver(&fC, kFrameChanged);
        fA.fReaction = nullptr;
    };
    fCenter.PostNotification(kFrameChanged);
    EXPECT_EQ(fLog, Log{"A"});

    fLog.clear();
    fCenter.PostNotification(kFrameChanged);
    EXPECT_EQ(fLog, (Log{"A", "C"}));
}

TEST_F(PF_NotificationCenterTest, HandlersMayRemoveThemselvesAndPostAgain)
{
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(&fB, kFrameChanged);
    fCenter.AddObserver(&fC, PF_MessageId::kWindowShown);
    fA.fReaction = [this] {
        fCenter.RemoveObserver(&fA, nullptr);
        fCenter.PostNotification(PF_MessageId::kWindowShown);
    };
    fCenter.PostNotification(kFrameChanged);
    EXPECT_EQ(fLog, (Log{"A", "C", "B"}));
    EXPECT_FALSE(fCenter.IsObserving(&fA, kFrameChanged));
}

TEST_F(PF_NotificationCenterTest, AWorkerPostRunsOnTheMainThreadWhileThePosterWaits)
{
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(&fB, kFrameChanged);
    std::atomic<bool> posterReturned{false};
    bool returnedBeforeA = true;
    fA.fReaction = [&] { returnedBeforeA = posterReturned; };

    PF_Message message(kFrameChanged);
    message.Set("frame", 3);
    PostFromWorker(queue, [&] {
        fCenter.PostNotification(message);
        posterReturned = true;
    });
    PF_MainThreadHandoff::Install(nullptr);

    EXPECT_EQ(fLog, (Log{"A", "B"}));
    EXPECT_FALSE(returnedBeforeA);
    for (Observer* observer : {&fA, &fB}) {
        SCOPED_TRACE(observer->fName);
        EXPECT_TRUE(observer->fOnMainThread);
        EXPECT_EQ(observer->fLastCopy.fWhat, kFrameChanged);
        EXPECT_EQ(observer->fLastCopy.GetInt("frame"), 3);
        EXPECT_EQ(observer->fLastCopy.GetPtr("handler"), static_cast<PF_Handler*>(observer));
        EXPECT_EQ(observer->fLastCopy.CountKeys(), 2);
    }
    EXPECT_EQ(message.CountKeys(), 1) << "the poster's message is left as it was";
}

// A poster that holds a lock the main thread waits for must not wait itself.
TEST_F(PF_NotificationCenterTest, ALaterPostFromAWorkerGoesOnBeforeTheMainThreadServesIt)
{
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(&fB, kFrameChanged);
    PF_Message message(kFrameChanged);
    message.Set("frame", 4);
    std::thread([&] { fCenter.PostNotificationLater(message); }).join();
    EXPECT_EQ(fLog, Log{}) << "nothing ran while the poster was posting";
    EXPECT_EQ(queue.Drain(), 2);
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(fLog, (Log{"A", "B"}));
    for (Observer* observer : {&fA, &fB}) {
        SCOPED_TRACE(observer->fName);
        EXPECT_TRUE(observer->fOnMainThread);
        EXPECT_EQ(observer->fLastCopy.GetInt("frame"), 4);
        EXPECT_EQ(observer->fLastCopy.GetPtr("handler"), static_cast<PF_Handler*>(observer));
    }
    // On the main thread it is an ordinary post; a closed queue drops what waits.
    fCenter.PostNotificationLater(message);
    EXPECT_EQ(fLog, (Log{"A", "B", "A", "B"}));
    PF_MainThreadQueue closing;
    PF_MainThreadHandoff::Install(&closing);
    std::thread([&] { fCenter.PostNotificationLater(message); }).join();
    closing.Close();
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(fLog.size(), 4u);
}

TEST_F(PF_NotificationCenterTest, AWorkerPostOfACodeCarriesOnlyTheHandler)
{
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    fCenter.AddObserver(&fA, PF_MessageId::kWindowShown);
    PostFromWorker(queue, [&] { fCenter.PostNotification(PF_MessageId::kWindowShown); });
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(fLog, Log{"A"});
    EXPECT_EQ(fA.fLastCopy.fWhat, PF_MessageId::kWindowShown);
    EXPECT_EQ(fA.fLastCopy.CountKeys(), 1);
    EXPECT_EQ(fA.fLastCopy.GetPtr("handler"), static_cast<PF_Handler*>(&fA));
}

TEST_F(PF_NotificationCenterTest, AHandlerRemovedBeforeTheMainThreadServesItIsSkipped)
{
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    auto* doomed = new Observer("doomed", fLog);
    fCenter.AddObserver(&fA, kFrameChanged);
    fCenter.AddObserver(doomed, kFrameChanged);
    fCenter.AddObserver(&fB, kFrameChanged);
    // The worker took its snapshot before A runs; A removes and destroys the next handler.
    fA.fReaction = [&] {
        fCenter.RemoveObserver(doomed, nullptr);
        delete doomed;
    };
    PostFromWorker(queue, [&] { fCenter.PostNotification(kFrameChanged); });
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(fLog, (Log{"A", "B"}));
}

TEST_F(PF_NotificationCenterTest, WorkerPostsWithoutAMainLoopReachNobody)
{
    fCenter.AddObserver(&fA, kFrameChanged);
    ASSERT_EQ(PF_MainThreadHandoff::Installed(), nullptr);
    PF_Message message(kFrameChanged);
    std::thread([&] {
        fCenter.PostNotification(message);
        fCenter.PostNotification(kFrameChanged);
    }).join();

    PF_MainThreadQueue closed;
    closed.Close();
    PF_MainThreadHandoff::Install(&closed);
    std::thread([&] { fCenter.PostNotification(kFrameChanged); }).join();
    PF_MainThreadHandoff::Install(nullptr);

    EXPECT_TRUE(fLog.empty());
    EXPECT_EQ(closed.Drain(), 0);
}
