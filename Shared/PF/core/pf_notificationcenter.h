#pragma once
#include "pf_message.h"

#include <mutex>  // guards the registry against posts from other threads

class PF_Handler;

// Broadcasts by message code. Handlers register per code on the main thread and
// receive every message posted for that code, in the order they registered. A post
// on the main thread calls the handlers at once; a post from another thread hands
// each handler's copy to the main thread and waits until it has been served. While
// no main loop takes work (no hand-off installed) such posts reach nobody.
//
// The centre keeps handler addresses only: a handler removes itself
// (RemoveObserver(this, nullptr)) before it is destroyed.
class PF_NotificationCenter {
public:
    PF_NotificationCenter();
    ~PF_NotificationCenter();
    PF_NotificationCenter(const PF_NotificationCenter&) = delete;
    PF_NotificationCenter& operator=(const PF_NotificationCenter&) = delete;

    // The process-wide centre, made on first use and never destroyed.
    static PF_NotificationCenter* DefaultCenter();

    // A handler already registered for the code keeps its place; null is ignored.
    void AddObserver(PF_Handler* handler, int code);
    // From the code's handlers, or from every code's when `code` is null.
    void RemoveObserver(PF_Handler* handler, int* code);

    // Handlers see the poster's own message on the main thread; from other threads a
    // copy with the extra key "handler" (the handler's address). The poster keeps its message.
    void PostNotification(PF_Message& message);
    void PostNotification(int code);
    // As PostNotification, except that a post from another thread queues each
    // handler's copy and goes on without waiting for the main thread: for posters
    // that hold locks the main thread may wait for.
    void PostNotificationLater(const PF_Message& message);

    // Whether the handler is registered for the code now.
    bool IsObserving(PF_Handler* handler, int code) const;

private:
    class Delivery;
    class QueuedDelivery;

    void Post(int code, PF_Message* message);  // null: a message with the code alone
    bool HandOff(PF_Handler* handler, int code, PF_Message* message);

    // Code key ("%i") -> handler set; handler key and value are the address ("%lld").
    // Handler sets are never removed; entries keep the order of registration.
    PF_Message fRegistry;
    mutable std::mutex fRegistryLock;  // held only to read or change fRegistry, never while a handler runs
};

// The process-wide centre once DefaultCenter has made it; go through DefaultCenter.
extern PF_NotificationCenter* gPFNotificationCenter;
