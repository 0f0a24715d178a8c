#pragma once
#include "pf_string.h"

// Hands an address to the desktop's default handler. Only web and mail
// addresses (http, https, mailto) are opened: a link in a document or a
// preset must not start programs or open local files. False when refused.
bool PF_OpenURL(const char* url);

// The address percent-escaped as UTF-8: bytes outside printable ASCII, the
// space and the characters an address may not hold as they are.
PF_String PF_EscapeURL(const char* url);

// Tests see the addresses instead of the desktop: a non-null opener receives
// every accepted address. Main thread.
using PF_URLOpener = void (*)(const char* url);
void PF_SetURLOpener(PF_URLOpener opener);
