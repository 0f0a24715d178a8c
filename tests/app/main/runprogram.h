#pragma once
// Runs an outside program from an argument list (never through a shell), for
// the tests that check our files with programs nobody here wrote.
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// What the program printed on both outputs; `ok` tells whether it exited with 0.
inline std::string RunProgram(const std::vector<std::string>& arguments, bool* ok)
{
    *ok = false;
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        setenv("LC_ALL", "C", 1);
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    std::string output;
    char buffer[65536];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}
