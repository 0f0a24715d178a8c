#pragma once

#include <atomic>

class PF_Handler;
class PF_Message;
class PF_Wnd;

// Messages other threads post for a window. Each is delivered on the main
// thread, in the order posted, to the handler named by its "handler" entry
// (the handler's address, "%lld") or else to the window, and is then freed.
// A message whose receiver (or window) has gone meanwhile is freed without
// delivery. The queue is served by whatever main loop runs, modal runs and
// drags included.
class PF_CrossThreadMessages {
public:
    // Hands `message` over (it is freed in every case). With `wait`, a poster
    // off the main thread returns once the message has been handled or
    // dropped; on the main thread the message is handled at once.
    static void Post(PF_Wnd* window, PF_Message* message, bool wait);
    // Posts to the window `window` holds when the message is queued (none: the
    // message is freed). A window cleared there before it goes can then never
    // be handed a message after its waiting ones were dropped.
    static void Post(const std::atomic<PF_Wnd*>& window, PF_Message* message);

    // Delivers every waiting message; returns how many were delivered. Main thread.
    static int Deliver();

    // The receiver is gone: its waiting messages are dropped.
    static void ReceiverGone(PF_Handler* receiver);
    // A new main loop starts (a new application): the messages posted for the
    // windows of the last one, and the wake-up asked of it, are dropped.
    static void MainLoopStarts();
    // Installs the gone-hook; the first Post does it too.
    static void Install();

private:
    static void WakeMainLoop();  // toolkit side
    static bool HasMainLoop();   // toolkit side
};
