#pragma once
#include "contentlisting.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Lists a content folder on a thread of its own, so that a library on a slow
// share never holds up the window that shows its menu.
class ContentListingWorker {
public:
    // Lists the first of `folders` that is a folder, else the last one;
    // `listed` is called on the worker's thread once the listing is ready.
    ContentListingWorker(const std::vector<std::string>& folders, size_t maxFiles, std::function<void()> listed);
    ~ContentListingWorker();  // ends the listing between two entries, and waits for it
    ContentListingWorker(const ContentListingWorker&) = delete;
    ContentListingWorker& operator=(const ContentListingWorker&) = delete;

    // The listing once it is ready, handed out once; null otherwise.
    std::unique_ptr<ContentListing> Take();

private:
    void Run(const std::vector<std::string>& folders, size_t maxFiles);

    std::function<void()> fListed;
    std::atomic<bool> fStopping{false};
    std::mutex fLock;
    std::unique_ptr<ContentListing> fListing;
    std::thread fThread;
};
