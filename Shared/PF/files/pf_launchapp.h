#pragma once

class PF_ArgumentList;

// Starts a new, independent instance of the program at `appPath` with the list's
// strings as its arguments, in order; no shell is involved. Returns at once; a
// missing program or a failed start is only logged.
void PF_LaunchApp(const char* appPath, PF_ArgumentList& arguments);
