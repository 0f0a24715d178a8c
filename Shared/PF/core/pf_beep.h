#pragma once

// The alert sound. The platform layer installs the sound; tests count beeps.
using PF_BeepHook = void (*)();

// Installs a hook (null restores the default, which is silent) and returns the
// one it replaces.
PF_BeepHook PF_SetBeepHook(PF_BeepHook hook);

void PF_Beep();
