#pragma once
// Runs a disabled test of this binary again under strace, for the tests that
// check that a save's rename lasts through a power cut: the new file is on the
// disk before the rename, and the folder after it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The renames and flushes of the test `filter` run alone, each descriptor shown
// as its path; empty when it could not run or failed.
inline std::string TracedRenamesAndFlushes(const std::string& filter, const std::string& log)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string only = "--gtest_filter=" + filter;
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        execlp("strace", "strace", "-f", "-qq", "-y", "-e", "trace=rename,fsync", "-o", log.c_str(), self.c_str(),
               "--gtest_also_run_disabled_tests", only.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream in(log);
    std::stringstream calls;
    calls << in.rdbuf();
    return calls.str();
}

// What the calls lack for the rename onto `target` in `folder` to last; empty when nothing.
inline std::string WhatLeavesTheRenameUnflushed(const std::string& calls, const std::string& folder,
                                                const std::string& target)
{
    const size_t renamed = calls.rfind(", \"" + target + "\") = 0");
    if (renamed == std::string::npos)
        return "no rename onto the target";
    const size_t fileFlushed = calls.rfind("fsync(", renamed);
    if (fileFlushed == std::string::npos || calls.compare(calls.find('<', fileFlushed) + 1, folder.size() + 1,
                                                          folder + "/") != 0)
        return "no flush of the new file before the rename";
    // strace pads the result to a column, so the line is searched for it.
    const size_t folderFlushed = calls.find("<" + folder + ">)", renamed);
    if (folderFlushed == std::string::npos ||
        calls.substr(folderFlushed, calls.find('\n', folderFlushed) - folderFlushed).find("= 0") == std::string::npos)
        return "no flush of the folder after the rename";
    return {};
}
