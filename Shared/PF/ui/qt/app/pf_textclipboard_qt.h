#pragma once
#include "pf_string.h"

// Plain text on the system clipboard for the fields' own editing: UTF-8 in
// and out, empty when there is none. Main thread.
void PFi_SetClipboardText(const char* text);
PF_String PFi_ClipboardText();
