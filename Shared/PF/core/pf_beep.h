#pragma once

// The system's alert sound. The window layer installs the hook that plays it;
// until then, and in programs without windows, a beep does nothing.
using PF_BeepHook = void (*)();

// Installs a hook (null restores the silent default) and returns the one it replaces.
PF_BeepHook PF_SetBeepHook(PF_BeepHook hook);
void PF_Beep();
