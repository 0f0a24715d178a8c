/*
 * Carries messages from other threads to the main thread through one queue shared by the whole
 * process. Post adds an entry and wakes the main loop; Deliver takes entries out one by one,
 * handles them and releases posters that wait. ReceiverGone and MainLoopStarts drop entries under
 * the same lock and mark them done too, so no poster is left waiting for them. A Post on the main
 * thread skips the queue.
 */
#include "pf_crossthreadmessages.h"

#include "pf_handlergone.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_wnd.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// Shared between the queue and a waiting poster, which still reads fDone after the queue has let
// the entry go.
struct Posted {
    PF_Wnd* fWindow;
    PF_Handler* fReceiver;
    std::unique_ptr<PF_Message> fMessage;
    bool fDone = false;  // handled or dropped: its poster may go on
};

// fLock guards the deque, fWakeAsked and fDone of the entries. All posters wait on one condition
// variable, so each wake-up uses notify_all and each poster checks its own entry.
struct Queue {
    std::mutex fLock;
    std::condition_variable fDone;
    std::deque<std::shared_ptr<Posted>> fWaiting;
    bool fWakeAsked = false;
};

// Never destroyed: handlers that go at exit still tell it.
Queue& TheQueue()
{
    static Queue* queue = new Queue;
    return *queue;
}

PF_Handler* ReceiverOf(PF_Wnd* window, const PF_Message& message)
{
    if (!message.HasKey("handler"))
        return window;
    // The address is decimal text: "4096" gives 0x1000. Text without a number gives null, and
    // DeliverOne then skips the message.
    const long long address = std::strtoll(message.GetString("handler").Buffer(), nullptr, 10);
    return reinterpret_cast<PF_Handler*>(static_cast<intptr_t>(address));
}

void DeliverOne(Posted& item)
{
    if (item.fReceiver) {
        item.fWindow->BeginEvent();
        item.fReceiver->SendMessage(item.fMessage.get());
        item.fWindow->EndEvent();
    }
}

}  // namespace

void PF_CrossThreadMessages::Install()
{
    PF_SetHandlerGoneHook(ReceiverGone);
}

void PF_CrossThreadMessages::Post(PF_Wnd* window, PF_Message* message, bool wait)
{
    std::unique_ptr<PF_Message> owned(message);
    if (!window || !owned)
        return;
    Install();
    // Braces evaluate from left to right, so ReceiverOf reads the message before it is moved away.
    auto item = std::make_shared<Posted>(Posted {window, ReceiverOf(window, *owned), std::move(owned)});
    if (PF_MainThreadHandoff::IsMainThread()) {
        DeliverOne(*item);
        return;
    }
    Queue& queue = TheQueue();
    std::unique_lock<std::mutex> lock(queue.fLock);
    if (!HasMainLoop())
        return;  // nobody would deliver it: freed here
    queue.fWaiting.push_back(item);
    // One wake-up serves all posts until Deliver next clears the flag.
    if (!queue.fWakeAsked) {
        queue.fWakeAsked = true;
        WakeMainLoop();
    }
    if (wait)
        queue.fDone.wait(lock, [&] { return item->fDone; });
}

void PF_CrossThreadMessages::Post(const std::atomic<PF_Wnd*>& window, PF_Message* message)
{
    std::unique_ptr<PF_Message> owned(message);
    if (!owned)
        return;
    Install();
    if (PF_MainThreadHandoff::IsMainThread()) {
        Post(window.load(), owned.release(), false);
        return;
    }
    Queue& queue = TheQueue();
    const std::lock_guard<std::mutex> lock(queue.fLock);
    // Read under the lock that ReceiverGone takes: either the cleared pointer is seen here, or the
    // entry is queued in time to be dropped there.
    PF_Wnd* target = window.load();
    if (!target || !HasMainLoop())
        return;
    queue.fWaiting.push_back(std::make_shared<Posted>(Posted {target, ReceiverOf(target, *owned), std::move(owned)}));
    if (!queue.fWakeAsked) {
        queue.fWakeAsked = true;
        WakeMainLoop();
    }
}

int PF_CrossThreadMessages::Deliver()
{
    Queue& queue = TheQueue();
    int delivered = 0;
    for (;;) {
        std::shared_ptr<Posted> item;
        {
            std::lock_guard<std::mutex> lock(queue.fLock);
            // Cleared on each pass, so a post made during a delivery asks for its own wake-up.
            queue.fWakeAsked = false;
            if (queue.fWaiting.empty())
                break;
            item = queue.fWaiting.front();
            queue.fWaiting.pop_front();
        }
        // Runs without the lock, since a handler may itself post or delete a receiver, and both
        // take it.
        DeliverOne(*item);
        ++delivered;
        item->fMessage.reset();
        std::lock_guard<std::mutex> lock(queue.fLock);
        item->fDone = true;
        queue.fDone.notify_all();
    }
    return delivered;
}

void PF_CrossThreadMessages::ReceiverGone(PF_Handler* receiver)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.fLock);
    bool dropped = false;
    for (auto it = queue.fWaiting.begin(); it != queue.fWaiting.end();) {
        Posted& item = **it;
        // An entry goes when either its receiver or its window is the one leaving.
        if (item.fReceiver == receiver || item.fWindow == receiver) {
            item.fMessage.reset();
            item.fDone = true;
            dropped = true;
            it = queue.fWaiting.erase(it);
        } else {
            ++it;
        }
    }
    if (dropped)
        queue.fDone.notify_all();
}

void PF_CrossThreadMessages::MainLoopStarts()
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.fLock);
    for (const std::shared_ptr<Posted>& item : queue.fWaiting) {
        item->fMessage.reset();
        item->fDone = true;
    }
    queue.fWaiting.clear();
    // Left set, the old request would keep the first post from waking the new loop.
    queue.fWakeAsked = false;
    queue.fDone.notify_all();
}
