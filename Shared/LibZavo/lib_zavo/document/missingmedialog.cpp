#include "missingmedialog.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex gLock;
bool gListing = false;
std::vector<std::string> gPaths;

}  // namespace

void MissingMediaLog::Start()
{
    const std::lock_guard<std::mutex> hold(gLock);
    gListing = true;
    gPaths.clear();
}

void MissingMediaLog::Record(const char* path)
{
    const std::lock_guard<std::mutex> hold(gLock);
    if (!gListing || !path || !*path || std::find(gPaths.begin(), gPaths.end(), path) != gPaths.end())
        return;
    gPaths.emplace_back(path);
}

std::vector<std::string> MissingMediaLog::Recorded()
{
    const std::lock_guard<std::mutex> hold(gLock);
    return gPaths;
}
