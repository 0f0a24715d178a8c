#pragma once
// Starts the zavo program as a user does, without a display, with an argument
// list, and collects what it writes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// How the program is started beyond its arguments.
struct Start {
    rlim_t fileSizeLimit = RLIM_INFINITY;  // larger files fail to grow (EFBIG), as on a full disk
    std::string* output = nullptr;         // receives standard output when given
    // The program itself decides what a file-size limit does to it, as when the
    // user's shell set the limit.
    bool defaultFileSizeSignal = false;
    rlim_t addressSpaceLimit = RLIM_INFINITY;
    unsigned timeoutSeconds = 240;  // a program still running then is ended (SIGALRM)
    int* endingSignal = nullptr;    // the signal that ended the program, else 0
    long* peakKilobytes = nullptr;  // receives the program's largest resident size
    // "NAME=VALUE" words set for the program after the display is taken away.
    std::vector<std::string> environment = {};
    const char* outputFile = nullptr;  // standard output goes there when given (/dev/full)
    int inputDescriptor = -1;          // standard input reads from it when given, sharing its offset
};

// The program's exit status (-1 when a signal ended it); its standard error in `errors`.
inline int RunZavo(const std::vector<std::string>& arguments, std::string* errors, const Start& start = {})
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    FILE* output = start.output ? tmpfile() : nullptr;
    const pid_t child = fork();
    if (child == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        for (const std::string& variable : start.environment)
            putenv(const_cast<char*>(variable.c_str()));
        if (start.outputFile)
            freopen(start.outputFile, "w", stdout);
        if (start.inputDescriptor >= 0)
            dup2(start.inputDescriptor, 0);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (output)
            dup2(fileno(output), 1);
        if (start.fileSizeLimit != RLIM_INFINITY) {
            signal(SIGXFSZ, start.defaultFileSizeSignal ? SIG_DFL : SIG_IGN);
            const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (start.addressSpaceLimit != RLIM_INFINITY) {
            const rlimit limit{start.addressSpaceLimit, start.addressSpaceLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(ZAVO_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        alarm(start.timeoutSeconds);  // kept across exec: a program that hangs ends
        execv(ZAVO_PROGRAM, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        errors->append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    if (start.peakKilobytes)
        *start.peakKilobytes = usage.ru_maxrss;
    if (output) {
        rewind(output);
        while ((n = static_cast<ssize_t>(fread(buffer, 1, sizeof buffer, output))) > 0)
            start.output->append(buffer, static_cast<size_t>(n));
        fclose(output);
    }
    if (start.endingSignal)
        *start.endingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

