#pragma once

// Something that holds content it can rebuild later and may drop when the system
// runs short of memory.
class PF_DiscardableContent {
public:
    virtual ~PF_DiscardableContent();
    // Drops what can be dropped now; called on whichever thread signals pressure.
    virtual void DiscardContentIfPossible() = 0;
};

// The process's memory-pressure signal. Holders of discardable content register
// here; whatever watches the system's memory (a monitor thread, a test) calls
// Signal, and every registered object drops what it can. Linux offers no
// platform cache that does this by itself, so the signal is ours to raise.
class PF_MemoryPressure {
public:
    // Any thread. An object is registered once however often it is added.
    static void Register(PF_DiscardableContent* content);
    // Returns only when no discard of `content` is running any more, so the object
    // may be destroyed right after.
    static void Unregister(PF_DiscardableContent* content);
    // Asks every registered object to drop what it can, in registration order.
    static void Signal();
};
