#pragma once
#include "pf_string.h"

class PF_Wnd;

// The description of an alert: a kind, up to three texts, up to three buttons and
// an optional check box.
struct PF_AlertInfo {
    int fKind = 0;
    PF_String fMessage;
    PF_String fExplanation;
    PF_String fDetail;
    PF_String fButton1;
    PF_String fButton2;
    PF_String fButton3;
    int fButtonCount = 1;
    int fDefaultButton = 0;  // index of the button Return presses
    int fCancelButton = 1;   // index of the button Escape presses
    PF_String fCheckBoxTitle;    // empty: no check box
    bool fCheckBoxValue = false;  // shown first; ticked or not when the alert ends
};

// Shows an alert and returns the index of the button pressed. Until the dialogs
// exist the framework shows alerts through this hook; the default writes the texts
// to standard error and answers the default button. A hook that shows the check
// box writes its final state back into the record.
using PF_AlertHook = int (*)(PF_AlertInfo& info);

// Installs a hook (null restores the default) and returns the one it replaces.
PF_AlertHook PF_SetAlertHook(PF_AlertHook hook);

// Shows the alert modally through the hook and returns the button pressed. Alerts
// belong to the main thread: called on another thread nothing is shown and the
// result is -1 (a worker never waits on the user); such callers post their alert
// with PF_PostAlert and report their failure through their own result.
int PF_DoAlert(PF_Wnd* parent, PF_AlertInfo& info);
// The window the alert a hook is showing stands over: the parent given to
// PF_DoAlert, null for a posted alert or when none was given (the hook then
// picks the key window). Main thread.
PF_Wnd* PF_AlertParent();
// The same built from texts (null gives an empty text); the button count is 3 with
// `button3`, else 2 with `button2`, else 1; Escape presses the last of two or three. Without `button1` nothing is shown and
// the answer is -1.
int PF_DoAlert(PF_Wnd* parent, unsigned int kind, const char* message, const char* explanation, const char* detail,
               const char* button1, const char* button2, const char* button3);

// For a process with nobody to show it to: the alert's texts go to the system
// log, as a notice for an information alert and as a warning otherwise, and
// the default button answers.
int PF_LogAlert(PF_AlertInfo& info);

// Queues the alert to be shown later by the main loop, from any thread, and
// returns at once; the answer is not reported. False (nothing shown) when no main
// loop takes work.
bool PF_PostAlert(const PF_AlertInfo& info);

// Localised texts of the framework's own alerts. The argument is a key path and
// the English default joined by the first "=" ("/Strings/OK=OK"). Until the
// application installs its string tables (PF_SetAlertStringLookup), the default
// is returned. The result stays valid until the lookup's own next calls.
using PF_AlertStringLookup = const char* (*)(const char* keyAndDefault);
PF_AlertStringLookup PF_SetAlertStringLookup(PF_AlertStringLookup lookup);  // null restores the default
const char* PF_AlertString(const char* keyAndDefault);
