#pragma once
// Helpers shared by the media tests: running the outside reference programs
// and comparing pixels.
#include "pf_image.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace media_test {

inline bool HaveProgram(const char* path)
{
    return access(path, X_OK) == 0;
}

// Runs an argument list (no shell) and returns what it printed on standard output;
// `ok` tells whether it exited with 0.
inline std::string RunProgram(const std::vector<std::string>& arguments, bool* ok = nullptr)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // The programs print their numbers as they would for anyone: in the C locale.
        setenv("LC_ALL", "C", 1);
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[65536];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (ok)
        *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

// A number printed by a reference program, read whatever the test's own locale.
inline double Number(const std::string& text)
{
    size_t start = text.find_first_of("-0123456789.");
    if (start == std::string::npos)
        return 0;
    double value = 0;
    const char* first = text.c_str() + start;
    std::from_chars(first, text.c_str() + text.size(), value);
    return value;
}

inline std::string Hex(const PF_image& image, int left, int top, int right, int bottom)
{
    std::string out;
    char cell[9];
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            std::snprintf(cell, sizeof cell, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
            out += cell;
        }
    }
    return out;
}

inline std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The fixtures of compressed silence: a few kilobytes that decode to gigabytes.
inline std::string SoundFixture(const char* name)
{
    return std::string(ZAVO_SOURCE_DIR "/tests/fixtures/sound/") + name;
}

// Runs `check` in a child process whose address space may grow by `extra` bytes
// beyond what it holds now (no limit under the sanitizers, which reserve their
// own), and gives its exit status: 0 when `check` held, 1 when it did not, 2
// when an allocation was refused, 3 when no limit could be set; a watchdog ends
// a child that hangs.
inline int RunWithinMemory([[maybe_unused]] rlim_t extra, const std::function<bool()>& check)
{
    const pid_t child = fork();
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + extra;
        const rlimit limit{bytes, bytes};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(3);
#endif
        alarm(120);
        try {
            _exit(check() ? 0 : 1);
        } catch (const std::bad_alloc&) {
            _exit(2);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace media_test
