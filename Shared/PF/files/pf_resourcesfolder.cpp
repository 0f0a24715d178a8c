/*
 * Finds the running program through its /proc link and derives the resources folder from it, going
 * from the program's path to its folder, that folder's parent and the shared data folder below.
 */
#include "pf_resourcesfolder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include <unistd.h>

#ifndef ZAVO_SOURCE_RESOURCES
#define ZAVO_SOURCE_RESOURCES ""
#endif

PF_Path PF_ExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so one byte is kept free for the zero.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return PF_Path();
    buffer[n] = 0;
    return PF_ProgramNamedByLink(buffer);
}

PF_Path PF_ProgramNamedByLink(const char* link)
{
    static constexpr std::string_view kGone = " (deleted)";
    const std::string_view named(link);
    struct stat status;
    // A path that exists is taken as it stands, even if its real name ends in " (deleted)";
    // otherwise "/bin/x (deleted)" gives "/bin/x".
    if (stat(link, &status) == 0 || !named.ends_with(kGone))
        return PF_Path(link);
    return PF_Path(std::string(named.substr(0, named.size() - kGone.size())).c_str());
}

PF_Path PF_ExecutableFolder()
{
    return PF_ExecutablePath().Parent();
}

PF_Path PF_ResourcesFolder()
{
    const char* overridden = getenv("ZAVO_RESOURCES");
    if (overridden && *overridden)
        return PF_Path(overridden);
    PF_Path installed = PF_ExecutableFolder().Parent();
    installed.Append("share/zavo");
    std::error_code failure;
    if (std::filesystem::is_directory(installed.Buffer(), failure))
        return installed;
    return PF_Path(ZAVO_SOURCE_RESOURCES);
}
