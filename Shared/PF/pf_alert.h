#pragma once

class PF_Wnd;

// Alert kinds.
enum { PF_ALERT_NOTE = 0, PF_ALERT_WARNING = 1, PF_ALERT_STOP = 2 };

// Shows an alert modally over `window` (null: the application) with a message,
// an explanation, an extra text and up to three button titles (null where there
// is no such button); the index of the chosen button, 0 for the first.
// Without a screen to show it on (the offscreen platform) the alert goes to the
// system log and the first button is chosen.
int PF_DoAlert(PF_Wnd* window, int kind, const char* message, const char* explanation, const char* extra,
               const char* button1, const char* button2, const char* button3);

// Tests watch alerts through this hook; it answers in place of the user. Null removes it.
using PF_AlertHook = int (*)(int kind, const char* message, const char* explanation, const char* extra);
void PF_SetAlertHook(PF_AlertHook hook);
