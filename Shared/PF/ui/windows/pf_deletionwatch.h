#pragma once

// Tells code that hands an event to a view or a layer whether that object
// went meanwhile: a handler may delete its own panel, the view beside it or
// the pop-up it lies in, and the code above it must then stop instead of
// reaching freed memory. Views, layers and windows announce their deletion;
// watches live on the stack of the main thread, innermost last.
class PF_DeletionWatch {
public:
    explicit PF_DeletionWatch(const void* object);
    ~PF_DeletionWatch();
    PF_DeletionWatch(const PF_DeletionWatch&) = delete;
    PF_DeletionWatch& operator=(const PF_DeletionWatch&) = delete;

    bool Gone() const { return fGone; }
    // From the destructor of an object that may be watched.
    static void ObjectGoes(const void* object);

private:
    const void* fObject;
    bool fGone = false;
    PF_DeletionWatch* fOuter;
};
