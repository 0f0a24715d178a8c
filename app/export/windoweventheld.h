#pragma once
#include "pf_wnd.h"

// Held by the ways in from outside a window's events (the files named on the
// command line, another window handing a document over): a close asked for
// under one of their questions or progress dialogs waits until they have
// returned, as it waits for the window's own events, instead of deleting the
// window under them. Constructed first, so that the window is left last.
class WindowEventHeld {
public:
    explicit WindowEventHeld(PF_Wnd* window) : fWindow(window) { fWindow->BeginOutsideCall(); }
    ~WindowEventHeld() { fWindow->EndOutsideCall(); }  // may close and delete the window
    WindowEventHeld(const WindowEventHeld&) = delete;
    WindowEventHeld& operator=(const WindowEventHeld&) = delete;

private:
    PF_Wnd* fWindow;
};
