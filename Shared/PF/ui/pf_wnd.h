#pragma once
#include "pf_handler.h"

#include <memory>
#include <mutex>
#include <vector>

class PF_Wnd;

// A window timer's tick: the timer's handler and id.
using PF_WndTimerCallback = void (*)(PF_Handler* handler, unsigned int id);

// One repeating timer of a window.
struct PF_WndTimer {
    unsigned int fID = 0;  // at least 1, unique within the window
    float fSeconds = 0;
    PF_Handler* fHandler = nullptr;  // not owned
    int fWhat = 0;                   // sent to the handler when there is no callback
    PF_WndTimerCallback fCallback = nullptr;
};

// A top-level window. The window layer grows this class; what the application
// shell relies on is here: the modal flag, the window lock, the close question,
// the event bracket and the window's timers.
class PF_Wnd : public PF_Handler {
public:
    PF_Wnd();
    ~PF_Wnd() override;  // stops every timer of the window
    PF_Wnd(const PF_Wnd&) = delete;
    PF_Wnd& operator=(const PF_Wnd&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Whether the window may close; false cancels. The base agrees.
    virtual bool CloseOK();
    bool IsModal() const { return fModal; }

    // Every event of the window runs between these: under the window lock,
    // with the event depth raised.
    void BeginEvent();
    void EndEvent();
    int EventDepth() const { return fEventDepth; }

    // Starts a repeating timer on the main loop (it also ticks while a modal
    // run or a mouse drag goes on) and returns its id: one more than the
    // number of timers when that id is free, else one more than the largest
    // id in use. Each tick calls `callback(handler, id)`, or without a callback
    // sends `what` to the handler. Main thread.
    unsigned int SetTimer(float seconds, PF_Handler* handler, int what, PF_WndTimerCallback callback);
    // Stops the timer and forgets it; an unknown id does nothing.
    void KillTimer(unsigned int id);
    // Stops the system timer only; the window's record stays (and its ticks
    // call nothing).
    void PlatformKillTimer(unsigned int id);
    // One tick of the timer with that id, from the main loop.
    void TimerTick(unsigned int id);
    const std::vector<PF_WndTimer>& Timers() const { return fTimers; }

    bool fModal = false;  // true while the window runs modally
    // Taken by the window's timers while they fire and by whoever sends the
    // window work from outside its own events; none when it could not be made.
    std::unique_ptr<std::recursive_mutex> fWndLock;
    void* fSystemWindow = nullptr;  // the toolkit's window; owned by the window layer

private:
    void PlatformSetTimer(unsigned int id, float seconds);
    void PlatformKillAllTimers();

    std::vector<PF_WndTimer> fTimers;
    int fEventDepth = 0;
};
