#pragma once
#include <functional>
#include <thread>

class PF_ArgumentList;

// Starts a new, independent instance of the program at `appPath` with the list's
// strings as its arguments, in order; no shell is involved. Returns at once; a
// missing program or a failed start is only logged.
void PF_LaunchApp(const char* appPath, PF_ArgumentList& arguments);

// Starts the thread that collects a launched instance's exit status, throwing
// std::system_error when the system has none to give. Tests replace it to see
// a start fail; null restores the default.
using PF_LaunchReaperStarter = std::thread (*)(std::function<void()> body);
void PF_SetLaunchReaperStarter(PF_LaunchReaperStarter starter);
