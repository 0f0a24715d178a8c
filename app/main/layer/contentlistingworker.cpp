/*
 * Runs one folder listing off the caller's thread and passes the result through a mutex-guarded
 * pointer that Run fills and Take empties.
 */
#include "contentlistingworker.h"

#include <sys/stat.h>
#include <system_error>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

ContentListingWorker::ContentListingWorker(const std::vector<std::string>& folders, size_t maxFiles,
                                           std::function<void()> listed)
    : fListed(std::move(listed))
{
    try {
        // The lambda copies both arguments, as the caller's vector may be gone while the thread
        // still runs.
        fThread = std::thread([this, folders, maxFiles] { Run(folders, maxFiles); });
    } catch (const std::system_error&) {
        Run(folders, maxFiles);  // no thread to be had: the caller waits
    }
}

ContentListingWorker::~ContentListingWorker()
{
    fStopping = true;
    // Not joinable when the constructor ran the listing itself.
    if (fThread.joinable())
        fThread.join();
}

std::unique_ptr<ContentListing> ContentListingWorker::Take()
{
    const std::lock_guard<std::mutex> hold(fLock);
    return std::move(fListing);
}

void ContentListingWorker::Run(const std::vector<std::string>& folders, size_t maxFiles)
{
    if (folders.empty())
        return;
    // If no candidate is a folder, Take still yields a listing, an empty one.
    std::string folder = folders.back();
    for (const std::string& candidate : folders) {
        if (IsFolder(candidate)) {
            folder = candidate;
            break;
        }
    }
    auto listing = std::make_unique<ContentListing>(folder.c_str(), maxFiles, &fStopping);
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fListing = std::move(listing);
    }
    // Called after the lock is released, since a Take from the callback locks the same mutex.
    if (fListed)
        fListed();
}
