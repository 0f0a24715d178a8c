#include "pf_launchapp.h"

#include "pf_argumentlist.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

extern char** environ;

namespace {

std::thread StartStdThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

PF_LaunchReaperStarter sReaperStarter = &StartStdThread;

// To the system log and, as for every diagnostic of the program, to standard error.
void LogToSystem(const char* format, const char* detail)
{
    syslog(LOG_ERR, format, detail);
    std::fprintf(stderr, format, detail);
    std::fputc('\n', stderr);
}

bool IsProgram(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, X_OK) == 0;
}

// The new instance starts like one started from the desktop: its own session, no
// blocked or ignored signals inherited, no open files but the standard three.
int Spawn(pid_t* child, const char* appPath, char* const* argv)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const int result = posix_spawn(child, appPath, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result;
}

} // namespace

void PF_LaunchApp(const char* appPath, PF_ArgumentList& arguments)
{
    if (!appPath)
        return;
    if (!IsProgram(appPath)) {
        LogToSystem("Exporter app not found: %s", appPath);
        return;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(appPath));
    for (int i = 0; i < arguments.Count(); ++i)
        argv.push_back(const_cast<char*>(arguments[i]));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int error = Spawn(&child, appPath, argv.data());
    if (error != 0) {
        LogToSystem("Failed to run the app: %s", std::strerror(error));
        return;
    }
    // Collects the instance's exit status so that it leaves no zombie behind.
    // Without a thread for it the instance runs all the same; its status then
    // waits until this program ends.
    try {
        sReaperStarter([child] { waitpid(child, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
        LogToSystem("No thread to wait for the app: %s", appPath);
    }
}

void PF_SetLaunchReaperStarter(PF_LaunchReaperStarter starter)
{
    sReaperStarter = starter ? starter : &StartStdThread;
}
