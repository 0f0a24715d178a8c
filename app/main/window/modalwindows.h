#pragma once

class PF_Wnd;

// Whether a window of the program runs modally over `window`: one of its
// dialogs or alerts, or theirs in turn. Main thread.
bool RunsModalWindowOver(const PF_Wnd* window);
