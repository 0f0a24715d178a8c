/*
 * Delivers a message to the handlers registered for its code, using a nested PF_Message as the
 * registry: the code's text leads to a sub-message whose keys and values are handler addresses. A
 * post copies those addresses into a snapshot under the lock, lets the lock go, and then either
 * calls the handlers directly or wraps each call in a task for the main-thread hand-off. A task
 * asks IsObserving again just before its call, so the registry as it stands then decides, not the
 * snapshot.
 */
#include "pf_notificationcenter.h"

#include "pf_handler.h"
#include "pf_mainthreadhandoff.h"

#include <vector>

PF_NotificationCenter* gPFNotificationCenter = nullptr;

namespace {

// The code -1010 becomes the key "-1010"; each int has one such text, so two codes never share an
// entry.
PF_String CodeKey(int code)
{
    return PF_String::StringWithFormat("%i", code);
}

// With the address as the key, registering a handler twice under one code meets the same entry,
// and removal needs no search through the values.
PF_String HandlerKey(PF_Handler* handler)
{
    PF_String key;
    key.SetFromPtr(handler);
    return key;
}

} // namespace

// One handler's share of a post from another thread, served on the main thread.
// The handler is called only if it is still registered then: one that was removed
// meanwhile (and perhaps destroyed) is skipped.
class PF_NotificationCenter::Delivery final : public PF_MainThreadTask {
public:
    Delivery(const PF_NotificationCenter& center, PF_Handler* handler, int code, PF_Message& message)
        : fCenter(center), fHandler(handler), fCode(code), fMessage(message)
    {
    }

    void Run() override
    {
        if (fCenter.IsObserving(fHandler, fCode))
            fHandler->SendMessage(&fMessage);
    }

private:
    const PF_NotificationCenter& fCenter;
    PF_Handler* fHandler;
    int fCode;
    // Refers to the copy in HandOff's frame, which outlives the task because RunAndWait holds that
    // frame until the task is served.
    PF_Message& fMessage;
};

// A copy of a message for one handler, run later on the main thread.
class PF_NotificationCenter::QueuedDelivery final : public PF_MainThreadTask {
public:
    QueuedDelivery(const PF_NotificationCenter& center, PF_Handler* handler, const PF_Message& message)
        : fCenter(center), fHandler(handler), fMessage(message)
    {
        // Written into the task's own copy, so every handler finds its own address there and the
        // poster's message keeps its keys.
        fMessage.SetPtr("handler", handler);
    }

    void Run() override
    {
        if (fCenter.IsObserving(fHandler, fMessage.fWhat))
            fHandler->SendMessage(&fMessage);
    }

private:
    const PF_NotificationCenter& fCenter;
    PF_Handler* fHandler;
    // Held by value: the poster goes on at once, and its message may be gone when the task runs.
    PF_Message fMessage;
};

PF_NotificationCenter::PF_NotificationCenter() = default;

PF_NotificationCenter::~PF_NotificationCenter() = default;

PF_NotificationCenter* PF_NotificationCenter::DefaultCenter()
{
    // A function-local static is initialised once even when several threads make the first call
    // together. The global is assigned in the same initialiser, so it is null until then.
    static PF_NotificationCenter* const center = gPFNotificationCenter = new PF_NotificationCenter();
    return center;
}

void PF_NotificationCenter::AddObserver(PF_Handler* handler, int code)
{
    if (!handler)
        return;
    const PF_String codeKey = CodeKey(code);
    const PF_String handlerKey = HandlerKey(handler);
    std::lock_guard<std::mutex> lock(fRegistryLock);
    PF_Message* handlers = fRegistry.GetMessage(codeKey);
    if (!handlers) {
        handlers = new PF_Message();
        // The registry takes ownership without copying, so `handlers` still points at the stored
        // set when the handler is added to it below.
        fRegistry.Set(codeKey, handlers);
    }
    if (!handlers->HasKey(handlerKey))
        handlers->SetPtr(handlerKey, handler);
}

void PF_NotificationCenter::RemoveObserver(PF_Handler* handler, int* code)
{
    const PF_String handlerKey = HandlerKey(handler);
    std::lock_guard<std::mutex> lock(fRegistryLock);
    if (code) {
        if (PF_Message* handlers = fRegistry.GetMessage(CodeKey(*code)))
            handlers->Remove(handlerKey);
        return;
    }
    // Remove changes the inner sets only, never the registry's own keys, so the index stays valid
    // through the loop.
    for (int i = 0; i < fRegistry.CountKeys(); ++i) {
        if (PF_Message* handlers = fRegistry.GetMessage(fRegistry.GetKeyName(i)))
            handlers->Remove(handlerKey);
    }
}

bool PF_NotificationCenter::IsObserving(PF_Handler* handler, int code) const
{
    const PF_String handlerKey = HandlerKey(handler);
    std::lock_guard<std::mutex> lock(fRegistryLock);
    const PF_Message* handlers = fRegistry.GetMessage(CodeKey(code));
    return handlers && handlers->HasKey(handlerKey);
}

void PF_NotificationCenter::PostNotification(PF_Message& message)
{
    Post(message.fWhat, &message);
}

void PF_NotificationCenter::PostNotification(int code)
{
    Post(code, nullptr);
}

void PF_NotificationCenter::Post(int code, PF_Message* message)
{
    // Handlers registered while this post is delivered are not served by it.
    std::vector<PF_Handler*> snapshot;
    {
        // A handler may itself register, unregister or post, and each of those locks this
        // non-recursive mutex. The lock therefore ends with this block, before any handler is
        // called.
        std::lock_guard<std::mutex> lock(fRegistryLock);
        const PF_Message* handlers = fRegistry.GetMessage(CodeKey(code));
        if (!handlers)
            return;
        for (int i = 0; i < handlers->CountKeys(); ++i)
            snapshot.push_back(static_cast<PF_Handler*>(handlers->GetPtr(handlers->GetKeyName(i))));
    }
    const bool onMainThread = PF_MainThreadHandoff::IsMainThread();
    // With A, B and C registered and A removing B, B is skipped at i = 1 and C is still served. At
    // i = 0 no handler of this post has run yet, so no check is made.
    for (size_t i = 0; i < snapshot.size(); ++i) {
        PF_Handler* handler = snapshot[i];
        if (!onMainThread) {
            // A refusal ends the whole post: the handlers after this one are not tried.
            if (!HandOff(handler, code, message))
                return;
            continue;
        }
        // An earlier handler of this post may have removed this one.
        if (i > 0 && !IsObserving(handler, code))
            continue;
        if (message)
            handler->SendMessage(message);
        else
            handler->SendMessage(code);
    }
}

void PF_NotificationCenter::PostNotificationLater(const PF_Message& message)
{
    if (PF_MainThreadHandoff::IsMainThread()) {
        // Post takes a changeable message, so the handlers get this copy and the caller's const
        // one stays as it was. No "handler" key is added on this path.
        PF_Message copy(message);
        PostNotification(copy);
        return;
    }
    PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed();
    if (!handoff)
        return;
    std::vector<PF_Handler*> snapshot;
    {
        std::lock_guard<std::mutex> lock(fRegistryLock);
        const PF_Message* handlers = fRegistry.GetMessage(CodeKey(message.fWhat));
        if (!handlers)
            return;
        for (int i = 0; i < handlers->CountKeys(); ++i)
            snapshot.push_back(static_cast<PF_Handler*>(handlers->GetPtr(handlers->GetKeyName(i))));
    }
    // Each task makes its own copy of the message and passes to the hand-off with its ownership.
    // The first refusal stops the queueing.
    for (PF_Handler* handler : snapshot)
        if (!handoff->RunLater(std::make_unique<QueuedDelivery>(*this, handler, message)))
            return;
}

bool PF_NotificationCenter::HandOff(PF_Handler* handler, int code, PF_Message* message)
{
    PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed();
    if (!handoff)
        return false;
    // A post by code alone gets a fresh message here, so the handler receives a message object
    // with the "handler" key either way.
    PF_Message copy = message ? PF_Message(*message) : PF_Message(code);
    copy.SetPtr("handler", handler);
    Delivery delivery(*this, handler, code, copy);
    return handoff->RunAndWait(delivery);
}
