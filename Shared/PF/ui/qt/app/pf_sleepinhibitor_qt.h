#pragma once

// Keeps the machine from idle sleep while a long job runs: logind's "idle"
// inhibitor, taken over the system bus. Returns the descriptor whose closing
// releases it, or -1 without a system bus or logind. Any thread; waits at
// most two seconds for logind.
int PFi_InhibitIdleSleep(const char* reason);

// Makes PFi_InhibitIdleSleep the sleep inhibitor of every activity
// (PF::PF_Activity). Needs the toolkit's application.
void PFi_InstallSleepInhibitor();
