/*
 * Collects distinct missing paths in one process-wide list, with a single lock guarding both the
 * list and the flag that turns it on.
 */
#include "missingmedialog.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex gMissingMediaLock;
bool gMissingMediaListing = false;
std::vector<std::string> gMissingMediaPaths;

}  // namespace

void MissingMediaLog::Start()
{
    const std::lock_guard<std::mutex> hold(gMissingMediaLock);
    gMissingMediaListing = true;
    gMissingMediaPaths.clear();
}

void MissingMediaLog::Record(const char* path)
{
    const std::lock_guard<std::mutex> hold(gMissingMediaLock);
    // The null test must precede find, which compares each stored string with path.
    if (!gMissingMediaListing || !path || !*path || std::find(gMissingMediaPaths.begin(), gMissingMediaPaths.end(), path) != gMissingMediaPaths.end())
        return;
    gMissingMediaPaths.emplace_back(path);
}

std::vector<std::string> MissingMediaLog::Recorded()
{
    const std::lock_guard<std::mutex> hold(gMissingMediaLock);
    // Returns a copy made under the lock, so callers can read it while other threads record.
    return gMissingMediaPaths;
}
