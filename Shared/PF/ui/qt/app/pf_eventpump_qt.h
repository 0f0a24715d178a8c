#pragma once

// Runs the toolkit events waiting now (input, timers, drawing) without
// waiting for more: for callers that keep the main thread while a window must
// stay alive. Main thread.
void PFi_ProcessPendingEvents();
