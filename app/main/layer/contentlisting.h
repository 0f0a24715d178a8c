#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A content folder and its sub-folders as their menus show them. Every file
// call is made while listing, so that the menus can be filled from the result
// on the main thread while a worker lists a folder on a slow share.
class ContentListing {
public:
    // The sub-folders descended into, whatever their depth: a link back to a
    // parent folder cannot make the listing endless.
    static constexpr size_t kMaxFolders = 8999;

    struct Folder;
    struct Item {
        std::string fText;
        size_t fFile = 0;                 // a file's place in Files()
        std::unique_ptr<Folder> fFolder;  // a sub-folder's items; null for a file
    };
    struct Folder {
        std::vector<Item> fItems;  // in the menu's order
    };

    // Lists at most `maxFiles` files. Once `stop` is set the listing ends
    // early, between two entries.
    ContentListing(const char* folder, size_t maxFiles, const std::atomic<bool>* stop = nullptr);

    const Folder& Root() const { return fRoot; }
    // The paths of the files, in the order they were found.
    const std::vector<std::string>& Files() const { return fFiles; }

    // Told of each folder before it is listed, on the listing's thread.
    using Observer = void (*)(const char* folder);
    static Observer SetObserver(Observer observer);

private:
    bool Stopped() const;
    void List(Folder& into, const std::string& folder);

    size_t fMaxFiles;
    size_t fFolders = 0;
    const std::atomic<bool>* fStop;
    Folder fRoot;
    std::vector<std::string> fFiles;
};
