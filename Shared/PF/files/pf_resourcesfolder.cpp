#include "pf_resourcesfolder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#ifndef ZAVO_SOURCE_RESOURCES
#define ZAVO_SOURCE_RESOURCES ""
#endif

PF_Path PF_ExecutableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return PF_Path();
    buffer[n] = 0;
    return PF_Path(buffer).Parent();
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
