#pragma once
#include <functional>

class PF_Wnd;

// Whether a window of the program runs modally over `window`: one of its
// dialogs or alerts, or theirs in turn. Main thread.
bool RunsModalWindowOver(const PF_Wnd* window);
// Whether any modal run (a dialog, an alert, a progress run) is up now.
bool ModalRunIsUp();
// `then` runs from the event loop once no modal run is up; it is dropped
// when `window` has gone by then. Main thread.
void WhenNoModalRunIsUp(const PF_Wnd* window, std::function<void()> then);
