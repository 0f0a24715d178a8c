#pragma once

class PF_Handler;

// Told of every handler that goes (from its destructor), so that messages
// posted to it from other threads are freed instead of delivered. One hook;
// null removes it. Returns the hook it replaces.
using PF_HandlerGoneHook = void (*)(PF_Handler* handler);
PF_HandlerGoneHook PF_SetHandlerGoneHook(PF_HandlerGoneHook hook);
