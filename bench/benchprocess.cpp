/*
 * Builds per-user scratch paths under /tmp and runs outside programs by fork and exec, RunProgram
 * being StartProgram plus a wait on the child.
 */
#include "benchprocess.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

std::string BenchScratchFile(const std::string& bench, const std::string& file)
{
    const std::string folder = "/tmp/" + bench + "_" + std::to_string(getuid());
    std::filesystem::create_directories(folder);
    return folder + "/" + file;
}

pid_t StartProgram(const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached when execvp fails; _exit leaves the stdio buffers copied from the parent
        // unflushed, and 127 makes RunProgram return false.
        _exit(127);
    }
    return child;
}

bool RunProgram(const std::vector<std::string>& arguments)
{
    const pid_t child = StartProgram(arguments);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
